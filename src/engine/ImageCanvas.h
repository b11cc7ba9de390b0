#pragma once

#include "engine/PageCanvas.h"

#include <memory>

namespace zelvan::engine {

// Paints the pages as pictures: every page becomes a PNG file in a folder (page-0001.png, page-0002.png
// ...) at a given resolution, for previews and for comparing a page with a reference picture. Text is
// measured exactly as the PDF writer measures it and drawn from the same font files, so the pages break
// and the texts stand where they do in the PDF. A page with the page count is written when it ends and
// painted again with the count at finish(); page files of an earlier, longer run are removed then.
// Needs a QGuiApplication (an offscreen one will do): Qt draws glyphs only with a platform's fonts.
class ImageCanvas : public PageCanvas {
public:
    ImageCanvas(const QString& folder, int dotsPerInch);
    ~ImageCanvas() override;

    static constexpr int minimumDpi = 18;
    static constexpr int maximumDpi = 1200;
    // The file of page number page (from 1) in folder.
    static QString pageFile(const QString& folder, int page);

    FontId font(const QString& family, bool bold, bool italic) override;
    FontMetrics metrics(FontId font) const override;
    double textWidth(FontId font, double sizePt, QStringView text) const override;

    void beginPage(double widthPt, double heightPt) override;
    void setFillColor(const QColor& colour) override;
    void setStrokeColor(const QColor& colour) override;
    void setLineWidth(double widthPt) override;
    void fillRect(const QRectF& rect) override;
    void strokeRect(const QRectF& rect) override;
    void drawLine(const QPointF& from, const QPointF& to) override;
    void drawText(double x, double baselineY, FontId font, double sizePt, QStringView text) override;
    void drawImage(const QRectF& rect, const QImage& image, qint64 cacheKey) override;
    void drawPageCountText(const QRectF& box, double baselineY, FontId font, double sizePt,
                           Qt::Alignment alignment, const QStringList& aroundCount) override;
    void endPage() override;
    int pageCount() const override;
    void finish() override;

private:
    class Private;
    std::unique_ptr<Private> d;
};

} // namespace zelvan::engine
