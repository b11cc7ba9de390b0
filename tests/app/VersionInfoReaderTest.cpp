/*
 * Tests VersionInfoReader against ELF files built in memory. elfFile lays out a minimal 32- or
 * 64-bit ELF image whose named section holds a Windows-style version block, which
 * writeVersionBlock makes from a VersionBlockContent. Each test writes its image to a new numbered
 * file in a temporary directory and has the reader read it. The data-driven rows compare the
 * reader's Name=value lines either exactly or by which lines are present and absent, patch single
 * fields of the block or of the ELF headers to check how damage is handled, and map file-level
 * failures to LastError codes. The reader is used as setFileName, then ReadVersionInfo, then
 * Infos, LastError, value or privateBuild; one test also reads the built executable, both as built
 * and after strip.
 */
#include "app/VersionInfoReader.h"
#include "VersionBlockWriter.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace zelvan::app;

// Needed so that VersionBlockContent can be the type of a QTest data column and be fetched with
// QFETCH.
Q_DECLARE_METATYPE(VersionBlockContent)

namespace {

using Strings = QList<QPair<QString, QString>>;

// The strings deliberately not in the order the reader asks for them.
Strings dutchStrings() {
    // The empty LegalTrademarks value must still give a line, and the '=' inside the Comments
    // value checks that only the first '=' separates name from value.
    return {{"ProductVersion", "1.0.0.0"},
            {"CompanyName", "Viruv"},
            {"FileDescription", "Viruv Zelvan Transparantie"},
            {"FileVersion", "1.0.0.0"},
            {"InternalName", "ZelvanVODO"},
            {"LegalCopyright", "Copyright Viruv"},
            {"LegalTrademarks", ""},
            {"OriginalFileName", "ZelvanVODO"},
            {"ProductName", "Zelvan Transparantie"},
            {"Comments", "x=y"}};
}

VersionBlockContent dutchApplication() {
    VersionBlockContent content;
    content.fileVersion = {1, 0, 0, 0};
    content.productVersion = {1, 0, 0, 0};
    // The table key is the language and code page in hex: 0x0413 and 1252, which is 0x04E4, give
    // "041304E4". This key must match the translation below, or no strings are read.
    content.stringTables = {{"041304E4", dutchStrings()}};
    content.translations = {{0x0413, 1252}};
    return content;
}

const QStringList fixedLines{"InternalFileVersion=1.0.0.0",
                             "InternalProductVersion=1.0.0.0",
                             "OSVersion=Windows NT - Windows 32 bits",
                             "FileType=Application",
                             "FileSubType=",
                             "FlagDebug=0",
                             "FlagPatched=0",
                             "FlagPreRelease=0",
                             "FlagPrivateBuild=0",
                             "FlagSpecialBuild=0"};

// Both writers store little-endian at a byte offset. The buffer must already reach at + 2 or at +
// 4 bytes.
void put16(QByteArray& bytes, int at, quint16 value) {
    qToLittleEndian(value, bytes.data() + at);
}
void put32(QByteArray& bytes, int at, quint32 value) {
    qToLittleEndian(value, bytes.data() + at);
}
// A 64-bit image stores addresses and sizes as 8 bytes, a 32-bit one truncates them to 4 bytes.
void putAddress(QByteArray& bytes, int at, quint64 value, bool wide) {
    if (wide)
        qToLittleEndian(value, bytes.data() + at);
    else
        put32(bytes, at, quint32(value));
}

// Field offsets of the 64-bit fixture, for the rows that damage it.
constexpr int sectionTableAt = 40, entrySizeAt = 58, nameTableIndexAt = 62;
// 64 header bytes plus two 64-byte entries gives 192.
constexpr int sectionEntryAt = 64 + 2 * 64; // the third entry: the named section
// Offsets inside a 64-bit section entry of sh_name, sh_type and sh_offset, the same places
// putEntry writes.
constexpr int nameAt = 0, typeAt = 4, offsetAt = 24;

// A minimal ELF file: header, section table (null entry, name table, the section), names, and the
// section's contents last, so that cutting the file short cuts the contents only.
QByteArray elfFile(const QByteArray& sectionName, const QByteArray& contents, bool wide = true) {
    // The header and entry sizes are the standard ELF32 and ELF64 ones, and every field offset
    // below is chosen by the same wide flag.
    const int headerSize = wide ? 64 : 52;
    const int entrySize = wide ? 64 : 40;
    // ".shstrtab" is 9 characters, so its name starts at offset 1 and the section name at 1 + 9 +
    // 1 = 11; these are the offsets passed to putEntry.
    const QByteArray names = QByteArray(1, '\0') + ".shstrtab" + '\0' + sectionName + '\0';
    const int namesAt = headerSize + 3 * entrySize;
    // Rounds up to a multiple of 8. For ".data" the names take 17 bytes, and in the 64-bit case
    // 256 + 17 = 273 becomes 280.
    const int contentsAt = (namesAt + names.size() + 7) & ~7;

    QByteArray file(contentsAt, '\0');
    // ELF identification: the magic, class 2 for 64-bit or 1 for 32-bit, data encoding 1 for
    // little-endian, and version 1.
    file.replace(0, 7, QByteArray("\177ELF") + char(wide ? 2 : 1) + char(1) + char(1));
    put16(file, 16, 2);             // executable
    put16(file, 18, wide ? 62 : 3); // x86-64 or i386
    put32(file, 20, 1);             // version
    // The section table starts right after the header. These lines then record the header size,
    // entry size, three entries, and entry 1 as the name table.
    putAddress(file, wide ? 40 : 32, headerSize, wide);
    put16(file, wide ? 52 : 40, headerSize);
    put16(file, wide ? 58 : 46, entrySize);
    put16(file, wide ? 60 : 48, 3);
    put16(file, wide ? 62 : 50, 1);
    // Entry 0 is left all zero as the ELF null entry. Only name, type, offset and size are filled
    // in, which is all the tests vary.
    const auto putEntry = [&](int index, quint32 name, quint32 type, int at, int size) {
        const int entry = headerSize + index * entrySize;
        put32(file, entry, name);
        put32(file, entry + 4, type);
        putAddress(file, entry + (wide ? 24 : 16), at, wide);
        putAddress(file, entry + (wide ? 32 : 20), size, wide);
    };
    putEntry(1, 1, 3, namesAt, names.size());        // SHT_STRTAB
    putEntry(2, 11, 1, contentsAt, contents.size()); // SHT_PROGBITS
    // The names are written into the zero-filled gap reserved for them. The contents are appended
    // after the buffer, so the file ends exactly where the section does.
    file.replace(namesAt, names.size(), names);
    return file + contents;
}

// Places the block in the section the reader looks for.
QByteArray elfFile(const QByteArray& block) {
    return elfFile(VersionInfoReader::SectionName, block);
}

// Overwrites bytes in place on a copy, so a patch that stays inside the data leaves the size
// unchanged.
QByteArray patched(QByteArray bytes, int at, const QByteArray& patch) {
    bytes.replace(at, patch.size(), patch);
    return bytes;
}

QByteArray word16(quint16 value) {
    QByteArray bytes(2, '\0');
    put16(bytes, 0, value);
    return bytes;
}

QByteArray word32(quint32 value) {
    QByteArray bytes(4, '\0');
    put32(bytes, 0, value);
    return bytes;
}

// A valid block followed by zero bytes, exactly size bytes long; a padding string makes up the bulk.
QByteArray blockOfSize(int size) {
    // Each call builds a fresh Dutch block with one extra "Padding" string of the given number of
    // dashes.
    const auto withPadding = [](int characters) {
        VersionBlockContent content = dutchApplication();
        content.stringTables[0].strings.append({"Padding", QString(characters, QLatin1Char('-'))});
        return writeVersionBlock(content);
    };
    // Each dash adds two UTF-16 bytes, so this is a first estimate. Alignment padding can push the
    // result past size, and the loop removes one dash at a time until it fits.
    int characters = (size - int(withPadding(0).size())) / 2;
    QByteArray block = withPadding(characters);
    while (block.size() > size)
        block = withPadding(--characters);
    // Zero bytes make up the difference, so the section is exactly size bytes long.
    return block + QByteArray(size - block.size(), '\0');
}

// Where the structure with this key starts in a block.
int structureAt(const QByteArray& block, const QString& key) {
    // The key is matched without its terminating zero, and the first occurrence in the block wins.
    const QByteArray utf16(reinterpret_cast<const char*>(key.utf16()), key.size() * 2);
    // Each structure starts with three 16-bit words, length, value length and type, which sit just
    // before its key; hence minus 6. A key that is not found gives -7.
    return int(block.indexOf(utf16)) - 6;
}

} // namespace

