#pragma once

#include <QByteArray>
#include <QString>

namespace zelvan::update {

namespace ReadmeText {
// The readme as text: UTF-8 when it is valid UTF-8, else Windows-1252; line ends of any kind become one.
QString decode(const QByteArray& bytes);
} // namespace ReadmeText

} // namespace zelvan::update
