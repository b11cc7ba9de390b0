#pragma once

#include "UpdateJournal.h"

#include <QString>

// Moves a staged release into the program folder and back. Where each file is records how far a switch
// came: still under new/ means not placed, under old/ means its predecessor is kept. So both directions
// can be repeated from the start after a kill at any point, and end in the same place.
class FileSwitch {
public:
    FileSwitch(QString programFolder, const UpdateJournal& journal);

    // Puts every staged file in place, keeping its predecessor. Throws std::runtime_error at the first file
    // that cannot be placed; rollBack() then undoes what was done.
    void rollForward() const;
    // Puts every kept predecessor back and removes the files that had none. Throws std::runtime_error with
    // the files it could not restore.
    void rollBack() const;

private:
    void place(const UpdateJournal::Entry& entry) const;
    QString newFile(const QString& file) const;
    QString oldFile(const QString& file) const;

    QString m_folder;
    QString m_staging;
    const UpdateJournal& m_journal;
};
