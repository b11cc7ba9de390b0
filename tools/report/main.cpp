// zelvan-report: check a report layout, or render it to a PDF, without the program.

#include "core/AppError.h"
#include "engine/ImageCanvas.h"
#include "engine/LayoutCheck.h"
#include "engine/LayoutLoader.h"
#include "engine/ReportDataset.h"
#include "engine/ReportEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTextStream>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <unistd.h>

using namespace zelvan::core;
using namespace zelvan::engine;

namespace {

// These values are the exit statuses that the help text promises.
enum ExitCode { Success = 0, Failure = 1, Usage = 2 };

const char* const helpText = R"(Usage:
  zelvan-report check LAYOUT [DATABASE] [--param NAME=VALUE]...
  zelvan-report render LAYOUT OUT.pdf DATABASE [--param NAME=VALUE]...
  zelvan-report render LAYOUT --png FOLDER [--dpi N] DATABASE [--param NAME=VALUE]...
  zelvan-report --help

Commands:
  check    Reads the layout and reports every fault. With a database, it also runs every
           query (with the given parameters, else the defaults) and checks every column
           the layout reads against the query's result. It changes nothing: the connection
           is read-only where the driver allows it and every statement runs in a transaction
           that is rolled back; a statement that is not a query is a fault.
  render   Runs the layout on the database and writes the PDF. An existing OUT.pdf is
           replaced only when the new one is complete. With --png, the same pages are
           written as pictures instead: FOLDER/page-0001.png, page-0002.png ...

Database:
  --db sqlite:PATH        an SQLite database file
  --dsn NAME              an ODBC data source (unixODBC odbc.ini)
  --user USER             login name for --dsn
  --password PASSWORD     password for --dsn

Options:
  --param NAME=VALUE      a parameter value, as text exactly as the subscription's stored
                          parameters give it (dates yyyy-MM-dd or dd-MM-yyyy, numbers with
                          . or , as decimal mark); may be repeated
  --png FOLDER            render the pages as PNG files into FOLDER (made when missing)
  --dpi N                 the resolution of --png, 18 to 1200; default 96
  --help                  this text

Faults are printed one per line as FILE:LINE:COLUMN: message. Exit status: 0 success,
1 a fault in the layout or the run, 2 a wrong command line. The layout format is described
in docs/layout-format.md.
)";

// parse() fills these options once, and main(), check() and render() only read them. A repeated
// --param with the same name replaces the earlier value, because the hash keys are compared with
// case.
struct Options {
    QString command, layout, output, pngFolder, sqlitePath, dsn, user, password;
    int dpi = 96;
    QHash<QString, QString> parameters;
    bool help = false;
    bool hasDatabase() const { return !sqlitePath.isEmpty() || !dsn.isEmpty(); }
};

// One stream on stderr is shared by all functions. The progress line flushes it explicitly so that
// it shows at once.
QTextStream& err() {
    static QTextStream stream(stderr);
    return stream;
}

