#pragma once

#include "app/Program.h"
#include "app/THoofdschermUi.h"
#include "update/UpdateWindowDriver.h"

#include <QWidget>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace zelvan::core {
class Clock;
class Dialogs;
class ShellActions;
} // namespace zelvan::core

namespace zelvan::update {
class TQdrAppUpdate;
}

namespace zelvan::app {

// The main window on top of the program's core: its controls show the settings, its handlers wire the
// object that does the work, each inside the activity log's guard.
class THoofdscherm : public QWidget {
    Q_OBJECT

public:
    // programFolder: the folder of the executable, ending in "/". Without shell actions the window uses the
    // desktop's own.
    THoofdscherm(QString programFolder, const core::Clock& clock, core::Dialogs& dialogs,
                 QWidget* parent = nullptr, core::ShellActions* shell = nullptr);
    ~THoofdscherm() override;

    Program& program() { return m_program; }
    const THoofdschermUi& ui() const { return m_ui; }
    core::ActivityLog& log() { return m_program.log(); }
    QSystemTrayIcon& trayIcon() { return *RzTrayIcon1; }
    QMenu& popupMenu() { return *PopupMenu1; }
    QTimer& transparantiesTimer() { return m_program.schedulingTimer(); }
    db::MainConnection& ado() { return m_program.mainConnection(); }
    db::DataModel& dataModel() { return m_program.dataModel(); }
    update::TQdrAppUpdate& liveUpdate() { return *QdrAppUpdate1; }
    sms::TWebPost& webPost() { return m_program.webPost(); }

    void FormCreate();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Sluirten1Click();
    void Details1Click();
    void TrackTransparantieChange();
    void TransparantiesTimer();
    void SpeedButton4Click();
    void Update1Click();
    void Button2Click();

    // A named operation for whoever invokes it by name (QMetaObject::invokeMethod).
    Q_INVOKABLE void LogTransactie(int ritstaat, int rit, int wagen, int chauffeur, int code,
                                   const QString& opmerking);
    // Another: writes the invoice layout as a PDF; false after a failure, which it shows itself.
    Q_INVOKABLE bool DoShowInvoiceAsPDF(const QString& layoutFile, const QString& pdfFile);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setupTray();
    void connectHandlers();
    template <typename Sender, typename Signal>
    void onSignal(Sender* sender, Signal signal, void (THoofdscherm::*handler)());
    void bindSettings();
    void showSettings();
    void setCaption(const QString& caption);
    void setupLiveUpdate(core::Dialogs& dialogs, core::ShellActions* shell);

    Program m_program;
    THoofdschermUi m_ui;
    QSystemTrayIcon* RzTrayIcon1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Update1 = nullptr;
    QAction* Details1 = nullptr;
    QAction* Sluirten1 = nullptr;
    std::unique_ptr<core::ShellActions> m_desktop;
    update::QtUpdateWindows m_updateWindows;
    update::TQdrAppUpdate* QdrAppUpdate1 = nullptr;
    bool m_centred = false;
};

} // namespace zelvan::app
