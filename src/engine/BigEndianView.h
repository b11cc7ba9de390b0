#pragma once

#include "core/AppError.h"

#include <QByteArrayView>
#include <QString>

namespace zelvan::engine {

// Big-endian fields of a font file, each read only after its bounds are checked: a font is outside input
// and a damaged one must give an error, never a read past its end.
class BigEndianView {
public:
    BigEndianView(QByteArrayView bytes, const QString& origin) : m_bytes(bytes), m_origin(origin) {}

    qsizetype size() const { return m_bytes.size(); }
    QByteArrayView bytes() const { return m_bytes; }

    quint8 u8(qint64 pos) const { return static_cast<quint8>(m_bytes[check(pos, 1)]); }
    quint16 u16(qint64 pos) const {
        const qsizetype at = check(pos, 2);
        return static_cast<quint16>(byteAt(at) << 8 | byteAt(at + 1));
    }
    qint16 i16(qint64 pos) const { return static_cast<qint16>(u16(pos)); }
    quint32 u32(qint64 pos) const { return quint32{u16(pos)} << 16 | u16(pos + 2); }
    BigEndianView sub(qint64 pos, qint64 length) const {
        return BigEndianView(m_bytes.sliced(check(pos, length), static_cast<qsizetype>(length)), m_origin);
    }
    [[noreturn]] void fail(const QString& what) const {
        throw core::AppError(QStringLiteral("Lettertypebestand %1 is beschadigd: %2").arg(m_origin, what));
    }

private:
    quint8 byteAt(qsizetype at) const { return static_cast<quint8>(m_bytes[at]); }
    qsizetype check(qint64 pos, qint64 length) const {
        if (pos < 0 || length < 0 || pos > m_bytes.size() || length > m_bytes.size() - pos)
            fail(
                QStringLiteral("verwijzing buiten het bestand (positie %1, lengte %2)").arg(pos).arg(length));
        return static_cast<qsizetype>(pos);
    }

    QByteArrayView m_bytes;
    QString m_origin;
};

} // namespace zelvan::engine
