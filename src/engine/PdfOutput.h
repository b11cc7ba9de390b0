#pragma once

#include "engine/Deflater.h"

#include <QByteArrayView>
#include <vector>

class QIODevice;

namespace zelvan::engine {

// The bytes of a PDF file as they go to the device: numbered objects with their offsets for the cross-
// reference table, streams (Flate-compressed on request) and the trailer. Nothing but the offsets stays in
// memory. A device that does not take every byte throws AppError.
class PdfOutput {
public:
    explicit PdfOutput(QIODevice& device);

    // A number for an object that is written later, so that others can refer to it first.
    int reserveObject();
    void beginObject(int number);
    void endObject();
    PdfOutput& operator<<(QByteArrayView bytes);
    PdfOutput& operator<<(qint64 number);
    PdfOutput& operator<<(int number) { return *this << qint64{number}; }
    PdfOutput& operator<<(char) = delete; // would print as a number
    // A whole stream object; `dictionary` holds its entries other than /Length and /Filter.
    void writeStream(int number, QByteArrayView dictionary, QByteArrayView data, bool compress);
    // The cross-reference table and the trailer, then the device is flushed.
    void finish(int catalog, int info);

private:
    [[noreturn]] void failWrite() const;

    QIODevice& m_device;
    qint64 m_offset = 0;
    std::vector<qint64> m_offsets{0}; // by object number; object 0 is the head of the free list
    Deflater m_deflater;
};

} // namespace zelvan::engine
