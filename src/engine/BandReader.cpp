/*
 * Turns one band node of a parsed layout into a Band of elements. Attributes and children are
 * checked, and faults are reported against the node, through m_reader. Named styles have to be
 * registered with addStyle before the bands that use them are read. m_styles keeps pointers to the
 * style nodes, so those nodes must outlive reading. A text or field element starts from the layout
 * defaults, then takes its style, then its own attributes. Its "when" children become conditions
 * that are tested when the band is painted. Expressions are resolved through m_references for the
 * given dataset.
 */
#include "engine/BandReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace zelvan::engine {

void BandReader::addStyle(const LayoutNode& node) {
    m_reader.allow(node, {"name", "font", "size", "bold", "italic", "color", "background", "align"});
    // A style without a name is faulted and not registered. A later style with the same name
    // replaces the earlier one, because insert overwrites.
    if (!node.has(QStringLiteral("name")))
        m_reader.fault(node, QStringLiteral("attribuut \"name\" ontbreekt"));
    else
        m_styles.insert(node.value(QStringLiteral("name")), &node);
}

Band BandReader::read(const LayoutNode& node, int dataset) {
    // Only detail bands may shade odd rows, and page-fixed bands may not ask for a new page.
    const bool detail = node.name == QLatin1String("detail");
    // Bands painted at fixed places on every page cannot move what follows to a new page.
    const bool pageBand = node.name == QLatin1String("pageHeader") ||
                          node.name == QLatin1String("pageFooter") ||
                          node.name == QLatin1String("columnHeader");
    if (detail)
        m_reader.allow(node, {"height", "shadeOddRows", "newPageAfter"});
    else if (pageBand)
        m_reader.allow(node, {"height"});
    else
        m_reader.allow(node, {"height", "newPageAfter"});
    m_reader.childrenOnly(node, {"text", "field", "line", "rect", "image"});
    Band band;
    band.present = true;
    band.line = node.line;
    band.column = node.column;
    band.height = m_reader.millimetres(node, QStringLiteral("height"));
    // A negative height is faulted but kept as read.
    if (band.height < 0)
        m_reader.fault(node, QStringLiteral("height is negatief"));
    band.shadeOddRows = m_reader.colour(node, QStringLiteral("shadeOddRows"));
    band.newPageAfter = m_reader.boolean(node, QStringLiteral("newPageAfter"), false);
    band.elements.reserve(node.children.size());
    for (const LayoutNode& child : node.children) {
        // Elements that yield nothing, such as unknown kinds or unreadable images, are left out of
        // the band.
        if (std::optional<Element> element = readElement(child, dataset)) {
            // One stretching element is enough to make the whole band stretch, so that
            // BandPainter::height measures it.
            band.stretches = band.stretches || element->stretch;
            band.elements.push_back(std::move(*element));
        }
    }
    return band;
}

// For a styled element this runs twice: first with the style node, then with the element itself.
// Each attribute the element sets overrides the style, and unset attributes keep whatever came
// before.
void BandReader::readLook(const LayoutNode& node, TextLook& look) {
    if (node.has(QStringLiteral("font")))
        look.font = node.value(QStringLiteral("font"));
    look.size = m_reader.number(node, QStringLiteral("size"), look.size);
    // A size of 0 or less is faulted and replaced by 1, so the element keeps a positive size.
    if (look.size <= 0) {
        m_reader.fault(node, QStringLiteral("size moet groter dan 0 zijn"));
        look.size = 1;
    }
    look.bold = m_reader.boolean(node, QStringLiteral("bold"), look.bold);
    look.italic = m_reader.boolean(node, QStringLiteral("italic"), look.italic);
    // Colours are read only when present, so an absent attribute keeps the colour inherited from
    // defaults or style.
    if (node.has(QStringLiteral("color")))
        look.color = m_reader.colour(node, QStringLiteral("color"));
    if (node.has(QStringLiteral("background")))
        look.background = m_reader.colour(node, QStringLiteral("background"));
    look.align =
        m_reader.choice(node, QStringLiteral("align"), look.align,
                        {{"left", Qt::AlignLeft}, {"center", Qt::AlignHCenter}, {"right", Qt::AlignRight}});
}

