/*
 * Exercises the XML settings store with its own table of three properties: a text, a yes/no value
 * and an integer. Each property is bound by getter and setter lambdas to a Values struct. Every
 * test goes through run(), which builds a store, restores, applies an optional change and saves,
 * like one start of the program. A second run then reads back what the first one wrote. The cases
 * cover awkward text, hand-altered encoding attributes, files in other character encodings,
 * excessively nested files, a named pipe at the settings path, and the file mode of new and
 * existing files.
 */
#include "app/SettingsStore.h"
#include "TestFiles.h"
#include "core/AppError.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

using namespace zelvan::core;
using namespace zelvan::app;

namespace {
// One stored property of each kind.
struct Values {
    // The fields keep whatever they held before restore when their element is skipped, which
    // undecodableValueIsSkipped relies on.
    QString text;
    bool check = false;
    int number = 0;
};

// The lambdas capture values by reference, so the returned list must not outlive that Values
// object; run() keeps both in one scope.
QList<StoredProperty> properties(Values& values) {
    using Kind = StoredProperty::Kind;
    return {{QStringLiteral("xPaswoordSQL_Text"), Kind::Text, 0, 0, [&] { return QVariant(values.text); },
             [&](const QVariant& value) { values.text = value.toString(); }},
            {QStringLiteral("VODO_Controle_Checked"), Kind::YesNo, 0, 0,
             [&] { return QVariant(values.check); },
             [&](const QVariant& value) { values.check = value.toBool(); }},
            {QStringLiteral("Gebruikersnummer_Value"), Kind::Integer, 0, 999,
             [&] { return QVariant(values.number); },
             [&](const QVariant& value) { values.number = value.toInt(); }}};
}

// Puts the little-endian byte order mark FF FE in front of the raw 16-bit units of the string, two
// bytes per unit.
QByteArray utf16WithBom(const QString& text) {
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

// Masks with 07777 so that setgid is compared along with the permission bits. A failed stat gives
// 0, which matches no mode expected here.
mode_t modeOf(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}
} // namespace

class SettingsStoreTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;

    QString path() const { return m_folder.filePath(QStringLiteral("ZelvanVODO.xml")); }

    // One run of the program: restore (true when it succeeded), the changes of the run, the save, and the
    // write at its end.
    bool run(Values& values, const std::function<void()>& change = {}) {
        SettingsStore store(path(), QStringLiteral("Hoofdscherm"), properties(values));
        bool restored = true;
        // Only AppError is caught and turned into false. The change and the save still run
        // afterwards, so each test also covers saving after a failed restore.
        try {
            store.restore();
        } catch (const AppError&) {
            restored = false;
        }
        if (change)
            change();
        store.save();
        return restored;
    }

private slots:
    // m_folder lives as long as the test object, so its contents are removed and the folder is
    // recreated before each test. This also drops the setgid mode that
    // newFileInASharedFolderIsTheGroupsToo gives the folder.
    void init() {
        QDir folder(m_folder.path());
        folder.removeRecursively();
        QVERIFY(folder.mkpath(m_folder.path()));
    }

