/*
 * Parses the SQLite and SQL Server schema files line by line into column lists per table, with
 * each type rewritten into one shared vocabulary, then compares the two schemas with each other
 * and DataModel's declared fields with the SQLite schema. normalisedType brings both dialects'
 * spellings to that vocabulary and declaredType maps field kinds onto the same one, so comparing
 * Column values is plain string equality. Queries marked wholeRow must list every column of their
 * table in schema order; the others need only match a subset, in any order.
 */
#include "DbFixture.h"
#include "db/DataModel.h"
#include "db/MainConnection.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace zelvan::db;

// The columns of a table are written down three times: in the SQLite schema, in the SQL Server schema and
// in the data model's declared columns. This test keeps the three from drifting apart.
namespace {

struct Column {
    QString name;
    QString type; // normalised: "identity", "int", "datetime", "varchar(n)", "varchar(max)", ...
    // Column names compare case-sensitively; only table names are lower-cased.
    bool operator==(const Column& other) const { return name == other.name && type == other.type; }
};
using Schema = QMap<QString, QList<Column>>; // by lower-cased table name

QString normalisedType(QString type) {
    // Example: "NVARCHAR(50) NOT NULL" becomes "nvarchar(50) not null", loses " not null" and ends
    // as "varchar(50)"; "INTEGER PRIMARY KEY AUTOINCREMENT" stops early as identity.
    type = type.toLower().simplified();
    if (type.contains(QLatin1String("identity")) || type.contains(QLatin1String("autoincrement")))
        return QStringLiteral("identity");
    // "not null" comes before "null" in the alternation, so the two words go together and no "not"
    // is left behind.
    type.remove(QRegularExpression(QStringLiteral("\\s*(not null|null|primary key|default \\S+)")));
    type.replace(QRegularExpression(QStringLiteral("^n?varchar")), QStringLiteral("varchar"));
    type.replace(QRegularExpression(QStringLiteral("^integer$")), QStringLiteral("int"));
    type.replace(QRegularExpression(QStringLiteral("^text$")), QStringLiteral("varchar(max)"));
    type.replace(QRegularExpression(QStringLiteral("^numeric")), QStringLiteral("decimal"));
    // Remaining blanks go last, so "numeric(10, 2)" ends as "decimal(10,2)".
    type.remove(QLatin1Char(' '));
    return type;
}

// Reads the CREATE TABLE statements of a schema file as text: one column per line.
Schema readSchema(const QString& fileName) {
    QFile file(DbFixture::sourceDir() + QStringLiteral("/sql/") + fileName);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(fileName));
    // Only a line of exactly "CREATE TABLE name (" starts a table, case-sensitively; other layouts
    // are not read.
    static const QRegularExpression createTable(QStringLiteral("^CREATE TABLE (\\w+) \\($"));
    // The lazy type capture leaves an optional trailing comma outside the type.
    static const QRegularExpression column(QStringLiteral("^(\\w+) (.+?),?$"));
    Schema schema;
    QString table;
    for (const QString& rawLine : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        // A CREATE TABLE line is tested first and ");" second, so neither is read as a column; a
        // line counts as a column only inside a table, when it starts with a word followed by a
        // blank.
        if (const auto match = createTable.match(line); match.hasMatch())
            table = match.captured(1).toLower();
        else if (line.startsWith(QLatin1String(");")))
            table.clear();
        else if (const auto columnMatch = column.match(line); !table.isEmpty() && columnMatch.hasMatch())
            schema[table].append({columnMatch.captured(1), normalisedType(columnMatch.captured(2))});
    }
    return schema;
}

QString declaredType(const DataQuery::Field& field) {
    switch (field.type) {
    case DataQuery::FieldType::Identity:
        return QStringLiteral("identity");
    case DataQuery::FieldType::Integer:
        return QStringLiteral("int");
    case DataQuery::FieldType::DateTime:
        return QStringLiteral("datetime");
    case DataQuery::FieldType::Memo:
        return QStringLiteral("varchar(max)");
    case DataQuery::FieldType::Text:
        // Text fields carry their length, giving for example varchar(40) for a size of 40.
        return QStringLiteral("varchar(%1)").arg(field.size);
    }
    // A type outside the handled cases gives an empty type, which matches no schema column.
    return {};
}

