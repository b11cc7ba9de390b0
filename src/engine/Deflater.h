#pragma once

#include <QByteArrayView>
#include <string>
#include <zlib.h>

namespace zelvan::engine {

// zlib (Flate) compression of PDF streams. One compressor is kept for the whole document and reset per
// stream, so a page costs no allocation of zlib's tables.
class Deflater {
public:
    explicit Deflater(int level);
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // The compressed bytes; valid until the next call.
    const std::string& compress(QByteArrayView input);

private:
    z_stream m_stream{};
    std::string m_output;
};

} // namespace zelvan::engine
