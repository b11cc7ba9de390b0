#pragma once

#include "engine/ExpressionValues.h"
#include "engine/Layout.h"
#include "engine/PageCanvas.h"

#include <QSet>
#include <QStringList>
#include <vector>

namespace zelvan::engine {

// Draws the elements of one band at a place on the page: values formatted, text aligned, elided or
// wrapped with the font's own widths, conditional styles applied. It also tells how tall a band with
// stretching fields becomes.
class BandPainter {
public:
    BandPainter(PageCanvas& canvas, const Layout& layout, ExpressionValues& values);

    double height(const Band& band);
    // "FILE:LINE:COLUMN: waarschuwing: …" for every element whose text held characters no installed font
    // has, once per element and character.
    const QStringList& warnings() const { return m_warnings; }
    // left and top in points on the page; shade fills the band's full width first when valid.
    void paint(const Band& band, double left, double top, double height, const QColor& shade);

private:
    struct Look {
        TextLook text;
        QColor fill;
    };

    Look look(const Element& element);
    bool holds(const Condition& condition);
    QString fieldText(const Element& element);
    void appendValue(QString& text, const Expression& value, const ValueFormat& format,
                     const Element& element);
    QStringList aroundPageCount(const Element& element);
    QString formatted(const QVariant& value, const ValueFormat& format, const Element& element) const;
    FontId font(const TextLook& look);
    QStringList wrapped(const QString& text, FontId font, double size, double width) const;
    QString elided(const QString& text, FontId font, double size, double width) const;
    void paintText(const Element& element, const Look& look, const QString& text, const QRectF& box);
    void paintLine(const TextLook& look, FontId fontId, QStringView line, const QRectF& box, double baseline);
    void paintPageCount(const Element& element, const TextLook& look, const QRectF& box);
    void warnAboutMissing(const Element& element);

    PageCanvas& m_canvas;
    const Layout& m_layout;
    ExpressionValues& m_values;
    struct FontChoice {
        QString family;
        bool bold;
        bool italic;
        FontId id;
    };
    std::vector<FontChoice> m_fonts;
    double m_width;
    QStringList m_warnings;
    QSet<QString> m_warned; // element place and character
};

} // namespace zelvan::engine
