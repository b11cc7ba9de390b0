#include "FuzzInput.h"

#include "app/SettingsStore.h"
#include "core/AppError.h"

using namespace zelvan::core;
using namespace zelvan::app;

namespace {

// One property of each kind, under names the main window uses.
struct Values {
    QString server;
    QString password;
    bool check = false;
    int number = 0;
};

QList<StoredProperty> properties(Values& values) {
    using Kind = StoredProperty::Kind;
    return {{QStringLiteral("xLoginServer_Text"), Kind::Text, 0, 0, [&] { return QVariant(values.server); },
             [&](const QVariant& value) { values.server = value.toString(); }},
            {QStringLiteral("xPaswoordSQL_Text"), Kind::Text, 0, 0, [&] { return QVariant(values.password); },
             [&](const QVariant& value) { values.password = value.toString(); }},
            {QStringLiteral("VODO_Controle_Checked"), Kind::YesNo, 0, 0,
             [&] { return QVariant(values.check); },
             [&](const QVariant& value) { values.check = value.toBool(); }},
            {QStringLiteral("Gebruikersnummer_Value"), Kind::Integer, 0, 9999,
             [&] { return QVariant(values.number); },
             [&](const QVariant& value) { values.number = value.toInt(); }}};
}

// One run of the program: restore, the changes of the run, the save, and the write at its end.
bool run(const QString& path, Values& values, const std::function<void()>& change) {
    SettingsStore store(path, QStringLiteral("Hoofdscherm"), properties(values));
    bool restored = true;
    try {
        store.restore();
    } catch (const AppError&) {
        restored = false;
    }
    change();
    store.save();
    return restored;
}

bool operator==(const Values& a, const Values& b) {
    return a.server == b.server && a.password == b.password && a.check == b.check && a.number == b.number;
}

} // namespace

// Whatever the file held, what the program then wrote must read back at the next start exactly as it was,
// the value typed in that run included (taken from the input's first bytes). A file the store could not
// read is replaced by one the start after it reads, where the typing happens instead.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = FuzzInput::asFile(data, size, QStringLiteral("ZelvanVODO.xml"));
    const QString typed =
        QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(qMin<size_t>(size, 24)));
    Values values;
    if (!run(path, values, [&] { values.password = typed; })) {
        values = Values();
        FuzzInput::require(run(path, values, [&] { values.password = typed; }));
    }
    Values next;
    FuzzInput::require(run(path, next, [] {}));
    FuzzInput::require(next == values);
    return 0;
}
