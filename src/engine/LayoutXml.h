#pragma once

#include "engine/Layout.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace zelvan::engine {

// One element of a layout file with its place, read completely before the model is built, so that the
// model can be built in the order references need (datasets and variables before the bands that use them).
// Kept small, as a layout may hold a hundred thousand of them: element and attribute names are shared
// between all nodes, and an attribute is its name and value only.
struct LayoutNode {
    using Attribute = std::pair<QString, QString>; // name, value

    QString name;
    std::vector<Attribute> attributes;
    QString text;
    int line = 0;
    int column = 0;
    std::vector<LayoutNode> children;

    const QString* find(const QString& attribute) const {
        for (const Attribute& candidate : attributes)
            if (candidate.first == attribute)
                return &candidate.second;
        return nullptr;
    }
    bool has(const QString& attribute) const { return find(attribute) != nullptr; }
    QString value(const QString& attribute) const {
        const QString* found = find(attribute);
        return found ? *found : QString();
    }
};

// The XML of a layout file as nodes. A fault of the XML itself ends the reading: the one fault, with the
// place of the offending character.
namespace LayoutXml {

std::optional<LayoutNode> parse(const QByteArray& bytes, std::vector<LayoutFault>& faults);

} // namespace LayoutXml

} // namespace zelvan::engine
