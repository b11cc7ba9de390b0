/*
 * Turns a report mail into MIME bytes and an envelope, runs one SMTP dialogue and condenses the
 * result into a SendOutcome. send builds both, exchange owns the session and decides whether to
 * say goodbye after a failure, and dialogue walks through connect, greeting, optional STARTTLS and
 * login, size check, envelope and data in that order. Failures travel upward as exceptions and
 * become the outcome only in send, which then writes the log lines through report.
 */
#include "mail/SmtpTransmission.h"

#include "core/ActivityLog.h"
#include "core/AppError.h"
#include "core/Clock.h"
#include "mail/MimeMessage.h"
#include "mail/SmtpError.h"
#include "mail/SmtpSession.h"

#include <QFileInfo>
#include <QLocale>

namespace zelvan::mail {

// The SMTP envelope as checked Latin-1 addresses; its recipients may differ from the To header
// when envelopeRecipients is given.
struct SmtpTransmission::Envelope {
    QByteArray sender;
    QList<QByteArray> recipients;
};

namespace {

MimeMessage buildMessage(const ReportMail& mail, const QString& pdfPath, const QDateTime& date) {
    MimeMessage message;
    message.setFrom(mail.sender);
    message.setSubject(mail.subject);
    message.setTo(mail.recipients);
    message.setHtmlLines(mail.letter);
    // The attachment is optional: with no file at pdfPath the message carries the letter alone.
    if (QFileInfo(pdfPath).isFile())
        message.attachFile(pdfPath);
    message.setDate(date);
    // Without a given messageId the message keeps its own; send reads back whichever id it ends up
    // with.
    if (!mail.messageId.isEmpty())
        message.setMessageId(mail.messageId);
    return message;
}

// Called from send outside its try, so anything checkedAddress throws reaches send's caller before
// a connection exists.
QList<QByteArray> checkedAddresses(const QList<MailAddress>& addresses) {
    QList<QByteArray> checked;
    for (const MailAddress& address : addresses)
        checked << address.checkedAddress().toLatin1();
    return checked;
}

void authenticate(SmtpSession& session, const CompanySettings& company) {
    // User name and password each go as one base64 line, each answered by 334; only 235 after the
    // password counts as logged in, and any other code makes command throw.
    session.command("AUTH LOGIN", 334);
    session.command(company.SmtpUser.toUtf8().toBase64(), 334);
    session.command(company.SmtpPassword.toUtf8().toBase64(), 235);
}

// STARTTLS, and the login when the server offers LOGIN; returns the server's greeting under TLS.
SmtpReply secure(SmtpSession& session, const CompanySettings& company, const SmtpReply& plainHello) {
    // The last argument is true for every error raised once connected and false for the settings
    // checks in dialogue; exchange sends QUIT only when serverListening is set.
    if (!plainHello.offers(QStringLiteral("STARTTLS")))
        throw SmtpError(
            QStringLiteral("De SMTP-server %1 biedt geen STARTTLS aan; het bericht is niet verzonden")
                .arg(company.SmtpServer),
            SmtpError::Verdict::Transient, true);
    // After the handshake the server's plaintext offers no longer count (RFC 3207), so EHLO is
    // sent again and only the new reply decides on login.
    session.startTls();
    const SmtpReply hello = session.greet();
    // Without SmtpLogin, a user, or an offer of LOGIN the session simply goes on unauthenticated.
    const bool hasUser = company.SmtpLogin && !company.SmtpUser.isEmpty();
    if (hasUser && hello.offersAuth(QStringLiteral("LOGIN")))
        authenticate(session, company);
    return hello;
}

// A server that announces its limit would refuse a larger message only after the whole upload.
void checkSize(const SmtpReply& hello, qsizetype messageSize) {
    const qint64 limit = hello.sizeLimit();
    // A limit of 0 or below is not checked. With a limit of 10000000, a 12000000-byte message
    // throws Permanent and a 9000000-byte one passes.
    if (limit <= 0 || messageSize <= limit)
        return;
    // Groups the digits with dots, as in 10.000.000.
    const QLocale dutch(QLocale::Dutch, QLocale::Netherlands);
    throw SmtpError(QStringLiteral("Het bericht is te groot voor de SMTP-server: %1 bytes, de server neemt "
                                   "hoogstens %2 bytes aan; het bericht is niet verzonden")
                        .arg(dutch.toString(qint64(messageSize)), dutch.toString(limit)),
                    SmtpError::Verdict::Permanent, true);
}

QString refusalText(const RecipientRefusal& refusal) {
    return QStringLiteral("Ontvanger %1 geweigerd: %2").arg(refusal.address, refusal.reply);
}

// Every recipient refused: the message has nowhere to go. It may go later only if every refusal may pass.
SmtpError everyRecipientRefused(const QList<RecipientRefusal>& refused) {
    QStringList texts;
    // Starts true, so one refusal that is not transient makes the whole verdict Permanent.
    bool transient = true;
    for (const RecipientRefusal& refusal : refused) {
        texts << refusalText(refusal);
        transient = transient && refusal.isTransient();
    }
    return {texts.join(QStringLiteral("; ")),
            transient ? SmtpError::Verdict::Transient : SmtpError::Verdict::Permanent, true};
}

void fail(SendOutcome& outcome, const QString& error, SmtpError::Verdict verdict) {
    outcome.accepted = false;
    // Recipients taken in the envelope got nothing once the dialogue failed; refused keeps what
    // was collected.
    outcome.acceptedRecipients.clear();
    outcome.error = error;
    outcome.transient = verdict == SmtpError::Verdict::Transient;
    outcome.unknown = verdict == SmtpError::Verdict::Unknown;
}

} // namespace

SmtpTransmission::SmtpTransmission(core::ActivityLog& log, const core::Clock& clock, int minuteMs)
    : m_log(log), m_clock(clock), m_minuteMs(minuteMs) {}

int SmtpTransmission::serverPort(const CompanySettings& company) {
    // TLS on port 465 gives 25; TLS on 587 stays 587; without TLS, 465 stays 465.
    return company.SmtpTls && company.SmtpPort == 465 ? 25 : company.SmtpPort;
}

SendOutcome SmtpTransmission::send(const ReportMail& mail, const CompanySettings& company,
                                   const QString& pdfPath) {
    const MimeMessage message = buildMessage(mail, pdfPath, m_clock.now());
    const QByteArray bytes = message.toBytes();
    const Envelope envelope{
        mail.sender.checkedAddress().toLatin1(),
        checkedAddresses(mail.envelopeRecipients.isEmpty() ? mail.recipients : mail.envelopeRecipients)};
    SendOutcome outcome;
    // Set before the exchange, so a failed or unknown outcome still carries the Message-ID.
    outcome.messageId = message.messageId();
    try {
        exchange(company, envelope, bytes, outcome);
    } catch (const SmtpError& error) {
        fail(outcome, error.message(), error.verdict());
    } catch (const core::AppError& error) {
        // A reply that breaks the protocol: the server may well behave at the next try.
        fail(outcome, error.message(), SmtpError::Verdict::Transient);
    }
    // Runs after failure and success alike; exceptions other than SmtpError and AppError pass
    // through without a log line.
    report(outcome);
    return outcome;
}

void SmtpTransmission::exchange(const CompanySettings& company, const Envelope& envelope,
                                const QByteArray& message, SendOutcome& outcome) const {
    // Lives only in this call; its destructor drops the connection on the returning and the
    // throwing path.
    SmtpSession session(m_minuteMs);
    try {
        dialogue(session, company, envelope, message, outcome);
    } catch (const SmtpError& error) {
        // RFC 5321 asks for a goodbye after a refusal too; a server that logs "lost connection" for
        // every failed login looks like an attack to its administrator.
        if (error.serverListening())
            session.quit();
        // Rethrown so that send turns it into the outcome.
        throw;
    }
    // Reached only when dialogue returned, so the outcome is accepted here.
    announceAcceptance(outcome);
    session.quit();
}

void SmtpTransmission::dialogue(SmtpSession& session, const CompanySettings& company,
                                const Envelope& envelope, const QByteArray& message,
                                SendOutcome& outcome) const {
    // Both settings checks come before open and carry serverListening false, as there is no
    // connection yet.
    const int port = serverPort(company);
    if (port < 1 || port > 65535)
        throw SmtpError(QStringLiteral("Ongeldige SMTP-poort: %1").arg(port), SmtpError::Verdict::Permanent,
                        false);
    if (company.SmtpServer.trimmed().isEmpty())
        throw SmtpError(QStringLiteral("Geen SMTP-server ingesteld; het bericht is niet verzonden"),
                        SmtpError::Verdict::Permanent, false);
    session.open(company.SmtpServer, quint16(port));
    const SmtpReply plainHello = session.greet();
    // Without SmtpTls the plaintext greeting is used as is and no login happens, even with
    // credentials set.
    const SmtpReply hello = company.SmtpTls ? secure(session, company, plainHello) : plainHello;
    // Checked against the greeting that counts, the TLS one when secured, before MAIL FROM.
    checkSize(hello, message.size());
    sendEnvelope(session, envelope, outcome);
    outcome.serverReply = session.sendMessage(message).text();
    // Set only after sendMessage returned; a throw leaves it false.
    outcome.accepted = true;
}

void SmtpTransmission::sendEnvelope(SmtpSession& session, const Envelope& envelope, SendOutcome& outcome) {
    // Any reply but 250 throws before a recipient is tried.
    session.command("MAIL FROM:<" + envelope.sender + '>', 250);
    for (const QByteArray& recipient : envelope.recipients) {
        const SmtpReply reply = session.recipient(recipient);
        // Codes below 400 count as taken; 4xx and 5xx go to refused with the server's text.
        if (reply.code < 400)
            outcome.acceptedRecipients << QString::fromLatin1(recipient);
        else
            outcome.refused << RecipientRefusal{QString::fromLatin1(recipient), reply.code, reply.text()};
    }
    // Without any recipient at all the server is left to refuse the data, as it will.
    if (!envelope.recipients.isEmpty() && outcome.acceptedRecipients.isEmpty())
        throw everyRecipientRefused(outcome.refused);
}

void SmtpTransmission::announceAcceptance(const SendOutcome& outcome) const {
    if (!m_acceptedHandler)
        return;
    try {
        m_acceptedHandler(outcome);
    } catch (const std::exception& error) {
        m_log.AddLogLine(core::errorMessage(error));
    }
}

void SmtpTransmission::report(const SendOutcome& outcome) const {
    // A failure gives one line, the error text; an accepted send gives one per refused recipient,
    // none when all were taken.
    if (!outcome.accepted) {
        m_log.AddLogLine(outcome.error);
        return;
    }
    for (const RecipientRefusal& refusal : outcome.refused)
        m_log.AddLogLine(refusalText(refusal));
}

} // namespace zelvan::mail
