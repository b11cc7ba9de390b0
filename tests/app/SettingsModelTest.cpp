// The settings without a window: restored from the file, changed with a signal, and written back under the
// element names the file has always had.
#include "app/SettingsModel.h"
#include "TestFiles.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace zelvan::app;

class SettingsModelTest : public QObject {
    Q_OBJECT

private slots:
    void restoresChangesAndWritesTheSameFile() {
        QTemporaryDir folder;
        // The file name matches the one the program uses, but the file sits in a throwaway folder.
        const QString path = folder.filePath(QStringLiteral("ZelvanVODO.xml"));
        // The interval 90 is above the range the model accepts, and the checked box is spelt Y,
        // which is not the spelling written back.
        TestFiles::write(path,
                         "<Configuration><Hoofdscherm><xLoginServer_Text>sql01</xLoginServer_Text>"
                         "<TrackTransparantie_Position>90</TrackTransparantie_Position>"
                         "<chkVerwijderen_Checked>Y</chkVerwijderen_Checked></Hoofdscherm></Configuration>");
        {
            SettingsModel model(path);
            QSignalSpy changes(&model, &SettingsModel::changed);
            // Elements absent from the file keep their defaults, which is why the SMS test message
            // below has a value the file never held.
            model.restore();
            QCOMPARE(model.values().databaseServer, QStringLiteral("sql01"));
            // The stored 90 comes back as 60, because the value is held to its upper bound rather
            // than rejected.
            QCOMPARE(model.values().intervalMinutes, 60);
            QVERIFY(model.values().deleteAfterSending);
            QCOMPARE(model.values().smsTestMessage, QStringLiteral("ZELVAN TESTBERICHT"));
            QVERIFY(!changes.isEmpty());

            changes.clear();
            // 5000 is held to 999, which changes the value and so emits changed once.
            model.update([](ProgramSettings& values) { values.userNumber = 5000; });
            QCOMPARE(model.values().userNumber, 999);
            // Setting 999 again changes nothing, so the single signal counted shows that an update
            // without effect stays silent.
            model.update([](ProgramSettings& values) { values.userNumber = 999; });
            QCOMPARE(changes.size(), 1);
            // The block ends straight after the save, so the model is destroyed before the file is
            // read back.
            model.save();
        }
        // The read elements keep their file order with normalised values (60, TRUE), and every
        // other known element is appended after them with its default, indented by two spaces
        // under a UTF-8 declaration.
        QCOMPARE(TestFiles::read(path),
                 QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<Configuration>\n"
                            "  <Hoofdscherm>\n"
                            "    <xLoginServer_Text>sql01</xLoginServer_Text>\n"
                            "    <TrackTransparantie_Position>60</TrackTransparantie_Position>\n"
                            "    <chkVerwijderen_Checked>TRUE</chkVerwijderen_Checked>\n"
                            "    <FormVersion>0</FormVersion>\n"
                            "    <xLoginDatabase_Text></xLoginDatabase_Text>\n"
                            "    <xLoginSQL_Text></xLoginSQL_Text>\n"
                            "    <xPaswoordSQL_Text></xPaswoordSQL_Text>\n"
                            "    <VODO_Controle_Checked>FALSE</VODO_Controle_Checked>\n"
                            "    <xODBC_Text></xODBC_Text>\n"
                            "    <Gebruikersnummer_Value>999</Gebruikersnummer_Value>\n"
                            "    <SMSTestnummer_Text>+316</SMSTestnummer_Text>\n"
                            "    <SMSTestbericht_Text>ZELVAN TESTBERICHT</SMSTestbericht_Text>\n"
                            "    <Herhaalwachttijden_Text>15m, 1h, 4h</Herhaalwachttijden_Text>\n"
                            "  </Hoofdscherm>\n"
                            "</Configuration>\n"));
    }
};

QTEST_GUILESS_MAIN(SettingsModelTest)
#include "SettingsModelTest.moc"
