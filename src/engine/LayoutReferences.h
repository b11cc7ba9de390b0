#pragma once

#include "engine/Layout.h"
#include "engine/LayoutXml.h"
#include "engine/NodeReader.h"

#include <QHash>
#include <utility>
#include <vector>

namespace zelvan::engine {

// The names of a layout (datasets, their parameters and columns, variables, groups), each kept in a hash
// so that every reference resolves in constant time however large the layout, and the expressions built
// from references: a plain name, dataset.column, :parameter, a built-in value, or else a script.
// Names compare without regard to case, except group names.
class LayoutReferences {
public:
    LayoutReferences(Layout& layout, NodeReader& reader) : m_layout(layout), m_reader(reader) {}

    // The index of the dataset, variable or group of that name, or -1.
    int dataset(const QString& name) const;
    int variable(const QString& name) const;
    int group(const QString& name) const;
    // The parameter of that name in the dataset, or -1.
    int parameter(int dataset, const QString& name) const;

    // Each add*() registers the last element of its list in the layout; false when the name was taken
    // (the first one keeps it).
    bool addDataset();
    bool addVariable();
    bool addGroup(const QString& name, int index);
    bool addParameter(int dataset);

    // The slot of a column the layout reads from the dataset, added at its first mention.
    int columnSlot(int dataset, const QString& column, std::pair<int, int> place);
    // The expression text (a reference or a script) as seen from a band of dataset (-1: none).
    Expression expression(const LayoutNode& node, const QString& text, int dataset);
    ScriptHost& scripts();

private:
    static QString key(const QString& name) { return name.toCaseFolded(); }
    Expression parameterExpression(const LayoutNode& node, const QString& name, int dataset);
    Expression nameExpression(const LayoutNode& node, const QString& qualifier, const QString& name,
                              int dataset);
    Expression scriptExpression(const LayoutNode& node, Expression result);

    Layout& m_layout;
    NodeReader& m_reader;
    // One hash for each kind, keyed by dataset and name where names belong to a dataset: a layout with many
    // small datasets would otherwise pay for a hash in every one.
    using InDataset = std::pair<int, QString>;
    QHash<QString, int> m_datasets, m_variables, m_groups;
    QHash<InDataset, int> m_parameters, m_columns;
    QHash<QString, std::pair<int, int>> m_anyParameter; // the first dataset that declares it, and index
};

} // namespace zelvan::engine