QList<Column> declaredColumns(const DataQuery& query) {
    QList<Column> columns;
    for (const DataQuery::Field& field : query.fields())
        columns.append({field.name, declaredType(field)});
    return columns;
}

QString describe(const QList<Column>& columns) {
    QStringList parts;
    for (const Column& column : columns)
        parts.append(column.name + QLatin1Char(' ') + column.type);
    return parts.join(QStringLiteral(", "));
}

} // namespace

class SchemaTest : public QObject {
    Q_OBJECT

private slots:
    void bothSchemasHoldTheSameTablesAndColumns() {
        const Schema sqlite = readSchema(QStringLiteral("schema-sqlite.sql"));
        const Schema sqlServer = readSchema(QStringLiteral("schema-sqlserver.sql"));
        // Guards against both reads coming back empty, which would make the comparisons below pass
        // trivially.
        QVERIFY(sqlite.contains(QStringLiteral("transparantie")));
        // QMap keeps its keys sorted, so the order of tables within the files does not matter.
        QCOMPARE(sqlite.keys(), sqlServer.keys());
        for (auto table = sqlite.cbegin(); table != sqlite.cend(); ++table)
            QVERIFY2(table.value() == sqlServer.value(table.key()),
                     qPrintable(table.key() + QStringLiteral("\nSQLite:     ") + describe(table.value()) +
                                QStringLiteral("\nSQL Server: ") + describe(sqlServer.value(table.key()))));
    }

    void declaredColumnsMatchTheSchema_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("wholeRow"); // SELECT *: every column of the table, in order
        QTest::newRow("ADOTransparanties") << "ADOTransparanties"
                                           << "transparantie" << true;
        QTest::newRow("ADOTransparantie") << "ADOTransparantie"
                                          << "transparantie" << true;
        QTest::newRow("ADOParameters") << "ADOParameters"
                                       << "transparantieparams" << false;
        QTest::newRow("ADOBedrijf") << "ADOBedrijf"
                                    << "bedrijven" << true;
        QTest::newRow("ADOConstanten") << "ADOConstanten"
                                       << "constanten" << true;
        QTest::newRow("ADOEmail") << "ADOEmail"
                                  << "email" << false;
    }

    void declaredColumnsMatchTheSchema() {
        QFETCH(QString, query);
        QFETCH(QString, table);
        QFETCH(bool, wholeRow);
        DbFixture fixture;
        MainConnection connection([&] { return fixture.settings(); }, fixture.folder());
        DataModel model(connection);
        // The queries checked here, found by their name() rather than their member name.
        const QList<DataQuery*> queries{&model.ADOTransparanties, &model.ADOTransparantie,
                                        &model.ADOParameters,     &model.ADOBedrijf,
                                        &model.ADOConstanten,     &model.ADOEmail};
        const auto found = std::find_if(queries.cbegin(), queries.cend(), [&](const DataQuery* candidate) {
            return candidate->name() == query;
        });
        QVERIFY(found != queries.cend());
        const QList<Column> declared = declaredColumns(**found);
        // A table missing from the schema gives an empty list, so the comparisons below fail
        // instead of passing.
        const QList<Column> schema = readSchema(QStringLiteral("schema-sqlite.sql")).value(table);
        if (wholeRow) {
            QVERIFY2(declared == schema, qPrintable(QStringLiteral("declared: ") + describe(declared) +
                                                    QStringLiteral("\nschema:   ") + describe(schema)));
            return;
        }
        // Each declared column must appear in the table with the same normalised type; extra table
        // columns and column order are ignored here.
        for (const Column& column : declared)
            QVERIFY2(schema.contains(column), qPrintable(column.name + QLatin1Char(' ') + column.type));
    }
};

// Runs the slots without a GUI; the .moc include is needed for the Q_OBJECT class declared in this
// file.
QTEST_GUILESS_MAIN(SchemaTest)
#include "SchemaTest.moc"
