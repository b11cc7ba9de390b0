#include "FuzzInput.h"

#include "core/AppError.h"
#include "mail/SmtpReplyReader.h"

using namespace zelvan::core;
using namespace zelvan::mail;

namespace {

struct Outcome {
    QList<SmtpReply> replies;
    bool failed = false;
};

// Feeds the bytes in pieces of the given size, taking every reply as soon as it is complete.
Outcome read(const QByteArray& bytes, qsizetype piece) {
    Outcome outcome;
    SmtpReplyReader reader;
    try {
        for (qsizetype start = 0; start < bytes.size(); start += piece) {
            reader.receive(bytes.mid(start, piece));
            while (const std::optional<SmtpReply> reply = reader.next())
                outcome.replies << *reply;
        }
    } catch (const AppError&) {
        outcome.failed = true;
    }
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte chooses how the rest arrives: a server's bytes may be cut anywhere.
    const qsizetype piece = 1 + data[0] % 16;
    const QByteArray bytes = FuzzInput::bytes(data + 1, size - 1);
    const Outcome whole = read(bytes, std::max<qsizetype>(bytes.size(), 1));
    const Outcome pieces = read(bytes, piece);
    for (const SmtpReply& reply : pieces.replies) {
        FuzzInput::require(reply.code >= 200 && reply.code <= 599);
        FuzzInput::require(!reply.lines.isEmpty() && reply.lines.size() <= SmtpReplyReader::kMaxReplyLines);
        reply.offers(QStringLiteral("STARTTLS"));
        reply.offersAuth(QStringLiteral("LOGIN"));
    }
    // Within one reply's limit, how the bytes were cut must not change what was read.
    if (bytes.size() <= SmtpReplyReader::kMaxReplyBytes) {
        FuzzInput::require(whole.failed == pieces.failed);
        FuzzInput::require(whole.replies.size() == pieces.replies.size());
        for (qsizetype i = 0; i < whole.replies.size(); ++i)
            FuzzInput::require(whole.replies[i].code == pieces.replies[i].code &&
                               whole.replies[i].lines == pieces.replies[i].lines);
    }
    return 0;
}
