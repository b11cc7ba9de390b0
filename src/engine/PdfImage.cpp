/*
 * Writes a QImage as a PDF image XObject. The pixels are converted to 8-bit RGB, stripped of line
 * padding and Flate-compressed. Any alpha channel goes first into a separate grayscale soft-mask
 * object, which the image dictionary refers to by number. The caller gets the image's object
 * number back.
 */
#include "engine/PdfImage.h"

#include "core/AppError.h"
#include "engine/PdfOutput.h"

#include <QImage>

namespace zelvan::engine {

namespace {

QByteArray dictionary(const QImage& image, const char* colourSpace) {
    return " /Type /XObject /Subtype /Image /Width " + QByteArray::number(image.width()) + " /Height " +
           QByteArray::number(image.height()) + " /ColorSpace /" + colourSpace + " /BitsPerComponent 8";
}

// The samples without QImage's padding at the end of each line.
QByteArray samples(const QImage& image, int bytesPerPixel) {
    // Only the first lineLength bytes of each scan line are copied, because QImage pads lines to 4
    // bytes: 3 RGB888 pixels give 9 bytes of a 12-byte line.
    const qsizetype lineLength = qsizetype{image.width()} * bytesPerPixel;
    QByteArray bytes;
    bytes.reserve(lineLength * image.height());
    for (int y = 0; y < image.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(image.constScanLine(y)), lineLength);
    return bytes;
}

} // namespace

namespace PdfImage {

int write(PdfOutput& out, const QImage& image) {
    if (image.isNull())
        throw core::AppError(QStringLiteral("Een lege afbeelding kan niet in de PDF"));
    // The image's number is reserved before the mask is written, so the mask object can be written
    // first and referred to from the image's entries.
    const int object = out.reserveObject();
    QByteArray entries = dictionary(image, "DeviceRGB");
    if (image.hasAlphaChannel()) {
        const int mask = out.reserveObject();
        entries += " /SMask " + QByteArray::number(mask) + " 0 R";
        const QImage alpha = image.convertToFormat(QImage::Format_Alpha8);
        out.writeStream(mask, dictionary(alpha, "DeviceGray"), samples(alpha, 1), true);
    }
    // Converting to RGB888 drops the alpha; transparency survives only in the soft mask.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    out.writeStream(object, entries, samples(rgb, 3), true);
    return object;
}

} // namespace PdfImage

} // namespace zelvan::engine
