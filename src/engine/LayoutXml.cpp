#include "engine/LayoutXml.h"

#include <QSet>
#include <QXmlStreamReader>

namespace zelvan::engine {

namespace {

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

// The few names of elements and attributes, each held once: every node refers to the same text.
class SharedNames {
public:
    QString shared(QStringView name) {
        const auto known = m_names.constFind(name.toString());
        if (known != m_names.cend())
            return *known;
        return *m_names.insert(name.toString());
    }

private:
    QSet<QString> m_names;
};

// No element of the format lies more than a few levels deep; the limit keeps a hostile file from
// exhausting the stack when its nodes are checked and freed.
constexpr size_t kMaximumDepth = 32;

} // namespace

namespace LayoutXml {

std::optional<LayoutNode> parse(const QByteArray& bytes, std::vector<LayoutFault>& faults) {
    QXmlStreamReader reader(bytes);
    const SourcePlaces places(bytes);
    SharedNames names;
    std::vector<LayoutNode> stack;
    std::optional<LayoutNode> root;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (stack.size() == kMaximumDepth) {
                faults.push_back(
                    {int(reader.lineNumber()), int(reader.columnNumber()) + 1,
                     QStringLiteral("elementen liggen dieper genest dan %1 niveaus").arg(kMaximumDepth)});
                return std::nullopt;
            }
            LayoutNode node;
            node.name = names.shared(reader.name());
            const QXmlStreamAttributes attributes = reader.attributes();
            node.attributes.reserve(size_t(attributes.size()));
            for (const QXmlStreamAttribute& attribute : attributes)
                node.attributes.emplace_back(names.shared(attribute.name()), attribute.value().toString());
            std::tie(node.line, node.column) = places.tagStart(reader.lineNumber(), reader.columnNumber());
            stack.push_back(std::move(node));
            break;
        }
        case QXmlStreamReader::Characters:
            if (!stack.empty())
                stack.back().text += reader.text();
            break;
        case QXmlStreamReader::EndElement: {
            LayoutNode done = std::move(stack.back());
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

} // namespace LayoutXml

} // namespace zelvan::engine
