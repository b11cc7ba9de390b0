#pragma once

#include <QString>

namespace zelvan::core {

// Lower case for A to Z only: accented and other letters of a report or file name stay as they are.
inline QString lowerAsciiLetters(QString text) {
    for (QChar& c : text) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return text;
}

} // namespace zelvan::core