class VersionInfoReaderTest : public QObject {
    Q_OBJECT

private:
    // Holds every file the tests write; QTemporaryDir removes it when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    // Counts files across all tests, so each write gets a new name and no test reads another
    // test's file.
    int m_files = 0;

    QString writeFile(const QByteArray& contents) {
        // A failed write stops the whole run, because a later mismatch would otherwise be blamed
        // on the reader.
        const QString path = m_dir.filePath(QString::number(++m_files));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    QStringList linesOf(const QByteArray& file) {
        VersionInfoReader reader;
        reader.setFileName(writeFile(file));
        reader.ReadVersionInfo();
        // Only warns, so the caller's comparison of the lines still decides the outcome.
        if (reader.LastError() != VersionInfoReader::NoError)
            qWarning("read failed with %d", reader.LastError());
        return reader.Infos();
    }

    // Lines are checked by membership, in any order. An absent name forbids any line beginning
    // with that name followed by '='.
    static void compareSelected(const QStringList& lines, const QStringList& expected,
                                const QStringList& absentNames) {
        for (const QString& line : expected)
            QVERIFY2(lines.contains(line), qPrintable(line + " missing from " + lines.join(" | ")));
        for (const QString& name : absentNames) {
            for (const QString& line : lines)
                QVERIFY2(!line.startsWith(name + '='), qPrintable(line));
        }
    }

private slots:
    void exactLines_data() {
        QTest::addColumn<VersionBlockContent>("content");
        QTest::addColumn<QStringList>("expected");

        // After the ten fixed lines come Language and CharSet from the translation, then the
        // strings in the reader's own fixed order, which is alphabetical here and unlike the order
        // in dutchStrings.
        QTest::newRow("Dutch application: fixed lines, translation, strings in the reader's order")
            << dutchApplication()
            << fixedLines + QStringList{"Language=Dutch",
                                        "CharSet=Windows, Multilingual",
                                        "Comments=x=y",
                                        "CompanyName=Viruv",
                                        "FileDescription=Viruv Zelvan Transparantie",
                                        "FileVersion=1.0.0.0",
                                        "InternalName=ZelvanVODO",
                                        "LegalCopyright=Copyright Viruv",
                                        "LegalTrademarks=",
                                        "OriginalFileName=ZelvanVODO",
                                        "ProductName=Zelvan Transparantie",
                                        "ProductVersion=1.0.0.0"};

        // The string table is still present, yet without a translation neither language lines nor
        // strings appear.
        VersionBlockContent untranslated = dutchApplication();
        untranslated.translations.clear();
        QTest::newRow("no translation table: the ten fixed lines only") << untranslated << fixedLines;
    }

    void exactLines() {
        QFETCH(VersionBlockContent, content);
        QFETCH(QStringList, expected);
        QCOMPARE(linesOf(elfFile(writeVersionBlock(content))), expected);
    }

    void selectedLines_data() {
        QTest::addColumn<VersionBlockContent>("content");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("absentNames");

        VersionBlockContent c = dutchApplication();
        c.fileVersion = {9, 0, 2, 100};
        // Each version part is 16 bits, so 65535 is the largest a part can be.
        c.productVersion = {65535, 0, 10, 7};
        QTest::newRow("versions without leading zeros, most significant part first")
            << c << QStringList{"InternalFileVersion=9.0.2.100", "InternalProductVersion=65535.0.10.7"}
            << QStringList{};

        c = dutchApplication();
        // The language is unknown, so Language is empty, but the matching string table is still
        // read.
        c.translations = {{0x0437, 1252}};
        c.stringTables = {{"043704E4", dutchStrings()}};
        QTest::newRow("unknown language")
            << c << QStringList{"Language=", "CharSet=Windows, Multilingual", "CompanyName=Viruv"}
            << QStringList{};

        c = dutchApplication();
        // The first translation, 0x0409 with 1200 (0x04B0), selects table "040904B0". ProductName
        // is absent because that table has only CompanyName.
        c.translations = {{0x0409, 1200}, {0x0413, 1252}};
        c.stringTables = {{"041304E4", dutchStrings()}, {"040904B0", {{"CompanyName", "Viruv US"}}}};
        QTest::newRow("two translations: only the first")
            << c << QStringList{"Language=U.S. English", "CharSet=Unicode", "CompanyName=Viruv US"}
            << QStringList{"ProductName"};

        c = dutchApplication();
        // The table key names 0x0409 and 1200, but the translation is 0x0413 and 1252, so none of
        // its strings are reported.
        c.stringTables = {{"040904B0", dutchStrings()}};
        QTest::newRow("strings of another translation are not read")
            << c << QStringList{"Language=Dutch"} << QStringList{"CompanyName", "OriginalFileName"};

        c = dutchApplication();
        // The reader reports the names in its own spelling, never in the spelling the block used.
        c.stringTables = {{"041304e4", {{"companyname", "Viruv"}, {"ORIGINALFILENAME", "ZelvanVODO"}}}};
        QTest::newRow("keys matched without regard to letter case")
            << c << QStringList{"CompanyName=Viruv", "OriginalFileName=ZelvanVODO"}
            << QStringList{"companyname", "ORIGINALFILENAME"};

        c = dutchApplication();
        c.fileType = 6;
        QTest::newRow("unknown file type") << c << QStringList{"FileType=", "FileSubType="} << QStringList{};

        // c carries over from the previous row; only the type and subtype change from here on.
        c.fileType = 4;
        c.fileSubtype = 3;
        QTest::newRow("TrueType font")
            << c << QStringList{"FileType=Font", "FileSubType=TrueType"} << QStringList{};

        c.fileType = 3;
        c.fileSubtype = 1;
        QTest::newRow("printer driver")
            << c << QStringList{"FileType=Device Driver", "FileSubType=Printer"} << QStringList{};

        c.fileType = 1;
        c.fileSubtype = 3;
        QTest::newRow("an application has no subtype")
            << c << QStringList{"FileType=Application", "FileSubType="} << QStringList{};

        c = dutchApplication();
        // The upper 16 bits name the base system, DOS here, and the lower 16 bits the windowing
        // layer, Windows 16 bits.
        c.fileOS = 0x00010001;
        QTest::newRow("DOS with Windows 16 bits")
            << c << QStringList{"OSVersion=DOS - Windows 16 bits"} << QStringList{};
        // With both halves unknown, the line keeps the " - " separator around an empty second
        // part, which leaves two spaces at the end.
        c.fileOS = 0;
        QTest::newRow("unknown operating system")
            << c << QStringList{"OSVersion=Unknown -  "} << QStringList{};

        c = dutchApplication();
        c.fileFlags = 0x04;
        QTest::newRow("patched only")
            << c << QStringList{"FlagDebug=0", "FlagPatched=1", "FlagPreRelease=0", "FlagPrivateBuild=0"}
            << QStringList{};

        c = dutchApplication();
        // 0x2F & 0x3E = 0x2E: the debug bit 0x01 is masked out, while 0x02, 0x04, 0x08 and 0x20
        // give PreRelease, Patched, PrivateBuild and SpecialBuild.
        c.fileFlags = 0x2F;
        c.fileFlagsMask = 0x3E;
        c.stringTables[0].strings += Strings{{"PrivateBuild", "intern"}, {"SpecialBuild", "klant"}};
        QTest::newRow("flags where the mask allows them, with their build strings")
            << c
            << QStringList{"FlagDebug=0",
                           "FlagPatched=1",
                           "FlagPreRelease=1",
                           "FlagPrivateBuild=1",
                           "FlagSpecialBuild=1",
                           "PrivateBuildInfos=intern",
                           "SpecialBuildInfos=klant"}
            << QStringList{"PrivateBuild", "SpecialBuild"};

        // With the flags clear, the PrivateBuild and SpecialBuild strings are not reported under
        // either name.
        c.fileFlags = 0;
        QTest::newRow("build strings without their flags")
            << c << QStringList{"FlagPrivateBuild=0", "FlagSpecialBuild=0"}
            << QStringList{"PrivateBuildInfos", "SpecialBuildInfos", "PrivateBuild", "SpecialBuild"};
    }

    void selectedLines() {
        QFETCH(VersionBlockContent, content);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, absentNames);
        compareSelected(linesOf(elfFile(writeVersionBlock(content))), expected, absentNames);
    }

