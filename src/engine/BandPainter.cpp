/*
 * Draws the elements of one band and measures how tall a stretching band becomes. paint offsets
 * each element's box by the band's place and then draws it according to its kind. Before a rect,
 * text or field is drawn, its look is resolved by testing its conditions against the current
 * values. Text comes either from fieldText or, when the page count is involved, from the pieces
 * around the count, and is then drawn line by line with the canvas font widths. The font cache and
 * the set of warned characters are kept for the painter's whole life. Right after each text
 * element is drawn, the canvas's missing characters are taken, so every warning is tied to the
 * element that caused it.
 */
#include "engine/BandPainter.h"

#include "core/AppError.h"

#include <cmath>

namespace zelvan::engine {

// The printable width is the page width minus the left and right margins, for example 595 - 40 -
// 40 = 515. It gives the width of the odd-row shade.
BandPainter::BandPainter(PageCanvas& canvas, const Layout& layout, ExpressionValues& values)
    : m_canvas(canvas), m_layout(layout), m_values(values),
      m_width(layout.pageSize.width() - layout.margins.left() - layout.margins.right()) {}

// Called for every text of every row: a layout has a handful of fonts, and the family texts of its
// elements share their data, so a short list compared by data pointer first beats hashing the name.
FontId BandPainter::font(const TextLook& look) {
    for (const FontChoice& choice : m_fonts)
        if (choice.bold == look.bold && choice.italic == look.italic &&
            (choice.family.constData() == look.font.constData() || choice.family == look.font))
            return choice.id;
    // Only a cache miss asks the canvas for a new font. The result is remembered, so later texts
    // with the same family and style reuse its id.
    const FontId id = m_canvas.font(look.font, look.bold, look.italic);
    m_fonts.push_back({look.font, look.bold, look.italic, id});
    return id;
}

bool BandPainter::holds(const Condition& condition) {
    const QVariant left = m_values.value(condition.left);
    using Op = Condition::Op;
    // A string is true when it is not empty, so "0" counts as true. Other types follow
    // QVariant::toBool.
    if (condition.op == Op::Truth) {
        if (left.typeId() == QMetaType::QString)
            return !left.toString().isEmpty();
        return left.toBool();
    }
    // A null value never compares, so it satisfies only "!=".
    if (left.isNull())
        return condition.op == Op::NotEqual;
    int order = 0;
    // A double on the right side means the test held a number, so the comparison is numeric. A
    // string on the left is trimmed and parsed first, so " 12 " > 9 holds. Text that cannot be
    // parsed satisfies only "!=".
    if (condition.right.typeId() == QMetaType::Double) {
        bool ok = false;
        const double number = left.typeId() == QMetaType::QString ? left.toString().trimmed().toDouble(&ok)
                                                                  : left.toDouble(&ok);
        if (!ok)
            return condition.op == Op::NotEqual;
        const double right = condition.right.toDouble();
        order = number < right ? -1 : number > right ? 1 : 0;
    } else {
        // Otherwise the comparison is case-sensitive by code unit, so "10" < "9" and "a" > "B".
        order = QString::compare(left.toString(), condition.right.toString());
    }
    switch (condition.op) {
    case Op::Less:
        return order < 0;
    case Op::LessEqual:
        return order <= 0;
    case Op::Greater:
        return order > 0;
    case Op::GreaterEqual:
        return order >= 0;
    case Op::Equal:
        return order == 0;
    case Op::NotEqual:
        return order != 0;
    case Op::Truth:
        break;
    }
    return false;
}

// Conditions are tested in element order. Each one that holds overrides only the properties it
// sets, so for the same property a later condition beats an earlier one.
BandPainter::Look BandPainter::look(const Element& element) {
    Look result{element.look, element.fill};
    for (const Condition& condition : element.conditions) {
        if (!holds(condition))
            continue;
        const StyleChange& change = condition.change;
        if (change.color)
            result.text.color = *change.color;
        if (change.background)
            result.text.background = *change.background;
        if (change.fill)
            result.fill = *change.fill;
        if (change.bold)
            result.text.bold = *change.bold;
        if (change.italic)
            result.text.italic = *change.italic;
    }
    return result;
}

QString BandPainter::formatted(const QVariant& value, const ValueFormat& format,
                               const Element& element) const {
    // A missing value prints the element's nullText, and the format is not consulted.
    if (ValueFormat::isMissing(value))
        return element.nullText;
    try {
        return format.format(value, m_layout.formatLocale);
    } catch (const core::AppError& error) {
        throw core::AppError(QStringLiteral("%1:%2:%3: %4")
                                 .arg(m_layout.file)
                                 .arg(element.line)
                                 .arg(element.column)
                                 .arg(error.message()));
    }
}

void BandPainter::appendValue(QString& text, const Expression& value, const ValueFormat& format,
                              const Element& element) {
    // A part with only literal text has an unset expression and adds nothing.
    if (value.isSet())
        text += formatted(m_values.value(value), format, element);
}

QString BandPainter::fieldText(const Element& element) {
    // There are three cases: fixed text, a single expression, or a template whose literal texts
    // alternate with formatted values.
    if (element.kind == Element::Kind::Text)
        return element.text;
    if (element.parts.empty())
        return formatted(m_values.value(element.expression), element.format, element);
    QString text;
    for (const TemplatePart& part : element.parts) {
        text += part.literal;
        appendValue(text, part.value, part.format, element);
    }
    return text;
}

// The texts between which the page count goes; the count is never part of a value, so no value can
// turn into it.
QStringList BandPainter::aroundPageCount(const Element& element) {
    // A lone page-count expression has nothing around it, so the result is two empty pieces.
    if (element.parts.empty())
        return {QString(), QString()};
    QStringList pieces{QString()};
    for (const TemplatePart& part : element.parts) {
        pieces.last() += part.literal;
        // Each page count starts a new piece. For example, literal "A" with the count, then
        // literal "B" with value v, gives ["A", "Bv"]. Two counts would give three pieces.
        if (part.value.kind == Expression::Kind::PageCount)
            pieces << QString();
        else
            appendValue(pieces.last(), part.value, part.format, element);
    }
    return pieces;
}

QString BandPainter::elided(const QString& text, FontId fontId, double size, double width) const {
    // Text that fits is returned whole. Otherwise the canvas gives how many code units of the text
    // fit within width together with the ellipsis, and that prefix plus "…" is returned.
    if (m_canvas.textWidth(fontId, size, text) <= width)
        return text;
    const QChar ellipsis(0x2026);
    return text.left(m_canvas.fittingUnits(fontId, size, text, QStringView(&ellipsis, 1), width)) + ellipsis;
}

QStringList BandPainter::wrapped(const QString& text, FontId fontId, double size, double width) const {
    QStringList lines;
    // Lines break only at spaces, so a word wider than width stays whole on a line of its own.
    // Each "\n" starts a new paragraph.
    const double space = m_canvas.textWidth(fontId, size, u" ");
    for (const QString& paragraph : text.split(u'\n')) {
        QString line;
        double lineWidth = 0;
        // Runs of spaces collapse, because empty words are skipped and each gap is measured as one
        // space.
        for (const QString& word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
            const double wordWidth = m_canvas.textWidth(fontId, size, word);
            if (!line.isEmpty() && lineWidth + space + wordWidth > width) {
                lines << line;
                line.clear();
                lineWidth = 0;
            }
            if (!line.isEmpty()) {
                line += u' ';
                lineWidth += space;
            }
            line += word;
            lineWidth += wordWidth;
        }
        // Every paragraph adds at least one line, even an empty one, so blank lines keep their
        // height when counted.
        lines << line;
    }
    return lines;
}

// A stretching band is as tall as its lowest wrapped text, where needed = box top + lines × line
// height × size. For example, top 5, 3 lines, line height 1.2 and size 10 give 41. The band never
// gets smaller than its own height.
double BandPainter::height(const Band& band) {
    if (!band.stretches)
        return band.height;
    double height = band.height;
    for (const Element& element : band.elements) {
        if (!element.stretch)
            continue;
        const FontId fontId = font(element.look);
        // The page count is not known while measuring, so such an element is measured with the
        // count left out.
        const QString text =
            element.usesPageCount ? aroundPageCount(element).join(QString()) : fieldText(element);
        const int lines = int(wrapped(text, fontId, element.look.size, element.box.width()).size());
        const double needed =
            element.box.top() + lines * m_canvas.metrics(fontId).lineHeight() * element.look.size;
        height = std::max(height, needed);
    }
    return height;
}

void BandPainter::paintText(const Element& element, const Look& look, const QString& text,
                            const QRectF& box) {
    const TextLook& textLook = look.text;
    const FontId fontId = font(textLook);
    const FontMetrics metrics = m_canvas.metrics(fontId);
    const double size = textLook.size;
    m_canvas.setFillColor(textLook.color);
    // The first baseline lies one scaled ascent below the box top.
    const double baseline = box.top() + metrics.ascent * size;
    if (!element.wrap) {
        paintLine(textLook, fontId, element.elide ? elided(text, fontId, size, box.width()) : text, box,
                  baseline);
    } else {
        const QStringList lines = wrapped(text, fontId, size, box.width());
        const double lineHeight = metrics.lineHeight() * size;
        // A stretching element may run below its box, because height made the band tall enough for
        // it. Other elements stop at the box bottom, with 0.01 of slack so a line that ends just
        // at the bottom is still drawn.
        const double bottom = element.stretch ? HUGE_VAL : box.bottom() + 0.01;
        for (int i = 0; i < lines.size(); ++i) {
            const double lineBaseline = baseline + i * lineHeight;
            // The first line is always drawn, even when it overflows the box.
            if (i > 0 && lineBaseline + metrics.descent * size > bottom)
                break;
            paintLine(textLook, fontId, lines[i], box, lineBaseline);
        }
    }
    // This runs only after measuring and drawing, so every missing character of this text has been
    // collected.
    warnAboutMissing(element);
}

void BandPainter::paintLine(const TextLook& look, FontId fontId, QStringView line, const QRectF& box,
                            double baseline) {
    double x = box.left();
    // Centre alignment shifts the text by half the free space and right alignment by all of it.
    // For example, a box 100 wide with text 60 wide gives +20 centred and +40 right. Unelided text
    // wider than the box gets negative free space and starts left of the box.
    if (look.align != Qt::AlignLeft) {
        const double free = box.width() - m_canvas.textWidth(fontId, look.size, line);
        x += look.align == Qt::AlignRight ? free : free / 2;
    }
    m_canvas.drawText(x, baseline, fontId, look.size, line);
}

void BandPainter::warnAboutMissing(const Element& element) {
    // Taking the characters empties the canvas's collection, so the next element starts fresh.
    const QString missing = m_canvas.takeMissingCharacters();
    if (missing.isEmpty())
        return;
    const QString place = QStringLiteral("%1:%2:%3").arg(m_layout.file).arg(element.line).arg(element.column);
    // A character is warned about once per place and character, so a row repeated many times gives
    // one warning. The code point is shown as upper-case hex padded to four digits, for example E9
    // becomes 00E9.
    for (const char32_t c : missing.toUcs4()) {
        const QString character = QString::fromUcs4(&c, 1);
        if (m_warned.contains(place + character))
            continue;
        m_warned.insert(place + character);
        m_warnings << QStringLiteral("%1: waarschuwing: geen geïnstalleerd lettertype heeft het teken "
                                     "\"%2\" (U+%3); het wordt als leeg vak gedrukt")
                          .arg(place, character,
                               QString::number(quint32(c), 16).toUpper().rightJustified(4, u'0'));
    }
}

void BandPainter::paintPageCount(const Element& element, const TextLook& look, const QRectF& box) {
    const FontId fontId = font(look);
    m_canvas.setFillColor(look.color);
    const QStringList around = aroundPageCount(element);
    // Finds the characters no font has while the place is known; the count itself is digits.
    m_canvas.textWidth(fontId, look.size, around.join(QString()));
    // The pieces go to the canvas separately, so the count can be placed between them when it is
    // drawn.
    m_canvas.drawPageCountText(box, box.top() + m_canvas.metrics(fontId).ascent * look.size, fontId,
                               look.size, look.align, around);
    warnAboutMissing(element);
}

void BandPainter::paint(const Band& band, double left, double top, double height, const QColor& shade) {
    // The shade covers the full printable width, not just the element boxes, and is drawn before
    // them so the elements lie on top.
    if (shade.isValid()) {
        m_canvas.setFillColor(shade);
        m_canvas.fillRect(QRectF(left, top, m_width, height));
    }
    for (const Element& element : band.elements) {
        // Element boxes are relative to the band and are shifted here by the band's place on the
        // page.
        const QRectF box = element.box.translated(left, top);
        switch (element.kind) {
        case Element::Kind::Line:
            // Lines ignore conditions and always use their own stroke and width.
            m_canvas.setStrokeColor(element.stroke);
            m_canvas.setLineWidth(element.lineWidth);
            m_canvas.drawLine(element.shape.p1() + QPointF(left, top),
                              element.shape.p2() + QPointF(left, top));
            break;
        case Element::Kind::Rect: {
            // A rect takes only its fill from the resolved look. A lineWidth of 0 or less draws no
            // border.
            const Look styled = look(element);
            if (styled.fill.isValid()) {
                m_canvas.setFillColor(styled.fill);
                m_canvas.fillRect(box);
            }
            if (element.lineWidth > 0) {
                m_canvas.setStrokeColor(element.stroke);
                m_canvas.setLineWidth(element.lineWidth);
                m_canvas.strokeRect(box);
            }
            break;
        }
        case Element::Kind::Image: {
            QRectF target = box;
            // The image is scaled to fit the box with its ratio kept, anchored at the top left.
            // For example, a 200×100 image in a 50×50 box becomes 50×25.
            if (element.keepAspect) {
                const QSizeF size = QSizeF(element.image.size()).scaled(box.size(), Qt::KeepAspectRatio);
                target = QRectF(box.topLeft(), size);
            }
            m_canvas.drawImage(target, element.image, element.imageKey);
            break;
        }
        case Element::Kind::Text:
        case Element::Kind::Field: {
            const Look styled = look(element);
            // The background is filled first, so the text is drawn over it.
            if (styled.text.background.isValid()) {
                m_canvas.setFillColor(styled.text.background);
                m_canvas.fillRect(box);
            }
            if (element.usesPageCount)
                paintPageCount(element, styled.text, box);
            else if (const QString text = fieldText(element); !text.isEmpty())
                paintText(element, styled, text, box);
            break;
        }
        }
    }
}

} // namespace zelvan::engine