Element BandReader::readLine(const LayoutNode& node) {
    m_reader.allow(node, {"x1", "y1", "x2", "y2", "lineWidth", "color"});
    Element element;
    element.line = node.line;
    element.column = node.column;
    element.kind = Element::Kind::Line;
    // A line has no box. Its two end points are read directly, relative to the band.
    element.shape = QLineF(
        m_reader.millimetres(node, QStringLiteral("x1")), m_reader.millimetres(node, QStringLiteral("y1")),
        m_reader.millimetres(node, QStringLiteral("x2")), m_reader.millimetres(node, QStringLiteral("y2")));
    // Without lineWidth, lines and rect borders are 0.5 wide.
    element.lineWidth = m_reader.number(node, QStringLiteral("lineWidth"), 0.5);
    if (node.has(QStringLiteral("color")))
        element.stroke = m_reader.colour(node, QStringLiteral("color"));
    return element;
}

Element BandReader::readRect(const LayoutNode& node, Element element, int dataset) {
    m_reader.allow(node, {"x", "y", "width", "height", "lineWidth", "color", "fill"});
    m_reader.childrenOnly(node, {"when"});
    element.kind = Element::Kind::Rect;
    element.lineWidth = m_reader.number(node, QStringLiteral("lineWidth"), 0.5);
    if (node.has(QStringLiteral("color")))
        element.stroke = m_reader.colour(node, QStringLiteral("color"));
    // The fill is read whether or not the attribute is present.
    element.fill = m_reader.colour(node, QStringLiteral("fill"));
    readConditions(node, element, dataset);
    return element;
}

std::optional<Element> BandReader::readImage(const LayoutNode& node, Element element) {
    m_reader.allow(node, {"x", "y", "width", "height", "file", "keepAspect"});
    element.kind = Element::Kind::Image;
    // Without keepAspect, images keep their aspect ratio.
    element.keepAspect = m_reader.boolean(node, QStringLiteral("keepAspect"), true);
    const QString file = node.value(QStringLiteral("file"));
    // A relative file name is looked up beside the layout file, not in the working directory. An
    // absolute name is used as given.
    QFile data(QFileInfo(m_fileName).absoluteDir().filePath(file));
    if (file.isEmpty() || !data.open(QIODevice::ReadOnly)) {
        m_reader.fault(node, QStringLiteral("afbeelding \"%1\" kan niet gelezen worden").arg(file));
        return std::nullopt;
    }
    const QByteArray bytes = data.readAll();
    // The format is detected from the bytes themselves, not from the file name.
    element.image = QImage::fromData(bytes);
    if (element.image.isNull()) {
        m_reader.fault(node, QStringLiteral("\"%1\" is geen PNG- of JPEG-afbeelding").arg(file));
        return std::nullopt;
    }
    // The key comes from the image bytes, so elements whose files have the same content get the
    // same key.
    element.imageKey = qint64(qHash(bytes));
    return element;
}

Element BandReader::readField(const LayoutNode& node, Element element, int dataset) {
    m_reader.allow(node, {"x", "y", "width", "height", "font", "size", "bold", "italic", "color",
                          "background", "align", "style", "expression", "text", "format", "nullText", "elide",
                          "wrap", "stretch"});
    element.kind = Element::Kind::Field;
    element.nullText = node.value(QStringLiteral("nullText"));
    element.elide = m_reader.boolean(node, QStringLiteral("elide"), false);
    element.wrap = m_reader.boolean(node, QStringLiteral("wrap"), false);
    element.stretch = m_reader.boolean(node, QStringLiteral("stretch"), false);
    // Elide and wrap exclude each other, and stretch needs wrap because only wrapped text has a
    // height to grow.
    if (element.elide && element.wrap)
        m_reader.fault(node, QStringLiteral("kies elide of wrap, niet beide"));
    if (element.stretch && !element.wrap)
        m_reader.fault(node, QStringLiteral("stretch werkt alleen met wrap=\"true\""));
    element.format = ValueFormat::compile(node.value(QStringLiteral("format")));
    if (!element.format.error().isEmpty())
        m_reader.fault(node, element.format.error());
    const bool hasExpression = node.has(QStringLiteral("expression"));
    // Exactly one of expression and text must be present. Having both or neither is a fault.
    if (hasExpression == node.has(QStringLiteral("text")))
        m_reader.fault(node, QStringLiteral("een veld heeft óf expression óf text"));
    else if (hasExpression)
        element.expression = m_references.expression(node, node.value(QStringLiteral("expression")), dataset);
    else
        readTemplate(node, element, node.value(QStringLiteral("text")), dataset);
    // A field uses the page count when its expression or any template part is the page count. That
    // sends it through the page-count drawing path.
    element.usesPageCount = element.expression.kind == Expression::Kind::PageCount;
    for (const TemplatePart& part : element.parts)
        element.usesPageCount = element.usesPageCount || part.value.kind == Expression::Kind::PageCount;
    return element;
}

