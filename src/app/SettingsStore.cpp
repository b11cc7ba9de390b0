#include "app/SettingsStore.h"

#include "core/AppError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <QXmlStreamReader>
#include <cstdio>
#include <optional>
#include <sys/stat.h>

namespace zelvan::app {

namespace {
const QString kRoot = QStringLiteral("Configuration");
const QString kFormVersion = QStringLiteral("FormVersion");
const QString kEncoding = QStringLiteral("encoding");
const QString kBase64 = QStringLiteral("base64");
// The store's own structure: the root, the section, a value. Nothing it writes is deeper.
constexpr int kMaximumDepth = 3;
// Far more than the store ever writes; a larger file is not a settings file and is not read into memory.
constexpr qint64 kMaximumFileSize = 1024 * 1024;

// The first word of each list is the one written.
const QStringList kTrueWords{QStringLiteral("TRUE"), QStringLiteral("YES"), QStringLiteral("Y")};
const QStringList kFalseWords{QStringLiteral("FALSE"), QStringLiteral("NO"), QStringLiteral("N")};

QString formatValue(const StoredProperty& property) {
    const QVariant value = property.read();
    switch (property.kind) {
    case StoredProperty::Kind::YesNo:
        return value.toBool() ? kTrueWords.first() : kFalseWords.first();
    case StoredProperty::Kind::Integer:
        return QString::number(value.toInt());
    case StoredProperty::Kind::Text:
        break;
    }
    return value.toString();
}

bool isXmlSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Text that XML cannot carry as it is: characters XML forbids, a CR (read back as LF), and text of white
// space alone (the reader drops it).
bool needsEncoding(const QString& value) {
    bool onlySpace = true;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t c = value[i].unicode();
        if ((c < 0x20 && c != u'\t' && c != u'\n') || c == u'\r' || c == 0xFFFE || c == 0xFFFF)
            return true;
        if (QChar::isHighSurrogate(c) && i + 1 < value.size() && value[i + 1].isLowSurrogate())
            ++i;
        else if (QChar::isSurrogate(c))
            return true;
        onlySpace = onlySpace && isXmlSpace(c);
    }
    return !value.isEmpty() && onlySpace;
}

// The value an element holds, decoded where it was written encoded; nothing when it cannot be decoded.
std::optional<QString> valueOf(const QDomElement& element) {
    if (!element.hasAttribute(kEncoding))
        return element.text();
    if (element.attribute(kEncoding) != kBase64)
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(element.text().trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return QString::fromUtf8(*decoded);
}

// A file nested deeper than the store's structure is refused before the document reader, which
// recurses, sees it.
bool nestingFits(const QByteArray& content) {
    QXmlStreamReader reader(content);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth > kMaximumDepth)
            return false;
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    return !reader.hasError();
}

// Read-only by its permission bits: a program run as root could write it anyway.
bool isReadOnly(const QFileInfo& info) {
    const QFile::Permissions writeBits = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    return !(info.permissions() & writeBits) || !info.isWritable();
}

// A new file holds the database password, so it is its owner's alone; in a folder shared with a group
// (setgid, as the package sets up the program folder) the group's members, who run the program too, keep
// reading and writing it.
QFile::Permissions newFilePermissions(const QString& folder) {
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    struct stat status {};
    if (::stat(QFile::encodeName(folder).constData(), &status) == 0 && (status.st_mode & S_ISGID))
        permissions |= QFile::ReadGroup | QFile::WriteGroup;
    return permissions;
}

void reportOnStandardError(const QString& text) {
    std::fprintf(stderr, "ZelvanVODO: %s\n", text.toLocal8Bit().constData());
}
} // namespace

SettingsStore::SettingsStore(QString filePath, QString section, QList<StoredProperty> properties)
    : m_filePath(std::move(filePath)), m_section(std::move(section)), m_properties(std::move(properties)) {}

SettingsStore::~SettingsStore() {
    if (!m_keepFile)
        writeFile();
}

void SettingsStore::restore() {
    load();
    if (m_fileUnreadable)
        throw core::AppError(
            QStringLiteral("Het instellingenbestand %1 kan niet gelezen worden").arg(m_filePath));
    bool isNumber = false;
    const int formVersion = formVersionText().toInt(&isNumber);
    if (!isNumber || formVersion >= 0) {
        const QDomElement section = sectionElement();
        for (const StoredProperty& property : m_properties) {
            const QDomElement element = section.firstChildElement(property.element);
            if (element.isNull())
                continue;
            if (const std::optional<QString> text = valueOf(element))
                restoreProperty(property, *text);
        }
    }
    m_restored = true;
    m_savedSinceRestore = false;
}

