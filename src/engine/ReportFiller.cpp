/*
 * Lays out a report's pages from the rows of its datasets. run() reads the lookup datasets first
 * and then walks the main dataset's rows. For each row it opens and closes groups, prints the
 * detail band, and re-runs every sub-detail query. Bands go through place(), which breaks pages
 * through ensure(), startPage() and endPage(). m_y tracks the next free height between m_bodyTop
 * and m_bodyBottom. value() resolves expressions for the painter, the scripts and master
 * parameters. m_stamp is bumped whenever a row or page changes, so syncScript() copies values to
 * the script host only when they may differ.
 */
#include "engine/ReportFiller.h"

#include "core/AppError.h"
#include "engine/ScriptHost.h"

#include <QSqlError>

namespace zelvan::engine {

ReportFiller::ReportFiller(const Layout& layout, const QSqlDatabase& database, PageCanvas& canvas)
    : m_layout(layout), m_canvas(canvas), m_painter(canvas, layout, *this),
      m_groupValues(layout.groups.size()), m_bandDataset(layout.mainDataset) {
    // The second connection must exist before the datasets are built, because each detail dataset
    // is handed its connection here.
    openDetailConnection(database);
    for (size_t i = 0; i < layout.datasets.size(); ++i) {
        const bool detail = layout.datasets[i].role == Dataset::Role::Detail;
        // A detail dataset gets the second connection when there is one. Every other dataset, and
        // every detail dataset on SQLite, uses the given database.
        m_datasets.push_back(std::make_unique<QueryDataset>(
            layout, int(i), detail && m_detailConnection.isValid() ? m_detailConnection : database));
    }
    for (const Variable& variable : layout.variables)
        m_variables.emplace_back(variable.function);
}

ReportFiller::~ReportFiller() {
    // The datasets and their queries are destroyed first. removeDatabase expects no query or
    // handle to still be using the connection.
    m_datasets.clear();
    if (m_detailConnection.isValid()) {
        const QString name = m_detailConnection.connectionName();
        m_detailConnection.close();
        m_detailConnection = {};
        QSqlDatabase::removeDatabase(name);
    }
}

// A server connection (SQL Server through FreeTDS) runs one statement at a time: while the main dataset's
// rows are still being read, its detail datasets need a connection of their own.
void ReportFiller::openDetailConnection(const QSqlDatabase& database) {
    // details becomes true as soon as any dataset has the Detail role.
    bool details = false;
    for (const Dataset& dataset : m_layout.datasets)
        details = details || dataset.role == Dataset::Role::Detail;
    if (!details || database.driverName() == QLatin1String("QSQLITE"))
        return;
    // The filler's address makes the connection name unique among fillers that exist at the same
    // time.
    const QString name = QStringLiteral("zelvan-report-details-%1").arg(quintptr(this));
    m_detailConnection = QSqlDatabase::cloneDatabase(database, name);
    // On failure the clone is dropped and its name removed before throwing, so no dead connection
    // is left registered.
    if (!m_detailConnection.open()) {
        const QString error = m_detailConnection.lastError().text();
        m_detailConnection = {};
        QSqlDatabase::removeDatabase(name);
        throw core::AppError(QStringLiteral("Tweede verbinding voor de detaildatasets: %1").arg(error));
    }
}

QVariant ReportFiller::value(const Expression& expression) {
    switch (expression.kind) {
    case Expression::Kind::Column: {
        const QueryDataset& dataset = *m_datasets[size_t(expression.dataset)];
        // A dataset that has not produced a row yet gives null, not a stale or empty buffer.
        if (!dataset.hasRow())
            return {};
        // While group footers print, the main dataset has already moved to the first row of the
        // next group. Footers therefore read the previous row, which is the last row of the group
        // that is closing.
        if (m_footerMode && expression.dataset == m_layout.mainDataset)
            return dataset.previousValue(expression.index);
        return dataset.value(expression.index);
    }
    case Expression::Kind::Variable:
        return m_variables[size_t(expression.index)].result();
    case Expression::Kind::Parameter:
        return m_datasets[size_t(expression.dataset)]->parameterValue(expression.index);
    case Expression::Kind::PageNumber:
        return m_page;
    case Expression::Kind::RowNumber:
        return m_rowNumber;
    case Expression::Kind::Now:
        return m_now;
    case Expression::Kind::Script:
        // Values are copied to the script host first, so the script sees the same row as the
        // bands.
        syncScript();
        return m_layout.scripts->evaluate(expression.index);
    case Expression::Kind::PageCount: // only in fields, which the painter fills in at the end
    case Expression::Kind::None:
        break;
    }
    return {};
}

// Scripts see the current values as global names; they are copied only when a script runs on a row
// that has changed since the last copy.
void ReportFiller::syncScript() {
    // The stamp has not changed since the last copy, so the script host already holds these
    // values.
    if (m_scriptStamp == m_stamp)
        return;
    m_scriptStamp = m_stamp;
    ScriptHost& scripts = *m_layout.scripts;
    QVariantMap bandRow;
    for (size_t d = 0; d < m_datasets.size(); ++d) {
        const QueryDataset& dataset = *m_datasets[d];
        // A dataset that has not been opened has no slot names yet, so it is left out.
        if (!dataset.everOpened())
            continue;
        const bool previous = m_footerMode && int(d) == m_layout.mainDataset;
        QVariantMap row;
        for (int slot = 0; slot < dataset.slotNames().size(); ++slot)
            row.insert(dataset.slotNames()[slot], !dataset.hasRow() ? QVariant()
                                                  : previous        ? dataset.previousValue(slot)
                                                                    : dataset.value(slot));
        scripts.setValue(m_layout.datasets[d].name, row);
        if (int(d) == m_bandDataset)
            bandRow = row;
    }
    // The band's own columns come last: a column named like a dataset is the column.
    for (auto it = bandRow.constBegin(); it != bandRow.constEnd(); ++it)
        scripts.setValue(it.key(), it.value());
    for (size_t i = 0; i < m_variables.size(); ++i)
        scripts.setValue(m_layout.variables[i].name, m_variables[i].result());
    scripts.setValue(QStringLiteral("PageNumber"), m_page);
    scripts.setValue(QStringLiteral("RowNumber"), m_rowNumber);
    scripts.setValue(QStringLiteral("Now"), m_now);
}

void ReportFiller::openDataset(QueryDataset& dataset) {
    const bool first = !dataset.everOpened();
    // The handler runs only before the first open. Re-runs of a detail dataset keep the parameter
    // texts they already have.
    if (first && m_beforeOpen)
        m_beforeOpen(dataset);
    // Master-field parameters read the main dataset's current row through value().
    dataset.open([this](const Expression& expression) { return value(expression); });
    if (first)
        if (const std::vector<LayoutFault> missing = dataset.missingColumns(); !missing.empty())
            throw core::AppError(LayoutFault::lines(m_layout.file, missing));
    ++m_stamp;
}

void ReportFiller::resetVariables(Variable::Reset reset, int group) {
    for (size_t i = 0; i < m_variables.size(); ++i) {
        const Variable& variable = m_layout.variables[i];
        // Page and report resets ignore group. A group reset applies only to variables of that
        // group level.
        if (variable.reset == reset && (reset != Variable::Reset::Group || variable.group == group))
            m_variables[i].reset();
    }
}

void ReportFiller::addRow(int dataset) {
    for (size_t i = 0; i < m_variables.size(); ++i) {
        const Variable& variable = m_layout.variables[i];
        if (variable.dataset != dataset)
            continue;
        // A variable without an expression gets true for each row, so it counts rows.
        m_variables[i].add(variable.expression.isSet() ? value(variable.expression) : QVariant(true));
    }
    ++m_stamp;
}

void ReportFiller::startPage() {
    m_canvas.beginPage(m_layout.pageSize.width(), m_layout.pageSize.height());
    ++m_page;
    // Page-reset variables start again for the new page.
    ++m_stamp;
    resetVariables(Variable::Reset::Page, -1);
    m_y = m_layout.margins.top();
    // For example, a page height of 842, a bottom margin of 36 and a page footer of 40 give a body
    // bottom of 766.
    m_bodyBottom = m_layout.pageSize.height() - m_layout.margins.bottom() - m_layout.pageFooter.height;
    if (m_page == 1 && m_layout.title.present)
        place(m_layout.title);
    for (const Band* band : {&m_layout.pageHeader, &m_layout.columnHeader})
        if (band->present) {
            m_painter.paint(*band, m_layout.margins.left(), m_y, band->height, {});
            m_y += band->height;
        }
    // Headers of groups still open when the page breaks are repeated, but only for groups with
    // reprintHeader.
    for (int level = 0; level < m_openLevels; ++level) {
        const Group& group = m_layout.groups[size_t(level)];
        if (group.reprintHeader && group.header.present) {
            const double height = m_painter.height(group.header);
            m_painter.paint(group.header, m_layout.margins.left(), m_y, height, {});
            m_y += height;
        }
    }
    m_bodyTop = m_y;
    m_pageEmpty = true;
}

void ReportFiller::endPage() {
    // The page footer always sits at m_bodyBottom, however much of the body is used.
    if (m_layout.pageFooter.present)
        m_painter.paint(m_layout.pageFooter, m_layout.margins.left(), m_bodyBottom,
                        m_layout.pageFooter.height, {});
    m_canvas.endPage();
    // m_page is the number of pages written so far, including this one.
    if (m_pageWritten)
        m_pageWritten(m_page);
}

void ReportFiller::newPage() {
    endPage();
    startPage();
}

// A band that does not fit on an empty page is printed there anyway (and runs over the footer) rather
// than starting pages for ever.
void ReportFiller::ensure(double height) {
    // A break asked for by a band's newPageAfter happens only before the next band, so nothing
    // breaks after the last band.
    if (m_breakPending) {
        m_breakPending = false;
        if (!m_pageEmpty) {
            newPage();
            return;
        }
    }
    // The 1e-6 allowance stops a band that fits exactly from breaking the page because of
    // floating-point rounding.
    if (!m_pageEmpty && m_y + height > m_bodyBottom + 1e-6)
        newPage();
}

void ReportFiller::place(const Band& band, const QColor& shade) {
    if (!band.present)
        return;
    const double height = m_painter.height(band);
    ensure(height);
    m_painter.paint(band, m_layout.margins.left(), m_y, height, shade);
    m_y += height;
    m_pageEmpty = false;
    // The flag stays set until ensure() uses it.
    m_breakPending = m_breakPending || band.newPageAfter;
}

void ReportFiller::run() {
    m_now = QDateTime::currentDateTime();
    // The other datasets are read before the main one, which stays open while the pages are written.
    for (size_t i = 0; i < m_datasets.size(); ++i) {
        // Each lookup dataset reads one row and then frees its statement, so the connection is
        // idle before the main query runs.
        if (m_layout.datasets[i].role != Dataset::Role::Lookup)
            continue;
        openDataset(*m_datasets[i]);
        m_datasets[i]->next();
        m_datasets[i]->release();
    }
    if (m_layout.mainDataset >= 0)
        openDataset(*m_datasets[size_t(m_layout.mainDataset)]);
    startPage();
    if (m_layout.mainDataset >= 0)
        walkRows();
    // noData prints only when the main dataset gave no rows, or when there is no main dataset.
    if (m_rowNumber == 0)
        place(m_layout.noData);
    place(m_layout.summary);
    endPage();
}

void ReportFiller::walkRows() {
    QueryDataset& main = *m_datasets[size_t(m_layout.mainDataset)];
    const int levels = int(m_layout.groups.size());
    while (main.next()) {
        ++m_rowNumber;
        ++m_stamp;
        int changed = levels;
        // The loop stops at the first level whose value changed, and every inner level counts as
        // changed with it. For example, with country and city groups, a new city in the same
        // country gives changed = 1, so only the city group closes and reopens.
        for (int level = 0; level < levels && changed == levels; ++level) {
            const QVariant groupValue = value(m_layout.groups[size_t(level)].expression);
            if (m_rowNumber == 1 || groupValue != m_groupValues[size_t(level)])
                changed = level;
        }
        if (changed < levels) {
            if (m_rowNumber > 1) {
                // Footer mode is switched on and off with stamp bumps on both sides, so scripts in
                // footers see the previous row and later scripts see the current one again.
                m_footerMode = true;
                ++m_stamp;
                endGroups(changed);
                m_footerMode = false;
                ++m_stamp;
            }
            startGroups(changed, m_rowNumber == 1);
        }
        printDetail();
        printSubDetails();
    }
    // After the last row every open group is closed, down to level 0.
    if (m_rowNumber > 0)
        endGroups(0);
}

void ReportFiller::endGroups(int downTo) {
    // Groups close from the innermost outward. m_openLevels drops after each footer, so a page
    // break inside a footer repeats only the headers of groups that are still open.
    for (int level = m_openLevels - 1; level >= downTo; --level) {
        place(m_layout.groups[size_t(level)].footer);
        m_openLevels = level;
    }
}

void ReportFiller::startGroups(int from, bool firstRow) {
    const int levels = int(m_layout.groups.size());
    bool newPageWanted = false;
    for (int level = from; level < levels; ++level) {
        const Group& group = m_layout.groups[size_t(level)];
        m_groupValues[size_t(level)] = value(group.expression);
        resetVariables(Variable::Reset::Group, level);
        // A group's newPage is ignored on the first row, because that row already starts on a
        // fresh page.
        newPageWanted = newPageWanted || (group.newPage && !firstRow);
    }
    if (newPageWanted && !m_pageEmpty)
        newPage();
    for (int level = from; level < levels; ++level) {
        // Only the outermost Whole group being started is measured, because the loop breaks after
        // the first one. Nothing is measured on an empty page.
        if (m_layout.groups[size_t(level)].keepTogether != Group::KeepTogether::Whole || m_pageEmpty)
            continue;
        const double height = wholeGroupHeight(level);
        // The page breaks only if the group does not fit in the rest of this page but would fit in
        // an empty body. A group longer than a page starts where it is.
        if (m_y + height > m_bodyBottom && height <= m_bodyBottom - m_bodyTop)
            newPage();
        break;
    }
    // Headers that are kept with the first row move to the next page together with it.
    double together = 0;
    // Headers of levels kept with the first row are added up. At a level with keepTogether None,
    // the sum so far must fit before the sum starts again.
    for (int level = from; level < levels; ++level) {
        const Group& group = m_layout.groups[size_t(level)];
        together += m_painter.height(group.header);
        if (group.keepTogether == Group::KeepTogether::None) {
            ensure(together);
            together = 0;
        }
    }
    // The last headers are kept on one page together with the first detail row.
    ensure(together + (m_layout.detail.present ? m_painter.height(m_layout.detail) : 0));
    for (int level = from; level < levels; ++level) {
        place(m_layout.groups[size_t(level)].header);
        m_openLevels = level + 1;
    }
    // Shading counts rows from the start of the innermost group.
    m_rowInGroup = 0;
}

// The height of the group starting at the current row: its headers, rows, inner groups' headers and
// footers and its own footers, found by reading the group's rows ahead (they are held until printed).
// Groups on scripts and sub-details are not looked into: such a group is measured by its first row.
double ReportFiller::wholeGroupHeight(int level) {
    const int levels = int(m_layout.groups.size());
    // The current row's detail is counted first, along with every header and footer from this
    // level inward.
    double height = m_layout.detail.present ? m_painter.height(m_layout.detail) : 0;
    for (int l = level; l < levels; ++l) {
        const Group& group = m_layout.groups[size_t(l)];
        height += m_painter.height(group.header) + m_painter.height(group.footer);
        // A group keyed on something other than a main-dataset column cannot be compared in rows
        // read ahead, so only the first row is measured.
        if (group.expression.kind != Expression::Kind::Column ||
            group.expression.dataset != m_layout.mainDataset)
            return height;
    }
    QueryDataset& main = *m_datasets[size_t(m_layout.mainDataset)];
    const auto slot = [this](int l) { return m_layout.groups[size_t(l)].expression.index; };
    const std::vector<QVariant>* before = nullptr;
    for (size_t ahead = 0;; ++ahead) {
        const std::vector<QVariant>* row = main.peek(ahead);
        // Reading ahead stops at the end of the rows, or at the first row whose value at this
        // level differs.
        if (!row || (*row)[size_t(slot(level))] != main.value(slot(level)))
            break;
        for (int l = level + 1; l < levels; ++l) {
            // Each row ahead is compared with the row before it. The first one is compared with
            // the current row.
            const QVariant& previous = before ? (*before)[size_t(slot(l))] : main.value(slot(l));
            // The first inner level that changes opens new groups, so its header and footer, and
            // those of deeper levels, are added.
            if ((*row)[size_t(slot(l))] != previous) {
                for (int inner = l; inner < levels; ++inner)
                    height += m_painter.height(m_layout.groups[size_t(inner)].header) +
                              m_painter.height(m_layout.groups[size_t(inner)].footer);
                break;
            }
        }
        height += m_layout.detail.present ? m_layout.detail.height : 0;
        before = row;
        if (m_y + height > m_bodyBottom && height > m_bodyBottom - m_bodyTop)
            break; // it will not fit on any page: no need to read further
    }
    return height;
}

void ReportFiller::printDetail() {
    const double height = m_layout.detail.present ? m_painter.height(m_layout.detail) : 0;
    // The page breaks before the row is added. That way, page-reset variables that were just
    // cleared count this row on its new page.
    ensure(height);
    addRow(m_layout.mainDataset);
    if (m_layout.detail.present) {
        // The second, fourth and so on rows of a group get the odd-row shade.
        const QColor shade = m_rowInGroup % 2 == 1 ? m_layout.detail.shadeOddRows : QColor();
        place(m_layout.detail, shade);
    }
    ++m_rowInGroup;
}

void ReportFiller::printSubDetails() {
    for (const SubDetail& sub : m_layout.subDetails) {
        QueryDataset& dataset = *m_datasets[size_t(sub.dataset)];
        // Each sub-detail query runs again for every main row, with master parameters taken from
        // that row.
        openDataset(dataset);
        // While the sub-detail prints, scripts see its columns as plain names. The main dataset
        // takes this role back after the footer.
        m_bandDataset = sub.dataset;
        place(sub.header);
        int row = 0;
        while (dataset.next()) {
            ++m_stamp;
            if (sub.detail.present)
                ensure(m_painter.height(sub.detail));
            addRow(sub.dataset);
            place(sub.detail, row % 2 == 1 ? sub.detail.shadeOddRows : QColor());
            ++row;
        }
        place(sub.footer);
        m_bandDataset = m_layout.mainDataset;
        ++m_stamp;
    }
}

} // namespace zelvan::engine
