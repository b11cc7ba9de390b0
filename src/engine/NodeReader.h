#pragma once

#include "engine/LayoutXml.h"

#include <QColor>
#include <QStringList>
#include <initializer_list>
#include <utility>
#include <vector>

namespace zelvan::engine {

// Reads the attributes of layout nodes into values and collects every fault with the node's place:
// unknown attributes and children, missing or malformed numbers, booleans, colours and choices.
class NodeReader {
public:
    explicit NodeReader(std::vector<LayoutFault>& faults) : m_faults(faults) {}

    static constexpr double pointsPerMm = 72.0 / 25.4;

    void fault(const LayoutNode& node, const QString& message);
    void faultAt(int line, int column, const QString& element, const QString& message);
    bool hasFaults() const { return !m_faults.empty(); }
    void allow(const LayoutNode& node, std::initializer_list<const char*> names);
    void childrenOnly(const LayoutNode& node, std::initializer_list<const char*> names);

    // The attribute's text; a fault when it is missing or empty.
    QString name(const LayoutNode& node, const QString& attribute = QStringLiteral("name"));
    double number(const LayoutNode& node, const QString& name, double fallback, bool required = false);
    // A length in millimetres, as points; a value beyond any page is a fault.
    double millimetres(const LayoutNode& node, const QString& name, bool required = true);
    bool boolean(const LayoutNode& node, const QString& name, bool fallback);
    QColor colour(const LayoutNode& node, const QString& name);
    template <typename Enum>
    Enum choice(const LayoutNode& node, const QString& name, Enum fallback,
                std::initializer_list<std::pair<const char*, Enum>> options);

private:
    std::vector<LayoutFault>& m_faults;
};

template <typename Enum>
Enum NodeReader::choice(const LayoutNode& node, const QString& name, Enum fallback,
                        std::initializer_list<std::pair<const char*, Enum>> options) {
    if (!node.has(name))
        return fallback;
    const QString text = node.value(name);
    QStringList names;
    for (const auto& option : options) {
        if (text == QLatin1String(option.first))
            return option.second;
        names << QString::fromLatin1(option.first);
    }
    fault(node, QStringLiteral("%1=\"%2\": kies uit %3").arg(name, text, names.join(QStringLiteral(", "))));
    return fallback;
}

} // namespace zelvan::engine
