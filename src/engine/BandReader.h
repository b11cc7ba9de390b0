#pragma once

#include "engine/Layout.h"
#include "engine/LayoutReferences.h"
#include "engine/LayoutXml.h"
#include "engine/NodeReader.h"

#include <QHash>
#include <optional>

namespace zelvan::engine {

// The bands of a layout and the elements in them: texts, fields with their formats, templates and
// conditional styles, lines, rectangles and images, with the named styles they use.
class BandReader {
public:
    BandReader(Layout& layout, NodeReader& reader, LayoutReferences& references, const QString& fileName)
        : m_layout(layout), m_reader(reader), m_references(references), m_fileName(fileName) {}

    // A <style>; the first of a name is the one elements get.
    void addStyle(const LayoutNode& node);
    // A band whose references are seen from dataset (the main dataset or a sub-detail's).
    Band read(const LayoutNode& node, int dataset);

private:
    std::optional<Element> readElement(const LayoutNode& node, int dataset);
    Element readLine(const LayoutNode& node);
    Element readRect(const LayoutNode& node, Element element, int dataset);
    std::optional<Element> readImage(const LayoutNode& node, Element element);
    Element readField(const LayoutNode& node, Element element, int dataset);
    void readLook(const LayoutNode& node, TextLook& look);
    void readConditions(const LayoutNode& node, Element& element, int dataset);
    void readTemplate(const LayoutNode& node, Element& element, const QString& text, int dataset);

    Layout& m_layout;
    NodeReader& m_reader;
    LayoutReferences& m_references;
    QString m_fileName;
    QHash<QString, const LayoutNode*> m_styles;
};

} // namespace zelvan::engine
