#pragma once

#include "update/UpdateEnums.h"

#include <QString>

namespace zelvan::update {

namespace FileSizeText {
// A byte count as the update windows show it, in the given unit, with the thousands separator of the
// user's number format. Every division drops its remainder.
QString format(qint64 size, TQdrAppUpdateFileSizeUnit unit);
} // namespace FileSizeText

} // namespace zelvan::update
