/*
 * Resolves the names in a layout's expressions into indexes of the Layout model. The add*() calls
 * fill case-folded hashes as the model's lists grow, and expression() sorts each text into a
 * parameter, a plain or qualified name, or a script. A reference that does not resolve becomes a
 * fault in the NodeReader, but a partial Expression is still returned so that reading continues.
 * Column slots and the script host are created at first use, so reading expressions also changes
 * the Layout.
 */
#include "engine/LayoutReferences.h"

#include "engine/ScriptHost.h"

#include <QRegularExpression>

namespace zelvan::engine {

int LayoutReferences::dataset(const QString& name) const {
    return m_datasets.value(key(name), -1);
}

int LayoutReferences::variable(const QString& name) const {
    return m_variables.value(key(name), -1);
}

int LayoutReferences::group(const QString& name) const {
    // Group names skip key() and match exactly, so "Total" and "total" are two groups.
    return m_groups.value(name, -1);
}

int LayoutReferences::parameter(int dataset, const QString& name) const {
    return dataset < 0 ? -1 : m_parameters.value({dataset, key(name)}, -1);
}

bool LayoutReferences::addDataset() {
    // This must run just after the dataset is appended, because its index is taken as the last
    // position of the list.
    const int index = int(m_layout.datasets.size()) - 1;
    const QString name = key(m_layout.datasets.back().name);
    if (m_datasets.contains(name))
        return false;
    m_datasets.insert(name, index);
    return true;
}

bool LayoutReferences::addVariable() {
    const QString name = key(m_layout.variables.back().name);
    if (m_variables.contains(name))
        return false;
    m_variables.insert(name, int(m_layout.variables.size()) - 1);
    return true;
}

bool LayoutReferences::addGroup(const QString& name, int index) {
    if (m_groups.contains(name))
        return false;
    m_groups.insert(name, index);
    return true;
}

bool LayoutReferences::addParameter(int dataset) {
    const std::vector<Parameter>& parameters = m_layout.datasets[size_t(dataset)].parameters;
    const int index = int(parameters.size()) - 1;
    const QString name = key(parameters.back().name);
    if (m_parameters.contains({dataset, name}))
        return false;
    m_parameters.insert({dataset, name}, index);
    // Only the first dataset that declares a name is kept, so the last resort of
    // parameterExpression finds the earliest declaration.
    if (!m_anyParameter.contains(name))
        m_anyParameter.insert(name, {dataset, index});
    return true;
}

int LayoutReferences::columnSlot(int dataset, const QString& column, std::pair<int, int> place) {
    Dataset& model = m_layout.datasets[size_t(dataset)];
    const InDataset name{dataset, key(column)};
    const auto known = m_columns.constFind(name);
    if (known != m_columns.cend())
        return *known;
    // At the first mention the column is stored as written, with the place of the node that used
    // it. Later mentions in any case reuse that slot, so "Total" and then "total" both give slot 0
    // in a dataset with no columns yet.
    model.columns << column;
    model.columnPlaces.push_back(place);
    m_columns.insert(name, int(model.columns.size()) - 1);
    return int(model.columns.size()) - 1;
}

ScriptHost& LayoutReferences::scripts() {
    // The host is made only when a script is first needed, so a layout without scripts keeps a
    // null pointer.
    if (!m_layout.scripts)
        m_layout.scripts = std::make_shared<ScriptHost>();
    return *m_layout.scripts;
}

// A parameter is looked for in the band's dataset, then the main dataset, then every dataset in order.
Expression LayoutReferences::parameterExpression(const LayoutNode& node, const QString& name, int dataset) {
    Expression result;
    result.source = QLatin1Char(':') + name;
    // The band's dataset is tried first, so its declaration wins over the main dataset's. A
    // dataset of -1 gives -1 from parameter() and is skipped.
    for (int candidate : {dataset, m_layout.mainDataset}) {
        const int index = parameter(candidate, name);
        if (index >= 0) {
            result.kind = Expression::Kind::Parameter;
            result.dataset = candidate;
            result.index = index;
            return result;
        }
    }
    const auto any = m_anyParameter.constFind(key(name));
    if (any == m_anyParameter.cend()) {
        m_reader.fault(node, QStringLiteral("parameter :%1 is in geen dataset gedeclareerd").arg(name));
        return result;
    }
    result.kind = Expression::Kind::Parameter;
    result.dataset = any->first;
    result.index = any->second;
    return result;
}

Expression LayoutReferences::nameExpression(const LayoutNode& node, const QString& qualifier,
                                            const QString& name, int dataset) {
    Expression result;
    result.source = qualifier.isEmpty() ? name : qualifier + QLatin1Char('.') + name;
    if (!qualifier.isEmpty()) {
        const int qualified = this->dataset(qualifier);
        // A qualifier that names no dataset, as in "obj.prop", is passed to the script host
        // instead of being reported here.
        if (qualified < 0)
            return scriptExpression(node, result);
        result.kind = Expression::Kind::Column;
        result.dataset = qualified;
        result.index = columnSlot(qualified, name, {node.line, node.column});
        return result;
    }
    // Built-ins match case-sensitively and before variables, so a variable named PageNumber is
    // never reached by that exact spelling.
    static const std::pair<const char*, Expression::Kind> builtins[] = {
        {"PageNumber", Expression::Kind::PageNumber},
        {"PageCount", Expression::Kind::PageCount},
        {"RowNumber", Expression::Kind::RowNumber},
        {"Now", Expression::Kind::Now}};
    for (const auto& builtin : builtins)
        if (name == QLatin1String(builtin.first)) {
            result.kind = builtin.second;
            return result;
        }
    if (const int index = variable(name); index >= 0) {
        result.kind = Expression::Kind::Variable;
        result.index = index;
        return result;
    }
    if (dataset < 0) {
        m_reader.fault(node, QStringLiteral("\"%1\": het rapport heeft geen dataset met kolommen").arg(name));
        return result;
    }
    result.kind = Expression::Kind::Column;
    result.dataset = dataset;
    result.index = columnSlot(dataset, name, {node.line, node.column});
    return result;
}

Expression LayoutReferences::scriptExpression(const LayoutNode& node, Expression result) {
    QString error;
    // addExpression returns a negative index and fills error when the source does not compile, and
    // the fault quotes both.
    result.index = scripts().addExpression(result.source, error);
    if (result.index < 0)
        m_reader.fault(node, QStringLiteral("script \"%1\" is ongeldig: %2").arg(result.source, error));
    else
        result.kind = Expression::Kind::Script;
    return result;
}

Expression LayoutReferences::expression(const LayoutNode& node, const QString& text, int dataset) {
    static const QRegularExpression plain(QStringLiteral("^(?:([A-Za-z_]\\w*)\\.)?([A-Za-z_]\\w*)$"));
    static const QRegularExpression parameter(QStringLiteral("^:([A-Za-z_]\\w*)$"));
    Expression result;
    // Surrounding spaces are dropped. " :from " becomes parameter from, "orders.total" becomes a
    // qualified name, and "a + b" matches neither pattern and becomes a script.
    result.source = text.trimmed();
    if (result.source.isEmpty()) {
        m_reader.fault(node, QStringLiteral("lege expressie"));
        return result;
    }
    if (const auto match = parameter.match(result.source); match.hasMatch())
        return parameterExpression(node, match.captured(1), dataset);
    if (const auto match = plain.match(result.source); match.hasMatch())
        return nameExpression(node, match.captured(1), match.captured(2), dataset);
    return scriptExpression(node, result);
}

} // namespace zelvan::engine
