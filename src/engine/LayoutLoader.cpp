#include "engine/LayoutLoader.h"

#include "core/AppError.h"
#include "engine/ParameterText.h"
#include "engine/ScriptHost.h"
#include "engine/SqlPlaceholders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

constexpr double pointsPerMm = 72.0 / 25.4;

// One element of the file with its place, read completely before the model is built, so that the model
// can be built in the order references need (datasets and variables before the bands that use them).
struct Node {
    QString name;
    QXmlStreamAttributes attributes;
    QString text;
    int line = 0;
    int column = 0;
    std::vector<Node> children;

    bool has(const QString& attribute) const { return attributes.hasAttribute(attribute); }
    QString value(const QString& attribute) const { return attributes.value(attribute).toString(); }
};

class Builder {
public:
    Builder(QString fileName, std::vector<LayoutFault>& faults)
        : m_fileName(std::move(fileName)), m_faults(faults) {}

    std::optional<Layout> build(const Node& root);

private:
    void fault(const Node& node, const QString& message) {
        m_faults.push_back({node.line, node.column, QStringLiteral("<%1>: %2").arg(node.name, message)});
    }
    void allow(const Node& node, std::initializer_list<const char*> names);
    void childrenOnly(const Node& node, std::initializer_list<const char*> names);

    double number(const Node& node, const QString& name, double fallback, bool required = false);
    double millimetres(const Node& node, const QString& name, bool required = true) {
        return number(node, name, 0, required) * pointsPerMm;
    }
    bool boolean(const Node& node, const QString& name, bool fallback);
    QColor colour(const Node& node, const QString& name);
    template <typename Enum>
    Enum choice(const Node& node, const QString& name, Enum fallback,
                std::initializer_list<std::pair<const char*, Enum>> options);

    void readPage(const Node& node);
    void readDataset(const Node& node);
    void linkDatasets(const Node& root);
    void readVariable(const Node& node);
    void readGroup(const Node& node);
    void readSubDetail(const Node& node);
    Band readBand(const Node& node, int dataset);
    std::optional<Element> readElement(const Node& node, int dataset);
    void readLook(const Node& node, TextLook& look);
    void readConditions(const Node& node, Element& element, int dataset);
    void readTemplate(const Node& node, Element& element, const QString& text, int dataset);

    Expression expression(const Node& node, const QString& text, int dataset);
    int columnSlot(int dataset, const QString& column, std::pair<int, int> place);
    int datasetIndex(const QString& name) const;
    ScriptHost& scripts();

    QString m_fileName;
    std::vector<LayoutFault>& m_faults;
    Layout m_layout;
    QHash<QString, const Node*> m_styles;
    QStringList m_groupNames;
};

const QString kReport = QStringLiteral("report");

void Builder::allow(const Node& node, std::initializer_list<const char*> names) {
    for (const QXmlStreamAttribute& attribute : node.attributes) {
        bool known = false;
        for (const char* name : names)
            known = known || attribute.name() == QLatin1String(name);
        if (!known)
            fault(node, QStringLiteral("onbekend attribuut \"%1\"").arg(attribute.name()));
    }
}

void Builder::childrenOnly(const Node& node, std::initializer_list<const char*> names) {
    for (const Node& child : node.children) {
        bool known = false;
        for (const char* name : names)
            known = known || child.name == QLatin1String(name);
        if (!known)
            fault(child, QStringLiteral("onbekend element in <%1>").arg(node.name));
    }
}

double Builder::number(const Node& node, const QString& name, double fallback, bool required) {
    if (!node.has(name)) {
        if (required)
            fault(node, QStringLiteral("attribuut \"%1\" ontbreekt").arg(name));
        return fallback;
    }
    bool ok = false;
    const double value = node.value(name).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        fault(node, QStringLiteral("%1=\"%2\" is geen getal (schrijf een punt als decimaalteken)")
                        .arg(name, node.value(name)));
        return fallback;
    }
    return value;
}

bool Builder::boolean(const Node& node, const QString& name, bool fallback) {
    if (!node.has(name))
        return fallback;
    const QString text = node.value(name);
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    fault(node, QStringLiteral("%1=\"%2\": schrijf true of false").arg(name, text));
    return fallback;
}

QColor Builder::colour(const Node& node, const QString& name) {
    if (!node.has(name))
        return {};
    const QColor colour = QColor::fromString(node.value(name));
    if (!colour.isValid())
        fault(
            node,
            QStringLiteral("%1=\"%2\" is geen kleur (#RRGGBB of een kleurnaam)").arg(name, node.value(name)));
    return colour;
}

