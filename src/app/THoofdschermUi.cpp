/*
 * Builds the main window's controls at fixed pixel positions: a 700 by 410 window holding a page
 * control with its tabs at the bottom, above a 60-pixel button bar. setupUi fills the struct's
 * pointers. Each tab is built without a parent by its own function and is reparented by addTab.
 * Fonts are set in pixels so the text matches the fixed geometry.
 */
#include "app/THoofdschermUi.h"
#include "app/ProgramName.h"

#include "app/Artwork.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zelvan::app {

namespace {
constexpr int kClientWidth = 700;
constexpr int kClientHeight = 410;
// The tab area gets 410 - 60 = 350 pixels, so the bar starts at y 350.
constexpr int kBottomBarHeight = 60;
// Row n's edit sits at y 16 + 30n, and its label two pixels lower at 18 + 30n.
constexpr int kEditLeft = 183;
constexpr int kRowHeight = 30;

QFont pixelFont(const QString& family, int pixels, bool bold = false) {
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Hints are kept with their controls but not shown: tooltips are off for the window, save one.
template <typename Widget> Widget* named(Widget* widget, const char* name, const char* hint = nullptr) {
    widget->setObjectName(QString::fromLatin1(name));
    if (hint)
        widget->setProperty("hint", QString::fromUtf8(hint));
    return widget;
}

QLabel* label(QWidget* parent, const QString& text, int x, int y, const QFont& font) {
    auto* result = new QLabel(text, parent);
    result->setFont(font);
    result->move(x, y);
    // Only a position is given, so adjustSize sizes the label to its text and font.
    result->adjustSize();
    return result;
}

QLineEdit* edit(QWidget* parent, int x, int y, int width) {
    auto* result = new QLineEdit(parent);
    result->setGeometry(x, y, width, 21);
    return result;
}
} // namespace

void THoofdschermUi::setupUi(QWidget* window) {
    window->setObjectName(QStringLiteral("Hoofdscherm"));
    window->setWindowTitle(programCaption());
    window->setFont(pixelFont(QStringLiteral("Arial"), 13));
    window->setFixedSize(kClientWidth, kClientHeight);

    RzPageControl1 = named(new QTabWidget(window), "RzPageControl1");
    RzPageControl1->setGeometry(0, 0, kClientWidth, kClientHeight - kBottomBarHeight);
    // The tabs sit below the pages, and neither the page control nor its tab bar takes keyboard
    // focus.
    RzPageControl1->setTabPosition(QTabWidget::South);
    RzPageControl1->setTabShape(QTabWidget::Triangular);
    RzPageControl1->setStyleSheet(QStringLiteral("QTabWidget::pane { background: white; }"));
    RzPageControl1->tabBar()->setFocusPolicy(Qt::NoFocus);
    RzPageControl1->setFocusPolicy(Qt::NoFocus);
    RzPageControl1->addTab(setupInstellingen(), QStringLiteral("Instellingen"));
    RzPageControl1->addTab(setupLogboek(), QStringLiteral("Logboek"));
    RzPageControl1->addTab(setupSms(), QStringLiteral("SMS"));
    RzPageControl1->addTab(setupInterval(), QStringLiteral("Interval"));
    RzPageControl1->addTab(setupUpdate(), QStringLiteral("Update"));
    // Index 0 opens the window on Instellingen, the first tab added.
    RzPageControl1->setCurrentIndex(0);

    setupBottomBar(window);
}

void THoofdschermUi::setupBottomBar(QWidget* window) {
    auto* bar = new QWidget(window);
    bar->setGeometry(0, kClientHeight - kBottomBarHeight, kClientWidth, kBottomBarHeight);
    const QFont font = pixelFont(QStringLiteral("Arial"), 12);
    // (60 - 43) / 2 gives 8 in integer division, so the 43-pixel buttons sit 8 pixels below the
    // bar's top.
    const int top = (kBottomBarHeight - 43) / 2;
    Button4 = named(new QPushButton(QStringLiteral("VERBERGEN NAAR TAAKBALK"), bar), "Button4");
    Button4->setGeometry(17, top, 304, 43);
    Button4->setFont(font);
    Button5 = named(new QPushButton(QStringLiteral("SLUITEN"), bar), "Button5");
    // Button5 ends at x 677, leaving 23 pixels on the right against Button4's 17 on the left.
    Button5->setGeometry(389, top, 288, 43);
    Button5->setFont(font);
}

QWidget* THoofdschermUi::setupInstellingen() {
    auto* tab = named(new QWidget, "Instellingen");
    const QFont labelFont = pixelFont(QStringLiteral("Tahoma"), 13, true);
    const QStringList captions{QStringLiteral("SQL server"),       QStringLiteral("Database"),
                               QStringLiteral("Inlognaam"),        QStringLiteral("Paswoord"),
                               QStringLiteral("Gebruikersnummer"), QStringLiteral("ODBC")};
    // Six labels at y 18, 48, up to 168; the edits below use the same rows.
    for (int row = 0; row < captions.size(); ++row)
        label(tab, captions[row], 16, 18 + row * kRowHeight, labelFont);

    xLoginServer = named(edit(tab, kEditLeft, 16, 354), "xLoginServer", "Locatie SQL database");
    xLoginDatabase = named(edit(tab, kEditLeft, 16 + kRowHeight, 258), "xLoginDatabase",
                           "Databasenaam Viruv Zelvan database");
    Button3 = named(new QPushButton(QStringLiteral("TEST"), tab), "Button3", "Test database verbinding");
    // x = 183 + 258 + 8 = 449 places TEST 8 pixels right of the database edit. y 44 with height 25
    // centres it on that edit's span of 46 to 67.
    Button3->setGeometry(kEditLeft + 258 + 8, 14 + kRowHeight, 75, 25);
    xLoginSQL = named(edit(tab, kEditLeft, 16 + 2 * kRowHeight, 258), "xLoginSQL", "Inlognaam SQL database");
    xPaswoordSQL =
        named(edit(tab, kEditLeft, 16 + 3 * kRowHeight, 258), "xPaswoordSQL", "Paswoord SQL database");
    xPaswoordSQL->setEchoMode(QLineEdit::Password);
    Gebruikersnummer = named(new QSpinBox(tab), "Gebruikersnummer", "Voer het gebruikersnummer in");
    Gebruikersnummer->setGeometry(kEditLeft, 16 + 4 * kRowHeight, 80, 21);
    // QSpinBox keeps any value it is given within 0 to 999.
    Gebruikersnummer->setRange(0, 999);
    Gebruikersnummer->setSingleStep(1);
    Gebruikersnummer->setValue(1);
    xODBC = named(edit(tab, kEditLeft, 16 + 5 * kRowHeight, 258), "xODBC", "ODBC / DSN naam database");
    for (QLineEdit* box : {xLoginServer, xLoginDatabase, xLoginSQL, xPaswoordSQL, xODBC})
        box->setFocusPolicy(Qt::ClickFocus);

    VODO_Controle =
        named(new QCheckBox(QStringLiteral("Controle inschakelen en gebruik maken van de interval"), tab),
              "VODO_Controle");
    VODO_Controle->move(16, 250);
    chkVerwijderen =
        named(new QCheckBox(QStringLiteral("Na verzenden bestanden verwijderen"), tab), "chkVerwijderen");
    chkVerwijderen->move(16, 275);

    auto* picture = new QLabel(tab);
    picture->setPixmap(Artwork::databaseClock());
    // x = 700 - 48 - 16 = 636 places the 48-pixel picture 16 pixels from the right edge.
    picture->setGeometry(kClientWidth - 48 - 16, 8, 48, 48);
    return tab;
}

QWidget* THoofdschermUi::setupLogboek() {
    auto* tab = named(new QWidget, "LogboekPanel");
    Logboek = named(new QPlainTextEdit(tab), "Logboek");
    Logboek->setFont(pixelFont(QStringLiteral("Arial"), 11));
    Logboek->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Lines do not wrap and both scroll bars always show, so long log lines scroll sideways.
    Logboek->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Logboek->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* layout = new QVBoxLayout(tab);
    // With zero margins the log fills the whole tab.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Logboek);
    return tab;
}

QWidget* THoofdschermUi::setupSms() {
    auto* tab = named(new QWidget, "TabSheet3");
    const QFont labelFont = pixelFont(QStringLiteral("Arial"), 13);
    label(tab, QStringLiteral("Testbericht *"), 16, 26, labelFont);
    SMSTestbericht = named(edit(tab, 150, 24, 500), "SMSTestbericht", "Testbericht");
    SMSTestbericht->setText(QStringLiteral("ZELVAN TESTBERICHT"));
    label(tab, QStringLiteral("SMS nummer:"), 16, 62, labelFont);
    SMSTestnummer = named(edit(tab, 150, 60, 500), "SMSTestnummer", "Testnummer");
    SMSTestnummer->setText(QStringLiteral("+316"));
    Button2 = named(new QPushButton(QStringLiteral("TEST"), tab), "Button2", "Verzenden van het bericht");
    // x = 650 - 75 = 575 aligns the button's right edge with the edits, which end at 150 + 500 =
    // 650.
    Button2->setGeometry(650 - 75, 96, 75, 25);
    return tab;
}

QWidget* THoofdschermUi::setupInterval() {
    auto* tab = named(new QWidget, "TabSheet1");
    label(tab, QStringLiteral("Transparantie"), 20, 20, pixelFont(QStringLiteral("Arial"), 13, true));
    TrackTransparantie = named(new QSlider(Qt::Horizontal, tab), "TrackTransparantie");
    TrackTransparantie->setGeometry(20, 45, 660, 40);
    // The range 1 to 60 keeps the value above zero; THoofdscherm stores it as intervalMinutes.
    TrackTransparantie->setRange(1, 60);
    TrackTransparantie->setValue(15);
    TrackTransparantie->setTickPosition(QSlider::TicksBelow);
    return tab;
}

QWidget* THoofdschermUi::setupUpdate() {
    auto* tab = named(new QWidget, "TabSheet4");
    auto* frame = new QFrame(tab);
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frame->setGeometry(20, 10, 660, 225);
    auto* logo = new QLabel(frame);
    logo->setPixmap(Artwork::logo());
    logo->setScaledContents(true);
    // x = 660 - 201 - 12 = 447 leaves a 12-pixel margin inside the frame's right edge; scaled
    // contents stretch the pixmap to 201 by 199.
    logo->setGeometry(660 - 201 - 12, 12, 201, 199);
    SpeedButton4 = named(new QPushButton(QStringLiteral("UPDATE CONTROLE"), tab), "SpeedButton4",
                         "Handmatig zoeken naar updates");
    SpeedButton4->setFlat(true);
    // The frame ends at y 235, so the full-width flat button sits 10 pixels below it.
    SpeedButton4->setGeometry(20, 245, 660, 65);
    return tab;
}

} // namespace zelvan::app
