#include "settings/ScreenshotFolderChoice.h"

#include "app/prefs/Preferences.h"
#include "capture/ScreenshotWatcher.h"
#include "platform/FolderBookmark.h"
#include "platform/FolderChooser.h"
#include "platform/FutureReply.h"
#include "settings/SettingsView.h"

#include <QFileInfo>
#include <QPointer>

namespace velmo {

ScreenshotFolderChoice::ScreenshotFolderChoice(SettingsView& view)
    : QObject(&view)
    , m_view(view)
{
    setObjectName(QStringLiteral("screenshotFolderChoice"));
}

ScreenshotFolderChoice& ScreenshotFolderChoice::of(SettingsView& view)
{
    if (auto* existing = view.findChild<ScreenshotFolderChoice*>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new ScreenshotFolderChoice(view);
}

void ScreenshotFolderChoice::choose(bool enableAfter)
{
    auto& services = m_view.services();
    if (!services.folderChooser || !services.bookmarks)
        return;
    // Two choosers could answer in either order and leave a folder chosen with the switch off: the one shown
    // is brought forward instead.
    if (m_open) {
        if (services.folderChooser->raise())
            return;
        // The chooser went away without an answer: a new one is shown.
    }
    m_open = true;
    Q_EMIT openChanged(true);
    Preferences& prefs = services.prefs;
    const auto chosen = ScreenshotWatcher::chooseFolder(*services.folderChooser, *services.bookmarks);
    whenSettled(chosen, this, [this](const std::optional<QByteArray>&) {
        m_open = false;
        Q_EMIT openChanged(false);
    });
    // The folder chosen is kept also when the settings window closed meanwhile.
    whenSettled(chosen, &prefs, [&prefs, enableAfter](const std::optional<QByteArray>& bookmark) {
        // Cancelled, or no bookmark could be made: nothing changes.
        if (!bookmark)
            return;
        prefs.capture().setScreenshotFolder(*bookmark);
        if (enableAfter)
            prefs.capture().setScreenshots(true);
    });
}

QString ScreenshotFolderChoice::folderName() const
{
    const QString none = QStringLiteral("No folder chosen");
    const auto& stored = m_view.services().prefs.capture().screenshotFolder();
    if (!stored || !m_view.services().bookmarks)
        return none;
    const auto resolved = m_view.services().bookmarks->resolve(*stored);
    if (!resolved)
        return none;
    const QString name = QFileInfo(resolved->path).fileName();
    return name.isEmpty() ? resolved->path : name;
}

} // namespace velmo
