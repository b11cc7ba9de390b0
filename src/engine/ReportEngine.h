#pragma once

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace zelvan::engine {

class PageCanvas;
class ReportDataset;
struct Layout;

// Where an export writes its PDF. Making one does not touch the file.
class PdfExportFilter {
public:
    explicit PdfExportFilter(QString fileName) : m_fileName(std::move(fileName)) {}
    const QString& fileName() const { return m_fileName; }

private:
    QString m_fileName;
};

// The report engine: loads a layout file, runs its own datasets on the report
// database and writes the pages as a PDF. Empty reports are still exported, scripts in a layout run, and a
// layout sees only its own datasets.
class ReportEngine {
public:
    // Values for the layout's query parameters, by name: each goes to every query that has a parameter of
    // that name, in any case, as text that the engine converts to the declared type; a name a query lacks
    // is passed over, and of two values with one name the later wins.
    using ParameterValues = QList<QPair<QString, QString>>;
    // Called once for each dataset of the layout, just before it opens, after the parameter values.
    using BeforeOpenDataset = std::function<void(ReportDataset&)>;
    // Called after each finished page with the number of pages written so far.
    using PageWritten = std::function<void(int pages)>;

    ReportEngine();
    ~ReportEngine();
    ReportEngine(const ReportEngine&) = delete;
    ReportEngine& operator=(const ReportEngine&) = delete;

    void setBeforeOpenDataset(BeforeOpenDataset handler);
    void setPageWritten(PageWritten handler);

    // Loads the layout and, only when it loaded, runs it on database with the parameter values and writes
    // the PDF of filter: to a temporary file beside the target, renamed into place when complete. Returns
    // whether the layout loaded; when it did not, nothing is raised, no file is touched and loadFailure()
    // says why. A failing query, parameter conversion, script or PDF write throws AppError and leaves the
    // target as it was.
    bool ExportLayout(const QString& layoutFile, const PdfExportFilter& filter, const QSqlDatabase& database,
                      const ParameterValues& parameters = {});
    // The same pages as pictures: page-0001.png ... in folder at dotsPerInch (see ImageCanvas), for
    // previews and tests. Returns and throws as ExportLayout.
    bool exportPageImages(const QString& layoutFile, const QString& folder, int dotsPerInch,
                          const QSqlDatabase& database, const ParameterValues& parameters = {});
    // Why the last ExportLayout returned false, every fault on its own line as "FILE:LINE:COLUMN: message";
    // empty after a layout that loaded.
    QString loadFailure() const;
    // What the last export printed in a way the layout did not ask for (a character no installed font has),
    // each as "FILE:LINE:COLUMN: waarschuwing: …"; the PDF was written.
    QStringList warnings() const;

private:
    std::optional<Layout> load(const QString& layoutFile);
    void fill(const Layout& layout, const QSqlDatabase& database, PageCanvas& canvas,
              const ParameterValues& parameters);

    class Private;
    std::unique_ptr<Private> d;
};

} // namespace zelvan::engine
