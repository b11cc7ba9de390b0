/*
 * Shows the program's boxes through QMessageBox, with titles and OK buttons supplied by the base
 * class's title helpers.
 */
#pragma once

#include "core/Dialogs.h"

#include <QMessageBox>

namespace zelvan::app {

class QtDialogs : public core::Dialogs {
public:
    void information(const QString& title, const QString& text) override;
    void warning(const QString& title, const QString& text) override;
    void showInformation(const QString& text) override;
    void showWarning(const QString& text) override;
    void showError(const QString& text) override;
    void showInformationWithoutWaiting(const QString& text) override;
    bool confirm(const QString& text) override;

private:
    // Shared by the three untitled boxes, which differ only in icon and title.
    static void showStandard(QMessageBox::Icon icon, const QString& title, const QString& text);
};

} // namespace zelvan::app