void SettingsStore::restoreProperty(const StoredProperty& property, const QString& text) const {
    switch (property.kind) {
    case StoredProperty::Kind::Text:
        property.write(text);
        return;
    case StoredProperty::Kind::YesNo: {
        const QString word = text.trimmed().toUpper();
        if (kTrueWords.contains(word))
            property.write(true);
        else if (kFalseWords.contains(word))
            property.write(false);
        return;
    }
    case StoredProperty::Kind::Integer: {
        bool isNumber = false;
        const qlonglong value = text.trimmed().toLongLong(&isNumber);
        if (isNumber)
            property.write(int(qBound(qlonglong(property.minimum), value, qlonglong(property.maximum))));
        return;
    }
    }
}

void SettingsStore::save() {
    load();
    setValue(kFormVersion, QStringLiteral("0"));
    if (m_restored) {
        for (const StoredProperty& property : m_properties)
            setValue(property.element, formatValue(property));
    }
    m_savedSinceRestore = true;
}

void SettingsStore::saveIfUnsaved() {
    if (!m_savedSinceRestore)
        save();
}

void SettingsStore::writeFile() {
    load();
    const QFileInfo info(m_filePath);
    if (info.exists() && isReadOnly(info)) {
        reportOnStandardError(
            QStringLiteral("%1 is read-only; the settings of this run are not kept").arg(m_filePath));
        return;
    }
    QDir().mkpath(info.absolutePath());
    if (m_fileUnreadable && !keepUnreadableFile()) {
        reportOnStandardError(
            QStringLiteral("%1 could not be read nor kept, so it is left as it is; the settings of this run "
                           "are not kept")
                .arg(m_filePath));
        return;
    }
    // An existing file keeps its mode.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly) ||
        (!info.exists() && !file.setPermissions(newFilePermissions(info.absolutePath()))) ||
        file.write(m_document.toByteArray(2)) < 0 || !file.commit())
        reportOnStandardError(QStringLiteral("cannot write %1: %2").arg(m_filePath, file.errorString()));
}

// Loads the document at the first access of the run; later changes to the file are not seen.
void SettingsStore::load() {
    if (m_loaded)
        return;
    m_loaded = true;
    if (QFileInfo::exists(m_filePath) && !readDocument()) {
        m_fileUnreadable = true;
        m_document = QDomDocument();
    }
    if (m_document.documentElement().isNull())
        m_document.appendChild(m_document.createElement(kRoot));
    declareUtf8();
}

bool SettingsStore::readDocument() {
    // A pipe or a device in the file's place could keep the start waiting, or feed it without end.
    const QFileInfo info(m_filePath);
    if (!info.isFile() || info.size() > kMaximumFileSize)
        return false;
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.read(kMaximumFileSize + 1);
    return content.size() <= kMaximumFileSize && nestingFits(content) && m_document.setContent(content);
}

// The document is always written as UTF-8, whatever encoding the file that was read declared.
void SettingsStore::declareUtf8() {
    const QDomNode first = m_document.firstChild();
    if (first.isProcessingInstruction() && first.nodeName() == QLatin1String("xml"))
        m_document.removeChild(first);
    m_document.insertBefore(m_document.createProcessingInstruction(
                                QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")),
                            m_document.firstChild());
}

QDomElement SettingsStore::sectionElement() {
    QDomElement root = m_document.documentElement();
    QDomElement section = root.firstChildElement(m_section);
    if (section.isNull())
        section = root.appendChild(m_document.createElement(m_section)).toElement();
    return section;
}

void SettingsStore::setValue(const QString& name, const QString& value) {
    QDomElement section = sectionElement();
    QDomElement element = section.firstChildElement(name);
    if (element.isNull())
        element = section.appendChild(m_document.createElement(name)).toElement();
    while (element.hasChildNodes())
        element.removeChild(element.firstChild());
    if (needsEncoding(value)) {
        element.setAttribute(kEncoding, kBase64);
        element.appendChild(m_document.createTextNode(QString::fromLatin1(value.toUtf8().toBase64())));
    } else {
        element.removeAttribute(kEncoding);
        element.appendChild(m_document.createTextNode(value));
    }
}

QString SettingsStore::formVersionText() {
    return sectionElement().firstChildElement(kFormVersion).text();
}

// A file we could not parse may still be repaired by hand: it is kept beside the new one. Only a regular
// file is copied; copying a pipe would wait for a writer.
bool SettingsStore::keepUnreadableFile() const {
    if (!QFileInfo(m_filePath).isFile())
        return false;
    const QString kept = m_filePath + QStringLiteral(".onleesbaar");
    QFile::remove(kept);
    return QFile::copy(m_filePath, kept);
}

} // namespace zelvan::app