std::optional<Element> BandReader::readElement(const LayoutNode& node, int dataset) {
    const QString& kind = node.name;
    if (kind == QLatin1String("line"))
        return readLine(node);
    static const QStringList boxed = {QStringLiteral("text"), QStringLiteral("field"), QStringLiteral("rect"),
                                      QStringLiteral("image")};
    // Only "line" needs no box. Every other kind that is read starts with x, y, width and height.
    if (!boxed.contains(kind))
        return std::nullopt; // reported with the band's children
    Element element;
    element.line = node.line;
    element.column = node.column;
    element.box = QRectF(m_reader.millimetres(node, QStringLiteral("x")),
                         m_reader.millimetres(node, QStringLiteral("y")),
                         m_reader.millimetres(node, QStringLiteral("width")),
                         m_reader.millimetres(node, QStringLiteral("height")));
    // A negative size is faulted but kept as read.
    if (element.box.width() < 0 || element.box.height() < 0)
        m_reader.fault(node, QStringLiteral("width en height mogen niet negatief zijn"));
    if (kind == QLatin1String("rect"))
        return readRect(node, std::move(element), dataset);
    if (kind == QLatin1String("image"))
        return readImage(node, std::move(element));
    // Rects and images return before this point, so only text and field elements get a text look.
    element.look = m_layout.defaults;
    if (node.has(QStringLiteral("style"))) {
        // A name that is not registered gives a null pointer, and that case is faulted.
        if (const LayoutNode* style = m_styles.value(node.value(QStringLiteral("style"))))
            readLook(*style, element.look);
        else
            m_reader.fault(
                node, QStringLiteral("stijl \"%1\" bestaat niet").arg(node.value(QStringLiteral("style"))));
    }
    readLook(node, element.look);
    m_reader.childrenOnly(node, {"when"});
    if (kind == QLatin1String("text")) {
        // Text elements accept only box and look attributes. Field attributes are checked in
        // readField instead.
        m_reader.allow(node, {"x", "y", "width", "height", "font", "size", "bold", "italic", "color",
                              "background", "align", "style"});
        element.kind = Element::Kind::Text;
        // The node's body text, trimmed, is the fixed text to print.
        element.text = node.text.trimmed();
    } else {
        element = readField(node, std::move(element), dataset);
    }
    readConditions(node, element, dataset);
    return element;
}

