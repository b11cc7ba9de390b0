/*
 * Reads each <dataset> node into m_layout.datasets with its parameters, SQL and placeholder
 * bindings. Once every dataset is read, link resolves masters, picks the main dataset, assigns
 * roles and turns each masterField column name into a column of the master. m_nodes is kept
 * parallel to m_layout.datasets, so index i in one is dataset i in the other. The nodes must
 * therefore outlive the call to link.
 */
#include "engine/DatasetReader.h"

#include "core/AppError.h"
#include "core/SqlPlaceholders.h"
#include "engine/ParameterText.h"

namespace zelvan::engine {

Parameter DatasetReader::readParameter(const LayoutNode& node) {
    m_reader.allow(node, {"name", "type", "default", "masterField"});
    Parameter parameter;
    parameter.name = m_reader.name(node);
    parameter.line = node.line;
    parameter.column = node.column;
    using Type = Parameter::Type;
    parameter.type = m_reader.choice(node, QStringLiteral("type"), Type::Text,
                                     {{"text", Type::Text},
                                      {"integer", Type::Integer},
                                      {"decimal", Type::Decimal},
                                      {"date", Type::Date},
                                      {"datetime", Type::DateTime},
                                      {"boolean", Type::Boolean}});
    // Presence and text are kept apart, so default="" still counts as a default while an absent
    // attribute does not.
    parameter.hasDefault = node.has(QStringLiteral("default"));
    parameter.defaultText = node.value(QStringLiteral("default"));
    if (parameter.hasDefault) {
        // The default is converted only to check it against the type while the node's position is
        // known; the converted value is not kept, and a failure is reported with "default: "
        // before its message.
        try {
            ParameterText::convert(parameter, parameter.defaultText);
        } catch (const core::AppError& error) {
            m_reader.fault(node, QStringLiteral("default: ") + error.message());
        }
    }
    if (node.has(QStringLiteral("masterField")))
        parameter.masterField.source = node.value(QStringLiteral("masterField"));
    return parameter;
}

void DatasetReader::read(const LayoutNode& node) {
    m_reader.allow(node, {"name", "master"});
    m_reader.childrenOnly(node, {"parameter", "sql"});
    // The dataset is appended before its parameters are read, so its index is datasets.size() - 1,
    // which addParameter and bindPlaceholders rely on; its node goes into m_nodes at the same
    // index.
    m_layout.datasets.emplace_back();
    m_nodes.push_back(&node);
    Dataset& dataset = m_layout.datasets.back();
    dataset.name = m_reader.name(node);
    dataset.line = node.line;
    dataset.column = node.column;
    // Only named datasets are registered, and addDataset takes no argument, so it is called only
    // once the new dataset is appended and named.
    if (!dataset.name.isEmpty() && !m_references.addDataset())
        m_reader.fault(node, QStringLiteral("er is al een dataset \"%1\"").arg(dataset.name));
    int sqlCount = 0;
    for (const LayoutNode& child : node.children) {
        if (child.name == QLatin1String("sql")) {
            m_reader.allow(child, {});
            dataset.sql = child.text.trimmed();
            ++sqlCount;
        } else if (child.name == QLatin1String("parameter")) {
            dataset.parameters.push_back(readParameter(child));
            if (!m_references.addParameter(int(m_layout.datasets.size()) - 1))
                m_reader.fault(
                    child,
                    QStringLiteral("parameter \"%1\" staat er al").arg(dataset.parameters.back().name));
        }
    }
    // Zero or several <sql> children give one fault; an empty query is reported only when there is
    // exactly one.
    if (sqlCount != 1)
        m_reader.fault(node, QStringLiteral("een dataset heeft precies één <sql>"));
    else if (dataset.sql.isEmpty())
        m_reader.fault(node,
                       QStringLiteral("<sql> is leeg: schrijf de query (SELECT ...) die de rijen geeft"));
    bindPlaceholders(node, dataset);
}

void DatasetReader::bindPlaceholders(const LayoutNode& node, Dataset& dataset) {
    // The dataset keeps the query both as written and as the scan's positionalSql; placeholders
    // gets, for each name the scan returns in its order, that parameter's index in
    // dataset.parameters.
    const core::SqlPlaceholders placeholders = core::SqlPlaceholders::scan(dataset.sql);
    dataset.positionalSql = placeholders.positionalSql;
    const int index = int(m_layout.datasets.size()) - 1;
    for (const QString& name : placeholders.names) {
        const int found = m_references.parameter(index, name);
        if (found < 0) {
            m_reader.fault(node,
                           QStringLiteral("de SQL gebruikt :%1, maar die parameter is niet gedeclareerd "
                                          "(<parameter name=\"%1\" type=\"...\"/>)")
                               .arg(name));
            // An undeclared name gets no entry in placeholders, so no index below zero is stored.
            continue;
        }
        dataset.parameters[size_t(found)].inSql = true;
        dataset.placeholders.push_back(found);
    }
}

void DatasetReader::link(const LayoutNode& root) {
    // Masters come first: the choice of main dataset below looks for one without a master, and
    // assignRoles and linkMasterFields both read them.
    linkMasters();
    if (root.has(QStringLiteral("dataset"))) {
        m_layout.mainDataset = m_references.dataset(root.value(QStringLiteral("dataset")));
        if (m_layout.mainDataset < 0)
            m_reader.fault(
                root,
                QStringLiteral("dataset=\"%1\" bestaat niet").arg(root.value(QStringLiteral("dataset"))));
    } else {
        for (size_t i = 0; i < m_layout.datasets.size() && m_layout.mainDataset < 0; ++i)
            if (m_layout.datasets[i].master < 0)
                m_layout.mainDataset = int(i);
    }
    assignRoles();
    linkMasterFields();
}

void DatasetReader::linkMasters() {
    for (size_t i = 0; i < m_layout.datasets.size(); ++i) {
        const LayoutNode& node = *m_nodes[i];
        if (!node.has(QStringLiteral("master")))
            continue;
        Dataset& dataset = m_layout.datasets[i];
        dataset.master = m_references.dataset(node.value(QStringLiteral("master")));
        // A master must name a different dataset; an unknown name or the dataset itself is
        // reported and reset to -1, so later steps treat the dataset as having none.
        if (dataset.master < 0 || dataset.master == int(i)) {
            m_reader.fault(node, QStringLiteral("master=\"%1\" is geen andere dataset van de layout")
                                     .arg(node.value(QStringLiteral("master"))));
            dataset.master = -1;
        }
    }
}

// Whether the chain of masters from dataset reaches the main dataset; known holds the answers found so
// far (-1 unknown, 0 no, 1 yes, 2 on the chain being followed), so every dataset is visited once.
bool DatasetReader::reachesMain(int dataset, std::vector<signed char>& known) const {
    std::vector<int> chain;
    int step = dataset;
    // Walks master links until a dataset without a master, the main dataset, or one already
    // marked; meeting a mark of 2 means the chain loops back on itself.
    while (step >= 0 && step != m_layout.mainDataset && known[size_t(step)] == -1) {
        known[size_t(step)] = 2;
        chain.push_back(step);
        step = m_layout.datasets[size_t(step)].master;
    }
    // Example: with dataset 0 main, 1 whose master is 0 and 2 whose master is 1, the call for 2
    // walks [1], stops at 0 and marks 1 as reaching; with 3 and 4 each the other's master, it
    // walks [4, 3], meets 4 marked 2 and marks both as not reaching.
    const bool reaches = step >= 0 && (step == m_layout.mainDataset || known[size_t(step)] == 1);
    for (int visited : chain)
        known[size_t(visited)] = reaches ? 1 : 0;
    return reaches;
}

// A dataset is a detail when its chain of masters reaches the main dataset.
void DatasetReader::assignRoles() {
    std::vector<signed char> known(m_layout.datasets.size(), -1);
    for (size_t i = 0; i < m_layout.datasets.size(); ++i) {
        Dataset& dataset = m_layout.datasets[i];
        if (int(i) == m_layout.mainDataset) {
            dataset.role = Dataset::Role::Main;
            if (dataset.master >= 0)
                m_reader.fault(*m_nodes[i],
                               QStringLiteral("de hoofddataset van het rapport heeft geen master"));
            continue;
        }
        // A dataset that is not main and has no master gets no role here and no fault.
        if (dataset.master < 0)
            continue;
        if (m_layout.mainDataset >= 0 && reachesMain(dataset.master, known))
            dataset.role = Dataset::Role::Detail;
        else
            m_reader.fault(*m_nodes[i],
                           QStringLiteral("de master van een detaildataset is de hoofddataset of "
                                          "een andere detaildataset"));
    }
}

void DatasetReader::linkMasterFields() {
    for (size_t i = 0; i < m_layout.datasets.size(); ++i) {
        Dataset& dataset = m_layout.datasets[i];
        for (size_t p = 0; p < dataset.parameters.size(); ++p) {
            Parameter& parameter = dataset.parameters[p];
            if (parameter.masterField.source.isEmpty())
                continue;
            if (dataset.master < 0) {
                m_reader.faultAt(parameter.line, parameter.column, QStringLiteral("parameter"),
                                 QStringLiteral("masterField kan alleen in een dataset met master"));
                continue;
            }
            // The column name is copied out before the reset, which clears source along with kind,
            // dataset and index.
            const QString column = parameter.masterField.source;
            parameter.masterField = {};
            parameter.masterField.kind = Expression::Kind::Column;
            parameter.masterField.dataset = dataset.master;
            parameter.masterField.index =
                m_references.columnSlot(dataset.master, column, {parameter.line, parameter.column});
            parameter.masterField.source = column;
        }
    }
}

} // namespace zelvan::engine
