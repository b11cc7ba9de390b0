#include "FuzzInput.h"

#include "app/SettingsStore.h"
#include "core/AppError.h"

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

} // namespace

// A run of the program on the file as it is: restore, save, and the write at its end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = FuzzInput::asFile(data, size, QStringLiteral("ZelvanVODO.xml"));
    Values values;
    SettingsStore store(path, QStringLiteral("Hoofdscherm"), properties(values));
    try {
        store.restore();
    } catch (const AppError&) {
    }
    store.save();
    return 0;
}
