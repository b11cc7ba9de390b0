/*
 * Holds the main window's control pointers and the functions that create them.
 */
#pragma once

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QWidget;

namespace zelvan::app {

// The controls of the main window with their design-time names, captions, hints and start values.
struct THoofdschermUi {
    // Every pointer is null until setupUi runs; the widgets then belong to the window through Qt
    // parenting, not to this struct.
    QTabWidget* RzPageControl1 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button5 = nullptr;

    // "Instellingen"
    QLineEdit* xLoginServer = nullptr;
    QLineEdit* xLoginDatabase = nullptr;
    QLineEdit* xLoginSQL = nullptr;
    QLineEdit* xPaswoordSQL = nullptr;
    QPushButton* Button3 = nullptr;
    QSpinBox* Gebruikersnummer = nullptr;
    QLineEdit* xODBC = nullptr;
    QCheckBox* VODO_Controle = nullptr;
    QCheckBox* chkVerwijderen = nullptr;

    // "Logboek"
    QPlainTextEdit* Logboek = nullptr;

    // "SMS"
    QLineEdit* SMSTestbericht = nullptr;
    QLineEdit* SMSTestnummer = nullptr;
    QPushButton* Button2 = nullptr;

    // "Interval"
    QSlider* TrackTransparantie = nullptr;

    // "Update"
    QPushButton* SpeedButton4 = nullptr;

    // Call once on the window: it sets the title, font and fixed size, fills every pointer and
    // adds the five tabs.
    void setupUi(QWidget* window);

private:
    // Each tab builder returns a new widget with no parent, which addTab in setupUi takes over.
    void setupBottomBar(QWidget* window);
    QWidget* setupInstellingen();
    QWidget* setupLogboek();
    QWidget* setupSms();
    QWidget* setupInterval();
    QWidget* setupUpdate();
};

} // namespace zelvan::app
