#pragma once

#include "app/ProgramSettings.h"

#include <QObject>
#include <functional>
#include <memory>

namespace zelvan::app {

class SettingsStore;

// The program's settings without a widget: the values, their restore from and save to "ZelvanVODO.xml"
// and a signal at every change. The window binds its controls to it; a run without a window uses it alone.
// The file is written when the model goes, at an orderly end.
class SettingsModel : public QObject {
    Q_OBJECT

public:
    explicit SettingsModel(const QString& filePath, QObject* parent = nullptr);
    ~SettingsModel() override;

    const ProgramSettings& values() const { return m_values; }
    // Applies change to the values, brings the numbers inside their bounds and signals when anything
    // differs.
    void update(const std::function<void(ProgramSettings&)>& change);

    // Reads the file once. Throws AppError when it cannot be parsed.
    void restore();
    // Copies the values into the in-memory document (only FormVersion before a completed restore).
    void save();
    // The save at the end of a run: only when nothing was saved since the restore.
    void saveIfUnsaved();
    // For a run that must leave the file as it found it.
    void keepFileUnchanged();

signals:
    void changed();

private:
    ProgramSettings m_values;
    std::unique_ptr<SettingsStore> m_store;
};

} // namespace zelvan::app
