/*
 * Hands URLs and files over to the desktop. openUrl() goes straight to Qt, while reveal() checks
 * the path, asks the bus whether a file manager can answer and sends it an asynchronous ShowItems
 * call. With no file manager, or after a failed call, openFolderOf() opens the containing folder
 * instead.
 */
#include "platform/freedesktop/FreedesktopOpener.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>

namespace velmo {

namespace {
    Q_LOGGING_CATEGORY(lcOpener, "app.velmo.opener")
    constexpr int kShowItemsTimeoutMs = 5000;
} // namespace

FreedesktopOpener::FreedesktopOpener(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
}

bool FreedesktopOpener::openUrl(const QUrl& url)
{
    // Text without a scheme, such as example.org, parses as a valid relative URL, so validity
    // alone would let it through.
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    return QDesktopServices::openUrl(url);
}

bool FreedesktopOpener::fileManagerAvailable() const
{
    if (!m_bus.isConnected() || !m_bus.interface())
        return false;
    QDBusConnectionInterface* bus = m_bus.interface();
    if (bus->isServiceRegistered(service).value())
        return true;
    // A file manager that is not running still counts when the bus can start it on demand; a
    // failed query counts as none.
    const QDBusReply<QStringList> activatable = bus->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(service);
}

bool FreedesktopOpener::reveal(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isAbsolute() || !info.exists())
        return false;
    if (!fileManagerAvailable())
        return openFolderOf(path);

    QDBusMessage call = QDBusMessage::createMethodCall(service, objectPath, service, QStringLiteral("ShowItems"));
    call << QStringList { QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) } << QString();
    // A reply still missing after 5000 ms arrives as an error, so a hung file manager also leads
    // to the folder being opened.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kShowItemsTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, path] {
        watcher->deleteLater();
        if (!watcher->isError())
            return;
        qCDebug(lcOpener) << "the file manager refused ShowItems:" << watcher->error().name();
        openFolderOf(path);
    });
    // True means that the call was sent; how a later fallback ends is not reported.
    return true;
}

bool FreedesktopOpener::openFolderOf(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace velmo
