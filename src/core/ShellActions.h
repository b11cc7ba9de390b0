#pragma once

#include <QString>
#include <QStringList>

namespace zelvan::core {

// What the program asks of the desktop: open a page, start another program, end itself. Behind one small
// interface so that tests see what would have happened without a browser opening or the program ending.
class ShellActions {
public:
    virtual ~ShellActions() = default;
    // Opens the address with the desktop's handler: a web page in the default browser, a file (file://) in
    // the program for its type; the outcome is not examined.
    virtual void openUrl(const QString& url) = 0;
    // Starts the program on its own, without a shell, with exactly these arguments.
    virtual bool startDetached(const QString& program, const QStringList& arguments) = 0;
    // Asks the application to end once control returns to its event loop.
    virtual void requestQuit() = 0;
};

} // namespace zelvan::core
