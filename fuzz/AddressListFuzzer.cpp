/*
 * Checks the address list parser and the message writer against arbitrary input. The input is
 * parsed as an address list; each mailbox whose checked address comes back without an AppError
 * must be at most 254 characters, contain "@" and be printable ASCII, or the run aborts. Mailboxes
 * that raise AppError are skipped. The rest go into one message, with the raw input as its
 * subject, and its bytes are checked line by line.
 */
#include "FuzzInput.h"

#include "core/AppError.h"
#include "mail/MailAddress.h"
#include "mail/MimeMessage.h"

using namespace zelvan::core;
using namespace zelvan::mail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString list = QString::fromUtf8(FuzzInput::bytes(data, size));
    QList<MailAddress> usable;
    // Mailboxes that raise AppError are left out of the message.
    for (const MailAddress& mailbox : MailAddress::parseList(list)) {
        try {
            const QString address = mailbox.checkedAddress();
            FuzzInput::require(address.size() <= 254 && address.contains(QLatin1Char('@')));
            FuzzInput::require(std::all_of(address.begin(), address.end(), [](QChar c) {
                return c.unicode() >= 0x20 && c.unicode() < 0x7F;
            }));
            usable << mailbox;
        } catch (const AppError&) {
        }
    }
    if (usable.isEmpty())
        return 0;
    // Whatever the names hold, the header stays lines of RFC 5322 ended by CRLF.
    MimeMessage message;
    message.setFrom(usable.first());
    message.setTo(usable);
    message.setSubject(list);
    const QByteArray bytes = message.toBytes();
    for (const QByteArray& line : bytes.split('\n')) {
        // Splitting on '\n' leaves each line's '\r' in place, so the 999 limit counts it, and a
        // '\r' anywhere before the last byte is a bare CR.
        FuzzInput::require(line.size() <= 999 && !line.chopped(line.endsWith('\r') ? 1 : 0).contains('\r'));
    }
    // Equal counts of '\n' and "\r\n" mean every LF follows a CR.
    FuzzInput::require(bytes.endsWith("\r\n") && !bytes.contains("\n\n") &&
                       bytes.count('\n') == bytes.count("\r\n"));
    return 0;
}
