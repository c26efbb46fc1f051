#pragma once

#include "platform/DesktopOpener.h"

#include <QDBusConnection>
#include <QObject>

namespace velmo {

// Opens URLs through Qt's desktop services (xdg-open or the portal, never a shell) and shows files in the
// file manager through the freedesktop FileManager1 interface on the session bus; when no file manager
// serves that interface, or it answers with an error, the file's folder is opened instead. GUI thread.
class FreedesktopOpener final : public QObject, public DesktopOpener {
    Q_OBJECT
public:
    explicit FreedesktopOpener(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    bool openUrl(const QUrl& url) override;
    bool reveal(const QString& path) override;

    static inline const QString service = QStringLiteral("org.freedesktop.FileManager1");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/FileManager1");

private:
    bool fileManagerAvailable() const;
    bool openFolderOf(const QString& path);

    QDBusConnection m_bus;
};

} // namespace velmo
