#include "engine/BandPainter.h"

#include "core/AppError.h"

#include <cmath>

BandPainter::BandPainter(PdfWriter& writer, const Layout& layout, ExpressionValues& values)
    : m_writer(writer), m_layout(layout), m_values(values),
      m_width(layout.pageSize.width() - layout.margins.left() - layout.margins.right()) {}

// Called for every text of every row: a layout has a handful of fonts, and the family texts of its
// elements share their data, so a short list compared by data pointer first beats hashing the name.
PdfFontId BandPainter::font(const TextLook& look) {
    for (const FontChoice& choice : m_fonts)
        if (choice.bold == look.bold && choice.italic == look.italic &&
            (choice.family.constData() == look.font.constData() || choice.family == look.font))
            return choice.id;
    const PdfFontId id = m_writer.font(look.font, look.bold, look.italic);
    m_fonts.push_back({look.font, look.bold, look.italic, id});
    return id;
}

bool BandPainter::holds(const Condition& condition) {
    const QVariant left = m_values.value(condition.left);
    using Op = Condition::Op;
    if (condition.op == Op::Truth) {
        if (left.typeId() == QMetaType::QString)
            return !left.toString().isEmpty();
        return left.toBool();
    }
    if (left.isNull())
        return condition.op == Op::NotEqual;
    int order = 0;
    if (condition.right.typeId() == QMetaType::Double) {
        bool ok = false;
        const double number = left.typeId() == QMetaType::QString ? left.toString().trimmed().toDouble(&ok)
                                                                  : left.toDouble(&ok);
        if (!ok)
            return condition.op == Op::NotEqual;
        const double right = condition.right.toDouble();
        order = number < right ? -1 : number > right ? 1 : 0;
    } else {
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
    if (ValueFormat::isMissing(value))
        return element.nullText;
    try {
        return format.format(value, m_layout.formatLocale);
    } catch (const AppError& error) {
        throw AppError(QStringLiteral("%1:%2:%3: %4")
                           .arg(m_layout.file)
                           .arg(element.line)
                           .arg(element.column)
                           .arg(error.message()));
    }
}

QString BandPainter::fieldText(const Element& element) {
    if (element.kind == Element::Kind::Text)
        return element.text;
    if (element.parts.empty()) {
        if (element.expression.kind == Expression::Kind::PageCount)
            return PdfWriter::pageCountToken();
        return formatted(m_values.value(element.expression), element.format, element);
    }
    QString text;
    for (const TemplatePart& part : element.parts) {
        text += part.literal;
        if (part.value.kind == Expression::Kind::PageCount)
            text += PdfWriter::pageCountToken();
        else if (part.value.isSet())
            text += formatted(m_values.value(part.value), part.format, element);
    }
    return text;
}

QString BandPainter::elided(const QString& text, PdfFontId fontId, double size, double width) const {
    if (m_writer.textWidth(fontId, size, text) <= width)
        return text;
    const QString ellipsis(QChar(0x2026));
    double used = m_writer.textWidth(fontId, size, ellipsis);
    qsizetype keep = 0;
    while (keep < text.size()) {
        const qsizetype units = text[keep].isHighSurrogate() && keep + 1 < text.size() ? 2 : 1;
        const double next = m_writer.textWidth(fontId, size, QStringView(text).mid(keep, units));
        if (used + next > width)
            break;
        used += next;
        keep += units;
    }
    return text.left(keep) + ellipsis;
}

QStringList BandPainter::wrapped(const QString& text, PdfFontId fontId, double size, double width) const {
    QStringList lines;
    const double space = m_writer.textWidth(fontId, size, u" ");
    for (const QString& paragraph : text.split(u'\n')) {
        QString line;
        double lineWidth = 0;
        for (const QString& word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
            const double wordWidth = m_writer.textWidth(fontId, size, word);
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
        lines << line;
    }
    return lines;
}

double BandPainter::height(const Band& band) {
    if (!band.stretches)
        return band.height;
    double height = band.height;
    for (const Element& element : band.elements) {
        if (!element.stretch)
            continue;
        const PdfFontId fontId = font(element.look);
        const int lines =
            int(wrapped(fieldText(element), fontId, element.look.size, element.box.width()).size());
        const double needed =
            element.box.top() + lines * m_writer.metrics(fontId).lineHeight() * element.look.size;
        height = std::max(height, needed);
    }
    return height;
}

void BandPainter::paintText(const Element& element, const Look& look, const QString& text,
                            const QRectF& box) {
    const TextLook& textLook = look.text;
    const PdfFontId fontId = font(textLook);
    const PdfFontMetrics metrics = m_writer.metrics(fontId);
    const double size = textLook.size;
    m_writer.setFillColor(textLook.color);
    const double baseline = box.top() + metrics.ascent * size;
    if (element.usesPageCount) {
        // Finds the characters no font has while the place is known; the count is digits.
        m_writer.textWidth(fontId, size,
                           QString(text).replace(PdfWriter::pageCountToken(), QStringLiteral("0")));
        m_writer.drawDeferredText(box, baseline, fontId, size, textLook.align, text);
        warnAboutMissing(element);
        return;
    }
    QStringList lines;
    if (element.wrap)
        lines = wrapped(text, fontId, size, box.width());
    else
        lines << (element.elide ? elided(text, fontId, size, box.width()) : text);
    const double lineHeight = metrics.lineHeight() * size;
    const double bottom = element.stretch ? HUGE_VAL : box.bottom() + 0.01;
    for (int i = 0; i < lines.size(); ++i) {
        const double lineBaseline = baseline + i * lineHeight;
        if (i > 0 && lineBaseline + metrics.descent * size > bottom)
            break;
        double x = box.left();
        if (textLook.align != Qt::AlignLeft) {
            const double free = box.width() - m_writer.textWidth(fontId, size, lines[i]);
            x += textLook.align == Qt::AlignRight ? free : free / 2;
        }
        m_writer.drawText(x, lineBaseline, fontId, size, lines[i]);
    }
    warnAboutMissing(element);
}

void BandPainter::warnAboutMissing(const Element& element) {
    const QString missing = m_writer.takeMissingCharacters();
    if (missing.isEmpty())
        return;
    const QString place = QStringLiteral("%1:%2:%3").arg(m_layout.file).arg(element.line).arg(element.column);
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

void BandPainter::paint(const Band& band, double left, double top, double height, const QColor& shade) {
    if (shade.isValid()) {
        m_writer.setFillColor(shade);
        m_writer.fillRect(QRectF(left, top, m_width, height));
    }
    for (const Element& element : band.elements) {
        const QRectF box = element.box.translated(left, top);
        switch (element.kind) {
        case Element::Kind::Line:
            m_writer.setStrokeColor(element.stroke);
            m_writer.setLineWidth(element.lineWidth);
            m_writer.drawLine(element.shape.p1() + QPointF(left, top),
                              element.shape.p2() + QPointF(left, top));
            break;
        case Element::Kind::Rect: {
            const Look styled = look(element);
            if (styled.fill.isValid()) {
                m_writer.setFillColor(styled.fill);
                m_writer.fillRect(box);
            }
            if (element.lineWidth > 0) {
                m_writer.setStrokeColor(element.stroke);
                m_writer.setLineWidth(element.lineWidth);
                m_writer.strokeRect(box);
            }
            break;
        }
        case Element::Kind::Image: {
            QRectF target = box;
            if (element.keepAspect) {
                const QSizeF size = QSizeF(element.image.size()).scaled(box.size(), Qt::KeepAspectRatio);
                target = QRectF(box.topLeft(), size);
            }
            m_writer.drawImage(target, element.image, element.imageKey);
            break;
        }
        case Element::Kind::Text:
        case Element::Kind::Field: {
            const Look styled = look(element);
            const QString text = fieldText(element);
            if (styled.text.background.isValid()) {
                m_writer.setFillColor(styled.text.background);
                m_writer.fillRect(box);
            }
            if (!text.isEmpty())
                paintText(element, styled, text, box);
            break;
        }
        }
    }
}
