/*
 * Runs one SQL dataset of a layout and hands its rows out one at a time. Parameter texts are
 * stored until the first open() turns them into values. open() prepares the query only once, binds
 * the values again on every run, and on the first run maps slot names to result columns. next()
 * moves rows through a current/previous pair of buffers, so footers can still read the row before.
 * peek() reads rows ahead into a queue, and next() takes from that queue before it fetches new
 * rows. fetch() reads each row through the SQLite or ODBC reader when one is attached, and
 * otherwise through QSqlQuery.
 */
#include "engine/QueryDataset.h"

#include "core/AppError.h"
#include "engine/ParameterText.h"

#include <QSet>
#include <QSqlError>
#include <QSqlRecord>
#include <algorithm>

namespace zelvan::engine {

// The text and value vectors get one entry per declared parameter, found by index. The row buffers
// start at the layout's column count, and the first open() resizes them to the final slot count.
QueryDataset::QueryDataset(const Layout& layout, int index, const QSqlDatabase& database)
    : m_layout(layout), m_model(layout.datasets[size_t(index)]), m_database(database), m_query(database),
      m_texts(m_model.parameters.size()), m_values(m_model.parameters.size()),
      m_current(size_t(m_model.columns.size())), m_previous(size_t(m_model.columns.size())) {
    // Forward-only tells QSqlQuery not to keep rows it has already read. This class keeps only the
    // rows it needs itself.
    m_query.setForwardOnly(true);
    // SQL Server's decimal and money columns would otherwise arrive as text ("12.3400"), printed as such
    // when a field has no format.
    m_query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
}

QString QueryDataset::name() const {
    return m_model.name;
}

// A parameter that is only printed (a run date, a period) counts too: stored values must reach it.
bool QueryDataset::hasNamedParameters() const {
    return !m_model.parameters.empty();
}

bool QueryDataset::assignParameterText(const QString& name, const QString& value) {
    // The name is compared without regard to case. The first parameter that matches takes the
    // text, and the text is converted only when the value is needed.
    for (size_t i = 0; i < m_model.parameters.size(); ++i)
        if (m_model.parameters[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            m_texts[i] = value;
            return true;
        }
    return false;
}

void QueryDataset::setParameterText(const QString& name, const QString& value) {
    if (!assignParameterText(name, value))
        throw core::AppError(
            QStringLiteral("Dataset \"%1\" heeft geen parameter \"%2\"").arg(m_model.name, name));
}

QVariant QueryDataset::parameterValue(int index) const {
    // After the first open the stored values are final, including those taken from a master.
    // Before that, the value is worked out from the text, or from the default, each time this is
    // called.
    if (m_everOpened)
        return m_values[size_t(index)];
    const Parameter& parameter = m_model.parameters[size_t(index)];
    const std::optional<QString>& text = m_texts[size_t(index)];
    if (text)
        return ParameterText::convert(parameter, *text);
    // A parameter with no text and no default is null. A text that does not convert throws from
    // ParameterText::convert.
    return parameter.hasDefault ? ParameterText::convert(parameter, parameter.defaultText) : QVariant();
}

void QueryDataset::open(const std::function<QVariant(const Expression&)>& masterValue) {
    // Where the dataset is written, as editors read it: the run's errors point the author at it.
    const QString place = QStringLiteral("%1:%2:%3: dataset \"%4\"")
                              .arg(m_layout.file)
                              .arg(m_model.line)
                              .arg(m_model.column)
                              .arg(m_model.name);
    // Values are taken from the texts only once, so texts set after the first run have no effect.
    // Master-field parameters get a null value here, because the loop below fills them on every
    // run.
    if (!m_everOpened) {
        try {
            for (size_t i = 0; i < m_model.parameters.size(); ++i)
                m_values[i] = m_model.parameters[i].masterField.isSet() ? QVariant() : parameterValue(int(i));
        } catch (const core::AppError& error) {
            throw core::AppError(place + QStringLiteral(": ") + error.message());
        }
    }
    // A master-field parameter keeps its last value when no masterValue callback is given.
    for (size_t i = 0; i < m_model.parameters.size(); ++i)
        if (m_model.parameters[i].masterField.isSet() && masterValue)
            m_values[i] = masterValue(m_model.parameters[i].masterField);
    if (!m_prepared) {
        if (!m_query.prepare(m_model.positionalSql))
            throw core::AppError(place + QStringLiteral(": de query is ongeldig: ") +
                                 m_query.lastError().text());
        m_prepared = true;
    }
    // placeholders maps each positional marker to a parameter index. A named parameter written
    // twice in the SQL is therefore bound twice.
    for (size_t i = 0; i < m_model.placeholders.size(); ++i)
        m_query.bindValue(int(i),
                          ParameterText::forDriver(m_values[size_t(m_model.placeholders[i])], m_database));
    if (!m_query.exec())
        throw core::AppError(place + QStringLiteral(": ") + m_query.lastError().text());
    // Every run starts without a current row and drops any rows read ahead from the previous run.
    m_hasRow = false;
    m_ahead.clear();
    m_odbc = OdbcRowReader::attach(m_query);
    m_sqlite = SqliteRowReader::attach(m_query);
    // Slot layout is fixed by the first result. Later runs of a detail dataset reuse m_recordIndex
    // as it is.
    if (!m_everOpened) {
        m_everOpened = true;
        const QSqlRecord record = m_query.record();
        for (int i = 0; i < record.count(); ++i)
            m_resultNames << record.fieldName(i);
        m_slotNames = m_model.columns;
        if (m_layout.scripts)
            for (const QString& column : std::as_const(m_resultNames))
                if (!m_slotNames.contains(column, Qt::CaseInsensitive))
                    m_slotNames << column;
        // A slot whose column is not in the result gets -1. missingColumns() reports that column
        // to the caller.
        for (const QString& column : std::as_const(m_slotNames))
            m_recordIndex.push_back(record.indexOf(column));
        m_current.resize(m_recordIndex.size());
        m_previous.resize(m_recordIndex.size());
        // The pairs are sorted by result column, so the ODBC path asks the reader for each column
        // once and in rising order.
        for (size_t slot = 0; slot < m_recordIndex.size(); ++slot)
            if (m_recordIndex[slot] >= 0)
                m_readOrder.emplace_back(m_recordIndex[slot], slot);
        std::sort(m_readOrder.begin(), m_readOrder.end());
    }
}

std::vector<LayoutFault> QueryDataset::missingColumns() const {
    std::vector<LayoutFault> faults;
    // Both sides are case-folded before they are compared. For example, the layout column "Total"
    // matches the result column "TOTAL".
    QSet<QString> result;
    for (const QString& name : m_resultNames)
        result.insert(name.toCaseFolded());
    for (int slot = 0; slot < m_model.columns.size(); ++slot) {
        if (!result.contains(m_model.columns[slot].toCaseFolded()))
            faults.push_back(
                {m_model.columnPlaces[size_t(slot)].first, m_model.columnPlaces[size_t(slot)].second,
                 QStringLiteral("kolom \"%1\" komt niet voor in het resultaat van dataset \"%2\" "
                                "(kolommen: %3)")
                     .arg(m_model.columns[slot], m_model.name, m_resultNames.join(QStringLiteral(", ")))});
    }
    return faults;
}

bool QueryDataset::fetch(std::vector<QVariant>& row) {
    // When the SQLite reader is attached it is used instead of QSqlQuery::next().
    if (m_sqlite)
        return fetchSqlite(row);
    // A failed next() means either the end of the result or a driver error. Only the error case
    // has a valid lastError.
    if (!m_query.next()) {
        if (m_query.lastError().isValid())
            throw core::AppError(
                QStringLiteral("Dataset \"%1\": %2").arg(m_model.name, m_query.lastError().text()));
        return false;
    }
    row.resize(m_recordIndex.size());
    if (!m_odbc) {
        for (size_t i = 0; i < m_recordIndex.size(); ++i)
            row[i] = m_query.value(m_recordIndex[i]);
        return true;
    }
    try {
        // When two slots share a result column, they are adjacent after sorting. The second slot
        // copies the first slot's value, so no column is read twice.
        for (size_t i = 0; i < m_readOrder.size(); ++i)
            row[m_readOrder[i].second] = i > 0 && m_readOrder[i].first == m_readOrder[i - 1].first
                                             ? row[m_readOrder[i - 1].second]
                                             : m_odbc->read(m_readOrder[i].first);
    } catch (const core::AppError& error) {
        throw core::AppError(QStringLiteral("Dataset \"%1\": %2").arg(m_model.name, error.message()));
    }
    return true;
}

bool QueryDataset::fetchSqlite(std::vector<QVariant>& row) {
    try {
        if (!m_sqlite->next())
            return false;
        row.resize(m_recordIndex.size());
        for (size_t i = 0; i < m_recordIndex.size(); ++i) {
            // A slot with no result column is set to null.
            if (m_recordIndex[i] >= 0)
                m_sqlite->read(m_recordIndex[i], row[i]);
            else
                row[i] = QVariant();
        }
    } catch (const core::AppError& error) {
        throw core::AppError(QStringLiteral("Dataset \"%1\": %2").arg(m_model.name, error.message()));
    }
    return true;
}

bool QueryDataset::next() {
    // A row already read by peek() is used before anything new is fetched.
    if (!m_ahead.empty()) {
        m_previous.swap(m_current);
        m_current = std::move(m_ahead.front());
        m_ahead.pop_front();
        m_hasRow = true;
        return true;
    }
    // The new row is read into the old previous buffer, and the swap then makes it current. For
    // example, with current = B and previous = A, the fetch writes C over A, and the swap gives
    // current = C and previous = B. At the end, both buffers stay as they were.
    if (!fetch(m_previous))
        return false;
    m_previous.swap(m_current);
    m_hasRow = true;
    return true;
}

const std::vector<QVariant>* QueryDataset::peek(size_t ahead) {
    // Rows are fetched until the queue holds index `ahead`. Pointers returned earlier stay valid,
    // because a deque's push_back does not move its elements.
    while (m_ahead.size() <= ahead) {
        std::vector<QVariant> row;
        if (!fetch(row))
            return nullptr;
        m_ahead.push_back(std::move(row));
    }
    return &m_ahead[ahead];
}

} // namespace zelvan::engine