    void damagedBlock_data() {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("absentNames");

        const QByteArray block = writeVersionBlock(dutchApplication());
        // Offset 0 holds the root length; claiming 4 bytes more than the section holds makes the
        // reader report nothing from the block.
        QTest::newRow("root longer than the section")
            << patched(block, 0, word16(quint16(block.size() + 4))) << QStringList{}
            << QStringList{"InternalFileVersion", "Language"};
        // This value is one below the signature 0xFEEF04BD that the writer puts at offset 40. The
        // fixed lines are lost, but the strings and translation are still read.
        QTest::newRow("wrong signature: no fixed lines")
            << patched(block, 40, word32(0xFEEF04BC)) << QStringList{"Language=Dutch", "CompanyName=Viruv"}
            << QStringList{"InternalFileVersion", "FlagDebug"};
        // Offset 2 is the root's value length; 4 leaves room for the signature alone.
        QTest::newRow("fixed file information cut to its signature")
            << patched(block, 2, word16(4)) << QStringList{}
            << QStringList{"InternalFileVersion", "FlagDebug"};
        // Plus 2 reaches the value length of the CompanyName structure. ProductVersion comes
        // before it in the block and survives, and the translation that follows the string table
        // is still read.
        QTest::newRow("string value overruns its structure: it and those after it are absent")
            << patched(block, structureAt(block, "CompanyName") + 2, word16(0x7FFF))
            << QStringList{"ProductVersion=1.0.0.0", "Language=Dutch"}
            << QStringList{"CompanyName", "OriginalFileName"};
        // "Translation" is 11 characters, so 6 + 22 bytes ends the structure right where its key's
        // terminating zero should start.
        QTest::newRow("key without its terminating zero")
            << patched(block, structureAt(block, "Translation"), word16(6 + 22))
            << QStringList{"InternalFileVersion=1.0.0.0"} << QStringList{"Language", "CharSet"};
    }