// Splits text into literal parts and value parts, where a doubled brace stands for a literal
// brace. For example, "a{{b{x}c" gives literal "a{b", then value x, then literal "c". A value part
// carries an empty literal, and a literal part carries an unset value.
void BandReader::readTemplate(const LayoutNode& node, Element& element, const QString& text, int dataset) {
    TemplatePart literal;
    qsizetype at = 0;
    while (at < text.size()) {
        const QChar c = text[at];
        // Only a pair of the same brace is an escape; "{}" is not one.
        if ((c == u'{' || c == u'}') && at + 1 < text.size() && text[at + 1] == c) {
            literal.literal += c;
            at += 2;
        } else if (c == u'}') {
            m_reader.fault(node, QStringLiteral("text: losse '}' (schrijf '}}' voor een accolade)"));
            // On a stray '}' reading stops. Parts already pushed stay, and the pending literal is
            // dropped.
            return;
        } else if (c == u'{') {
            // A value ends at the first '}' after its '{', so a value can never contain '}'.
            const qsizetype close = text.indexOf(u'}', at);
            if (close < 0) {
                m_reader.fault(node, QStringLiteral("text: '{' zonder '}'"));
                return;
            }
            if (!literal.literal.isEmpty())
                element.parts.push_back(std::exchange(literal, {}));
            const QString inside = text.mid(at + 1, close - at - 1);
            // The search for the colon starts at index 1, so a name with a leading ':' keeps it.
            // For example, "{:a:n}" gives expression ":a" and format "n".
            const qsizetype colon = inside.indexOf(u':', 1);
            TemplatePart part;
            part.value = m_references.expression(node, colon < 0 ? inside : inside.left(colon), dataset);
            if (colon >= 0) {
                // A format is compiled only when a colon is present; otherwise the part keeps its
                // default format.
                part.format = ValueFormat::compile(inside.mid(colon + 1));
                if (!part.format.error().isEmpty())
                    m_reader.fault(node, part.format.error());
            }
            element.parts.push_back(std::move(part));
            at = close + 1;
        } else {
            literal.literal += c;
            ++at;
        }
    }
    if (!literal.literal.isEmpty())
        element.parts.push_back(std::move(literal));
}

void BandReader::readConditions(const LayoutNode& node, Element& element, int dataset) {
    // A test of the form name, operator, literal becomes a comparison, where the literal is a
    // quoted string or a decimal with an optional minus. Anything else is read as a whole
    // expression. For example, "amount >= -2.5" gives amount, GreaterEqual and -2.5.
    static const QRegularExpression comparison(QStringLiteral(
        "^\\s*(:?[A-Za-z_][\\w.]*)\\s*(<=|>=|!=|<|>|=)\\s*(?:'([^']*)'|(-?[0-9]+(?:\\.[0-9]+)?))\\s*$"));
    for (const LayoutNode& child : node.children) {
        m_reader.allow(child, {"test", "color", "background", "bold", "italic", "fill"});
        Condition condition;
        const QString test = child.value(QStringLiteral("test"));
        // A missing or blank test is faulted, and that condition is skipped.
        if (test.trimmed().isEmpty()) {
            m_reader.fault(child, QStringLiteral("attribuut \"test\" ontbreekt"));
            continue;
        }
        if (const auto match = comparison.match(test); match.hasMatch()) {
            using Op = Condition::Op;
            static const QHash<QString, Op> ops = {
                {QStringLiteral("<"), Op::Less},    {QStringLiteral("<="), Op::LessEqual},
                {QStringLiteral(">"), Op::Greater}, {QStringLiteral(">="), Op::GreaterEqual},
                {QStringLiteral("="), Op::Equal},   {QStringLiteral("!="), Op::NotEqual}};
            condition.left = m_references.expression(child, match.captured(1), dataset);
            condition.op = ops.value(match.captured(2));
            // A numeric literal becomes a double, which holds compares as a number. A quoted
            // literal stays a string even when it looks numeric, like '5'.
            condition.right = match.capturedLength(4) > 0 ? QVariant(match.captured(4).toDouble())
                                                          : QVariant(match.captured(3));
        } else {
            // The whole test text is passed to the expression reader, and the condition's op is
            // left as it was.
            condition.left = m_references.expression(child, test, dataset);
        }
        // Only the attributes that are present become changes, so a condition overrides just what
        // it names.
        if (child.has(QStringLiteral("color")))
            condition.change.color = m_reader.colour(child, QStringLiteral("color"));
        if (child.has(QStringLiteral("background")))
            condition.change.background = m_reader.colour(child, QStringLiteral("background"));
        if (child.has(QStringLiteral("fill")))
            condition.change.fill = m_reader.colour(child, QStringLiteral("fill"));
        if (child.has(QStringLiteral("bold")))
            condition.change.bold = m_reader.boolean(child, QStringLiteral("bold"), false);
        if (child.has(QStringLiteral("italic")))
            condition.change.italic = m_reader.boolean(child, QStringLiteral("italic"), false);
        element.conditions.push_back(std::move(condition));
    }
}

} // namespace zelvan::engine
