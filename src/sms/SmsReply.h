#pragma once

#include <QString>

namespace zelvan::sms {

// The two request forms a gateway may speak, chosen by con_sms_gateway (0: Post).
enum class SmsForm { Post, Get };

namespace SmsReply {

// What a gateway's reply means. Only the form's success code alone, white space around it aside, is a
// success. A reply that starts with one of the form's other codes, followed by its end, white space or a
// separator, gets that code's text. Any other reply (an HTML page, "0 messages accepted", a number inside
// a text) is reported as an unknown answer, shortened to one line, and never as sent. Empty for an empty
// reply.
QString resultText(SmsForm form, const QString& reply);

} // namespace SmsReply

} // namespace zelvan::sms
