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
    // Where the permissions panel tells the user to allow key access, where the text would name the Privacy
    // & Security pane of the system's settings: on X11 trust comes from the X server's extensions.
    inline QString accessibilityLocation()
    {
        return QStringLiteral("your X server's configuration (the XTEST and RECORD extensions)");
    }
    // Where clipboard access would be allowed; never shown on X11, where any client may read the clipboard.
    inline QString clipboardAccessLocation() { return QStringLiteral("your desktop's settings"); }
} // namespace PlatformTexts

} // namespace velmo
