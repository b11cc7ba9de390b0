/*
 * Computes the checksum of a file as hexadecimal text. readBlocks streams the file in 64 KiB
 * blocks to a consumer: zlib's crc32 or QCryptographicHash. A file that cannot be opened or read
 * throws AppError with the path and Qt's reason.
 */
#include "update/FileDigest.h"

#include "core/AppError.h"

#include <QCryptographicHash>
#include <QFile>
#include <zlib.h>

namespace zelvan::update {

namespace {
constexpr qint64 kBlock = 1 << 16;

template <typename Consume> void readBlocks(const QString& path, Consume consume) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw core::AppError(QStringLiteral("Kan \"%1\" niet lezen: %2").arg(path, file.errorString()));
    while (!file.atEnd()) {
        const QByteArray block = file.read(kBlock);
        // A read error shows up as an empty block with an error set. An empty block without an
        // error is passed on and changes neither digest.
        if (block.isEmpty() && file.error() != QFileDevice::NoError)
            throw core::AppError(QStringLiteral("Kan \"%1\" niet lezen: %2").arg(path, file.errorString()));
        consume(block);
    }
}

QString crc32Of(const QString& path) {
    // A call with a null buffer returns the initial CRC value.
    uLong crc = crc32(0L, Z_NULL, 0);
    readBlocks(path, [&crc](const QByteArray& block) {
        crc = crc32(crc, reinterpret_cast<const Bytef*>(block.constData()), static_cast<uInt>(block.size()));
    });
    // Padded to 8 digits: a CRC of 0x1A2B gives "00001A2B".
    return QStringLiteral("%1").arg(static_cast<qulonglong>(crc), 8, 16, QLatin1Char('0')).toUpper();
}

QString hashOf(const QString& path, QCryptographicHash::Algorithm algorithm) {
    QCryptographicHash hash(algorithm);
    readBlocks(path, [&hash](const QByteArray& block) { hash.addData(block); });
    return QString::fromLatin1(hash.result().toHex().toUpper());
}
} // namespace

QString FileDigest::of(const QString& path, THashType type) {
    switch (type) {
    case THashType::None:
        return {};
    case THashType::CRC32:
        return crc32Of(path);
    case THashType::MD5:
        return hashOf(path, QCryptographicHash::Md5);
    case THashType::SHA1:
        return hashOf(path, QCryptographicHash::Sha1);
    }
    // Reached only for a value outside the enum's listed cases.
    return {};
}

} // namespace zelvan::update
