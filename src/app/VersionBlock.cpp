/*
 * Parses a VS_VERSIONINFO byte block into a tree of nodes, each holding a key, its raw value bytes
 * and its children, and answers lookups from that tree. The constructor parses once from offset 0.
 * parse recurses into children for up to four levels. The accessors walk the stored root by
 * case-insensitive key.
 */
#include "app/VersionBlock.h"

#include "app/LittleEndian.h"

namespace zelvan::app {

namespace {

constexpr int headerSize = 6; // wLength, wValueLength, wType
constexpr quint16 textValue = 1;
constexpr quint32 fixedFileInfoSignature = 0xFEEF04BD;
constexpr int fixedFileInfoSize = 52;
// VS_VERSIONINFO > StringFileInfo > string table > string: nothing deeper is ever looked up.
constexpr int deepestLevel = 4;

using LittleEndian::word16;
using LittleEndian::word32;

// Rounds up to a multiple of four: 13 becomes 16, and 16 stays 16.
int alignedTo32Bits(int offset) {
    return (offset + 3) & ~3;
}

} // namespace

VersionBlock::VersionBlock(const QByteArray& bytes) {
    int length = 0;
    // A block that fails to parse leaves m_root empty, so every accessor returns nullopt.
    m_root = parse(bytes, 0, int(bytes.size()), 1, length);
}

// The structure at offset at, which must end by end; length receives its wLength.
std::optional<VersionBlock::Node> VersionBlock::parse(const QByteArray& bytes, int at, int end, int depth,
                                                      int& length) {
    if (end - at < headerSize)
        return std::nullopt;
    length = word16(bytes, at);
    const quint16 valueLength = word16(bytes, at + 2);
    const quint16 type = word16(bytes, at + 4);
    // wLength must cover at least the header and must fit inside the parent's range.
    if (length < headerSize || length > end - at)
        return std::nullopt;
    const int nodeEnd = at + length;

    Node node;
    int offset = at + headerSize;
    // The key is read as UTF-16 code units until a zero unit or the end of the node.
    while (offset + 2 <= nodeEnd && word16(bytes, offset) != 0) {
        node.key.append(QChar(word16(bytes, offset)));
        offset += 2;
    }
    if (offset + 2 > nodeEnd)
        return std::nullopt; // key without its terminating zero
    offset = alignedTo32Bits(offset + 2);

    // For a text value, wValueLength counts 16-bit characters, so a length of 5 means 10 bytes;
    // for any other type it counts bytes.
    const int valueSize = type == textValue ? 2 * valueLength : valueLength;
    if (valueSize > 0) {
        if (valueSize > nodeEnd - offset)
            return std::nullopt;
        node.value = bytes.mid(offset, valueSize);
        offset = alignedTo32Bits(offset + valueSize);
    }

    // A child that fails to parse ends the loop, which drops it and its later siblings but keeps
    // the earlier ones.
    while (depth < deepestLevel && nodeEnd - offset >= headerSize) {
        int childLength = 0;
        std::optional<Node> child = parse(bytes, offset, nodeEnd, depth + 1, childLength);
        if (!child)
            break;
        node.children.append(std::move(*child));
        // Children start on four-byte boundaries, so the next offset is rounded up after each
        // child's wLength.
        offset = alignedTo32Bits(offset + childLength);
    }
    return node;
}

const VersionBlock::Node* VersionBlock::Node::child(const QString& name) const {
    for (const Node& node : children) {
        if (node.key.compare(name, Qt::CaseInsensitive) == 0)
            return &node;
    }
    return nullptr;
}

std::optional<VersionBlock::FixedFileInfo> VersionBlock::fixedFileInfo() const {
    // The value must hold at least 52 bytes and start with the signature. The nine fields are read
    // four bytes apart, starting at offset 8.
    if (!m_root || m_root->value.size() < fixedFileInfoSize ||
        word32(m_root->value, 0) != fixedFileInfoSignature)
        return std::nullopt;
    const QByteArray& v = m_root->value;
    return FixedFileInfo{word32(v, 8),  word32(v, 12), word32(v, 16), word32(v, 20), word32(v, 24),
                         word32(v, 28), word32(v, 32), word32(v, 36), word32(v, 40)};
}

std::optional<VersionBlock::Translation> VersionBlock::firstTranslation() const {
    const Node* files = m_root ? m_root->child(QStringLiteral("VarFileInfo")) : nullptr;
    const Node* translations = files ? files->child(QStringLiteral("Translation")) : nullptr;
    if (!translations || translations->value.size() < 4)
        return std::nullopt;
    return Translation{word16(translations->value, 0), word16(translations->value, 2)};
}

std::optional<QString> VersionBlock::string(const QString& code, const QString& key) const {
    const Node* files = m_root ? m_root->child(QStringLiteral("StringFileInfo")) : nullptr;
    const Node* table = files ? files->child(code) : nullptr;
    const Node* entry = table ? table->child(key) : nullptr;
    if (!entry)
        return std::nullopt;
    QString text;
    // The value is read as UTF-16 up to the first zero unit; if there is no terminator, all units
    // are kept.
    for (int at = 0; at + 2 <= entry->value.size() && word16(entry->value, at) != 0; at += 2)
        text.append(QChar(word16(entry->value, at)));
    return text;
}

} // namespace zelvan::app
