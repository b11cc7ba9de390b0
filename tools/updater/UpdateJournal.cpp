/*
 * Stores the journal as a text record of a header line, key=value lines for phase, staging folder
 * and release, one line per switched file, and an end line. save() builds the whole record and
 * hands it to DurableFiles::replace in one call. load() accepts a record only when the header and
 * end line are intact and every line has a known key. Otherwise it throws Unreadable rather than
 * return a partial journal. Phases are stored by name, converted through the kPhases table.
 */
#include "UpdateJournal.h"

#include "DurableFiles.h"

#include <QFile>
#include <QStringList>
#include <array>
#include <stdexcept>

namespace {
const QByteArray kHeader = "ZelvanUpdater-journal 1";
const QByteArray kEnd = "end";
// The order must match the Phase enumerators, because phaseName and phaseNamed convert by index.
constexpr std::array<const char*, 4> kPhases{"staging", "switching", "trial", "rolling-back"};

QByteArray phaseName(UpdateJournal::Phase phase) {
    return kPhases.at(static_cast<size_t>(phase));
}

std::optional<UpdateJournal::Phase> phaseNamed(const QByteArray& name) {
    for (size_t i = 0; i < kPhases.size(); ++i) {
        if (name == kPhases.at(i))
            return static_cast<UpdateJournal::Phase>(i);
    }
    return std::nullopt;
}
} // namespace

QString UpdateJournal::path(const QString& programFolder) {
    return programFolder + QStringLiteral(".ZelvanUpdater.journal");
}

std::optional<UpdateJournal> UpdateJournal::load(const QString& programFolder) {
    QFile file(path(programFolder));
    // No file means no unfinished update, but a file that exists and cannot be opened is
    // Unreadable, never treated as absent.
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw Unreadable();
    const QList<QByteArray> lines = file.readAll().split('\n');
    // A whole record starts with the header and ends with the end line (and the final line break).
    if (lines.size() < 3 || lines.first() != kHeader || lines.at(lines.size() - 2) != kEnd)
        throw Unreadable();
    UpdateJournal journal;
    bool hasPhase = false;
    // Skips the header at index 0 and the last two pieces, which are the end line and the empty
    // piece after its line break.
    for (qsizetype i = 1; i < lines.size() - 2; ++i) {
        const QByteArray& line = lines.at(i);
        const qsizetype equals = line.indexOf('=');
        const QByteArray key = line.left(equals);
        const QString value = QString::fromUtf8(line.mid(equals + 1));
        if (key == "phase") {
            const auto phase = phaseNamed(line.mid(equals + 1));
            if (!phase)
                throw Unreadable();
            journal.phase = *phase;
            hasPhase = true;
        } else if (key == "staging") {
            journal.staging = value;
        } else if (key == "release") {
            journal.release = value;
        } else if (key == "file" && value.size() > 2 && value.at(1) == QLatin1Char(' ')) {
            journal.entries.append({value.mid(2), value.front() == QLatin1Char('1')});
        } else {
            throw Unreadable();
        }
    }
    // The staging folder is removed by name: nothing but a plain name of ours may stand there.
    if (!hasPhase || !journal.staging.startsWith(QStringLiteral(".ZelvanUpdater-")) ||
        journal.staging.contains(QLatin1Char('/')))
        throw Unreadable();
    return journal;
}

void UpdateJournal::save(const QString& programFolder) const {
    QByteArray text = kHeader + '\n';
    text += "phase=" + phaseName(phase) + '\n';
    text += "staging=" + staging.toUtf8() + '\n';
    text += "release=" + release.toUtf8() + '\n';
    for (const Entry& entry : entries)
        text += "file=" + QByteArray(entry.hadPrevious ? "1 " : "0 ") + entry.file.toUtf8() + '\n';
    text += kEnd + '\n';
    // Writing the end line in the same call as the rest means that a record cut short fails load's
    // end-line check.
    DurableFiles::replace(path(programFolder), text);
}

void UpdateJournal::remove(const QString& programFolder) {
    QFile::remove(path(programFolder));
    DurableFiles::syncFolder(programFolder);
}
