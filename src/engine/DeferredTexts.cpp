/*
 * Writes each page-count text as a fixed sequence of fields to a temporary file and reads them
 * back in the same order once the count is known. form, font and alignment travel as qint32.
 */
#include "engine/DeferredTexts.h"

#include "core/AppError.h"

namespace zelvan::engine {

// A file that could not be made has no name yet: its template shows the folder it was to be made in.
void DeferredTexts::fail() const {
    const QString name = m_file.fileName().isEmpty() ? m_file.fileTemplate() : m_file.fileName();
    throw core::AppError(
        QStringLiteral("Het tijdelijke bestand voor de paginanummers (%1) kan niet gebruikt worden: %2")
            .arg(name, m_file.errorString()));
}

void DeferredTexts::add(const DeferredText& text) {
    // The file is made on the first text, so a document without page-count texts never creates
    // one.
    if (!m_file.isOpen()) {
        if (!m_file.open())
            fail();
        m_stream.setDevice(&m_file);
    }
    m_stream << text.anchorX << text.baselineY << text.size << text.pageWidth << text.pageHeight
             << qint32(text.form) << qint32(text.font) << qint32(text.alignment.toInt()) << text.aroundCount;
    if (m_stream.status() != QDataStream::Ok)
        fail();
    ++m_count;
}

void DeferredTexts::forEach(const std::function<void(const DeferredText&)>& use) {
    // Without any text the file was never opened, so seeking it would fail.
    if (m_count == 0)
        return;
    if (!m_file.seek(0))
        fail();
    for (qint64 i = 0; i < m_count; ++i) {
        DeferredText text{};
        qint32 form = 0, font = 0, alignment = 0;
        // The fields are read in exactly the order add writes them; a change to one must be made
        // in both.
        m_stream >> text.anchorX >> text.baselineY >> text.size >> text.pageWidth >> text.pageHeight >>
            form >> font >> alignment >> text.aroundCount;
        if (m_stream.status() != QDataStream::Ok)
            fail();
        text.form = form;
        text.font = font;
        text.alignment = Qt::Alignment(alignment);
        use(text);
    }
}

} // namespace zelvan::engine
