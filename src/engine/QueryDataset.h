#pragma once

#include "engine/Layout.h"
#include "engine/OdbcRowReader.h"
#include "engine/ReportDataset.h"
#include "engine/SqliteRowReader.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace zelvan::engine {

// A dataset of a layout while the report runs: its parameter values, its query and its current row. The
// query is prepared once; a detail dataset is executed again for every row of its master. Rows are read
// forward, one at a time, and only the columns the layout uses are copied out of each.
class QueryDataset : public ReportDataset {
public:
    QueryDataset(const Layout& layout, int index, const QSqlDatabase& database);

    QString name() const override;
    bool hasNamedParameters() const override;
    void setParameterText(const QString& name, const QString& value) override;
    // Sets a parameter from outside without the lookup fault (command line, tests).
    bool assignParameterText(const QString& name, const QString& value);

    // Runs the query; masterValue gives the master's values of masterField parameters. Throws AppError on
    // a bad parameter value or a query error. The caller checks missingColumns() after the first run.
    void open(const std::function<QVariant(const Expression&)>& masterValue = {});
    // Every column the layout reads that the result lacks, each with its line; the query has run.
    std::vector<LayoutFault> missingColumns() const;
    // The next row; at the end the last row stays current.
    bool next();
    // The row `ahead` rows after the current one (0: the next), read and held until next() reaches it;
    // null past the end.
    const std::vector<QVariant>* peek(size_t ahead);
    // Frees the statement (the connection may run another one); the current row stays.
    void release() {
        m_sqlite.reset();
        m_query.finish();
    }
    // Whether the query gave a row since it was last executed.
    bool hasRow() const { return m_hasRow; }
    bool everOpened() const { return m_everOpened; }
    // Whether the statement gave a result with columns (a query), once it has run.
    bool returnsRows() const { return m_query.isSelect(); }

    const QVariant& value(int slot) const { return m_current[size_t(slot)]; }
    const QVariant& previousValue(int slot) const { return m_previous[size_t(slot)]; }
    QVariant parameterValue(int index) const;
    // The names of the slots: the columns the layout reads, then (when the layout has scripts) every
    // other column of the result.
    const QStringList& slotNames() const { return m_slotNames; }
    // Every column of the result, once the query has run.
    const QStringList& resultNames() const { return m_resultNames; }

private:
    bool fetch(std::vector<QVariant>& row);
    bool fetchSqlite(std::vector<QVariant>& row);

    const Layout& m_layout;
    const Dataset& m_model;
    QSqlDatabase m_database;
    QSqlQuery m_query;
    bool m_prepared = false;
    bool m_everOpened = false;
    bool m_hasRow = false;
    std::vector<std::optional<QString>> m_texts;
    std::vector<QVariant> m_values;
    std::vector<int> m_recordIndex;
    std::vector<std::pair<int, size_t>> m_readOrder; // (result column, slot) by ascending column
    std::unique_ptr<OdbcRowReader> m_odbc;           // set while an ODBC query runs
    std::unique_ptr<SqliteRowReader> m_sqlite;       // set while an SQLite query runs
    std::vector<QVariant> m_current, m_previous;
    std::deque<std::vector<QVariant>> m_ahead;
    QStringList m_resultNames;
    QStringList m_slotNames;
};

} // namespace zelvan::engine
