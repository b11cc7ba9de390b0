#pragma once

class QImage;

namespace zelvan::engine {

class PdfOutput;

// An image as a PDF image XObject: 8-bit DeviceRGB, Flate-compressed, with its alpha channel as a soft
// mask when it has one.
namespace PdfImage {

// Writes the image and returns its object number.
int write(PdfOutput& out, const QImage& image);

} // namespace PdfImage

} // namespace zelvan::engine
