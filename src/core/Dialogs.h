#pragma once

#include <QString>

namespace zelvan::core {

// Every modal box the program shows goes through here, so tests can answer them.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A box with its own title, an information icon and one OK button.
    virtual void information(const QString& title, const QString& text) = 0;
    // A box with its own title, a warning icon and one OK button, kept above every other window.
    virtual void warning(const QString& title, const QString& text) = 0;
    // The standard boxes, titled "Viruv Zelvan® informatie" / "waarschuwing" / "fout".
    virtual void showInformation(const QString& text) = 0;
    virtual void showWarning(const QString& text) = 0;
    virtual void showError(const QString& text) = 0;
    // The standard information box, left open while the caller goes on: an unattended run must not stop
    // on it. Implementations that never wait may show it like showInformation.
    virtual void showInformationWithoutWaiting(const QString& text) { showInformation(text); }
    // The standard confirmation box with "&Ja" and "&Nee"; true for "&Ja".
    virtual bool confirm(const QString& text) = 0;

    // The titles of the standard boxes.
    static QString informationTitle() { return QStringLiteral("Viruv Zelvan® informatie"); }
    static QString warningTitle() { return QStringLiteral("Viruv Zelvan® waarschuwing"); }
    static QString errorTitle() { return QStringLiteral("Viruv Zelvan® fout"); }
    static QString confirmationTitle() { return QStringLiteral("Viruv Zelvan® bevestiging"); }
};

} // namespace zelvan::core
