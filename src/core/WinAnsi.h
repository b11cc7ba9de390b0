#pragma once

#include <QByteArray>
#include <QStringView>

namespace zelvan::core {

// Windows-1252 ("WinAnsi"), the single-byte encoding of every text we write: what each Unicode character
// becomes, and back. Characters it has no printable code for become '?'.
namespace WinAnsi {

constexpr unsigned char unmappable = '?';

unsigned char code(char16_t unicode);
// The character a code stands for; 0 for the codes Windows-1252 leaves undefined or unprintable.
char16_t unicode(unsigned char code);

// Calls sink(code) for each character of text; a character beyond the BMP (a surrogate pair) is one '?'.
template <typename Sink> inline void forEachCode(QStringView text, Sink&& sink) {
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < size && text[i + 1].isLowSurrogate())
            ++i;
        sink(code(c));
    }
}

QByteArray encode(QStringView text);

} // namespace WinAnsi

} // namespace zelvan::core
