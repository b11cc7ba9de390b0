#pragma once

#include <QByteArray>
#include <vector>

namespace zelvan::engine {

class TrueTypeFont;

// A copy of a TrueType font for embedding that keeps only the outlines of the glyphs a document shows
// (and the glyphs they are built from), and only the tables a PDF reader uses. Glyph numbers stay the
// same, so the PDF's glyph numbers and the font's metrics still apply; the dropped glyphs become empty.
namespace TrueTypeSubset {

QByteArray build(const TrueTypeFont& font, const std::vector<quint16>& glyphs);

} // namespace TrueTypeSubset

} // namespace zelvan::engine