// Fills options from the arguments; returns the fault, or an empty text.
QString parse(const QStringList& arguments, Options& options) {
    QStringList positional;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const auto next = [&](QString& target) {
            // This is false when the option is the last argument, as in a trailing "--dsn".
            if (i + 1 >= arguments.size())
                return false;
            target = arguments[++i];
            return true;
        };
        QString value;
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.help = true;
        } else if (argument == QLatin1String("--db")) {
            // The value must be "sqlite:" followed by at least one character. "sqlite:" alone,
            // size 7, is refused, while "sqlite:a.db" gives the path "a.db".
            if (!next(value) || !value.startsWith(QLatin1String("sqlite:")) || value.size() <= 7)
                return QStringLiteral("--db verwacht sqlite:PAD (voor ODBC: --dsn NAAM)");
            options.sqlitePath = value.mid(7);
        } else if (argument == QLatin1String("--dsn")) {
            if (!next(options.dsn))
                return QStringLiteral("--dsn verwacht de naam van een ODBC-gegevensbron");
        } else if (argument == QLatin1String("--user")) {
            if (!next(options.user))
                return QStringLiteral("--user verwacht een inlognaam");
        } else if (argument == QLatin1String("--password")) {
            if (!next(options.password))
                return QStringLiteral("--password verwacht een wachtwoord");
        } else if (argument == QLatin1String("--png")) {
            if (!next(options.pngFolder) || options.pngFolder.isEmpty())
                return QStringLiteral("--png verwacht een map");
        } else if (argument == QLatin1String("--dpi")) {
            bool ok = false;
            // A missing or non-numeric value leaves ok false, and a number outside the engine's
            // range is refused as well.
            options.dpi = next(value) ? value.toInt(&ok) : 0;
            if (!ok || options.dpi < ImageCanvas::minimumDpi || options.dpi > ImageCanvas::maximumDpi)
                return QStringLiteral("--dpi verwacht een getal van %1 tot %2")
                    .arg(ImageCanvas::minimumDpi)
                    .arg(ImageCanvas::maximumDpi);
        } else if (argument == QLatin1String("--param")) {
            // The name must have at least one character before the '='. "=x" is refused, "a="
            // gives an empty value, and "a=b=c" splits at the first '=' into "a" and "b=c".
            if (!next(value) || value.indexOf(u'=') <= 0)
                return QStringLiteral("--param verwacht NAAM=WAARDE");
            options.parameters.insert(value.left(value.indexOf(u'=')), value.mid(value.indexOf(u'=') + 1));
        } else if (argument.startsWith(QLatin1String("--"))) {
            return QStringLiteral("onbekende optie %1").arg(argument);
        } else {
            positional << argument;
        }
    }
    if (options.help)
        return {};
    if (positional.isEmpty())
        return QStringLiteral("geef een opdracht: check of render");
    options.command = positional.takeFirst();
    if (!options.sqlitePath.isEmpty() && !options.dsn.isEmpty())
        return QStringLiteral("geef --db of --dsn, niet beide");
    // check takes exactly the layout and allows no database. render takes the layout and OUT.pdf,
    // or only the layout with --png; output is then empty, because value(1) of a one-element list
    // is empty.
    if (options.command == QLatin1String("check") && positional.size() == 1) {
        options.layout = positional[0];
        return {};
    }
    if (options.command == QLatin1String("render") &&
        positional.size() == (options.pngFolder.isEmpty() ? 2 : 1)) {
        options.layout = positional[0];
        options.output = positional.value(1);
        return options.hasDatabase() ? QString()
                                     : QStringLiteral("render heeft een database nodig (--db of --dsn)");
    }
    // A known command with the wrong number of arguments falls through to the last message.
    if (options.command != QLatin1String("check") && options.command != QLatin1String("render"))
        return QStringLiteral("onbekende opdracht \"%1\": check of render").arg(options.command);
    return QStringLiteral("verkeerd aantal argumenten voor %1").arg(options.command);
}

// check opens the connection read-only: it runs the layout's statements only to see that they work.
QSqlDatabase openDatabase(const Options& options) {
    // SQLite is opened read-only for both commands; ODBC is opened read-only only for check. Both
    // use the default connection, and the faults are thrown as AppError for main() to print.
    if (!options.sqlitePath.isEmpty()) {
        // QSQLITE would silently create an empty file for a mistyped path.
        if (!QFileInfo(options.sqlitePath).isFile())
            throw AppError(QStringLiteral("%1: database bestaat niet").arg(options.sqlitePath));
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        database.setDatabaseName(options.sqlitePath);
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!database.open())
            throw AppError(QStringLiteral("%1: %2").arg(options.sqlitePath, database.lastError().text()));
        return database;
    }
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QODBC"));
    database.setDatabaseName(options.dsn);
    // ODBC gives these timeouts in seconds, so an unreachable server fails after 15 s instead of
    // hanging.
    QString connectOptions = QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=15;SQL_ATTR_CONNECTION_TIMEOUT=15");
    if (options.command == QLatin1String("check"))
        connectOptions += QStringLiteral(";SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY");
    database.setConnectOptions(connectOptions);
    if (!database.open(options.user, options.password))
        throw AppError(
            QStringLiteral("ODBC-gegevensbron %1: %2").arg(options.dsn, database.lastError().text()));
    return database;
}

// Every --param must be a parameter of some dataset: a typing error would otherwise go unnoticed.
bool checkParameterNames(const Options& options, const Layout& layout) {
    // All unknown names are printed before returning, not only the first. The match ignores case,
    // so "--param Datum" finds a parameter "datum".
    bool ok = true;
    for (auto it = options.parameters.constBegin(); it != options.parameters.constEnd(); ++it) {
        bool found = false;
        for (const Dataset& dataset : layout.datasets)
            for (const Parameter& parameter : dataset.parameters)
                found = found || parameter.name.compare(it.key(), Qt::CaseInsensitive) == 0;
        if (!found) {
            err() << options.layout << ": geen dataset heeft een parameter \"" << it.key() << "\"\n";
            ok = false;
        }
    }
    return ok;
}

