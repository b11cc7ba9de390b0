#include "app/InstanceLock.h"
#include "app/LogFile.h"
#include "app/Program.h"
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
#include <QScopeGuard>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>
#include <memory>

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

// Read before the application object exists: the mode chooses its kind, and help or a wrong option needs
// no display. Help and errors end the process here.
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

// The window and its tray icon on top of the program's core, until the window closes.
int runDesktop(ZelvanApplication& app, const QString& programFolder, const Clock& clock, LogFile& logFile,
               TerminationSignals& terminationSignals) {
    QtDialogs dialogs;
    THoofdscherm Hoofdscherm(programFolder, clock, dialogs);
    app.setActivityLog(&Hoofdscherm.log());
    const auto unguard = qScopeGuard([&] { app.setActivityLog(nullptr); });
    StandardErrorLog::follow(Hoofdscherm.log());
    logFile.follow(Hoofdscherm.log());
    QObject::connect(&terminationSignals, &TerminationSignals::terminationRequested, &Hoofdscherm,
                     &QWidget::close);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &Hoofdscherm,
                     [&](QSessionManager&) { Hoofdscherm.close(); });
    Hoofdscherm.trayIcon().show();
    Hoofdscherm.show();
    return ZelvanApplication::exec();
}

// The program's core alone: no widget, no display, and every box a log line with its default answer.
int runWithoutWindow(RunMode mode, EventGuard& eventGuard, const QString& programFolder, const Clock& clock,
                     LogFile& logFile, TerminationSignals& terminationSignals) {
    LoggingDialogs dialogs;
    Program program(programFolder, clock, dialogs);
    dialogs.setActivityLog(&program.log());
    eventGuard.setActivityLog(&program.log());
    const auto unguard = qScopeGuard([&] { eventGuard.setActivityLog(nullptr); });
    StandardErrorLog::follow(program.log(), mode == RunMode::RunOnce || mode == RunMode::Status);
    logFile.follow(program.log());
    QObject::connect(&terminationSignals, &TerminationSignals::terminationRequested, &program, &Program::end);
    program.log().guard([&] { program.create(); });
    switch (mode) {
    case RunMode::RunOnce:
        return program.runOnce() ? EXIT_SUCCESS : kReportsNotSent;
    case RunMode::Status: {
        QTextStream out(stdout);
        const bool healthy = program.printStatus(out);
        out.flush();
        return healthy ? EXIT_SUCCESS : kReportsNotSent;
    }
    case RunMode::Desktop:
    case RunMode::Headless:
    case RunMode::SelfCheck: // answered before the application object exists
        break;
    }
    return QCoreApplication::exec();
}
} // namespace

int main(int argc, char* argv[]) {
    QString selfCheckFolder;
    const RunMode mode = readCommandLine(argc, argv, selfCheckFolder);
    // Needs no application object at all, so it loads no plugin and no display library.
    if (mode == RunMode::SelfCheck)
        return SelfCheck::run(selfCheckFolder);
    zelvan::update::UnfinishedUpdate::handOver(argc, argv);
    // Only the window needs a display: a run without one loads no platform plugin at all, so a server needs
    // no display libraries at work.
    std::unique_ptr<ZelvanApplication> desktop;
    std::unique_ptr<ZelvanCoreApplication> withoutWindow;
    if (mode == RunMode::Desktop) {
        desktop = std::make_unique<ZelvanApplication>(argc, argv);
        // The window hides to the tray; only an explicit close ends the program, never the last box closing.
        ZelvanApplication::setQuitOnLastWindowClosed(false);
    } else {
        withoutWindow = std::make_unique<ZelvanCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(programCaption());
    const QString programFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');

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
    // Made before the program, so that the lines it writes while it ends still reach the file.
    LogFile logFile(programFolder + QStringLiteral("Logs"), clock);
    if (desktop)
        return runDesktop(*desktop, programFolder, clock, logFile, terminationSignals);
    return runWithoutWindow(mode, *withoutWindow, programFolder, clock, logFile, terminationSignals);
}
