/*
 * Finds the font file for a family and style through a private fontconfig configuration. fontFile
 * maps common family names to Liberation families and asks for the best match. It accepts the
 * match only when it is that family in the requested style, and throws AppError otherwise.
 * fallbackFile walks the installed fonts in order of likeness and returns the first embeddable
 * file that has a given character, or an empty string. The configuration and the sorted lists are
 * kept for the life of the process.
 */
#include "engine/FontLocator.h"

#include "core/AppError.h"

#include <fontconfig/fontconfig.h>
#include <map>
#include <memory>
#include <mutex>

namespace zelvan::engine {

namespace {

QString installedFamily(const QString& family) {
    // Matched case-insensitively after trimming; any other name is passed on trimmed, as given.
    const QString key = family.trimmed().toLower();
    if (key == QLatin1String("arial") || key == QLatin1String("helvetica"))
        return QStringLiteral("Liberation Sans");
    if (key == QLatin1String("times") || key == QLatin1String("times new roman"))
        return QStringLiteral("Liberation Serif");
    if (key == QLatin1String("courier") || key == QLatin1String("courier new"))
        return QStringLiteral("Liberation Mono");
    return family.trimmed();
}

QString styleName(bool bold, bool italic) {
    if (bold && italic)
        return QStringLiteral("vet cursief");
    if (bold)
        return QStringLiteral("vet");
    return italic ? QStringLiteral("cursief") : QStringLiteral("normaal");
}

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

QString stringOf(FcPattern* pattern, const char* object, int index = 0) {
    FcChar8* value = nullptr;
    // An empty result stands for a missing value, which hasFamily uses to end its walk.
    if (FcPatternGetString(pattern, object, index, &value) != FcResultMatch)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(value));
}

bool boolOf(FcPattern* pattern, const char* object) {
    FcBool value = FcFalse;
    return FcPatternGetBool(pattern, object, 0, &value) == FcResultMatch && value;
}

int intOf(FcPattern* pattern, const char* object) {
    int value = -1;
    // The result code is ignored, so a missing value leaves -1.
    FcPatternGetInteger(pattern, object, 0, &value);
    return value;
}

bool hasFamily(FcPattern* pattern, const QString& family) {
    for (int i = 0;; ++i) {
        const QString name = stringOf(pattern, FC_FAMILY, i);
        if (name.isEmpty())
            return false;
        if (name.compare(family, Qt::CaseInsensitive) == 0)
            return true;
    }
}

// The fonts are looked up in a fontconfig configuration of our own, loaded once and freed at exit: the
// library's default configuration is never freed, which the sanitizer build reports as a leak.
FcConfig* configuration() {
    struct ConfigDeleter {
        void operator()(FcConfig* config) const { FcConfigDestroy(config); }
    };
    static const std::unique_ptr<FcConfig, ConfigDeleter> config(FcInitLoadConfigAndFonts());
    return config.get();
}

Pattern requestFor(const QString& family, bool bold, bool italic) {
    Pattern request(FcPatternCreate());
    const QByteArray name = family.toUtf8();
    FcPatternAddString(request.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    FcPatternAddInteger(request.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(request.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Both substitutions fill in the request as fontconfig requires before FcFontMatch or
    // FcFontSort.
    FcConfigSubstitute(configuration(), request.get(), FcMatchPattern);
    FcDefaultSubstitute(request.get());
    return request;
}

Pattern bestMatch(const QString& family, bool bold, bool italic) {
    const Pattern request = requestFor(family, bold, italic);
    FcResult result = FcResultNoMatch;
    return Pattern(FcFontMatch(configuration(), request.get(), &result));
}

// Debian's fontconfig answers a bold or italic request for a family without such a face with the regular
// file marked to be emboldened or slanted: that is not the face asked for.
bool styleFits(FcPattern* match, bool bold, bool italic) {
    FcMatrix* slant = nullptr;
    // Any weight from demibold up counts as bold and any slant other than roman as italic; a match
    // that is only to be emboldened, or slanted by a matrix, fails.
    return (intOf(match, FC_WEIGHT) >= FC_WEIGHT_DEMIBOLD) == bold &&
           (intOf(match, FC_SLANT) != FC_SLANT_ROMAN) == italic && !boolOf(match, FC_EMBOLDEN) &&
           !(italic && FcPatternGetMatrix(match, FC_MATRIX, 0, &slant) == FcResultMatch);
}

struct FontSetDeleter {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
using FontSet = std::unique_ptr<FcFontSet, FontSetDeleter>;

// Every installed font in fontconfig's order of likeness to the request, sorted once per request.
FcFontSet* likeness(const QString& family, bool bold, bool italic) {
    static std::map<QString, FontSet> sorted;
    // Keyed by family and two style marks, so a bold upright request for "Liberation Sans" uses
    // the key "Liberation Sansb-".
    FontSet& set = sorted[family + QLatin1Char(bold ? 'b' : '-') + QLatin1Char(italic ? 'i' : '-')];
    // A null result is not cached, so the sort is tried again on the next request.
    if (!set) {
        const Pattern request = requestFor(family, bold, italic);
        FcResult result = FcResultNoMatch;
        set.reset(FcFontSort(configuration(), request.get(), FcTrue, nullptr, &result));
    }
    return set.get();
}

// Only TrueType outlines in a file of one face are embedded (CFF fonts and collections are not read).
bool embeddable(FcPattern* font) {
    const QString format = stringOf(font, FC_FONTFORMAT);
    // intOf gives -1 when the index is absent, so both a missing index and the first face pass.
    return format == QLatin1String("TrueType") && intOf(font, FC_INDEX) <= 0 &&
           !stringOf(font, FC_FILE).endsWith(QLatin1String(".ttc"), Qt::CaseInsensitive);
}

} // namespace

namespace FontLocator {

QString fontFile(const QString& family, bool bold, bool italic) {
    const QString wanted = installedFamily(family);
    const Pattern match = bestMatch(wanted, bold, italic);
    const QString file = match ? stringOf(match.get(), FC_FILE) : QString();
    // hasFamily rejects a match of another family that fontconfig put in place of one that is not
    // installed.
    if (!match || !styleFits(match.get(), bold, italic) || !hasFamily(match.get(), wanted) ||
        file.isEmpty()) {
        const QString request = QStringLiteral("Lettertype \"%1\" (%2)").arg(family, styleName(bold, italic));
        // When the name was not mapped, the family itself is missing; otherwise the message names
        // the Liberation family it maps to.
        if (wanted.compare(family.trimmed(), Qt::CaseInsensitive) == 0)
            throw core::AppError(request + QStringLiteral(" is niet geïnstalleerd"));
        throw core::AppError(request +
                             QStringLiteral(" wordt gedrukt met \"%1\", maar dat is niet geïnstalleerd "
                                            "(pakket fonts-liberation2)")
                                 .arg(wanted));
    }
    return file;
}

QString fallbackFile(const QString& family, bool bold, bool italic, char32_t character) {
    static std::mutex lock;
    // The lock covers the shared cache of sorted lists in likeness.
    const std::lock_guard<std::mutex> guard(lock);
    FcFontSet* fonts = likeness(installedFamily(family), bold, italic);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcCharSet* characters = nullptr;
        // Fonts are tried in likeness order, so the first that has the character and can be
        // embedded wins.
        if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &characters) == FcResultMatch &&
            FcCharSetHasChar(characters, character) && embeddable(fonts->fonts[i]))
            return stringOf(fonts->fonts[i], FC_FILE);
    }
    return {};
}

} // namespace FontLocator

} // namespace zelvan::engine
