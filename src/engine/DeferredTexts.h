#pragma once

#include "engine/PageCanvas.h"

#include <QDataStream>
#include <QStringList>
#include <QTemporaryFile>
#include <functional>

namespace zelvan::engine {

// What a text that holds the page count needs once the count is known.
struct DeferredText {
    double anchorX; // the box's left edge, centre or right edge, by the alignment
    double baselineY;
    double size;
    double pageWidth, pageHeight;
    int form;
    FontId font;
    Qt::Alignment alignment;
    QStringList aroundCount; // the texts before, between and after the page counts
};

// The page-count texts of a document, kept in a temporary file until the document ends. There is one on
// every page, and a report of a million rows has some 16,000 pages: kept in memory they would make the
// writer grow with the report. Throws AppError when the file cannot be made, written or read back.
class DeferredTexts {
public:
    void add(const DeferredText& text);
    // Each text in the order it was added.
    void forEach(const std::function<void(const DeferredText&)>& use);

private:
    [[noreturn]] void fail() const;

    QTemporaryFile m_file;
    QDataStream m_stream;
    qint64 m_count = 0;
};

} // namespace zelvan::engine
