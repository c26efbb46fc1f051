#pragma once

#include <QString>

namespace velmo {

// The one place where a text shown to the user names a facility this platform has under another name (a
// key glyph, a settings pane). Every such adaptation is listed here so that it can be reviewed.
namespace PlatformTexts {
    // The paste key combination, where the text would show the Command-V glyphs.
    inline QString pasteKeys() { return QStringLiteral("Ctrl+V"); }
    // The screenshot folder chooser's message, where the text would say where a new Mac saves screenshots.
    inline QString screenshotFolderMessage()
    {
        return QStringLiteral("Choose the folder your screenshots are saved to. On most Linux desktops this is "
                              "Pictures/Screenshots.");
    }
    // Where notifications are allowed, where the text would name the Mac's settings application.
    inline QString notificationSettings() { return QStringLiteral("your desktop's settings"); }
} // namespace PlatformTexts

} // namespace velmo
