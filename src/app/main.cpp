#include "app/InstanceLock.h"
#include "app/LogFile.h"
#include "app/ProgramName.h"
#include "app/QtDialogs.h"
#include "app/SelfCheck.h"
#include "app/StandardErrorLog.h"
#include "app/THoofdscherm.h"
#include "app/TerminationSignals.h"
#include "app/ZelvanApplication.h"
#include "core/AppError.h"
#include "core/Clock.h"
#include "core/LoggingDialogs.h"
#include "update/UnfinishedUpdate.h"

#include <QCommandLineParser>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>

using namespace zelvan::core;
using namespace zelvan::app;

namespace {
// How a start runs the program, chosen on its command line.
enum class RunMode {
    Desktop,   // the window and its tray icon
    Headless,  // the scheduler alone: no window, display or tray, and no box waits for a click
    RunOnce,   // one scheduling tick as headless, then the end; the exit status says whether all went out
    Status,    // the delivery ledger printed, then the end; the exit status says whether a person is needed
    SelfCheck, // the updater's check of a new release: version and settings read, nothing else
};

// A due report was not made or not mailed, or the tick failed; with --status: a delivery failed or unknown.
constexpr int kReportsNotSent = 1;
constexpr int kUsageError = 2;
// Another copy holds the program folder, or its lock cannot be made.
constexpr int kFolderTaken = 3;

void print(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

// Read before the application object exists: a headless run must choose its platform first, and help or a
// wrong option needs no display. Help and errors end the process here.
RunMode readCommandLine(int argc, char* argv[], QString& selfCheckFolder) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        programCaption() + QStringLiteral(": rapporten volgens planning, SMS-test en live update."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Toont deze hulp."));
    const QCommandLineOption headless(
        QStringLiteral("headless"),
        QStringLiteral(
            "Draait de planning zonder venster, scherm of systeemvak. Elke melding wordt een logregel "
            "en krijgt haar standaardantwoord."));
    const QCommandLineOption runOnce(
        QStringLiteral("run-once"),
        QStringLiteral(
            "Voert één ronde van de planning uit, ook als de planning uit staat, zonder venster "
            "en met het logboek op de standaardfout, en stopt. Afsluitstatus 0 alleen als elk "
            "rapport dat aan de beurt was, gemaakt en verzonden is. Het instellingenbestand blijft "
            "zoals het was."));
    const QCommandLineOption selfCheck(
        QStringLiteral("self-check"),
        QStringLiteral("Leest de versie en het instellingenbestand (van de programmamap of van de map die "
                       "volgt), meldt \"ZelvanVODO <versie>\" en stopt met 0; verandert niets."));
    const QCommandLineOption status(
        QStringLiteral("status"),
        QStringLiteral("Toont de open leveringen (mislukt, onbekend, bezig) en de laatste leveringen uit "
                       "het leveringsregister, een regel per levering, en stopt. Afsluitstatus 0 alleen als "
                       "geen levering mislukt of onbekend is."));
    parser.addOptions({help, headless, runOnce, status, selfCheck});
    QStringList arguments;
    for (int index = 0; index < argc; ++index)
        arguments.append(QString::fromLocal8Bit(argv[index]));
    const bool parsed = parser.parse(arguments);
    const qsizetype positional = parser.positionalArguments().size();
    const bool understood = parsed && (positional == 0 || (parser.isSet(selfCheck) && positional == 1));
    if (understood && !parser.isSet(help)) {
        if (parser.isSet(selfCheck)) {
            selfCheckFolder = parser.positionalArguments().value(0);
            return RunMode::SelfCheck;
        }
        if (parser.isSet(runOnce))
            return RunMode::RunOnce;
        if (parser.isSet(status))
            return RunMode::Status;
        return parser.isSet(headless) ? RunMode::Headless : RunMode::Desktop;
    }

    // The help text names the executable as the application object reports it; this one needs no display.
    const QCoreApplication printer(argc, argv);
    if (understood) {
        print(stdout, parser.helpText());
        std::exit(EXIT_SUCCESS);
    }
    const QString error = parser.errorText().isEmpty() ? QStringLiteral("Onbekend argument: ") +
                                                             parser.positionalArguments().join(u' ')
                                                       : parser.errorText();
    print(stderr, error + QLatin1Char('\n') + parser.helpText());
    std::exit(kUsageError);
}

// Said where whoever started it looks: standard error always (a service's journal), and a box on a desktop.
void refuseStart(RunMode mode, const QString& message) {
    print(stderr, message + QLatin1Char('\n'));
    if (mode == RunMode::Desktop)
        QtDialogs().showError(message);
}
} // namespace

int main(int argc, char* argv[]) {
    QString selfCheckFolder;
    const RunMode mode = readCommandLine(argc, argv, selfCheckFolder);
    if (mode == RunMode::SelfCheck)
        return SelfCheck::run(selfCheckFolder);
    zelvan::update::UnfinishedUpdate::handOver(argc, argv);
    // The offscreen platform needs no display, so the service also runs where no desktop session exists.
    if (mode != RunMode::Desktop)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ZelvanApplication app(argc, argv);
    ZelvanApplication::setApplicationName(programCaption());
    // The window hides to the tray; only an explicit close ends the program, never the last box closing.
    ZelvanApplication::setQuitOnLastWindowClosed(false);
    const QString programFolder = ZelvanApplication::applicationDirPath() + QLatin1Char('/');

    // Installed before the lock shows this copy as the owner: a stop request from then on, even during
    // start-up, ends the program in order instead of killing it.
    TerminationSignals terminationSignals;
    // Taken before anything touches the folder, and held until the settings have been written at the end.
    // Reading the ledger changes nothing, so it needs no lock and works beside a running copy.
    InstanceLock instanceLock(programFolder);
    try {
        if (mode != RunMode::Status)
            instanceLock.acquire();
    } catch (const AppError& refusal) {
        refuseStart(mode, refusal.message());
        return kFolderTaken;
    }

    SystemClock clock;
    // Made before the window, so that the lines the window writes while it closes still reach the file.
    LogFile logFile(programFolder + QStringLiteral("Logs"), clock);
    QtDialogs desktopDialogs;
    LoggingDialogs headlessDialogs;
    Dialogs& dialogs = mode == RunMode::Desktop ? static_cast<Dialogs&>(desktopDialogs) : headlessDialogs;
    THoofdscherm Hoofdscherm(programFolder, clock, dialogs);
    app.setActivityLog(&Hoofdscherm.log());
    headlessDialogs.setActivityLog(&Hoofdscherm.log());
    StandardErrorLog::follow(Hoofdscherm.log(), mode == RunMode::RunOnce || mode == RunMode::Status);
    logFile.follow(Hoofdscherm.log());

    QObject::connect(&terminationSignals, &TerminationSignals::terminationRequested, &Hoofdscherm,
                     &QWidget::close);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &Hoofdscherm,
                     [&](QSessionManager&) { Hoofdscherm.close(); });

    switch (mode) {
    case RunMode::Desktop:
        Hoofdscherm.trayIcon().show();
        Hoofdscherm.show();
        break;
    case RunMode::Headless:
    case RunMode::SelfCheck: // answered before the application object exists
        // Neither window nor tray icon: the offscreen platform has no tray to show it in.
        break;
    case RunMode::RunOnce: {
        const bool allSent = Hoofdscherm.runOnce();
        app.setActivityLog(nullptr);
        return allSent ? EXIT_SUCCESS : kReportsNotSent;
    }
    case RunMode::Status: {
        QTextStream out(stdout);
        const bool healthy = Hoofdscherm.printStatus(out);
        out.flush();
        app.setActivityLog(nullptr);
        return healthy ? EXIT_SUCCESS : kReportsNotSent;
    }
    }
    const int result = ZelvanApplication::exec();
    app.setActivityLog(nullptr);
    return result;
}
