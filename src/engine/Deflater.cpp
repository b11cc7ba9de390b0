#include "engine/Deflater.h"

#include "core/AppError.h"

namespace zelvan::engine {

Deflater::Deflater(int level) {
    if (deflateInit(&m_stream, level) != Z_OK)
        throw core::AppError(QStringLiteral("zlib kan niet starten"));
}

Deflater::~Deflater() {
    deflateEnd(&m_stream);
}

const std::string& Deflater::compress(QByteArrayView input) {
    deflateReset(&m_stream);
    m_output.resize(deflateBound(&m_stream, static_cast<uLong>(input.size())));
    // zlib's interface is not const-correct; it only reads the input.
    m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    m_stream.avail_in = static_cast<uInt>(input.size());
    m_stream.next_out = reinterpret_cast<Bytef*>(m_output.data());
    m_stream.avail_out = static_cast<uInt>(m_output.size());
    if (deflate(&m_stream, Z_FINISH) != Z_STREAM_END)
        throw core::AppError(QStringLiteral("zlib kan de gegevens niet comprimeren"));
    m_output.resize(m_stream.total_out);
    return m_output;
}

} // namespace zelvan::engine
