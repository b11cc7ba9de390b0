#include "mail/SmtpError.h"

namespace zelvan::mail {

SmtpError SmtpError::refusal(const SmtpReply& reply) {
    if (reply.code >= 500)
        return {reply.text(), Verdict::Permanent, true};
    // 421 announces that the server closes the connection; nothing is listening after it.
    if (reply.code >= 400)
        return {reply.text(), Verdict::Transient, reply.code != 421};
    return {reply.text(), Verdict::Transient, false};
}

} // namespace zelvan::mail