    // Each row holds text that an XML text node cannot carry unchanged: surrounding whitespace,
    // control characters and U+FFFE, which XML 1.0 forbids, carriage returns, which parsers
    // normalise, markup including a CDATA terminator, a character outside the BMP, and the empty
    // string.
    void valuesReadBackAsSaved_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("spaces") << QStringLiteral("   ");
        QTest::newRow("tab and line feed") << QStringLiteral("\t\n");
        QTest::newRow("control character") << QStringLiteral("ge\x01heim");
        QTest::newRow("escape sequence") << QStringLiteral("\x1b[0mrood");
        QTest::newRow("carriage return") << QStringLiteral("a\r\nb\rc");
        QTest::newRow("spaces around") << QStringLiteral("  pass word ");
        QTest::newRow("noncharacter") << QString(QChar(0xFFFE));
        QTest::newRow("markup") << QStringLiteral("<a href=\"x\">&amp;]]></a>");
        QTest::newRow("accents and emoji") << QStringLiteral("w\u00e4chter \U0001F695");
        QTest::newRow("empty") << QString();
    }
    void valuesReadBackAsSaved() {
        QFETCH(QString, value);
        Values first;
        // The first run writes all three values; the second run, on a fresh Values, must restore
        // them exactly.
        QVERIFY(run(first, [&] {
            first.text = value;
            first.check = true;
            first.number = 7;
        }));
        Values second;
        // On failure, the message shows the whole file as written.
        QVERIFY2(run(second), TestFiles::read(path()).constData());
        QCOMPARE(second.text, value);
        QCOMPARE(second.check, true);
        QCOMPARE(second.number, 7);
        // Values that XML carries as they are stay readable in the file.
        QVERIFY(TestFiles::read(path()).contains("<Gebruikersnummer_Value>7</Gebruikersnummer_Value>"));
    }

    // A value spoilt by hand is skipped like any value that does not convert; the others are restored.
    void undecodableValueIsSkipped() {
        // The first two values carry an invalid base64 text and an unknown scheme; only the third
        // element's value decodes, and only it is restored.
        TestFiles::write(path(), "<Configuration><Hoofdscherm>"
                                 "<xPaswoordSQL_Text encoding=\"base64\">not base64!</xPaswoordSQL_Text>"
                                 "<VODO_Controle_Checked encoding=\"rot13\">GEHR</VODO_Controle_Checked>"
                                 "<Gebruikersnummer_Value encoding=\"base64\">NDI=</Gebruikersnummer_Value>"
                                 "</Hoofdscherm></Configuration>");
        Values values;
        values.text = QStringLiteral("design time");
        // Skipped values do not count as a failed restore, so run() still returns true.
        QVERIFY(run(values));
        QCOMPARE(values.text, QStringLiteral("design time"));
        QCOMPARE(values.check, false);
        QCOMPARE(values.number, 42);
    }

    // The same document is declared once as ISO-8859-1 and once as UTF-16 with a byte order mark.
    // The ä it contains has different bytes in each encoding.
    void foreignEncodingIsWrittenAsDeclared_data() {
        QTest::addColumn<QByteArray>("content");
        const QString text = QStringLiteral("<Configuration><Hoofdscherm><xPaswoordSQL_Text>w\u00e4chter"
                                            "</xPaswoordSQL_Text></Hoofdscherm></Configuration>");
        QTest::newRow("ISO-8859-1") << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + text.toLatin1();
        QTest::newRow("UTF-16") << utf16WithBom(
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n") + text);
    }
    void foreignEncodingIsWrittenAsDeclared() {
        QFETCH(QByteArray, content);
        TestFiles::write(path(), content);
        // The first start reads the foreign encoding; the later starts read what the earlier saves
        // wrote, so the value must survive being re-encoded.
        for (int start = 0; start < 3; ++start) {
            Values values;
            QVERIFY(run(values));
            QCOMPARE(values.text, QStringLiteral("w\u00e4chter"));
        }
        const QByteArray written = TestFiles::read(path());
        QVERIFY2(written.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), written.constData());
        // The literal is split after \xa4 because a hex escape would otherwise swallow the
        // following c.
        QVERIFY(written.contains("w\xc3\xa4"
                                 "chter"));
    }

    // Refused as unreadable, quickly and without a crash, kept for repair, and replaced by a file the next
    // start reads.
    void overlyDeepFileIsUnreadable_data() {
        // The depth counts Configuration, Hoofdscherm and the property element, so depth 4 already
        // puts one a element inside the property.
        QTest::addColumn<int>("depth");
        QTest::newRow("one level too deep") << 4;
        QTest::newRow("5,000") << 5000;
        QTest::newRow("a million") << 1000000;
    }
    void overlyDeepFileIsUnreadable() {
        QFETCH(int, depth);
        // For depth 5000 this nests 4997 a elements around the single x.
        const QByteArray content = QByteArray("<Configuration><Hoofdscherm><xPaswoordSQL_Text>") +
                                   QByteArray("<a>").repeated(depth - 3) + "x" +
                                   QByteArray("</a>").repeated(depth - 3) +
                                   "</xPaswoordSQL_Text></Hoofdscherm></Configuration>";
        TestFiles::write(path(), content);
        Values values;
        // The restore fails, the change is still made, and the save still runs.
        QVERIFY(!run(values, [&] { values.text = QStringLiteral("typed after the failure"); }));
        // The refused file is kept byte for byte next to the settings file, under the same name
        // plus the .onleesbaar suffix.
        QCOMPARE(TestFiles::read(path() + QStringLiteral(".onleesbaar")), content);
        Values next;
        // The next start succeeding shows that the save replaced the deep file with a readable
        // one.
        QVERIFY(run(next));
    }

    // A file that could neither be read nor kept beside the new one is left exactly as it is.
    void unreadableFileThatCannotBeKeptIsLeftAlone() {
        const QByteArray broken("<Configuration><Hoofdscherm>");
        TestFiles::write(path(), broken);
        // A directory with a child inside now occupies the name under which the unreadable file
        // would be kept, so it cannot be moved there.
        QVERIFY(QDir().mkpath(path() + QStringLiteral(".onleesbaar/blocked")));
        Values values;
        QVERIFY(!run(values));
        // The save left the original in place rather than overwriting it.
        QCOMPARE(TestFiles::read(path()), broken);
    }

    void pipeInPlaceOfTheFileIsNeitherWaitedForNorReplaced() {
        // Opening a FIFO for reading blocks until a writer appears, so the test would hang if the
        // store opened it.
        QCOMPARE(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
        Values values;
        QVERIFY(!run(values));
        // The path is still the pipe; nothing was written in its place.
        QVERIFY(QFileInfo(path()).exists() && !QFileInfo(path()).isFile());
    }

    void newFileIsPrivateAndAnExistingModeIsKept() {
        Values values;
        QVERIFY(run(values));
        // A newly created file gets 0600, owner read and write only.
        QCOMPARE(modeOf(path()), mode_t(0600));

        // 0640 is set by hand, and the next save must keep it rather than reset it to 0600.
        QVERIFY(QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QVERIFY(run(values, [&] { values.number = 3; }));
        QCOMPARE(modeOf(path()), mode_t(0640));
        QVERIFY(TestFiles::read(path()).contains("<Gebruikersnummer_Value>3<"));
    }

    // The package's program folder hands its group on (setgid): the group's members share the settings.
    void newFileInASharedFolderIsTheGroupsToo() {
        // 02770 is setgid plus read, write and search for owner and group.
        QCOMPARE(::chmod(QFile::encodeName(m_folder.path()).constData(), 02770), 0);
        Values values;
        QVERIFY(run(values));
        // The new file gains group read and write, giving 0660.
        QCOMPARE(modeOf(path()), mode_t(0660));
    }

    // Checked by the bits, so that it holds for every user, root included.
    void readOnlyFileIsNeverWritten() {
        const QByteArray before("<?xml version=\"1.0\"?><Configuration/>");
        TestFiles::write(path(), before);
        QVERIFY(QFile::setPermissions(path(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        Values values;
        // Restoring a read-only file still succeeds, and the change is made as usual.
        QVERIFY(run(values, [&] { values.text = QStringLiteral("changed"); }));
        // The file is neither rewritten nor given a writable mode afterwards.
        QCOMPARE(TestFiles::read(path()), before);
        QCOMPARE(modeOf(path()), mode_t(0444));
    }
};

QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "SettingsStoreTest.moc"
