/*
 * Turns the attribute texts of layout nodes into values and appends each problem to the shared
 * fault list as "<element>: message" at the node's place. After a fault every reader returns a
 * fallback, so a single pass collects all the faults of a file.
 */
#include "engine/NodeReader.h"

#include <cmath>

namespace zelvan::engine {

void NodeReader::fault(const LayoutNode& node, const QString& message) {
    faultAt(node.line, node.column, node.name, message);
}

void NodeReader::faultAt(int line, int column, const QString& element, const QString& message) {
    // faultAt serves places that are not a node's own, and the element name prefixes every
    // message.
    m_faults.push_back({line, column, QStringLiteral("<%1>: %2").arg(element, message)});
}

void NodeReader::allow(const LayoutNode& node, std::initializer_list<const char*> names) {
    // Each unknown attribute is a fault of its own, so two stray attributes give two lines.
    for (const LayoutNode::Attribute& attribute : node.attributes) {
        bool known = false;
        for (const char* name : names)
            known = known || attribute.first == QLatin1String(name);
        if (!known)
            fault(node, QStringLiteral("onbekend attribuut \"%1\"").arg(attribute.first));
    }
}

void NodeReader::childrenOnly(const LayoutNode& node, std::initializer_list<const char*> names) {
    for (const LayoutNode& child : node.children) {
        bool known = false;
        for (const char* name : names)
            known = known || child.name == QLatin1String(name);
        if (!known)
            fault(child, QStringLiteral("onbekend element in <%1>").arg(node.name));
    }
}

QString NodeReader::name(const LayoutNode& node, const QString& attribute) {
    QString text = node.value(attribute);
    // An empty value counts as missing, and the empty text is still returned.
    if (text.isEmpty())
        fault(node, QStringLiteral("attribuut \"%1\" ontbreekt").arg(attribute));
    return text;
}

double NodeReader::number(const LayoutNode& node, const QString& name, double fallback, bool required) {
    if (!node.has(name)) {
        if (required)
            fault(node, QStringLiteral("attribuut \"%1\" ontbreekt").arg(name));
        return fallback;
    }
    bool ok = false;
    // The text is trimmed and read with a dot as the decimal sign, and infinite or NaN results are
    // refused as well.
    const double value = node.value(name).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        fault(node, QStringLiteral("%1=\"%2\" is geen getal (schrijf een punt als decimaalteken)")
                        .arg(name, node.value(name)));
        return fallback;
    }
    return value;
}

double NodeReader::millimetres(const LayoutNode& node, const QString& name, bool required) {
    // An absent optional length is 0. 25.4 mm gives 72 points, and 10 mm gives about 28.35.
    return number(node, name, 0, required) * pointsPerMm;
}

bool NodeReader::boolean(const LayoutNode& node, const QString& name, bool fallback) {
    if (!node.has(name))
        return fallback;
    const QString text = node.value(name);
    // Only the exact lower-case words count, so "True" or "1" is a fault.
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    fault(node, QStringLiteral("%1=\"%2\": schrijf true of false").arg(name, text));
    return fallback;
}

QColor NodeReader::colour(const LayoutNode& node, const QString& name) {
    if (!node.has(name))
        return {};
    const QColor colour = QColor::fromString(node.value(name));
    if (!colour.isValid())
        fault(
            node,
            QStringLiteral("%1=\"%2\" is geen kleur (#RRGGBB of een kleurnaam)").arg(name, node.value(name)));
    return colour;
}

} // namespace zelvan::engine
