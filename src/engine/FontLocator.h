#pragma once

#include <QString>

namespace zelvan::engine {

// Finds the font file of a family and style through fontconfig. The families of the office documents
// (Arial, Helvetica, Times, Courier and their "New" variants) are served by the metric-compatible
// Liberation fonts. A request that fontconfig would answer with some other family throws AppError: a
// report never silently comes out in a substitute font.
namespace FontLocator {

QString fontFile(const QString& family, bool bold, bool italic);

} // namespace FontLocator

} // namespace zelvan::engine
