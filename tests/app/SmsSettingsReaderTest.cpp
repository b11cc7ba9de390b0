// The gateway settings as stored in table constanten of the embedded database.
#include "app/SmsSettingsReader.h"
#include "DbFixture.h"
#include "FakeClock.h"
#include "core/AppError.h"
#include "db/DataModel.h"
#include "db/MainConnection.h"

#include <QtTest>
#include <memory>

using namespace zelvan::app;
using namespace zelvan::core;
using namespace zelvan::db;
using namespace zelvan::sms;

class SmsSettingsReaderTest : public QObject {
    Q_OBJECT

private slots:
    // Each test gets a fresh database. The connection asks the fixture for its settings through
    // the lambda each time it needs them, and reads the time from the fake clock.
    void init() {
        m_fixture = std::make_unique<DbFixture>();
        m_connection = std::make_unique<MainConnection>([this] { return m_fixture->settings(); },
                                                        m_fixture->folder(), &m_clock);
        m_model = std::make_unique<DataModel>(*m_connection);
    }
    // The model is released before the connection it was built on. The fixture lives on until the
    // next init replaces it.
    void cleanup() {
        m_model.reset();
        m_connection.reset();
    }

    // Only company 1's row counts; any gateway number but 0 is the GET form.
    void readsTheRowOfCompanyOne() {
        // Company 2's row has gateway 0, which would give the POST form; company 1 has gateway 2
        // and 160-character cutting on.
        m_fixture->sqlite(QStringLiteral(
            "insert into constanten (con_bdr_id, con_sms_gateway, con_sms_server, con_sms_actie, "
            "con_sms_inlognaam, con_sms_wachtwoord, con_sms_160_tekens, con_sms_afzender) values "
            "(2, 0, 'other', '', '', '', 0, ''), "
            "(1, 2, 'sms.example.nl:8080', '/send?', 'zelvan', 'ge+heim', 1, 'Zelvan BV')"));
        // The settings are read through the model's ADOConstanten query.
        const SmsSettings settings = readSmsSettings(m_model->ADOConstanten);
        QCOMPARE(settings.form, SmsForm::Get);
        QCOMPARE(settings.server, "sms.example.nl:8080");
        QCOMPARE(settings.action, "/send?");
        QCOMPARE(settings.userName, "zelvan");
        QCOMPARE(settings.password, "ge+heim");
        QCOMPARE(settings.sender, "Zelvan BV");
        QVERIFY(settings.cutTo160);
        // Reading leaves the query closed afterwards.
        QVERIFY(!m_model->ADOConstanten.active());
    }

    // Without the row every setting is empty; a broken table is raised, and the query is closed either way.
    void missingRowAndBrokenTable() {
        const SmsSettings settings = readSmsSettings(m_model->ADOConstanten);
        // With no row at all, the form is Post and every text is empty.
        QCOMPARE(settings.form, SmsForm::Post);
        QCOMPARE(settings.server, QString());
        QVERIFY(!settings.cutTo160);
        QVERIFY(!m_model->ADOConstanten.active());

        // Dropping the table makes the query itself fail, which readSmsSettings raises as
        // AppError.
        m_fixture->sqlite(QStringLiteral("drop table constanten"));
        QVERIFY_THROWS_EXCEPTION(AppError, readSmsSettings(m_model->ADOConstanten));
        QVERIFY(!m_model->ADOConstanten.active());
    }

private:
    // Declared first so it is destroyed last, since the connection holds a pointer to it.
    FakeClock m_clock;
    std::unique_ptr<DbFixture> m_fixture;
    std::unique_ptr<MainConnection> m_connection;
    std::unique_ptr<DataModel> m_model;
};

QTEST_MAIN(SmsSettingsReaderTest)
#include "SmsSettingsReaderTest.moc"
