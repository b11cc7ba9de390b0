/*
 * Binds each stored element of the settings file to one field of the model's values through member
 * pointers, and keeps those values inside their bounds. The store reads through values() and
 * writes through update, so a restore changes the model like any edit and signals changed only
 * when a value differs. Because update works on a copy, a change that clamps back to the current
 * values signals nothing.
 */
#include "app/SettingsModel.h"

#include "app/SettingsStore.h"

namespace zelvan::app {

namespace {
using Text = QString ProgramSettings::*;
using YesNo = bool ProgramSettings::*;
using Integer = int ProgramSettings::*;

// A stored property reads and writes the model's values through update, so a restore signals like any
// other change.
StoredProperty textProperty(const char* element, SettingsModel& model, Text field) {
    // Both lambdas hold the model by reference, so the store must not outlive the model; here the
    // model owns the store.
    return {QString::fromLatin1(element),
            StoredProperty::Kind::Text,
            0,
            0,
            [&model, field] { return QVariant(model.values().*field); },
            [&model, field](const QVariant& value) {
                model.update([&](ProgramSettings& values) { values.*field = value.toString(); });
            }};
}

StoredProperty yesNoProperty(const char* element, SettingsModel& model, YesNo field) {
    return {QString::fromLatin1(element),
            StoredProperty::Kind::YesNo,
            0,
            0,
            [&model, field] { return QVariant(model.values().*field); },
            [&model, field](const QVariant& value) {
                model.update([&](ProgramSettings& values) { values.*field = value.toBool(); });
            }};
}

StoredProperty integerProperty(const char* element, SettingsModel& model, Integer field, int minimum,
                               int maximum) {
    // minimum and maximum let the store clamp a number it reads before the number reaches update,
    // which clamps it again.
    return {QString::fromLatin1(element),
            StoredProperty::Kind::Integer,
            minimum,
            maximum,
            [&model, field] { return QVariant(model.values().*field); },
            [&model, field](const QVariant& value) {
                model.update([&](ProgramSettings& values) { values.*field = value.toInt(); });
            }};
}

// The element names are those the settings file has always had, in the order it has always had them.
QList<StoredProperty> storedProperties(SettingsModel& model) {
    using S = ProgramSettings;
    // The element names must stay as the file has them: restore skips a missing element, so a
    // renamed one would leave its old value unread.
    return {textProperty("xLoginDatabase_Text", model, &S::databaseName),
            textProperty("xLoginServer_Text", model, &S::databaseServer),
            textProperty("xLoginSQL_Text", model, &S::login),
            textProperty("xPaswoordSQL_Text", model, &S::password),
            yesNoProperty("VODO_Controle_Checked", model, &S::schedulingEnabled),
            textProperty("xODBC_Text", model, &S::odbcDataSource),
            integerProperty("TrackTransparantie_Position", model, &S::intervalMinutes, S::kMinimumInterval,
                            S::kMaximumInterval),
            integerProperty("Gebruikersnummer_Value", model, &S::userNumber, S::kMinimumUserNumber,
                            S::kMaximumUserNumber),
            textProperty("SMSTestnummer_Text", model, &S::smsTestNumber),
            textProperty("SMSTestbericht_Text", model, &S::smsTestMessage),
            yesNoProperty("chkVerwijderen_Checked", model, &S::deleteAfterSending),
            textProperty("Herhaalwachttijden_Text", model, &S::retryWaits)};
}
} // namespace

// The store gets lambdas holding this model while the model is still being built; they are first
// called at restore or save, after construction.
SettingsModel::SettingsModel(const QString& filePath, QObject* parent)
    : QObject(parent), m_store(std::make_unique<SettingsStore>(filePath, QStringLiteral("Hoofdscherm"),
                                                               storedProperties(*this))) {}

// The store writes the file as it goes.
SettingsModel::~SettingsModel() = default;

void SettingsModel::update(const std::function<void(ProgramSettings&)>& change) {
    // Changes go to a copy, so the stored values stay as they were when nothing differs after
    // clamping.
    ProgramSettings next = m_values;
    change(next);
    // Example: an interval of 75 becomes 60 and a user number of -3 becomes 0, both before the
    // comparison.
    next.intervalMinutes =
        qBound(ProgramSettings::kMinimumInterval, next.intervalMinutes, ProgramSettings::kMaximumInterval);
    next.userNumber =
        qBound(ProgramSettings::kMinimumUserNumber, next.userNumber, ProgramSettings::kMaximumUserNumber);
    if (next == m_values)
        return;
    m_values = next;
    emit changed();
}

void SettingsModel::restore() {
    m_store->restore();
}

// Copies the values into the store's document; the file itself is written when the store is
// destroyed.
void SettingsModel::save() {
    m_store->save();
}

void SettingsModel::saveIfUnsaved() {
    m_store->saveIfUnsaved();
}

void SettingsModel::keepFileUnchanged() {
    m_store->keepFileUnchanged();
}

} // namespace zelvan::app
