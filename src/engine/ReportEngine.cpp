#include "engine/ReportEngine.h"

#include "core/AppError.h"
#include "engine/LayoutLoader.h"
#include "engine/PdfWriter.h"
#include "engine/ReportDataset.h"
#include "engine/ReportFiller.h"

#include <QCoreApplication>
#include <QSaveFile>

namespace zelvan::engine {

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

bool ReportEngine::ExportLayout(const QString& layoutFile, const PdfExportFilter& filter,
                                const QSqlDatabase& database, const ParameterValues& parameters) {
    LayoutLoader loader;
    const std::optional<Layout> layout = loader.load(layoutFile);
    if (!layout) {
        d->loadFailure = loader.faultText();
        return false;
    }
    d->loadFailure.clear();
    // The pages go to a temporary file beside the target, which replaces it only once complete: a run that
    // fails leaves the previous PDF as it was.
    QSaveFile file(filter.fileName());
    if (!file.open(QIODevice::WriteOnly))
        throw core::AppError(QStringLiteral("Het PDF-bestand %1 kan niet geschreven worden: %2")
                                 .arg(filter.fileName(), file.errorString()));
    PdfWriter writer(file);
    writer.setTitle(layout->documentTitle);
    writer.setProducer(
        QCoreApplication::applicationName().isEmpty()
            ? QStringLiteral("Zelvan Transparantie")
            : QStringLiteral("Zelvan Transparantie (%1)").arg(QCoreApplication::applicationName()));
    ReportFiller run(*layout, database, writer);
    run.setBeforeOpen([&parameters, this](ReportDataset& dataset) {
        if (dataset.hasNamedParameters())
            for (const auto& [name, value] : parameters) {
                try {
                    dataset.setParameterText(name, value);
                } catch (const core::AppError&) {
                    // A name this query does not use is meant for another query of the layout.
                }
            }
        if (d->beforeOpen)
            d->beforeOpen(dataset);
    });
    run.setPageWritten(d->pageWritten);
    run.run();
    writer.finish();
    if (!file.commit())
        throw core::AppError(QStringLiteral("Het PDF-bestand %1 kan niet geschreven worden: %2")
                                 .arg(filter.fileName(), file.errorString()));
    return true;
}

} // namespace zelvan::engine