template <typename Enum>
Enum Builder::choice(const Node& node, const QString& name, Enum fallback,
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

std::optional<Layout> Builder::build(const Node& root) {
    if (root.name != kReport) {
        fault(root, QStringLiteral("een layout begint met <report formatVersion=\"1\">"));
        return std::nullopt;
    }
    if (!root.has(QStringLiteral("formatVersion"))) {
        fault(root, QStringLiteral(
                        "attribuut \"formatVersion\" ontbreekt (deze versie leest formatVersion=\"1\")"));
        return std::nullopt;
    }
    if (root.value(QStringLiteral("formatVersion")) != QLatin1String("1")) {
        fault(root, QStringLiteral("formatVersion \"%1\" wordt niet ondersteund; deze versie leest alleen "
                                   "formatVersion=\"1\"")
                        .arg(root.value(QStringLiteral("formatVersion"))));
        return std::nullopt;
    }
    allow(root, {"formatVersion", "title", "locale", "font", "size", "dataset"});
    childrenOnly(root, {"page", "dataset", "variable", "style", "script", "group", "title", "pageHeader",
                        "columnHeader", "detail", "subDetail", "summary", "pageFooter", "noData"});
    m_layout.file = m_fileName;
    m_layout.documentTitle = root.has(QStringLiteral("title")) ? root.value(QStringLiteral("title"))
                                                               : QFileInfo(m_fileName).completeBaseName();
    m_layout.locale = root.has(QStringLiteral("locale")) ? QLocale(root.value(QStringLiteral("locale")))
                                                         : QLocale(QLocale::Dutch, QLocale::Netherlands);
    if (root.has(QStringLiteral("locale")) && m_layout.locale.name() == QLatin1String("C"))
        fault(root, QStringLiteral("onbekende locale \"%1\" (bijvoorbeeld nl_NL)")
                        .arg(root.value(QStringLiteral("locale"))));
    m_layout.formatLocale = FormatLocale(m_layout.locale);
    if (root.has(QStringLiteral("font")))
        m_layout.defaults.font = root.value(QStringLiteral("font"));
    m_layout.defaults.size = number(root, QStringLiteral("size"), 9);

    m_layout.pageSize = QSizeF(210, 297) * pointsPerMm;
    m_layout.margins = QMarginsF(15, 15, 15, 15) * pointsPerMm;
    int pages = 0;
    for (const Node& child : root.children) {
        if (child.name == QLatin1String("page") && pages++ == 0)
            readPage(child);
        else if (child.name == QLatin1String("page"))
            fault(child, QStringLiteral("een layout heeft één <page>"));
        else if (child.name == QLatin1String("dataset"))
            readDataset(child);
        else if (child.name == QLatin1String("style"))
            m_styles.insert(child.value(QStringLiteral("name")), &child);
        else if (child.name == QLatin1String("group"))
            m_groupNames << child.value(QStringLiteral("name"));
    }
    linkDatasets(root);
    for (const Node& child : root.children) {
        if (child.name == QLatin1String("style")) {
            allow(child, {"name", "font", "size", "bold", "italic", "color", "background", "align"});
            if (!child.has(QStringLiteral("name")))
                fault(child, QStringLiteral("attribuut \"name\" ontbreekt"));
        } else if (child.name == QLatin1String("script")) {
            allow(child, {});
            const QString error = scripts().addScript(child.text, m_fileName, child.line);
            if (!error.isEmpty())
                fault(child, QStringLiteral("script: %1").arg(error));
        }
    }
    for (const Node& child : root.children)
        if (child.name == QLatin1String("variable"))
            readVariable(child);
    for (const Node& child : root.children)
        if (child.name == QLatin1String("group"))
            readGroup(child);
    QStringList seenBands;
    for (const Node& child : root.children) {
        Band* band = nullptr;
        if (child.name == QLatin1String("title"))
            band = &m_layout.title;
        else if (child.name == QLatin1String("pageHeader"))
            band = &m_layout.pageHeader;
        else if (child.name == QLatin1String("columnHeader"))
            band = &m_layout.columnHeader;
        else if (child.name == QLatin1String("detail"))
            band = &m_layout.detail;
        else if (child.name == QLatin1String("summary"))
            band = &m_layout.summary;
        else if (child.name == QLatin1String("pageFooter"))
            band = &m_layout.pageFooter;
        else if (child.name == QLatin1String("noData"))
            band = &m_layout.noData;
        else if (child.name == QLatin1String("subDetail"))
            readSubDetail(child);
        if (!band)
            continue;
        if (seenBands.contains(child.name))
            fault(child, QStringLiteral("deze band staat al eerder in de layout"));
        seenBands << child.name;
        *band = readBand(child, m_layout.mainDataset);
    }
    const double usable = m_layout.pageSize.height() - m_layout.margins.top() - m_layout.margins.bottom() -
                          m_layout.pageHeader.height - m_layout.columnHeader.height -
                          m_layout.pageFooter.height;
    if (usable <= 0)
        fault(root, QStringLiteral("paginakop, kolomkop en paginavoet zijn samen hoger dan de pagina"));
    if (!m_faults.empty())
        return std::nullopt;
    return std::move(m_layout);
}

void Builder::readPage(const Node& node) {
    allow(node, {"size", "width", "height", "orientation", "margins"});
    QSizeF size(210, 297);
    const QString name = node.value(QStringLiteral("size"));
    if (name == QLatin1String("A5"))
        size = QSizeF(148, 210);
    else if (name == QLatin1String("A3"))
        size = QSizeF(297, 420);
    else if (name == QLatin1String("Letter"))
        size = QSizeF(215.9, 279.4);
    else if (!name.isEmpty() && name != QLatin1String("A4"))
        fault(node,
              QStringLiteral("size=\"%1\": kies uit A4, A5, A3, Letter (of geef width en height)").arg(name));
    if (node.has(QStringLiteral("width")) || node.has(QStringLiteral("height")))
        size = QSizeF(number(node, QStringLiteral("width"), 210, true),
                      number(node, QStringLiteral("height"), 297, true));
    enum class Orientation { Portrait, Landscape };
    if (choice(node, QStringLiteral("orientation"), Orientation::Portrait,
               {{"portrait", Orientation::Portrait}, {"landscape", Orientation::Landscape}}) ==
        Orientation::Landscape)
        size.transpose();
    if (size.width() <= 0 || size.height() <= 0)
        fault(node, QStringLiteral("de pagina heeft geen maat"));
    m_layout.pageSize = size * pointsPerMm;
    if (node.has(QStringLiteral("margins"))) {
        QList<double> values;
        for (const QString& part : node.value(QStringLiteral("margins")).split(u' ', Qt::SkipEmptyParts)) {
            bool ok = false;
            values << part.toDouble(&ok);
            if (!ok || values.last() < 0)
                values = {};
            if (values.isEmpty())
                break;
        }
        if (values.size() == 1)
            values = {values[0], values[0], values[0], values[0]};
        if (values.size() != 4)
            fault(node,
                  QStringLiteral("margins=\"%1\": één waarde, of vier (boven rechts onder links), in mm")
                      .arg(node.value(QStringLiteral("margins"))));
        else
            m_layout.margins = QMarginsF(values[3], values[0], values[1], values[2]) * pointsPerMm;
    }
}

void Builder::readDataset(const Node& node) {
    allow(node, {"name", "master"});
    childrenOnly(node, {"parameter", "sql"});
    Dataset dataset;
    dataset.name = node.value(QStringLiteral("name"));
    dataset.line = node.line;
    dataset.column = node.column;
    if (dataset.name.isEmpty())
        fault(node, QStringLiteral("attribuut \"name\" ontbreekt"));
    else if (datasetIndex(dataset.name) >= 0)
        fault(node, QStringLiteral("er is al een dataset \"%1\"").arg(dataset.name));
    int sqlCount = 0;
    for (const Node& child : node.children) {
        if (child.name == QLatin1String("sql")) {
            allow(child, {});
            dataset.sql = child.text.trimmed();
            ++sqlCount;
            continue;
        }
        if (child.name != QLatin1String("parameter"))
            continue;
        allow(child, {"name", "type", "default", "masterField"});
        Parameter parameter;
        parameter.name = child.value(QStringLiteral("name"));
        parameter.line = child.line;
        if (parameter.name.isEmpty())
            fault(child, QStringLiteral("attribuut \"name\" ontbreekt"));
        for (const Parameter& other : dataset.parameters)
            if (other.name.compare(parameter.name, Qt::CaseInsensitive) == 0)
                fault(child, QStringLiteral("parameter \"%1\" staat er al").arg(parameter.name));
        using Type = Parameter::Type;
        parameter.type = choice(child, QStringLiteral("type"), Type::Text,
                                {{"text", Type::Text},
                                 {"integer", Type::Integer},
                                 {"decimal", Type::Decimal},
                                 {"date", Type::Date},
                                 {"datetime", Type::DateTime},
                                 {"boolean", Type::Boolean}});
        parameter.hasDefault = child.has(QStringLiteral("default"));
        parameter.defaultText = child.value(QStringLiteral("default"));
        if (parameter.hasDefault) {
            try {
                ParameterText::convert(parameter, parameter.defaultText);
            } catch (const AppError& error) {
                fault(child, QStringLiteral("default: ") + error.message());
            }
        }
        if (child.has(QStringLiteral("masterField")))
            parameter.masterField.source = child.value(QStringLiteral("masterField"));
        dataset.parameters.push_back(parameter);
    }
    if (sqlCount != 1)
        fault(node, QStringLiteral("een dataset heeft precies één <sql>"));
    const SqlPlaceholders placeholders = SqlPlaceholders::scan(dataset.sql);
    dataset.positionalSql = placeholders.positionalSql;
    for (const QString& name : placeholders.names) {
        int found = -1;
        for (size_t i = 0; i < dataset.parameters.size(); ++i)
            if (dataset.parameters[i].name.compare(name, Qt::CaseInsensitive) == 0)
                found = int(i);
        if (found < 0) {
            fault(node, QStringLiteral("de SQL gebruikt :%1, maar die parameter is niet gedeclareerd "
                                       "(<parameter name=\"%1\" type=\"...\"/>)")
                            .arg(name));
            continue;
        }
        dataset.parameters[size_t(found)].inSql = true;
        dataset.placeholders.push_back(found);
    }
    m_layout.datasets.push_back(dataset);
}

void Builder::linkDatasets(const Node& root) {
    std::vector<const Node*> nodes;
    for (const Node& child : root.children)
        if (child.name == QLatin1String("dataset"))
            nodes.push_back(&child);
    for (size_t i = 0; i < m_layout.datasets.size(); ++i) {
        const Node& node = *nodes[i];
        if (!node.has(QStringLiteral("master")))
            continue;
        Dataset& dataset = m_layout.datasets[i];
        dataset.master = datasetIndex(node.value(QStringLiteral("master")));
        if (dataset.master < 0 || dataset.master == int(i))
            fault(node, QStringLiteral("master=\"%1\" is geen andere dataset van de layout")
                            .arg(node.value(QStringLiteral("master"))));
    }
    if (root.has(QStringLiteral("dataset"))) {
        m_layout.mainDataset = datasetIndex(root.value(QStringLiteral("dataset")));
        if (m_layout.mainDataset < 0)
            fault(root,
                  QStringLiteral("dataset=\"%1\" bestaat niet").arg(root.value(QStringLiteral("dataset"))));
    } else {
        for (size_t i = 0; i < m_layout.datasets.size() && m_layout.mainDataset < 0; ++i)
            if (m_layout.datasets[i].master < 0)
                m_layout.mainDataset = int(i);
    }
    // A dataset is a detail when its chain of masters reaches the main dataset.
    for (size_t i = 0; i < m_layout.datasets.size(); ++i) {
        Dataset& dataset = m_layout.datasets[i];
        if (int(i) == m_layout.mainDataset) {
            dataset.role = Dataset::Role::Main;
            if (dataset.master >= 0)
                fault(*nodes[i], QStringLiteral("de hoofddataset van het rapport heeft geen master"));
            continue;
        }
        if (dataset.master < 0)
            continue;
        int step = dataset.master;
        for (size_t hops = 0; step >= 0 && step != m_layout.mainDataset && hops < m_layout.datasets.size();
             ++hops)
            step = m_layout.datasets[size_t(step)].master;
        if (step == m_layout.mainDataset && step >= 0)
            dataset.role = Dataset::Role::Detail;
        else
            fault(*nodes[i],
                  QStringLiteral("de master van een detaildataset is de hoofddataset of een andere "
                                 "detaildataset"));
    }
    for (size_t i = 0; i < m_layout.datasets.size(); ++i) {
        for (size_t p = 0; p < m_layout.datasets[i].parameters.size(); ++p) {
            Parameter& parameter = m_layout.datasets[i].parameters[p];
            if (parameter.masterField.source.isEmpty())
                continue;
            const Node* place = nodes[i];
            for (const Node& child : place->children)
                if (child.line == parameter.line && child.name == QLatin1String("parameter"))
                    place = &child;
            if (m_layout.datasets[i].master < 0) {
                fault(*place, QStringLiteral("masterField kan alleen in een dataset met master"));
                continue;
            }
            const QString column = parameter.masterField.source;
            parameter.masterField = {};
            parameter.masterField.kind = Expression::Kind::Column;
            parameter.masterField.dataset = m_layout.datasets[i].master;
            parameter.masterField.index =
                columnSlot(m_layout.datasets[i].master, column, {place->line, place->column});
            parameter.masterField.source = column;
        }
    }
}

int Builder::datasetIndex(const QString& name) const {
    for (size_t i = 0; i < m_layout.datasets.size(); ++i)
        if (m_layout.datasets[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int Builder::columnSlot(int dataset, const QString& column, std::pair<int, int> place) {
    QStringList& columns = m_layout.datasets[size_t(dataset)].columns;
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(column, Qt::CaseInsensitive) == 0)
            return i;
    columns << column;
    m_layout.datasets[size_t(dataset)].columnPlaces.push_back(place);
    return int(columns.size()) - 1;
}

ScriptHost& Builder::scripts() {
    if (!m_layout.scripts)
        m_layout.scripts = std::make_shared<ScriptHost>();
    return *m_layout.scripts;
}

Expression Builder::expression(const Node& node, const QString& text, int dataset) {
    static const QRegularExpression plain(QStringLiteral("^(?:([A-Za-z_]\\w*)\\.)?([A-Za-z_]\\w*)$"));
    static const QRegularExpression parameter(QStringLiteral("^:([A-Za-z_]\\w*)$"));
    Expression result;
    result.source = text.trimmed();
    if (result.source.isEmpty()) {
        fault(node, QStringLiteral("lege expressie"));
        return result;
    }
    if (const auto match = parameter.match(result.source); match.hasMatch()) {
        const QString name = match.captured(1);
        std::vector<int> order;
        if (dataset >= 0)
            order.push_back(dataset);
        if (m_layout.mainDataset >= 0)
            order.push_back(m_layout.mainDataset);
        for (size_t i = 0; i < m_layout.datasets.size(); ++i)
            order.push_back(int(i));
        for (int candidate : order)
            for (size_t p = 0; p < m_layout.datasets[size_t(candidate)].parameters.size(); ++p)
                if (m_layout.datasets[size_t(candidate)].parameters[p].name.compare(
                        name, Qt::CaseInsensitive) == 0) {
                    result.kind = Expression::Kind::Parameter;
                    result.dataset = candidate;
                    result.index = int(p);
                    return result;
                }
        fault(node, QStringLiteral("parameter :%1 is in geen dataset gedeclareerd").arg(name));
        return result;
    }
    if (const auto match = plain.match(result.source); match.hasMatch()) {
        const QString qualifier = match.captured(1);
        const QString name = match.captured(2);
        if (qualifier.isEmpty()) {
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
            for (size_t i = 0; i < m_layout.variables.size(); ++i)
                if (m_layout.variables[i].name.compare(name, Qt::CaseInsensitive) == 0) {
                    result.kind = Expression::Kind::Variable;
                    result.index = int(i);
                    return result;
                }
            if (dataset < 0) {
                fault(node, QStringLiteral("\"%1\": het rapport heeft geen dataset met kolommen").arg(name));
                return result;
            }
            result.kind = Expression::Kind::Column;
            result.dataset = dataset;
            result.index = columnSlot(dataset, name, {node.line, node.column});
            return result;
        }
        const int qualified = datasetIndex(qualifier);
        if (qualified >= 0) {
            result.kind = Expression::Kind::Column;
            result.dataset = qualified;
            result.index = columnSlot(qualified, name, {node.line, node.column});
            return result;
        }
    }
    QString error;
    result.index = scripts().addExpression(result.source, error);
    if (result.index < 0)
        fault(node, QStringLiteral("script \"%1\" is ongeldig: %2").arg(result.source, error));
    else
        result.kind = Expression::Kind::Script;
    return result;
}

void Builder::readVariable(const Node& node) {
    allow(node, {"name", "function", "expression", "reset", "dataset"});
    Variable variable;
    variable.name = node.value(QStringLiteral("name"));
    variable.line = node.line;
    variable.column = node.column;
    if (variable.name.isEmpty())
        fault(node, QStringLiteral("attribuut \"name\" ontbreekt"));
    for (const Variable& other : m_layout.variables)
        if (other.name.compare(variable.name, Qt::CaseInsensitive) == 0)
            fault(node, QStringLiteral("er is al een variabele \"%1\"").arg(variable.name));
    using Function = Variable::Function;
    if (!node.has(QStringLiteral("function")))
        fault(node,
              QStringLiteral("attribuut \"function\" ontbreekt (sum, count, average, minimum, maximum)"));
    variable.function = choice(node, QStringLiteral("function"), Function::Sum,
                               {{"sum", Function::Sum},
                                {"count", Function::Count},
                                {"average", Function::Average},
                                {"minimum", Function::Minimum},
                                {"maximum", Function::Maximum}});
    variable.dataset = m_layout.mainDataset;
    if (node.has(QStringLiteral("dataset"))) {
        variable.dataset = datasetIndex(node.value(QStringLiteral("dataset")));
        if (variable.dataset < 0 ||
            (m_layout.datasets[size_t(variable.dataset)].role != Dataset::Role::Main &&
             m_layout.datasets[size_t(variable.dataset)].role != Dataset::Role::Detail))
            fault(node, QStringLiteral("dataset=\"%1\" is niet de hoofddataset of een detaildataset")
                            .arg(node.value(QStringLiteral("dataset"))));
    }
    const QString reset = node.value(QStringLiteral("reset"));
    if (reset.isEmpty() || reset == QLatin1String("report")) {
        variable.reset = Variable::Reset::Report;
    } else if (reset == QLatin1String("page")) {
        variable.reset = Variable::Reset::Page;
    } else if (reset.startsWith(QLatin1String("group:")) && m_groupNames.contains(reset.mid(6))) {
        variable.reset = Variable::Reset::Group;
        variable.group = int(m_groupNames.indexOf(reset.mid(6)));
    } else {
        fault(node, QStringLiteral("reset=\"%1\": kies report, page of group:NAAM van een groep").arg(reset));
    }
    // Read before the variable is added: a sum of column "km" named "km" sums the column.
    if (node.has(QStringLiteral("expression")))
        variable.expression = expression(node, node.value(QStringLiteral("expression")), variable.dataset);
    else if (variable.function != Function::Count)
        fault(node, QStringLiteral("attribuut \"expression\" ontbreekt (alleen count telt zonder)"));
    m_layout.variables.push_back(variable);
}

void Builder::readGroup(const Node& node) {
    allow(node, {"name", "expression", "keepTogether", "reprintHeader", "newPage"});
    childrenOnly(node, {"header", "footer"});
    Group group;
    group.name = node.value(QStringLiteral("name"));
    group.line = node.line;
    if (group.name.isEmpty())
        fault(node, QStringLiteral("attribuut \"name\" ontbreekt"));
    else if (m_groupNames.count(group.name) > 1 &&
             m_groupNames.indexOf(group.name) != int(m_layout.groups.size()))
        fault(node, QStringLiteral("er is al een groep \"%1\"").arg(group.name));
    if (!node.has(QStringLiteral("expression")))
        fault(node, QStringLiteral("attribuut \"expression\" ontbreekt"));
    else
        group.expression = expression(node, node.value(QStringLiteral("expression")), m_layout.mainDataset);
    using Keep = Group::KeepTogether;
    group.keepTogether =
        choice(node, QStringLiteral("keepTogether"), Keep::WithFirstDetail,
               {{"none", Keep::None}, {"withFirstDetail", Keep::WithFirstDetail}, {"whole", Keep::Whole}});
    group.reprintHeader = boolean(node, QStringLiteral("reprintHeader"), false);
    group.newPage = boolean(node, QStringLiteral("newPage"), false);
    for (const Node& child : node.children) {
        Band& band = child.name == QLatin1String("header") ? group.header : group.footer;
        if (band.present)
            fault(child, QStringLiteral("deze band staat al eerder in de groep"));
        band = readBand(child, m_layout.mainDataset);
    }
    m_layout.groups.push_back(std::move(group));
}

void Builder::readSubDetail(const Node& node) {
    allow(node, {"dataset"});
    childrenOnly(node, {"header", "detail", "footer"});
    SubDetail sub;
    sub.line = node.line;
    sub.dataset = datasetIndex(node.value(QStringLiteral("dataset")));
    if (sub.dataset < 0 || m_layout.datasets[size_t(sub.dataset)].role != Dataset::Role::Detail) {
        fault(node, QStringLiteral("dataset=\"%1\" is geen detaildataset (een dataset met master)")
                        .arg(node.value(QStringLiteral("dataset"))));
        return;
    }
    for (const Node& child : node.children) {
        Band& band = child.name == QLatin1String("header")   ? sub.header
                     : child.name == QLatin1String("detail") ? sub.detail
                                                             : sub.footer;
        band = readBand(child, sub.dataset);
    }
    m_layout.subDetails.push_back(std::move(sub));
}

Band Builder::readBand(const Node& node, int dataset) {
    const bool detail = node.name == QLatin1String("detail");
    // Bands painted at fixed places on every page cannot move what follows to a new page.
    const bool pageBand = node.name == QLatin1String("pageHeader") ||
                          node.name == QLatin1String("pageFooter") ||
                          node.name == QLatin1String("columnHeader");
    if (detail)
        allow(node, {"height", "shadeOddRows", "newPageAfter"});
    else if (pageBand)
        allow(node, {"height"});
    else
        allow(node, {"height", "newPageAfter"});
    childrenOnly(node, {"text", "field", "line", "rect", "image"});
    Band band;
    band.present = true;
    band.line = node.line;
    band.height = millimetres(node, QStringLiteral("height"));
    if (band.height < 0)
        fault(node, QStringLiteral("height is negatief"));
    band.shadeOddRows = colour(node, QStringLiteral("shadeOddRows"));
    band.newPageAfter = boolean(node, QStringLiteral("newPageAfter"), false);
    for (const Node& child : node.children) {
        if (std::optional<Element> element = readElement(child, dataset)) {
            band.stretches = band.stretches || element->stretch;
            band.elements.push_back(std::move(*element));
        }
    }
    return band;
}

void Builder::readLook(const Node& node, TextLook& look) {
    if (node.has(QStringLiteral("font")))
        look.font = node.value(QStringLiteral("font"));
    look.size = number(node, QStringLiteral("size"), look.size);
    if (look.size <= 0) {
        fault(node, QStringLiteral("size moet groter dan 0 zijn"));
        look.size = 1;
    }
    look.bold = boolean(node, QStringLiteral("bold"), look.bold);
    look.italic = boolean(node, QStringLiteral("italic"), look.italic);
    if (node.has(QStringLiteral("color")))
        look.color = colour(node, QStringLiteral("color"));
    if (node.has(QStringLiteral("background")))
        look.background = colour(node, QStringLiteral("background"));
    look.align = choice(node, QStringLiteral("align"), look.align,
                        {{"left", Qt::AlignLeft}, {"center", Qt::AlignHCenter}, {"right", Qt::AlignRight}});
}

std::optional<Element> Builder::readElement(const Node& node, int dataset) {
    Element element;
    element.line = node.line;
    element.column = node.column;
    const QString& kind = node.name;
    static const QStringList kinds = {QStringLiteral("text"), QStringLiteral("field"), QStringLiteral("line"),
                                      QStringLiteral("rect"), QStringLiteral("image")};
    if (!kinds.contains(kind))
        return std::nullopt; // reported with the band's children
    if (kind == QLatin1String("line")) {
        allow(node, {"x1", "y1", "x2", "y2", "lineWidth", "color"});
        element.kind = Element::Kind::Line;
        element.shape =
            QLineF(millimetres(node, QStringLiteral("x1")), millimetres(node, QStringLiteral("y1")),
                   millimetres(node, QStringLiteral("x2")), millimetres(node, QStringLiteral("y2")));
        element.lineWidth = number(node, QStringLiteral("lineWidth"), 0.5);
        if (node.has(QStringLiteral("color")))
            element.stroke = colour(node, QStringLiteral("color"));
        return element;
    }
    element.box =
        QRectF(millimetres(node, QStringLiteral("x")), millimetres(node, QStringLiteral("y")),
               millimetres(node, QStringLiteral("width")), millimetres(node, QStringLiteral("height")));
    if (element.box.width() < 0 || element.box.height() < 0)
        fault(node, QStringLiteral("width en height mogen niet negatief zijn"));
    if (kind == QLatin1String("rect")) {
        allow(node, {"x", "y", "width", "height", "lineWidth", "color", "fill"});
        childrenOnly(node, {"when"});
        element.kind = Element::Kind::Rect;
        element.lineWidth = number(node, QStringLiteral("lineWidth"), 0.5);
        if (node.has(QStringLiteral("color")))
            element.stroke = colour(node, QStringLiteral("color"));
        element.fill = colour(node, QStringLiteral("fill"));
        readConditions(node, element, dataset);
        return element;
    }
    if (kind == QLatin1String("image")) {
        allow(node, {"x", "y", "width", "height", "file", "keepAspect"});
        element.kind = Element::Kind::Image;
        element.keepAspect = boolean(node, QStringLiteral("keepAspect"), true);
        const QString file = node.value(QStringLiteral("file"));
        const QString path = QFileInfo(m_fileName).absoluteDir().filePath(file);
        QFile data(path);
        if (file.isEmpty() || !data.open(QIODevice::ReadOnly)) {
            fault(node, QStringLiteral("afbeelding \"%1\" kan niet gelezen worden").arg(file));
            return std::nullopt;
        }
        const QByteArray bytes = data.readAll();
        element.image = QImage::fromData(bytes);
        if (element.image.isNull()) {
            fault(node, QStringLiteral("\"%1\" is geen PNG- of JPEG-afbeelding").arg(file));
            return std::nullopt;
        }
        element.imageKey = qint64(qHash(bytes));
        return element;
    }
    element.look = m_layout.defaults;
    if (node.has(QStringLiteral("style"))) {
        const Node* style = m_styles.value(node.value(QStringLiteral("style")));
        if (style)
            readLook(*style, element.look);
        else
            fault(node, QStringLiteral("stijl \"%1\" bestaat niet").arg(node.value(QStringLiteral("style"))));
    }
    readLook(node, element.look);
    if (kind == QLatin1String("text")) {
        allow(node, {"x", "y", "width", "height", "font", "size", "bold", "italic", "color", "background",
                     "align", "style"});
        childrenOnly(node, {"when"});
        element.kind = Element::Kind::Text;
        element.text = node.text.trimmed();
        readConditions(node, element, dataset);
        return element;
    }
    allow(node, {"x", "y", "width", "height", "font", "size", "bold", "italic", "color", "background",
                 "align", "style", "expression", "text", "format", "nullText", "elide", "wrap", "stretch"});
    childrenOnly(node, {"when"});
    element.kind = Element::Kind::Field;
    element.nullText = node.value(QStringLiteral("nullText"));
    element.elide = boolean(node, QStringLiteral("elide"), false);
    element.wrap = boolean(node, QStringLiteral("wrap"), false);
    element.stretch = boolean(node, QStringLiteral("stretch"), false);
    if (element.elide && element.wrap)
        fault(node, QStringLiteral("kies elide of wrap, niet beide"));
    if (element.stretch && !element.wrap)
        fault(node, QStringLiteral("stretch werkt alleen met wrap=\"true\""));
    element.format = ValueFormat::compile(node.value(QStringLiteral("format")));
    if (!element.format.error().isEmpty())
        fault(node, element.format.error());
    const bool hasExpression = node.has(QStringLiteral("expression"));
    if (hasExpression == node.has(QStringLiteral("text")))
        fault(node, QStringLiteral("een veld heeft óf expression óf text"));
    else if (hasExpression)
        element.expression = expression(node, node.value(QStringLiteral("expression")), dataset);
    else
        readTemplate(node, element, node.value(QStringLiteral("text")), dataset);
    element.usesPageCount = element.expression.kind == Expression::Kind::PageCount;
    for (const TemplatePart& part : element.parts)
        element.usesPageCount = element.usesPageCount || part.value.kind == Expression::Kind::PageCount;
    readConditions(node, element, dataset);
    return element;
}

void Builder::readTemplate(const Node& node, Element& element, const QString& text, int dataset) {
    TemplatePart literal;
    qsizetype at = 0;
    while (at < text.size()) {
        const QChar c = text[at];
        if ((c == u'{' || c == u'}') && at + 1 < text.size() && text[at + 1] == c) {
            literal.literal += c;
            at += 2;
        } else if (c == u'}') {
            fault(node, QStringLiteral("text: losse '}' (schrijf '}}' voor een accolade)"));
            return;
        } else if (c == u'{') {
            const qsizetype close = text.indexOf(u'}', at);
            if (close < 0) {
                fault(node, QStringLiteral("text: '{' zonder '}'"));
                return;
            }
            if (!literal.literal.isEmpty())
                element.parts.push_back(std::exchange(literal, {}));
            const QString inside = text.mid(at + 1, close - at - 1);
            const qsizetype colon = inside.indexOf(u':', 1);
            TemplatePart part;
            part.value = expression(node, colon < 0 ? inside : inside.left(colon), dataset);
            if (colon >= 0) {
                part.format = ValueFormat::compile(inside.mid(colon + 1));
                if (!part.format.error().isEmpty())
                    fault(node, part.format.error());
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

void Builder::readConditions(const Node& node, Element& element, int dataset) {
    static const QRegularExpression comparison(QStringLiteral(
        "^\\s*(:?[A-Za-z_][\\w.]*)\\s*(<=|>=|!=|<|>|=)\\s*(?:'([^']*)'|(-?[0-9]+(?:\\.[0-9]+)?))\\s*$"));
    for (const Node& child : node.children) {
        allow(child, {"test", "color", "background", "bold", "italic", "fill"});
        Condition condition;
        const QString test = child.value(QStringLiteral("test"));
        if (test.trimmed().isEmpty()) {
            fault(child, QStringLiteral("attribuut \"test\" ontbreekt"));
            continue;
        }
        if (const auto match = comparison.match(test); match.hasMatch()) {
            using Op = Condition::Op;
            static const QHash<QString, Op> ops = {
                {QStringLiteral("<"), Op::Less},    {QStringLiteral("<="), Op::LessEqual},
                {QStringLiteral(">"), Op::Greater}, {QStringLiteral(">="), Op::GreaterEqual},
                {QStringLiteral("="), Op::Equal},   {QStringLiteral("!="), Op::NotEqual}};
            condition.left = expression(child, match.captured(1), dataset);
            condition.op = ops.value(match.captured(2));
            condition.right = match.capturedLength(4) > 0 ? QVariant(match.captured(4).toDouble())
                                                          : QVariant(match.captured(3));
        } else {
            condition.left = expression(child, test, dataset);
        }
        if (child.has(QStringLiteral("color")))
            condition.change.color = colour(child, QStringLiteral("color"));
        if (child.has(QStringLiteral("background")))
            condition.change.background = colour(child, QStringLiteral("background"));
        if (child.has(QStringLiteral("fill")))
            condition.change.fill = colour(child, QStringLiteral("fill"));
        if (child.has(QStringLiteral("bold")))
            condition.change.bold = boolean(child, QStringLiteral("bold"), false);
        if (child.has(QStringLiteral("italic")))
            condition.change.italic = boolean(child, QStringLiteral("italic"), false);
        element.conditions.push_back(std::move(condition));
    }
}

// Where each line of the file starts, to turn the reader's positions into the place of a tag's '<'.
class SourcePlaces {
public:
    explicit SourcePlaces(const QByteArray& bytes) : m_text(QString::fromUtf8(bytes)) {
        m_lineStarts.push_back(0);
        for (qsizetype i = 0; i < m_text.size(); ++i)
            if (m_text[i] == u'\n')
                m_lineStarts.push_back(i + 1);
    }

    // The reader stands just after a start tag (line 1-based, column 0-based); the tag starts at the
    // '<' before it.
    std::pair<int, int> tagStart(qint64 line, qint64 column) const {
        if (line < 1 || line > qint64(m_lineStarts.size()))
            return {int(line), int(column)};
        const qsizetype end = qMin(m_lineStarts[size_t(line - 1)] + qsizetype(column), m_text.size());
        const qsizetype open = m_text.lastIndexOf(u'<', qMax<qsizetype>(end - 1, 0));
        if (open < 0)
            return {int(line), int(column)};
        const auto after = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), open);
        const int openLine = int(after - m_lineStarts.begin());
        return {openLine, int(open - m_lineStarts[size_t(openLine - 1)]) + 1};
    }

private:
    QString m_text;
    std::vector<qsizetype> m_lineStarts;
};

// No element of the format lies more than a few levels deep; the limit keeps a hostile file from
// exhausting the stack when its nodes are checked and freed.
constexpr size_t kMaximumDepth = 32;

// Reads the whole file into nodes; a fault of the XML itself ends it.
std::optional<Node> parse(const QByteArray& bytes, std::vector<LayoutFault>& faults) {
    QXmlStreamReader reader(bytes);
    const SourcePlaces places(bytes);
    std::vector<Node> stack;
    std::optional<Node> root;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (stack.size() == kMaximumDepth) {
                faults.push_back(
                    {int(reader.lineNumber()), int(reader.columnNumber()) + 1,
                     QStringLiteral("elementen liggen dieper genest dan %1 niveaus").arg(kMaximumDepth)});
                return std::nullopt;
            }
            Node node;
            node.name = reader.name().toString();
            node.attributes = reader.attributes();
            std::tie(node.line, node.column) = places.tagStart(reader.lineNumber(), reader.columnNumber());
            stack.push_back(std::move(node));
            break;
        }
        case QXmlStreamReader::Characters:
            if (!stack.empty())
                stack.back().text += reader.text();
            break;
        case QXmlStreamReader::EndElement: {
            Node done = std::move(stack.back());
            stack.pop_back();
            if (stack.empty())
                root = std::move(done);
            else
                stack.back().children.push_back(std::move(done));
            break;
        }
        default:
            break;
        }
    }
    if (reader.hasError()) {
        faults.push_back({int(reader.lineNumber()), int(reader.columnNumber()) + 1, reader.errorString()});
        return std::nullopt;
    }
    return root;
}

} // namespace

std::optional<Layout> LayoutLoader::load(const QString& fileName) {
    m_fileName = fileName;
    m_faults.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        m_faults.push_back(
            {0, 0, QStringLiteral("de layout kan niet gelezen worden: %1").arg(file.errorString())});
        return std::nullopt;
    }
    const std::optional<Node> root = parse(file.readAll(), m_faults);
    if (!root)
        return std::nullopt;
    return Builder(fileName, m_faults).build(*root);
}

QString LayoutLoader::faultText() const {
    return LayoutFault::lines(m_fileName, m_faults);
}
