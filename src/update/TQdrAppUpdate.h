#pragma once

#include "update/UpdateEnums.h"
#include "update/UpdateServices.h"

#include <QFont>
#include <QObject>

namespace zelvan::update {

class TQdrAppUpdateNotifyBox;

// The live-update component: fetches the manifest of the update server, compares its version with the
// running one and offers the release in the notification window, or says that there is none.
class TQdrAppUpdate : public QObject {
    Q_OBJECT

public:
    explicit TQdrAppUpdate(const UpdateServices& services, QObject* parent = nullptr);

    TQdrAppUpdateFileSizeUnit FileSizeUnit = TQdrAppUpdateFileSizeUnit::Auto;
    QFont Font;
    QFont FontReadme;
    THashType HashType = THashType::None;
    // Empty: a direct connection.
    QString ProxyAddress;
    QString ProxyPort = QStringLiteral("80");
    QString UpdateFileURL;
    QString UpdatePageURL;
    QString Version;
    QString SQLVersion;
    // How long a request may go without receiving anything.
    int IdleTimeoutMs = 30000;

    // The manifest section of the running program: its file name up to the first ".".
    static QString SectionName();

    // True when the manifest names a newer version than Version, whether or not the database rule then
    // blocks the offer. Silent suppresses the "no new version" dialogs only.
    bool CheckForUpdate(bool Silent);

    // Limit on the manifest and the readme; they are small texts.
    static constexpr qint64 kTextLimit = 1 << 20;

private:
    void prepare(TQdrAppUpdateNotifyBox& box) const;
    void readManifest(TQdrAppUpdateNotifyBox& box) const;
    void readReadme(TQdrAppUpdateNotifyBox& box) const;
    void offer(TQdrAppUpdateNotifyBox& box);
    void sayNoNewVersion(const TQdrAppUpdateNotifyBox& box);

    UpdateServices m_services;
    static QString s_sectionName;
};

} // namespace zelvan::update
