/*
 * Checks that LoggingDialogs turns each dialog box into one stamped log line, "title: text
 * (antwoord: answer)", and answers every confirm question with no. Each data row carries a lambda
 * that raises one box through the Dialogs interface, together with the line that box must leave.
 * The same test body runs every row against a fresh log.
 */
#include "core/LoggingDialogs.h"
#include "FakeClock.h"
#include "core/ActivityLog.h"

#include <QtTest>
#include <functional>

using namespace zelvan::core;

using Raise = std::function<void(Dialogs&)>;
// Registers the std::function type with Qt's metatype system, which QTest::addColumn needs in
// order to store it in a column.
Q_DECLARE_METATYPE(Raise)

class LoggingDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void everyBoxBecomesOneLineWithItsAnswer_data() {
        QTest::addColumn<Raise>("raise");
        QTest::addColumn<QString>("line");
        QTest::newRow("information") << Raise([](Dialogs& dialogs) {
            dialogs.information(QStringLiteral("Database koppeling"), QStringLiteral("Verbinding is gelukt"));
        }) << QStringLiteral("09:05 - Database koppeling: Verbinding is gelukt (antwoord: OK)");
        QTest::newRow("warning") << Raise([](Dialogs& dialogs) {
            // The break inside the text is flattened to one space in the line.
            dialogs.warning(QStringLiteral("Update"), QStringLiteral("Geen verbinding\r\nmet de server"));
        }) << QStringLiteral("09:05 - Update: Geen verbinding met de server (antwoord: OK)");
        // The show calls take no title of their own; each kind puts its own fixed title in front
        // of the text.
        QTest::newRow("showInformation")
            << Raise([](Dialogs& dialogs) { dialogs.showInformation(QStringLiteral("Rapport mislukt")); })
            << QStringLiteral("09:05 - Viruv Zelvan® informatie: Rapport mislukt (antwoord: OK)");
        QTest::newRow("showWarning") << Raise([](Dialogs& dialogs) {
            dialogs.showWarning(QStringLiteral("Let op"));
        }) << QStringLiteral("09:05 - Viruv Zelvan® waarschuwing: Let op (antwoord: OK)");
        QTest::newRow("showError") << Raise([](Dialogs& dialogs) {
            dialogs.showError(QStringLiteral("De download is beschadigd."));
        }) << QStringLiteral("09:05 - Viruv Zelvan® fout: De download is beschadigd. (antwoord: OK)");
        QTest::newRow("confirm")
            << Raise([](Dialogs& dialogs) {
                   // confirm returns false, and the answer is logged as Nee. The \r in the
                   // question becomes a space.
                   QVERIFY(!dialogs.confirm(
                       QStringLiteral("Er is geen nieuwe versie beschikbaar.\rWenst u de website "
                                      "te openen?")));
               })
            << QStringLiteral(
                   "09:05 - Viruv Zelvan® bevestiging: Er is geen nieuwe versie beschikbaar. Wenst u "
                   "de website te openen? (antwoord: Nee)");
    }

    void everyBoxBecomesOneLineWithItsAnswer() {
        QFETCH(Raise, raise);
        QFETCH(QString, line);
        FakeClock clock;
        ActivityLog log(clock);
        // The dialogs are given the log to write to; nothing is shown on screen.
        LoggingDialogs dialogs(&log);
        raise(dialogs);
        QCOMPARE(log.lines(), QStringList{line});
    }

    // Built without a log there is nowhere to write, yet the question still gets the same answer,
    // no.
    void withoutALogAQuestionIsStillAnsweredNo() {
        LoggingDialogs dialogs;
        QVERIFY(!dialogs.confirm(QStringLiteral("Deze software update afbreken?")));
    }
};

QTEST_GUILESS_MAIN(LoggingDialogsTest)
#include "LoggingDialogsTest.moc"
