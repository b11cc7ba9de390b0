#include "engine/Deflater.h"

#include "core/AppError.h"

#include <libdeflate.h>

namespace zelvan::engine {

Deflater::Deflater(int level) : m_compressor(libdeflate_alloc_compressor(level)) {
    if (!m_compressor)
        throw core::AppError(QStringLiteral("De compressie van de PDF kan niet starten"));
}

Deflater::~Deflater() {
    libdeflate_free_compressor(m_compressor);
}

const std::string& Deflater::compress(QByteArrayView input) {
    const auto size = static_cast<size_t>(input.size());
    m_output.resize(libdeflate_zlib_compress_bound(m_compressor, size));
    const size_t written =
        libdeflate_zlib_compress(m_compressor, input.data(), size, m_output.data(), m_output.size());
    // The buffer has the room the library asked for: no result means a fault of the library itself.
    if (written == 0)
        throw core::AppError(QStringLiteral("De gegevens van de PDF kunnen niet gecomprimeerd worden"));
    m_output.resize(written);
    return m_output;
}

} // namespace zelvan::engine
