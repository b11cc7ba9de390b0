/*
 * Turns a parsed layout XML tree into a Layout model, recording every problem as a fault with its
 * place rather than stopping at the first one. load() reads the file and hands the bytes to the
 * XML parser, then passes the tree to a Builder that shares the loader's fault list. The Builder
 * checks the root, then walks the root's children in several passes: page, datasets, styles and
 * group names first, then scripts, variables and groups, and the bands last, so names are
 * registered before later passes look them up. A layout is returned only when building recorded no
 * fault; faultText() formats the collected faults.
 */
#include "engine/LayoutLoader.h"

#include "engine/BandReader.h"
#include "engine/DatasetReader.h"
#include "engine/LayoutReferences.h"
#include "engine/LayoutXml.h"
#include "engine/NodeReader.h"
#include "engine/ScriptHost.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace zelvan::engine {

namespace {

// Builds the model from the nodes section by section, in the order references need: page and datasets,
// styles and scripts, variables, groups, then the bands.
class Builder {
public:
    Builder(const QString& fileName, std::vector<LayoutFault>& faults)
        : m_fileName(fileName), m_reader(faults), m_references(m_layout, m_reader),
          m_datasets(m_layout, m_reader, m_references), m_bands(m_layout, m_reader, m_references, fileName) {}

    std::optional<Layout> build(const LayoutNode& root);

private:
    bool readRoot(const LayoutNode& root);
    void readPage(const LayoutNode& node);
    QSizeF pageSize(const LayoutNode& node);
    void readMargins(const LayoutNode& node);
    void readScript(const LayoutNode& node);
    void readVariable(const LayoutNode& node);
    void readGroup(const LayoutNode& node);
    void readSubDetail(const LayoutNode& node);
    Band* reportBand(const QString& name);
    void checkBodyHeight(const LayoutNode& root);

