#include "engine/LayoutCheck.h"

#include "core/AppError.h"
#include "engine/QueryDataset.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>

namespace zelvan::engine {

namespace {

// The first word of a statement that changes data, after any comments and brackets: only the message of
// a statement that failed depends on it.
QString changingVerb(const QString& sql) {
    static const QRegularExpression first(
        QStringLiteral(
            R"(^(?:\s|--[^\n]*\n?|/\*.*?\*/|\()*(insert|update|delete|merge|replace|create|drop|alter|truncate|grant|revoke)\b)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return first.match(sql).captured(1).toUpper();
}

QString notAQuery(const QString& dataset) {
    return QStringLiteral(
               "dataset \"%1\": geen query: de SQL geeft geen rijen terug; een dataset leest alleen "
               "(SELECT). De check heeft niets veranderd.")
        .arg(dataset);
}

// Runs one dataset's query and reports what is wrong with it.
std::vector<LayoutFault> checkDataset(const Layout& layout, int index, const QSqlDatabase& database,
                                      const QHash<QString, QString>& parameters) {
    const Dataset& model = layout.datasets[size_t(index)];
    QueryDataset dataset(layout, index, database);
    for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it)
        dataset.assignParameterText(it.key(), it.value());
    try {
        dataset.open([](const Expression&) { return QVariant(); });
    } catch (const core::AppError& error) {
        if (!changingVerb(model.sql).isEmpty())
            return {{model.line, model.column, notAQuery(model.name)}};
        // The dataset's own errors already begin with its place.
        const QString place = QStringLiteral("%1:%2:%3: ").arg(layout.file).arg(model.line).arg(model.column);
        QString message = error.message();
        if (message.startsWith(place))
            message.remove(0, place.size());
        return {{model.line, model.column, message}};
    }
    if (!dataset.returnsRows())
        return {{model.line, model.column, notAQuery(model.name)}};
    std::vector<LayoutFault> faults = dataset.missingColumns();
    if (index != layout.mainDataset)
        return faults;
    // A variable named like a column hides the column from every field.
    QSet<QString> columns;
    for (const QString& column : dataset.resultNames())
        columns.insert(column.toCaseFolded());
    for (const Variable& variable : layout.variables)
        if (columns.contains(variable.name.toCaseFolded()))
            faults.push_back(
                {variable.line, variable.column,
                 QStringLiteral("<variable>: \"%1\" is ook een kolom van dataset \"%2\"; geef de "
                                "variabele een andere naam")
                     .arg(variable.name, model.name)});
    return faults;
}

} // namespace

std::vector<LayoutFault> LayoutCheck::againstDatabase(const Layout& layout, const QSqlDatabase& database,
                                                      const QHash<QString, QString>& parameters) {
    // Whatever a statement would change is rolled back, also on a connection the driver cannot make
    // read-only.
    QSqlDatabase connection = database;
    const bool transaction =
        connection.driver()->hasFeature(QSqlDriver::Transactions) && connection.transaction();
    std::vector<LayoutFault> faults;
    for (size_t i = 0; i < layout.datasets.size(); ++i) {
        const std::vector<LayoutFault> found = checkDataset(layout, int(i), database, parameters);
        faults.insert(faults.end(), found.begin(), found.end());
    }
    if (transaction)
        connection.rollback();
    return faults;
}

} // namespace zelvan::engine
