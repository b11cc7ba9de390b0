#pragma once

#include <QByteArrayView>
#include <string>

struct libdeflate_compressor;

namespace zelvan::engine {

// Flate (zlib format) compression of PDF streams, through libdeflate: a page's stream is compressed whole,
// which libdeflate does in about two thirds of zlib's time at the same level, a little smaller. One
// compressor is kept for the whole document, so a page costs no allocation of its tables.
class Deflater {
public:
    explicit Deflater(int level);
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // The compressed bytes; valid until the next call.
    const std::string& compress(QByteArrayView input);

private:
    libdeflate_compressor* m_compressor;
    std::string m_output;
};

} // namespace zelvan::engine
