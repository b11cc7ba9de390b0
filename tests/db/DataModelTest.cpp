/*
 * Exercises DataModel's named queries against a real SQLite database from DbFixture, reached
 * through a MainConnection that takes its time from a FakeClock. init gives each test a fresh
 * fixture, connection and model. Rows are inserted or damaged with the fixture's sqlite call. A
 * query is then given parameters or replacement SQL, opened, and walked with first, eof and next.
 * The tests cover which subscriptions are due, how the detail query follows its master, that a
 * posted edit reaches the file, how nulls read, and that declared column types are checked when a
 * query opens.
 */
#include "db/DataModel.h"
#include "DbFixture.h"
#include "FakeClock.h"
#include "core/AppError.h"
#include "db/MainConnection.h"

#include <QProcess>
#include <QSet>
#include <QTest>
#include <memory>

using namespace zelvan::core;
using namespace zelvan::db;

namespace {
// The fixed moment the fake clock reports. The due rows are placed around it: one exactly on it
// and one a second after.
const QDateTime Now(QDate(2026, 3, 14), QTime(9, 5, 7));

// Collects one integer field from every row. It starts from first, so an earlier cursor position
// does not matter, and it leaves the query at eof. Duplicate values collapse into one.
QSet<int> ids(DataQuery& query, const QString& field) {
    QSet<int> found;
    for (query.first(); !query.eof(); query.next())
        found.insert(query.integer(field));
    return found;
}
} // namespace

class DataModelTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_fixture = std::make_unique<DbFixture>();
        m_clock.set(Now);
        // The connection gets a callback for its settings rather than the settings themselves,
        // along with the fixture's folder and the fake clock.
        m_connection = std::make_unique<MainConnection>([this] { return m_fixture->settings(); },
                                                        m_fixture->folder(), &m_clock);
        // The model is built on the connection it is given, so the connection has to outlive it.
        m_model = std::make_unique<DataModel>(*m_connection);
    }
    void cleanup() {
        // The model goes first because it was built on the connection. The fixture is kept until
        // the next init replaces it.
        m_model.reset();
        m_connection.reset();
    }

    // Due means: company 1, active exactly 1, next run not later than the database's clock (to the second).
    void selectsTheDueSubscriptionsOfTheCompany() {
        // Row 1 sits exactly on Now and is due. Row 2 is one second later, row 3 belongs to
        // company 2, and rows 4 and 5 have tra_actief 0 and 2. Row 6 is earlier and due, which
        // gives {1, 6}.
        m_fixture->sqlite(QStringLiteral(
            "insert into Transparantie (tra_id, tra_bdr_id, tra_actief, tra_volgende_rapport) values"
            " (1, 1, 1, '2026-03-14 09:05:07'), (2, 1, 1, '2026-03-14 09:05:08'), (3, 2, 1, '2026-01-01 "
            "00:00:00'),"
            " (4, 1, 0, '2026-01-01 00:00:00'), (5, 1, 2, '2026-01-01 00:00:00'), (6, 1, 1, '2026-03-07 "
            "22:00:00')"));
        // A reference, so the parameter and open state set here belong to the model's own query.
        DataQuery& due = m_model->ADOTransparanties;
        due.setParameter(QStringLiteral("Bedrijf"), 1);
        due.open();
        QCOMPARE(due.recordCount(), 2);
        QCOMPARE(ids(due, QStringLiteral("tra_id")), (QSet<int>{1, 6}));
    }

    void detailTakesTheMastersCurrentSubscription() {
        m_fixture->sqlite(
            QStringLiteral("insert into Transparantie (tra_id, tra_bdr_id) values (7, 1), (8, 1), (9, 1);"
                           "insert into BEDRIJVEN (bdr_id, bdr_bedrijfsnaam) values (1, 'Taxi Zelvan');"
                           "insert into TransparantieParams (trp_tra_id, trp_param, trp_waarde) values"
                           " (7, 'Bedrijf', '1'), (7, 'Vanaf', '01-03-2026'), (8, 'Bedrijf', '2')"));
        // ADOBedrijf is open, but has no column "Basis": the caller's value stays.
        m_model->ADOBedrijf.setParameter(QStringLiteral("Bedrijf"), 1);
        m_model->ADOBedrijf.open();
        DataQuery& subscription = m_model->ADOTransparantie;
        DataQuery& parameters = m_model->ADOParameters;
        // For each subscription id the master is closed and reopened with the new Basis. The
        // detail is then reopened so that it binds to the master's current row.
        const auto paramsOf = [&](int traId) {
            subscription.close();
            subscription.setParameter(QStringLiteral("Basis"), traId);
            subscription.open();
            parameters.close();
            parameters.open();
            QStringList names;
            for (parameters.first(); !parameters.eof(); parameters.next())
                names.append(parameters.text(QStringLiteral("trp_param")) + QLatin1Char('=') +
                             parameters.text(QStringLiteral("trp_waarde")));
            // Sorted, so the check does not depend on the order in which the detail returns its
            // rows.
            names.sort();
            return names;
        };
        QCOMPARE(paramsOf(7), (QStringList{"Bedrijf=1", "Vanaf=01-03-2026"}));
        QCOMPARE(subscription.integer(QStringLiteral("tra_id")), 7);
        // Subscription 8 carries one parameter; 9 exists but has none.
        QCOMPARE(paramsOf(8), QStringList{"Bedrijf=2"});
        QCOMPARE(paramsOf(9), QStringList());
        // No subscription row: the detail binds a null and finds nothing.
        QCOMPARE(paramsOf(99), QStringList());
    }

    void postedRowIsReadByAFreshQuery() {
        m_fixture->sqlite(
            QStringLiteral("insert into Transparantie (tra_id, tra_bdr_id, tra_actief, tra_volgende_rapport)"
                           " values (5, 1, 1, '2026-03-01 07:30:00'), (6, 1, 1, '2026-03-01 07:30:00')"));
        DataQuery& due = m_model->ADOTransparanties;
        due.setParameter(QStringLiteral("Bedrijf"), 1);
        due.open();
        // Steps forward until it reaches row 5, so the check does not rely on the order of the due
        // rows.
        while (due.integer(QStringLiteral("tra_id")) != 5)
            due.next();
        const QDateTime next(QDate(2026, 3, 21), QTime(7, 30));
        due.edit();
        due.setField(QStringLiteral("tra_volgende_rapport"), next);
        due.setField(QStringLiteral("tra_actief"), 0);
        // post writes the edit to the database, and the same query then reads back the value it
        // set.
        due.post();
        QCOMPARE(due.dateTime(QStringLiteral("tra_volgende_rapport")), next);

        DataQuery& fresh = m_model->ADOTransparantie;
        fresh.setParameter(QStringLiteral("Basis"), 5);
        fresh.open();
        QCOMPARE(fresh.dateTime(QStringLiteral("tra_volgende_rapport")), next);
        QCOMPARE(fresh.integer(QStringLiteral("tra_actief")), 0);
        // The raw file shows row 5 changed and row 6 untouched, as sqlite prints them: fields
        // split by "|" and rows by a newline.
        QCOMPARE(m_fixture->sqlite(QStringLiteral("select tra_volgende_rapport, tra_actief from Transparantie"
                                                  " order by tra_id")),
                 QStringLiteral("2026-03-21 07:30:00|0\n2026-03-01 07:30:00|1"));
        due.close();
        // Reopening reruns the due selection. Row 5 is now inactive and drops out.
        due.open();
        QCOMPARE(ids(due, QStringLiteral("tra_id")), QSet<int>{6});
    }

    void nullsAndMissingRowsReadEmpty() {
        m_fixture->sqlite(QStringLiteral("insert into Transparantie (tra_id) values (3)"));
        DataQuery& subscription = m_model->ADOTransparantie;
        subscription.setParameter(QStringLiteral("Basis"), 3);
        subscription.open();
        // Null columns read as an empty string, as zero, and as an invalid date and time.
        QCOMPARE(subscription.text(QStringLiteral("tra_locatie_pdf")), QString());
        QCOMPARE(subscription.integer(QStringLiteral("tra_dagen")), 0);
        QVERIFY(!subscription.dateTime(QStringLiteral("tra_laatste_rapport")).isValid());
        DataQuery& company = m_model->ADOBedrijf;
        company.setParameter(QStringLiteral("Bedrijf"), 1);
        company.open();
        // A company query with no row is at eof, and its fields read as the same empty values.
        QVERIFY(company.eof());
        QCOMPARE(company.text(QStringLiteral("bdr_smtp_server")), QString());
        QCOMPARE(company.integer(QStringLiteral("bdr_smtp_web_poort")), 0);
    }

    // A replaced text runs as it stands; the declared columns still hold.
    void replacedTextRunsUnchanged() {
        m_fixture->sqlite(
            QStringLiteral("insert into email values (1, 'Maand', 'Beste klant'), (2, 'Jaar', 'Hallo');"
                           "insert into constanten (con_bdr_id, con_sms_server) values (1, 'sms.example')"));
        DataQuery& email = m_model->ADOEmail;
        // setSql replaces the query text, and the result still has to fit the query's declared
        // columns.
        email.setSql(QStringLiteral("select ema_omschrijving, ema_tekst from email where ema_id=2"));
        email.open();
        QCOMPARE(email.recordCount(), 1);
        QCOMPARE(email.text(QStringLiteral("ema_tekst")), QStringLiteral("Hallo"));
        DataQuery& constants = m_model->ADOConstanten;
        constants.open();
        // With its own text the constants query finds no row in this data; the replacement text
        // below does.
        QVERIFY(constants.eof());
        constants.setSql(QStringLiteral("select * from constanten where con_bdr_id=1"));
        constants.open();
        QCOMPARE(constants.text(QStringLiteral("con_sms_server")), QStringLiteral("sms.example"));
    }

    void declaredColumnsAreChecked_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        // Each row either damages the data or gives SQL that clashes with the declared columns,
        // together with the message that open must throw.
        QTest::newRow("missing column") << "alter table Transparantie drop column tra_naam_2" << QString()
                                        << "ADOTransparantie: Field 'tra_naam_2' not found";
        QTest::newRow("wrong type")
            << QString() << "select ema_id as ema_omschrijving, ema_tekst from email"
            << "ADOTransparantie: Type mismatch for field 'ema_omschrijving', expecting: "
               "String actual: Integer";
        QTest::newRow("unreadable date")
            << "update Transparantie set tra_startdatum='morgen'" << QString()
            << "ADOTransparantie: 'morgen' is not a valid date and time in field "
               "'tra_startdatum'";
    }
    void declaredColumnsAreChecked() {
        QFETCH(QString, damage);
        QFETCH(QString, sql);
        QFETCH(QString, message);
        m_fixture->sqlite(QStringLiteral(
            "insert into Transparantie (tra_id) values (1); insert into email (ema_id) values (1)"));
        if (!damage.isEmpty())
            m_fixture->sqlite(damage);
        // An empty sql means the subscription query with its Basis parameter. Otherwise the email
        // query runs the given text.
        DataQuery& query = sql.isEmpty() ? m_model->ADOTransparantie : m_model->ADOEmail;
        if (sql.isEmpty())
            query.setParameter(QStringLiteral("Basis"), 1);
        else
            query.setSql(sql);
        // The expected message starts with a query's name, so the written name is swapped for the
        // name of the query actually opened. For the wrong-type row that is the email query.
        message.replace(QStringLiteral("ADOTransparantie"), query.name());
        try {
            query.open();
            QFAIL("opened");
        } catch (const AppError& error) {
            QCOMPARE(error.message(), message);
        }
        // A failed open leaves the query closed.
        QVERIFY(!query.active());
    }

    // The demo script's database opens every query and has due rows whenever it is made.
    void demoDatabaseServesEveryQuery() {
        // The demo script writes a fresh database into the fixture's folder. The settings below
        // name it relative to that folder.
        const QString demo = m_fixture->folder() + QStringLiteral("demo/zelvan.db");
        QProcess script;
        script.start(DbFixture::sourceDir() + QStringLiteral("/scripts/make-demo-db"), {demo});
        QVERIFY(script.waitForFinished(-1));
        QCOMPARE(script.exitCode(), 0);
        MainConnection connection(
            [&] {
                DatabaseSettings edits = m_fixture->settings();
                edits.server = QStringLiteral("sqlite:demo/zelvan.db");
                return edits;
            },
            m_fixture->folder());
        DataModel model(connection);
        model.ADOBedrijf.setParameter(QStringLiteral("Bedrijf"), 1);
        model.ADOBedrijf.open();
        QCOMPARE(model.ADOBedrijf.integer(QStringLiteral("bdr_smtp_web_poort")), 2525);
        model.ADOTransparanties.setParameter(QStringLiteral("Bedrijf"), 1);
        model.ADOTransparanties.open();
        // Five subscriptions of company 1 come out due, on a connection that was given no fake
        // clock.
        QCOMPARE(ids(model.ADOTransparanties, QStringLiteral("tra_id")), (QSet<int>{1, 2, 3, 4, 8}));
        model.ADOTransparantie.setParameter(QStringLiteral("Basis"), 1);
        model.ADOTransparantie.open();
        model.ADOParameters.open();
        // The detail follows subscription 1 of the master and finds three parameter rows.
        QCOMPARE(model.ADOParameters.recordCount(), 3);
        model.ADOConstanten.setSql(QStringLiteral("select * from constanten where con_bdr_id=1"));
        model.ADOConstanten.open();
        QCOMPARE(model.ADOConstanten.integer(QStringLiteral("con_sms_gateway")), 1);
        model.ADOEmail.setSql(QStringLiteral("select ema_omschrijving, ema_tekst from email where ema_id=1"));
        model.ADOEmail.open();
        // The mail text keeps its "\r\n" line breaks as stored.
        QVERIFY(model.ADOEmail.text(QStringLiteral("ema_tekst"))
                    .startsWith(QStringLiteral("Beste relatie,\r\n")));
    }

private:
    std::unique_ptr<DbFixture> m_fixture;
    // Declared before the connection, so it is destroyed after it; init handed the connection this
    // clock's address.
    FakeClock m_clock;
    std::unique_ptr<MainConnection> m_connection;
    std::unique_ptr<DataModel> m_model;
};

QTEST_GUILESS_MAIN(DataModelTest)
#include "DataModelTest.moc"
