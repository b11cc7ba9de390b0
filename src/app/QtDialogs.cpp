/*
 * Shows message boxes with Qt on the calling thread. Most of them block in a nested event loop
 * until they are closed, one stays open without waiting, and confirm turns the clicked button into
 * a yes or a no.
 */
#include "app/QtDialogs.h"

#include <QPushButton>

namespace zelvan::app {

void QtDialogs::information(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok);
    box.exec();
}

void QtDialogs::warning(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok);
    // Of these boxes, only the titled warning is kept above other windows.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

void QtDialogs::showInformation(const QString& text) {
    showStandard(QMessageBox::Information, informationTitle(), text);
}

void QtDialogs::showWarning(const QString& text) {
    showStandard(QMessageBox::Warning, warningTitle(), text);
}

void QtDialogs::showError(const QString& text) {
    showStandard(QMessageBox::Critical, errorTitle(), text);
}

void QtDialogs::showInformationWithoutWaiting(const QString& text) {
    // The box is made on the heap and deleted by Qt when it closes, since this method returns
    // while it is still open.
    auto* box = new QMessageBox(QMessageBox::Information, informationTitle(), text);
    box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

bool QtDialogs::confirm(const QString& text) {
    QMessageBox box(QMessageBox::Question, confirmationTitle(), text);
    QPushButton* yes = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
    box.addButton(QStringLiteral("&Nee"), QMessageBox::NoRole);
    box.exec();
    // Any answer but Ja returns false.
    return box.clickedButton() == yes;
}

void QtDialogs::showStandard(QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

} // namespace zelvan::app
