#pragma once

#include "engine/BandPainter.h"
#include "engine/ExpressionValues.h"
#include "engine/Layout.h"
#include "engine/PageCanvas.h"
#include "engine/QueryDataset.h"
#include "engine/VariableValue.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <functional>
#include <memory>
#include <vector>

namespace zelvan::engine {

// One run of a loaded layout: opens its datasets, walks the main dataset's rows once, keeps groups and
// variables, decides where each band falls and has it painted, and ends every page as soon as it is full.
// Nothing of a finished page or a passed row is kept.
class ReportFiller : private ExpressionValues {
public:
    using BeforeOpen = std::function<void(ReportDataset&)>;
    using PageWritten = std::function<void(int pages)>;

    ReportFiller(const Layout& layout, const QSqlDatabase& database, PageCanvas& canvas);
    ~ReportFiller() override;
    void setBeforeOpen(BeforeOpen handler) { m_beforeOpen = std::move(handler); }
    void setPageWritten(PageWritten handler) { m_pageWritten = std::move(handler); }

    // Draws all pages; the caller finishes the canvas. Throws AppError on any failure.
    void run();

private:
    void openDetailConnection(const QSqlDatabase& database);
    QVariant value(const Expression& expression) override;
    void syncScript();
    void openDataset(QueryDataset& dataset);

    void startPage();
    void endPage();
    void newPage();
    void ensure(double height);
    void place(const Band& band, const QColor& shade = {});
    void resetVariables(Variable::Reset reset, int group);
    void addRow(int dataset);

    void walkRows();
    void startGroups(int from, bool firstRow);
    void endGroups(int downTo);
    void printDetail();
    double wholeGroupHeight(int level);
    void printSubDetails();

    const Layout& m_layout;
    PageCanvas& m_canvas;
    BandPainter m_painter;
    QSqlDatabase m_detailConnection;
    std::vector<std::unique_ptr<QueryDataset>> m_datasets;
    std::vector<VariableValue> m_variables;
    BeforeOpen m_beforeOpen;
    PageWritten m_pageWritten;

    QDateTime m_now;
    double m_bodyTop = 0, m_bodyBottom = 0;
    double m_y = 0;
    int m_page = 0;
    bool m_pageEmpty = true;
    bool m_breakPending = false;
    qlonglong m_rowNumber = 0;
    int m_rowInGroup = 0;
    int m_openLevels = 0;
    std::vector<QVariant> m_groupValues;
    bool m_footerMode = false;
    int m_bandDataset = -1;
    quint64 m_stamp = 1, m_scriptStamp = 0;
};

} // namespace zelvan::engine
