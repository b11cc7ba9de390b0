#pragma once

#include <QString>

namespace zelvan::engine {

// Finds the font file of a family and style through fontconfig. The families of the office documents
// (Arial, Helvetica, Times, Courier and their "New" variants) are served by the metric-compatible
// Liberation fonts. A request that fontconfig would answer with some other family, or with a bold or italic
// face made up from the regular one, throws AppError naming the face: a report never silently comes out in
// a substitute font.
namespace FontLocator {

QString fontFile(const QString& family, bool bold, bool italic);
// For a character the family lacks: the TrueType file of the installed font nearest to the family and style
// that has it (fontconfig's order); empty when no installed font has it.
QString fallbackFile(const QString& family, bool bold, bool italic, char32_t character);

} // namespace FontLocator

} // namespace zelvan::engine
