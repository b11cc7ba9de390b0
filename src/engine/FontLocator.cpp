#include "engine/FontLocator.h"

#include "core/AppError.h"

#include <fontconfig/fontconfig.h>
#include <memory>

namespace zelvan::engine {

namespace {

QString installedFamily(const QString& family) {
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
    if (FcPatternGetString(pattern, object, index, &value) != FcResultMatch)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(value));
}

int intOf(FcPattern* pattern, const char* object) {
    int value = -1;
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

Pattern bestMatch(const QString& family, bool bold, bool italic) {
    Pattern request(FcPatternCreate());
    const QByteArray name = family.toUtf8();
    FcPatternAddString(request.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    FcPatternAddInteger(request.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(request.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(configuration(), request.get(), FcMatchPattern);
    FcDefaultSubstitute(request.get());
    FcResult result = FcResultNoMatch;
    return Pattern(FcFontMatch(configuration(), request.get(), &result));
}

} // namespace

namespace FontLocator {

QString fontFile(const QString& family, bool bold, bool italic) {
    const QString wanted = installedFamily(family);
    const Pattern match = bestMatch(wanted, bold, italic);
    const bool styleFits = match && (intOf(match.get(), FC_WEIGHT) >= FC_WEIGHT_DEMIBOLD) == bold &&
                           (intOf(match.get(), FC_SLANT) != FC_SLANT_ROMAN) == italic;
    const QString file = match ? stringOf(match.get(), FC_FILE) : QString();
    if (!styleFits || !hasFamily(match.get(), wanted) || file.isEmpty()) {
        const QString request = QStringLiteral("Lettertype \"%1\" (%2)").arg(family, styleName(bold, italic));
        if (wanted.compare(family.trimmed(), Qt::CaseInsensitive) == 0)
            throw core::AppError(request + QStringLiteral(" is niet geïnstalleerd"));
        throw core::AppError(request +
                             QStringLiteral(" wordt gedrukt met \"%1\", maar dat is niet geïnstalleerd "
                                            "(pakket fonts-liberation2)")
                                 .arg(wanted));
    }
    return file;
}

} // namespace FontLocator

} // namespace zelvan::engine
