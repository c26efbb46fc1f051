#pragma once

#include <QString>
#include <QUrl>

namespace velmo {

// Hands URLs and files to the desktop: the user's browser, mail program, default application or file
// manager. Nothing runs through a shell. GUI thread.
class DesktopOpener {
public:
    virtual ~DesktopOpener() = default;
    // Opens the URL with the desktop's handler for its scheme or file type; false when the desktop refused.
    virtual bool openUrl(const QUrl& url) = 0;
    // Shows the file or folder selected in the file manager, or, when no file manager answers that request,
    // opens its parent folder; false when neither worked.
    virtual bool reveal(const QString& path) = 0;
};

} // namespace velmo
