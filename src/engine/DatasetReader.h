#pragma once

#include "engine/Layout.h"
#include "engine/LayoutReferences.h"
#include "engine/LayoutXml.h"
#include "engine/NodeReader.h"

#include <vector>

namespace zelvan::engine {

// The <dataset> section of a layout: each dataset with its parameters and SQL, then, once all are read,
// which one is the main dataset, which are details of it and which columns their masterFields read.
class DatasetReader {
public:
    DatasetReader(Layout& layout, NodeReader& reader, LayoutReferences& references)
        : m_layout(layout), m_reader(reader), m_references(references) {}

    void read(const LayoutNode& node);
    // After every dataset: the main dataset (the root's attribute, else the first without a master), the
    // masters and the roles.
    void link(const LayoutNode& root);

private:
    Parameter readParameter(const LayoutNode& node);
    void bindPlaceholders(const LayoutNode& node, Dataset& dataset);
    void linkMasters();
    void assignRoles();
    bool reachesMain(int dataset, std::vector<signed char>& known) const;
    void linkMasterFields();

    Layout& m_layout;
    NodeReader& m_reader;
    LayoutReferences& m_references;
    std::vector<const LayoutNode*> m_nodes; // of each dataset
};

} // namespace zelvan::engine