    QString m_fileName;
    // Declaration order sets construction order: m_layout and m_reader must exist before
    // m_references, m_datasets and m_bands, which the constructor gives references to them.
    Layout m_layout;
    NodeReader m_reader;
    LayoutReferences m_references;
    DatasetReader m_datasets;
    BandReader m_bands;
};

// Only a wrong root name or a missing or different formatVersion returns false and stops the
// build; every later problem is recorded and reading goes on.
bool Builder::readRoot(const LayoutNode& root) {
    if (root.name != QLatin1String("report")) {
        m_reader.fault(root, QStringLiteral("een layout begint met <report formatVersion=\"1\">"));
        return false;
    }
    if (!root.has(QStringLiteral("formatVersion"))) {
        m_reader.fault(root, QStringLiteral("attribuut \"formatVersion\" ontbreekt (deze versie leest "
                                            "formatVersion=\"1\")"));
        return false;
    }
    if (root.value(QStringLiteral("formatVersion")) != QLatin1String("1")) {
        m_reader.fault(root, QStringLiteral("formatVersion \"%1\" wordt niet ondersteund; deze versie leest "
                                            "alleen formatVersion=\"1\"")
                                 .arg(root.value(QStringLiteral("formatVersion"))));
        return false;
    }
    m_reader.allow(root, {"formatVersion", "title", "locale", "font", "size", "dataset"});
    m_reader.childrenOnly(root,
                          {"page", "dataset", "variable", "style", "script", "group", "title", "pageHeader",
                           "columnHeader", "detail", "subDetail", "summary", "pageFooter", "noData"});
    m_layout.file = m_fileName;
    // Without a title, the file name without its last extension serves: reports/sales.v2.xml gives
    // "sales.v2".
    m_layout.documentTitle = root.has(QStringLiteral("title")) ? root.value(QStringLiteral("title"))
                                                               : QFileInfo(m_fileName).completeBaseName();
    // The default is Dutch (Netherlands). QLocale turns a name it does not know into the C locale,
    // so a given locale that comes out as "C" is a fault.
    m_layout.locale = root.has(QStringLiteral("locale")) ? QLocale(root.value(QStringLiteral("locale")))
                                                         : QLocale(QLocale::Dutch, QLocale::Netherlands);
    if (root.has(QStringLiteral("locale")) && m_layout.locale.name() == QLatin1String("C"))
        m_reader.fault(root, QStringLiteral("onbekende locale \"%1\" (bijvoorbeeld nl_NL)")
                                 .arg(root.value(QStringLiteral("locale"))));
    m_layout.formatLocale = FormatLocale(m_layout.locale);
    if (root.has(QStringLiteral("font")))
        m_layout.defaults.font = root.value(QStringLiteral("font"));
    m_layout.defaults.size = m_reader.number(root, QStringLiteral("size"), 9);
    // A4 with 15 mm margins, converted to points, holds until a <page> sets its own.
    m_layout.pageSize = QSizeF(210, 297) * NodeReader::pointsPerMm;
    m_layout.margins = QMarginsF(15, 15, 15, 15) * NodeReader::pointsPerMm;
    return true;
}

std::optional<Layout> Builder::build(const LayoutNode& root) {
    if (!readRoot(root))
        return std::nullopt;
    // In pass one, pages counts <page> elements so only the first is read and any later one is a
    // fault. Each group name is registered with its position so that variables can reset on a
    // group before the groups themselves are read.
    int pages = 0;
    int groups = 0;
    for (const LayoutNode& child : root.children) {
        if (child.name == QLatin1String("page") && pages++ == 0)
            readPage(child);
        else if (child.name == QLatin1String("page"))
            m_reader.fault(child, QStringLiteral("een layout heeft één <page>"));
        else if (child.name == QLatin1String("dataset"))
            m_datasets.read(child);
        else if (child.name == QLatin1String("style"))
            m_bands.addStyle(child);
        else if (child.name == QLatin1String("group"))
            m_references.addGroup(child.value(QStringLiteral("name")), groups++);
    }
    // Runs once pass one has read every dataset.
    m_datasets.link(root);
    // Scripts, variables and groups each get their own pass in this order, so each pass can use
    // what the earlier ones added.
    for (const LayoutNode& child : root.children)
        if (child.name == QLatin1String("script"))
            readScript(child);
    for (const LayoutNode& child : root.children)
        if (child.name == QLatin1String("variable"))
            readVariable(child);
    for (const LayoutNode& child : root.children)
        if (child.name == QLatin1String("group"))
            readGroup(child);
    // A band name met twice is a fault, yet the later band is still read and replaces the earlier
    // one. Children with no band here are skipped because the earlier passes handle them.
    QSet<QString> seenBands;
    for (const LayoutNode& child : root.children) {
        if (child.name == QLatin1String("subDetail")) {
            readSubDetail(child);
            continue;
        }
        Band* band = reportBand(child.name);
        if (!band)
            continue;
        if (seenBands.contains(child.name))
            m_reader.fault(child, QStringLiteral("deze band staat al eerder in de layout"));
        seenBands.insert(child.name);
        *band = m_bands.read(child, m_layout.mainDataset);
    }
    // Runs after the bands because it needs their heights.
    checkBodyHeight(root);
    // Any fault recorded while building yields no layout; the faults stay in the shared list.
    if (m_reader.hasFaults())
        return std::nullopt;
    return std::move(m_layout);
}

Band* Builder::reportBand(const QString& name) {
    // A fixed table from element name to the band it fills; other names give null.
    const std::pair<const char*, Band*> bands[] = {{"title", &m_layout.title},
                                                   {"pageHeader", &m_layout.pageHeader},
                                                   {"columnHeader", &m_layout.columnHeader},
                                                   {"detail", &m_layout.detail},
                                                   {"summary", &m_layout.summary},
                                                   {"pageFooter", &m_layout.pageFooter},
                                                   {"noData", &m_layout.noData}};
    for (const auto& [bandName, band] : bands)
        if (name == QLatin1String(bandName))
            return band;
    return nullptr;
}

void Builder::checkBodyHeight(const LayoutNode& root) {
    // With 700 pt left after the margins, a page header of 300, a column header of 200 and a
    // footer of 200 leave 0, which is a fault.
    const double usable = m_layout.pageSize.height() - m_layout.margins.top() - m_layout.margins.bottom() -
                          m_layout.pageHeader.height - m_layout.columnHeader.height -
                          m_layout.pageFooter.height;
    if (usable <= 0)
        m_reader.fault(root,
                       QStringLiteral("paginakop, kolomkop en paginavoet zijn samen hoger dan de pagina"));
}

QSizeF Builder::pageSize(const LayoutNode& node) {
    const QString name = node.value(QStringLiteral("size"));
    // Sizes here are in mm. An empty size keeps A4; an unknown one keeps A4 too, but with a fault.
    QSizeF size(210, 297);
    if (name == QLatin1String("A5"))
        size = QSizeF(148, 210);
    else if (name == QLatin1String("A3"))
        size = QSizeF(297, 420);
    else if (name == QLatin1String("Letter"))
        size = QSizeF(215.9, 279.4);
    else if (!name.isEmpty() && name != QLatin1String("A4"))
        m_reader.fault(
            node,
            QStringLiteral("size=\"%1\": kies uit A4, A5, A3, Letter (of geef width en height)").arg(name));
    // width and height replace the named size as a pair, and a missing one takes its A4 value:
    // size="A5" width="100" gives 100 x 297 mm.
    if (node.has(QStringLiteral("width")) || node.has(QStringLiteral("height")))
        size = QSizeF(m_reader.number(node, QStringLiteral("width"), 210, true),
                      m_reader.number(node, QStringLiteral("height"), 297, true));
    return size;
}

void Builder::readPage(const LayoutNode& node) {
    m_reader.allow(node, {"size", "width", "height", "orientation", "margins"});
    QSizeF size = pageSize(node);
    enum class Orientation { Portrait, Landscape };
    // Landscape swaps the sides after the size is chosen: A4 becomes 297 x 210 mm.
    if (m_reader.choice(node, QStringLiteral("orientation"), Orientation::Portrait,
                        {{"portrait", Orientation::Portrait}, {"landscape", Orientation::Landscape}}) ==
        Orientation::Landscape)
        size.transpose();
    // Checked in mm; after a fault the size is still stored.
    if (size.width() <= 0 || size.height() <= 0)
        m_reader.fault(node, QStringLiteral("de pagina heeft geen maat"));
    m_layout.pageSize = size * NodeReader::pointsPerMm;
    readMargins(node);
}

void Builder::readMargins(const LayoutNode& node) {
    if (!node.has(QStringLiteral("margins")))
        return;
    QList<double> values;
    // Space-separated numbers in mm. A part that is no number or is negative empties the list and
    // ends the loop, so the count check below reports the whole attribute.
    for (const QString& part : node.value(QStringLiteral("margins")).split(u' ', Qt::SkipEmptyParts)) {
        bool ok = false;
        values << part.toDouble(&ok);
        if (!ok || values.last() < 0)
            values = {};
        if (values.isEmpty())
            break;
    }
    // One value serves all four sides.
    if (values.size() == 1)
        values = {values[0], values[0], values[0], values[0]};
    // The order given is top, right, bottom, left, while QMarginsF takes left, top, right, bottom:
    // "10 20 30 40" gives top 10, right 20, bottom 30 and left 40 mm. Two or three values are a
    // fault.
    if (values.size() != 4)
        m_reader.fault(node,
                       QStringLiteral("margins=\"%1\": één waarde, of vier (boven rechts onder links), in mm")
                           .arg(node.value(QStringLiteral("margins"))));
    else
        m_layout.margins = QMarginsF(values[3], values[0], values[1], values[2]) * NodeReader::pointsPerMm;
}

void Builder::readScript(const LayoutNode& node) {
    m_reader.allow(node, {});
    // The script text goes to the shared script host with the file name and the element's line. A
    // non-empty return is an error message and becomes a fault.
    const QString error = m_references.scripts().addScript(node.text, m_fileName, node.line);
    if (!error.isEmpty())
        m_reader.fault(node, QStringLiteral("script: %1").arg(error));
}

void Builder::readVariable(const LayoutNode& node) {
    m_reader.allow(node, {"name", "function", "expression", "reset", "dataset"});
    Variable variable;
    variable.name = m_reader.name(node);
    variable.line = node.line;
    variable.column = node.column;
    using Function = Variable::Function;
    // A missing function is a fault; reading continues with the default, sum.
    if (!node.has(QStringLiteral("function")))
        m_reader.fault(node, QStringLiteral("attribuut \"function\" ontbreekt (sum, count, average, minimum, "
                                            "maximum)"));
    variable.function = m_reader.choice(node, QStringLiteral("function"), Function::Sum,
                                        {{"sum", Function::Sum},
                                         {"count", Function::Count},
                                         {"average", Function::Average},
                                         {"minimum", Function::Minimum},
                                         {"maximum", Function::Maximum}});
    // Counts over the main dataset unless dataset names the main one or a detail dataset; a lookup
    // dataset or an unknown name is a fault.
    variable.dataset = m_layout.mainDataset;
    if (node.has(QStringLiteral("dataset"))) {
        variable.dataset = m_references.dataset(node.value(QStringLiteral("dataset")));
        if (variable.dataset < 0 ||
            (m_layout.datasets[size_t(variable.dataset)].role != Dataset::Role::Main &&
             m_layout.datasets[size_t(variable.dataset)].role != Dataset::Role::Detail))
            m_reader.fault(node, QStringLiteral("dataset=\"%1\" is niet de hoofddataset of een detaildataset")
                                     .arg(node.value(QStringLiteral("dataset"))));
    }
    const QString reset = node.value(QStringLiteral("reset"));
    // reset="group:Orders" looks up Orders among the names registered in pass one; an unregistered
    // name gives -1 and ends in the fault below.
    const int group = reset.startsWith(QLatin1String("group:")) ? m_references.group(reset.mid(6)) : -1;
    if (reset.isEmpty() || reset == QLatin1String("report")) {
        variable.reset = Variable::Reset::Report;
    } else if (reset == QLatin1String("page")) {
        variable.reset = Variable::Reset::Page;
    } else if (group >= 0) {
        variable.reset = Variable::Reset::Group;
        variable.group = group;
    } else {
        m_reader.fault(
            node, QStringLiteral("reset=\"%1\": kies report, page of group:NAAM van een groep").arg(reset));
    }
    // Read before the variable is added: a sum of column "km" named "km" sums the column.
    if (node.has(QStringLiteral("expression")))
        variable.expression =
            m_references.expression(node, node.value(QStringLiteral("expression")), variable.dataset);
    else if (variable.function != Function::Count)
        m_reader.fault(node, QStringLiteral("attribuut \"expression\" ontbreekt (alleen count telt zonder)"));
    // The variable is stored even when it has faults. addVariable() runs after the push and is
    // skipped for an empty name; a false result is reported as a name already used.
    m_layout.variables.push_back(variable);
    if (!variable.name.isEmpty() && !m_references.addVariable())
        m_reader.fault(node, QStringLiteral("er is al een variabele \"%1\"").arg(variable.name));
}

void Builder::readGroup(const LayoutNode& node) {
    m_reader.allow(node, {"name", "expression", "keepTogether", "reprintHeader", "newPage"});
    m_reader.childrenOnly(node, {"header", "footer"});
    Group group;
    group.name = m_reader.name(node);
    group.line = node.line;
    // Pass one registered each group name with its position. If the index found for this name is
    // not this group's position, another group shares the name.
    if (!group.name.isEmpty() && m_references.group(group.name) != int(m_layout.groups.size()))
        m_reader.fault(node, QStringLiteral("er is al een groep \"%1\"").arg(group.name));
    if (!node.has(QStringLiteral("expression")))
        m_reader.fault(node, QStringLiteral("attribuut \"expression\" ontbreekt"));
    else
        group.expression =
            m_references.expression(node, node.value(QStringLiteral("expression")), m_layout.mainDataset);
    using Keep = Group::KeepTogether;
    group.keepTogether = m_reader.choice(
        node, QStringLiteral("keepTogether"), Keep::WithFirstDetail,
        {{"none", Keep::None}, {"withFirstDetail", Keep::WithFirstDetail}, {"whole", Keep::Whole}});
    group.reprintHeader = m_reader.boolean(node, QStringLiteral("reprintHeader"), false);
    group.newPage = m_reader.boolean(node, QStringLiteral("newPage"), false);
    // Children can only be header or footer, so anything that is not a header fills the footer. A
    // repeated band is a fault, and the later one replaces the earlier.
    for (const LayoutNode& child : node.children) {
        Band& band = child.name == QLatin1String("header") ? group.header : group.footer;
        if (band.present)
            m_reader.fault(child, QStringLiteral("deze band staat al eerder in de groep"));
        band = m_bands.read(child, m_layout.mainDataset);
    }
    m_layout.groups.push_back(std::move(group));
}

void Builder::readSubDetail(const LayoutNode& node) {
    m_reader.allow(node, {"dataset"});
    m_reader.childrenOnly(node, {"header", "detail", "footer"});
    SubDetail sub;
    sub.line = node.line;
    sub.dataset = m_references.dataset(node.value(QStringLiteral("dataset")));
    // Only a dataset with the Detail role may drive a sub-detail; otherwise reading stops here and
    // the sub-detail is not added.
    if (sub.dataset < 0 || m_layout.datasets[size_t(sub.dataset)].role != Dataset::Role::Detail) {
        m_reader.fault(node, QStringLiteral("dataset=\"%1\" is geen detaildataset (een dataset met master)")
                                 .arg(node.value(QStringLiteral("dataset"))));
        return;
    }
    // These bands read fields of the sub-detail's own dataset; a child that is neither header nor
    // detail fills the footer.
    for (const LayoutNode& child : node.children) {
        Band& band = child.name == QLatin1String("header")   ? sub.header
                     : child.name == QLatin1String("detail") ? sub.detail
                                                             : sub.footer;
        band = m_bands.read(child, sub.dataset);
    }
    m_layout.subDetails.push_back(std::move(sub));
}

} // namespace

std::optional<Layout> LayoutLoader::load(const QString& fileName) {
    // Each call starts a fresh fault list and keeps the name that faultText() reports under.
    m_fileName = fileName;
    m_faults.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        m_faults.push_back(
            {0, 0, QStringLiteral("de layout kan niet gelezen worden: %1").arg(file.errorString())});
        return std::nullopt;
    }
    // The parser adds its own faults to the same list; when parsing fails there is nothing to
    // build.
    const std::optional<LayoutNode> root = LayoutXml::parse(file.readAll(), m_faults);
    if (!root)
        return std::nullopt;
    // The Builder writes into m_faults through its reference, so the faults from building remain
    // here after it is gone.
    return Builder(fileName, m_faults).build(*root);
}

QString LayoutLoader::faultText() const {
    // Uses the file name of the last load().
    return LayoutFault::lines(m_fileName, m_faults);
}

} // namespace zelvan::engine