    void damagedBlock() {
        QFETCH(QByteArray, block);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, absentNames);
        compareSelected(linesOf(elfFile(block)), expected, absentNames);
    }

    void anyDamagedLengthIsSurvived() {
        const QByteArray block = writeVersionBlock(dutchApplication());
        VersionInfoReader reader;
        // Overwrites every 16-bit word of the block, not only length fields, with zero, odd,
        // header-sized and maximal values. The reader must never fail or report more than the 22
        // lines of the intact block: 10 fixed, 2 translation and 10 string lines.
        for (int at = 0; at + 2 <= block.size(); at += 2) {
            for (quint16 value : {0, 1, 5, 6, 0xFFFF}) {
                reader.setFileName(writeFile(elfFile(patched(block, at, word16(value)))));
                reader.ReadVersionInfo();
                QCOMPARE(reader.LastError(), int(VersionInfoReader::NoError));
                QVERIFY(reader.Infos().size() <= 22);
            }
        }
    }

    void fileOutcome_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<int>("expectedError");

        const QByteArray block = writeVersionBlock(dutchApplication());
        const QByteArray elf = elfFile(block);
        QTest::newRow("64-bit ELF file") << "" << elf << 0;
        QTest::newRow("32-bit ELF file") << "" << elfFile(VersionInfoReader::SectionName, block, false) << 0;
        QTest::newRow("empty file name") << "<none>" << QByteArray() << 1;
        QTest::newRow("missing file") << "absent" << QByteArray() << 1;
        QTest::newRow("empty file") << "" << QByteArray("") << 1;
        QTest::newRow("text file") << "" << QByteArray("ELF version 1.0.0.0\n") << 1;
        QTest::newRow("ELF file without the section") << "" << elfFile(".data", block) << 1;
        // Offset 5 is the data encoding byte; 2 marks the file big-endian.
        QTest::newRow("big-endian ELF file") << "" << patched(elf, 5, "\2") << 1;
        QTest::newRow("section table beyond the end")
            << "" << patched(elf, sectionTableAt, QByteArray(8, '\xF0')) << 1;
        // e_shentsize 8 is smaller than any real section entry.
        QTest::newRow("section entries too small") << "" << patched(elf, entrySizeAt, word16(8)) << 1;
        // Only three entries exist, so index 9 names none of them.
        QTest::newRow("name table index out of range")
            << "" << patched(elf, nameTableIndexAt, word16(9)) << 1;
        QTest::newRow("section name outside the name table")
            << "" << patched(elf, sectionEntryAt + nameAt, word32(0xFFFFFFF0)) << 1;
        // ELF type 8 is SHT_NOBITS, a section that occupies no bytes in the file.
        QTest::newRow("section without contents")
            << "" << patched(elf, sectionEntryAt + typeAt, word32(8)) << 1;
        // These two rows bracket the largest block the reader accepts: 65526 bytes read with no
        // error, one byte more gives error 2.
        QTest::newRow("largest block") << "" << elfFile(blockOfSize(65526)) << 0;
        QTest::newRow("block too large") << "" << elfFile(blockOfSize(65527)) << 2;
        // Only the section contents are cut, since they come last, while the section entry still
        // claims the full size; this gives error 3.
        QTest::newRow("file cut short") << "" << elf.chopped(10) << 3;
        QTest::newRow("contents beyond the end")
            << "" << patched(elf, sectionEntryAt + offsetAt, QByteArray(8, '\xF0')) << 3;
    }

    void fileOutcome() {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, contents);
        QFETCH(int, expectedError);
        VersionInfoReader reader;
        if (fileName.isEmpty())
            reader.setFileName(writeFile(contents));
        else if (fileName != "<none>")
            reader.setFileName(m_dir.filePath(fileName));
        reader.ReadVersionInfo();
        QCOMPARE(reader.LastError(), expectedError);
        // Infos is empty exactly when an error was reported.
        QCOMPARE(reader.Infos().isEmpty(), expectedError != VersionInfoReader::NoError);
    }

    void readingAgainStartsOver() {
        VersionBlockContent content = dutchApplication();
        content.fileFlags = 0x08;
        const QString versioned = writeFile(elfFile(writeVersionBlock(content)));
        // A section of another name with no contents, which yields NoVersionInfo.
        const QString unversioned = writeFile(elfFile(".data", {}));
        VersionInfoReader reader;
        reader.setFileName(versioned);
        reader.ReadVersionInfo();
        QVERIFY(reader.privateBuild());

        reader.setFileName(unversioned);
        QCOMPARE(reader.Infos().size(), 22); // setting the name read nothing
        reader.ReadVersionInfo();
        QCOMPARE(reader.LastError(), int(VersionInfoReader::NoVersionInfo));
        QCOMPARE(reader.Infos(), QStringList());
        // A failed read also clears the private-build state left by the earlier file.
        QVERIFY(!reader.privateBuild());

        // Clearing also resets the error code, not only the lines.
        reader.ClearInfos();
        QCOMPARE(reader.LastError(), int(VersionInfoReader::NoError));
    }

    void valueFoundByNameInAnyCase() {
        VersionInfoReader reader;
        reader.setFileName(writeFile(elfFile(writeVersionBlock(dutchApplication()))));
        reader.ReadVersionInfo();
        // Names match in any letter case. The value is everything after the first '=', and a
        // missing name or a mere prefix of one gives an empty string.
        QCOMPARE(reader.value("internalFILEversion"), QString("1.0.0.0"));
        QCOMPARE(reader.value("Comments"), QString("x=y"));
        QCOMPARE(reader.value("PrivateBuildInfos"), QString());
        QCOMPARE(reader.value("Internal"), QString());
    }

    // Pins the writer's byte layout, so the reader tests rest on the Windows VS_VERSIONINFO format
    // and not just on the writer agreeing with the reader.
    void fixtureBlocksUseTheWindowsLayout() {
        VersionBlockContent content = dutchApplication();
        content.fileVersion = {9, 0, 2, 100};
        const QByteArray block = writeVersionBlock(content);
        const auto at16 = [&](int at) { return qFromLittleEndian<quint16>(block.constData() + at); };
        const auto at32 = [&](int at) { return qFromLittleEndian<quint32>(block.constData() + at); };
        // Unlike structureAt, this includes the terminating zero: (characters + 1) * 2 bytes.
        const auto utf16 = [](const char* text) {
            const QString key = QString::fromLatin1(text);
            return QByteArray(reinterpret_cast<const char*>(key.utf16()), (key.size() + 1) * 2);
        };

        QCOMPARE(at16(0), quint16(block.size())); // wLength
        QCOMPARE(at16(2), quint16(52));           // wValueLength: VS_FIXEDFILEINFO
        QCOMPARE(at16(4), quint16(0));            // wType: binary
        QCOMPARE(block.mid(6, 32), utf16("VS_VERSION_INFO"));
        // The 6-byte header plus the 32-byte key ends at 38, and the fixed information starts on
        // the next 4-byte boundary.
        QCOMPARE(at32(40), 0xFEEF04BDu);
        // The most significant half of each file version word comes first: 9 << 16 | 0, then 2 <<
        // 16 | 100, with 100 being 0x64.
        QCOMPARE(at32(48), 0x00090000u);
        QCOMPARE(at32(52), 0x00020064u);
        QCOMPARE(at32(72), 0x00040004u); // VOS_NT_WINDOWS32
        QCOMPARE(at32(76), 1u);          // VFT_APP
        // The 52-byte fixed information ends at 92, so the StringFileInfo header sits at 92, its
        // zero value length at 94, its text type 1 at 96, and its key at 98.
        QCOMPARE(at16(94), quint16(0));
        QCOMPARE(at16(96), quint16(1));
        QCOMPARE(block.mid(98, 30), utf16("StringFileInfo"));
        const int translation = structureAt(block, "Translation");
        // Translation is the last structure, so its length runs to the end of the block. Its
        // 4-byte value is the language 0x0413 and code page 0x04E4, stored little-endian.
        QCOMPARE(translation % 4, 0);
        QCOMPARE(at16(translation), quint16(block.size() - translation));
        QCOMPARE(at16(translation + 2), quint16(4));
        QCOMPARE(block.right(4), QByteArray("\x13\x04\xE4\x04", 4));
    }

    void executableCarriesTheProjectVersion_data() {
        QTest::addColumn<bool>("stripped");
        QTest::newRow("as built") << false;
        QTest::newRow("stripped for installation") << true;
    }

    void executableCarriesTheProjectVersion() {
        QFETCH(bool, stripped);
        // ZELVAN_EXECUTABLE and ZELVAN_PROJECT_VERSION are macros. The second must expand to a
        // string literal for the concatenation below.
        QString executable = QStringLiteral(ZELVAN_EXECUTABLE);
        if (stripped) {
            const QString copy = m_dir.filePath(QStringLiteral("stripped"));
            QVERIFY(QFile::copy(executable, copy));
            QProcess strip;
            // Needs a strip program on the PATH. This row checks that the version section survives
            // stripping all symbols.
            strip.start(QStringLiteral("strip"), {QStringLiteral("--strip-all"), copy});
            QVERIFY(strip.waitForFinished());
            QCOMPARE(strip.exitCode(), 0);
            executable = copy;
        }
        VersionInfoReader reader;
        reader.setFileName(executable);
        reader.ReadVersionInfo();
        QCOMPARE(reader.LastError(), int(VersionInfoReader::NoError));
        QVERIFY(reader.Infos().contains("InternalFileVersion=" ZELVAN_PROJECT_VERSION));
        QVERIFY(reader.Infos().contains("OriginalFileName=ZelvanVODO"));
        QVERIFY(reader.Infos().contains("FileDescription=Viruv Zelvan Transparantie"));
    }
};

QTEST_MAIN(VersionInfoReaderTest)
#include "VersionInfoReaderTest.moc"
