#pragma once

#include <QList>
#include <QString>
#include <optional>

// Where an installation stands, kept in ".ZelvanUpdater.journal" in the program folder so that the next
// start of the updater (or of the program, which hands over to it) can finish or undo what a killed updater
// left. Each phase is written before the step it announces, and every write replaces the whole file by a
// rename after it reached the disk: a kill leaves the previous record or the new one, never a mix.
struct UpdateJournal {
    enum class Phase {
        Staging,   // the release is unpacked and checked in the staging folder; the program folder untouched
        Switching, // files move from the staging folder into place: finish the move
        Trial,     // the new release is in place and being watched
        RollingBack, // the previous release is being put back: finish putting it back
    };
    struct Entry {
        QString file;     // relative to the program folder
        bool hadPrevious; // the folder held a file of that name before the switch
    };

    Phase phase = Phase::Staging;
    QString staging; // folder name inside the program folder
    QString release; // the downloaded file the updater was given
    QList<Entry> entries;

    static QString path(const QString& programFolder);
    // Nothing when there is no journal; a journal that cannot be read is an UpdateJournal::Unreadable.
    static std::optional<UpdateJournal> load(const QString& programFolder);
    // Throws std::runtime_error when the record did not reach the disk.
    void save(const QString& programFolder) const;
    static void remove(const QString& programFolder);

    struct Unreadable {};
};
