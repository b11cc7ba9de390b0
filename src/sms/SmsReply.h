#pragma once

#include <QString>
#include <QStringView>

namespace zelvan::sms {

// The two request forms a gateway may speak, chosen by con_sms_gateway (0: Post).
enum class SmsForm { Post, Get };

namespace SmsReply {

// What a gateway's reply means: the text of the last code in the form's table that stands in the reply
// as a whole number, or the reply itself when none does.
QString resultText(SmsForm form, const QString& reply);
// Whether code occurs in text with no digit directly before or after it: "0" is not found in "100".
bool containsNumber(QStringView text, QStringView code);

} // namespace SmsReply

} // namespace zelvan::sms
