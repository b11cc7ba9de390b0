/*
 * Gives a report run its public entry points. load() reads the layout with LayoutLoader and keeps
 * the fault text for loadFailure(). fill() runs a ReportFiller on any page canvas, passes it the
 * stored open and page handlers, and then finishes the canvas. ExportLayout sends the pages to a
 * PdfWriter on a QSaveFile, and exportPageImages sends them to an ImageCanvas in a folder.
 */
#include "engine/ReportEngine.h"

#include "core/AppError.h"
#include "engine/ImageCanvas.h"
#include "engine/LayoutLoader.h"
#include "engine/PdfWriter.h"
#include "engine/ReportFiller.h"

#include <QCoreApplication>
#include <QSaveFile>

namespace zelvan::engine {

// Holds the handlers that later fills pass on, and the fault text of the last load.
class ReportEngine::Private {
public:
    BeforeOpenDataset beforeOpen;
    PageWritten pageWritten;
    QString loadFailure;
};

ReportEngine::ReportEngine() : d(std::make_unique<Private>()) {}

ReportEngine::~ReportEngine() = default;

void ReportEngine::setBeforeOpenDataset(BeforeOpenDataset handler) {
    d->beforeOpen = std::move(handler);
}

void ReportEngine::setPageWritten(PageWritten handler) {
    d->pageWritten = std::move(handler);
}

QString ReportEngine::loadFailure() const {
    return d->loadFailure;
}

std::optional<Layout> ReportEngine::load(const QString& layoutFile) {
    LayoutLoader loader;
    std::optional<Layout> layout = loader.load(layoutFile);
    // A successful load clears the text, so the text only ever describes the most recent load.
    d->loadFailure = layout ? QString() : loader.faultText();
    return layout;
}

void ReportEngine::fill(const Layout& layout, const QSqlDatabase& database, PageCanvas& canvas) {
    ReportFiller filler(layout, database, canvas);
    filler.setBeforeOpen(d->beforeOpen);
    filler.setPageWritten(d->pageWritten);
    // If run() throws, canvas.finish() is never reached, and the exception goes to the caller.
    filler.run();
    canvas.finish();
}

bool ReportEngine::ExportLayout(const QString& layoutFile, const PdfExportFilter& filter,
                                const QSqlDatabase& database) {
    const std::optional<Layout> layout = load(layoutFile);
    if (!layout)
        return false;
    // The pages go to a temporary file beside the target, which replaces it only once complete: a run that
    // fails leaves the previous PDF as it was.
    QSaveFile file(filter.fileName());
    // A file that cannot be opened throws. A false return is only for a layout that did not load.
    if (!file.open(QIODevice::WriteOnly))
        throw core::AppError(QStringLiteral("Het PDF-bestand %1 kan niet geschreven worden: %2")
                                 .arg(filter.fileName(), file.errorString()));
    PdfWriter writer(file);
    writer.setTitle(layout->documentTitle);
    // When the application has a name, it is added to the producer text in parentheses.
    writer.setProducer(
        QCoreApplication::applicationName().isEmpty()
            ? QStringLiteral("Zelvan Transparantie")
            : QStringLiteral("Zelvan Transparantie (%1)").arg(QCoreApplication::applicationName()));
    fill(*layout, database, writer);
    // If fill() throws, commit() is skipped, and QSaveFile's destructor discards the temporary
    // file.
    if (!file.commit())
        throw core::AppError(QStringLiteral("Het PDF-bestand %1 kan niet geschreven worden: %2")
                                 .arg(filter.fileName(), file.errorString()));
    return true;
}

bool ReportEngine::exportPageImages(const QString& layoutFile, const QString& folder, int dotsPerInch,
                                    const QSqlDatabase& database) {
    const std::optional<Layout> layout = load(layoutFile);
    if (!layout)
        return false;
    // Unlike the PDF path, the images are written by the canvas straight into the folder.
    ImageCanvas canvas(folder, dotsPerInch);
    fill(*layout, database, canvas);
    return true;
}

} // namespace zelvan::engine