int check(const Options& options, const Layout& layout) {
    if (!checkParameterNames(options, layout))
        return Failure;
    // Without a database, only the layout load and the parameter names are checked.
    if (!options.hasDatabase()) {
        err() << options.layout << ": in orde\n";
        return Success;
    }
    const std::vector<LayoutFault> faults =
        LayoutCheck::againstDatabase(layout, openDatabase(options), options.parameters);
    if (!faults.empty()) {
        err() << LayoutFault::lines(options.layout, faults) << '\n';
        return Failure;
    }
    err() << options.layout << ": in orde, ook tegen de database\n";
    return Success;
}

int render(const Options& options, const Layout& layout) {
    if (!checkParameterNames(options, layout))
        return Failure;
    const QSqlDatabase database = openDatabase(options);
    ReportEngine engine;
    // For each dataset it opens, the engine gets every --param. The names were already checked
    // against all datasets, so a name missing from this one is expected.
    engine.setBeforeOpenDataset([&options](ReportDataset& dataset) {
        for (auto it = options.parameters.constBegin(); it != options.parameters.constEnd(); ++it) {
            try {
                dataset.setParameterText(it.key(), it.value());
            } catch (const AppError&) {
                // Another dataset declares it.
            }
        }
    });
    // Progress only where someone watches, and only once the report takes a while.
    const bool terminal = isatty(STDERR_FILENO);
    QElapsedTimer clock;
    clock.start();
    // shown stays -1 until the first line is printed. The first line appears only after one
    // second, and later ones at least 200 ms apart. "\r" rewrites the same line on the terminal.
    qint64 shown = -1;
    engine.setPageWritten([&](int pages) {
        if (terminal && clock.elapsed() > 1000 && clock.elapsed() - shown >= 200) {
            shown = clock.elapsed();
            err() << "\rpagina " << pages << Qt::flush;
        }
    });
    const bool loaded =
        options.pngFolder.isEmpty()
            ? engine.ExportLayout(options.layout, PdfExportFilter(options.output), database)
            : engine.exportPageImages(options.layout, options.pngFolder, options.dpi, database);
    // Only when a progress line was printed does a newline end it, so the next message starts on
    // its own line.
    if (shown >= 0)
        err() << '\n';
    if (!loaded) {
        err() << engine.loadFailure() << '\n';
        return Failure;
    }
    return Success;
}

// Qt draws text into a picture only with a platform's fonts: pictures get an offscreen one, which needs no
// display; everything else runs without any.
std::unique_ptr<QCoreApplication> application(int& argc, char* argv[]) {
    // The raw argv is scanned before any application object exists, because the kind of
    // application has to be chosen first. The platform is set only when the variable is empty, so
    // a value the user chose stays.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--png") == 0) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            return std::make_unique<QGuiApplication>(argc, argv);
        }
    return std::make_unique<QCoreApplication>(argc, argv);
}

} // namespace

int main(int argc, char* argv[]) {
    // The application object lives until main() returns, as the database and engine code need it.
    const std::unique_ptr<QCoreApplication> app = application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zelvan-report"));
    Options options;
    const QString fault = parse(QCoreApplication::arguments(), options);
    // The help request is checked before the fault, so "--help" prints the usage even when parse()
    // found something wrong after it.
    if (options.help) {
        std::fputs(helpText, stdout);
        return Success;
    }
    if (!fault.isEmpty()) {
        err() << "zelvan-report: " << fault << "\n(zelvan-report --help geeft het gebruik)\n";
        return Usage;
    }
    try {
        LayoutLoader loader;
        const std::optional<Layout> layout = loader.load(options.layout);
        if (!layout) {
            err() << loader.faultText() << '\n';
            return Failure;
        }
        return options.command == QLatin1String("check") ? check(options, *layout) : render(options, *layout);
    } catch (const AppError& error) {
        // Faults of the layout found while it runs already name their place.
        if (!error.message().startsWith(options.layout + u':'))
            err() << options.layout << ": ";
        err() << error.message() << '\n';
        return Failure;
    }
}
