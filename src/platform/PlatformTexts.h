#pragma once

#include <QString>
#include <QStringList>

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
    // The settings' Screenshots page, where the texts show the Command-V glyphs and the Mac's screenshot keys
    // and folder: the footnote names the usual tool and folder of the desktop named by $XDG_CURRENT_DESKTOP.
    inline QString screenshotClipboardDetail()
    {
        return QStringLiteral("Each screenshot is also placed on the clipboard, so Ctrl+V pastes it immediately.");
    }
    inline QString screenshotsFootnote(const QString& currentDesktop)
    {
        const QStringList names = currentDesktop.toUpper().split(QLatin1Char(':'), Qt::SkipEmptyParts);
        QString saved;
        if (names.contains(QStringLiteral("KDE")))
            saved = QStringLiteral("Spectacle saves the others to your Pictures folder.");
        else if (names.contains(QStringLiteral("GNOME")) || names.contains(QStringLiteral("UNITY")))
            saved = QStringLiteral("GNOME’s screenshot tool saves the others to Pictures/Screenshots.");
        else
            saved = QStringLiteral("Your desktop’s screenshot tool usually saves the others to Pictures or "
                                   "Pictures/Screenshots.");
        return QStringLiteral("Screenshots you send straight to the clipboard are saved automatically, like any "
                              "other copy. ")
            + saved + QStringLiteral(" Velmo only reads the folder you choose.");
    }
    // The settings' Shelf page, where the edge details name the Dock and the menu bar.
    inline QString shelfBottomDetail()
    {
        return QStringLiteral("Docked to the bottom of the screen, over the taskbar.");
    }
    inline QString shelfTopDetail()
    {
        return QStringLiteral("Docked to the top of the screen, just below the top panel.");
    }
    // The settings' notices while key access is missing, where the texts send the user to the Accessibility
    // pane: on X11 the X server offers XTEST and RECORD or not, and the button shows the explanation.
    inline QString directPasteKeyAccessNotice()
    {
        return QStringLiteral("Velmo can’t paste for you: the X server lacks the XTEST extension. Until then, "
                              "items are copied only.");
    }
    inline QString snippetsKeyAccessNotice()
    {
        return QStringLiteral("Velmo can’t notice shortcuts and type the item for you: the X server lacks the "
                              "XTEST or RECORD extension.");
    }
    inline QString keyAccessNoticeButton() { return QStringLiteral("Details…"); }
    // The shelf's empty state while history is off, where the text would say "on this Mac".
    inline QString historyOffDetail()
    {
        return QStringLiteral("Velmo keeps a private history on this computer. Nothing leaves it.");
    }
    // The shelf's status when a screen colour pick could not start, where the text would send the user to the
    // Mac's Screen Recording permission: X11 asks for none, but the screens can only be read in an X11 session
    // and the picker needs the keyboard that another program may be holding.
    inline QString screenCaptureFailed()
    {
        return QStringLiteral("Couldn't capture the screen · colour picking needs an X11 session and a free keyboard");
    }
    // The item menu's row that shows a file in the file manager, where the text would name the Mac's file manager.
    inline QString revealInFileManager() { return QStringLiteral("Show in Folder"); }
    // The preview bubble's button that shows a file in the file manager (its tool tip and accessible name).
    inline QString revealFileTip() { return QStringLiteral("Show in Folder"); }
    // The colour notation of the toolkit's declarative language, where the text gives the Mac's declarative
    // framework and its initializer: QML's Qt.rgba() with the three channels as fractions, alpha 1.
    inline QString declarativeColorLabel() { return QStringLiteral("QML"); }
    inline QString declarativeColor(double red, double green, double blue)
    {
        return QStringLiteral("Qt.rgba(%1, %2, %3, 1)").arg(red, 0, 'f', 3).arg(green, 0, 'f', 3).arg(blue, 0, 'f', 3);
    }
    // The shelf's missing-permission button: the system's settings become the desktop's.
    inline QString permissionNeededTip()
    {
        return QStringLiteral("Some features you turned on need a permission of your desktop");
    }
    // The menus' shortcut column for Command-key combinations, where the text would show the Command and Shift
    // glyphs.
    inline QString openShortcut() { return QStringLiteral("Ctrl+O"); }
    inline QString moodboardShortcut() { return QStringLiteral("Ctrl+Shift+M"); }
    inline QString sequenceShortcut() { return QStringLiteral("Ctrl+Shift+V"); }
    // The source name of the demo's sample file, where the text would name the Mac's file manager.
    inline QString fileManagerName() { return QStringLiteral("Files"); }
    // The tool tip of the handle that drags all files of an item, where the text names the Mac's file manager.
    inline QString dragAllFilesHint()
    {
        return QStringLiteral("Drag into the file manager, Mail or any app to drop all the files");
    }

    // AI actions run on a local model service rather than the system's own assistant; these sentences name
    // that service where the texts name the system's assistant or its settings.
    inline QString aiNoService()
    {
        return QStringLiteral("Start a local language model service on this computer to use AI actions.");
    }
    inline QString aiNoModel()
    {
        return QStringLiteral("The local language model service has no model yet. Add one to use AI actions.");
    }
    inline QString aiNotReady()
    {
        return QStringLiteral("The local language model is still getting ready. Try again in a little while.");
    }
    inline QString aiUnavailable()
    {
        return QStringLiteral("The local language model isn\u2019t available right now.");
    }
    // The service was configured at an address off this computer, which is never used.
    inline QString aiNotLoopback()
    {
        return QStringLiteral("AI actions use only a language model service on this computer. Set VELMO_AI_ADDRESS "
                              "to a loopback address such as 127.0.0.1:11434, or leave it unset.");
    }
    // The preview bubble's AI button, its menu's small print and the source of answers saved as new items name
    // the local model service where the texts name the system's assistant.
    inline QString aiServiceName() { return QStringLiteral("Local language model"); }
    inline QString aiButtonTip() { return QStringLiteral("Local language model"); }
    inline QString aiButtonName() { return QStringLiteral("Local language model actions"); }
    inline QString aiMenuFooter() { return QStringLiteral("Runs locally on this computer"); }
    inline QString aiTooLong()
    {
        return QStringLiteral("This text is too long for the local language model. Try a shorter piece.");
    }
    inline QString aiBusy() { return QStringLiteral("The local language model is busy. Try again in a moment."); }
    inline QString aiGuardrail()
    {
        return QStringLiteral(
            "The model\u2019s safety filter stopped this one. It can flag harmless text too, so try a "
            "smaller part.");
    }
    inline QString aiRefusal() { return QStringLiteral("The local language model declined to work with this text."); }
    inline QString aiUnsupportedLanguage()
    {
        return QStringLiteral("The local language model doesn\u2019t support this language yet.");
    }
    // Modifier keys, where the text would show the Command, Option, Shift and Control glyphs. Shortcuts read
    // as words joined by "+" in the order Ctrl, Alt, Shift, Super ("Ctrl+Shift+V").
    inline QString commandKeyName() { return QStringLiteral("Ctrl"); }
    inline QString optionKeyName() { return QStringLiteral("Alt"); }
    inline QString shiftKeyName() { return QStringLiteral("Shift"); }
    inline QString controlKeyName() { return QStringLiteral("Super"); }
    // A key's name on its keycap: Return, Escape, Delete and the arrows keep their glyphs; the forward-delete
    // glyph, which Linux keyboards label with a word, reads "Del".
    inline QString keyCapName(const QString& key)
    {
        if (key == QStringLiteral("Esc"))
            return QStringLiteral("⎋");
        if (key == QStringLiteral("⌦"))
            return QStringLiteral("Del");
        return key;
    }
    // The refusal of a new system-wide hot key, where the text would say that macOS couldn't register it.
    inline QString hotKeyRefused(const QString& shortcut)
    {
        return QStringLiteral("Your desktop couldn’t register %1. It may already be used by another app. Choose "
                              "another combination.")
            .arg(shortcut);
    }
    // The notice that the default hot key was taken and the fallback is used, where the text would say
    // "this Mac".
    inline QString hotKeyFallbackNotice(const QString& defaultShortcut, const QString& fallbackShortcut)
    {
        return QStringLiteral("%1 isn’t available on this computer · Velmo opens with %2 instead.")
            .arg(defaultShortcut, fallbackShortcut);
    }
    // The refusal of a shortcut without a modifier, where the text would name the Command, Option and Control
    // keys.
    inline QString bareShortcutRefused()
    {
        return QStringLiteral("Include Ctrl, Alt or Super so typing keeps working.");
    }
    // Where the permissions panel tells the user to allow key access, where the text would name the Privacy
    // & Security pane of the system's settings: on X11 trust comes from the X server's extensions.
    inline QString accessibilityLocation() { return QStringLiteral("the XTEST and RECORD extensions"); }
    // The permissions panel's advice after what a permission is needed for, where the text sends the user to
    // allow the program in a settings pane and promises that the program notices by itself: an X server's
    // extensions are chosen when it starts, and the panel reads them again each time it opens. Clipboard access
    // is never missing on X11; its advice only names where it would be allowed.
    inline QString permissionPanelAdvice(const QString& location, bool keyAccess)
    {
        return (keyAccess ? QStringLiteral("Start your X server with %1") : QStringLiteral("Allow Velmo in %1"))
                   .arg(location)
            + QStringLiteral("; Velmo looks again each time this panel opens.");
    }
    // The text-shortcut line when a shortcut is switched on without key access, where the text sends the user
    // to the Accessibility pane.
    inline QString textShortcutsKeyAccess()
    {
        return QStringLiteral("Typing a text shortcut can’t paste its item: the X server lacks XTEST or RECORD.");
    }
    // The in-app explanation that stands where the system would prompt for key access: X11 grants it when the
    // X server has the XTEST and RECORD extensions, and no prompt can add a missing one. A notice of one line
    // each: what stops working, then what is missing.
    inline QString keyAccessMissingTitle(const QStringList& missingExtensions)
    {
        if (missingExtensions.contains(QStringLiteral("XTEST")))
            return QStringLiteral("Paste and shortcuts are off");
        return QStringLiteral("Shortcuts and sequences are off");
    }
    inline QString keyAccessMissingDetail(const QStringList& missingExtensions)
    {
        const bool noTest = missingExtensions.contains(QStringLiteral("XTEST"));
        const bool noRecord = missingExtensions.contains(QStringLiteral("RECORD"));
        if (noTest && noRecord)
            return QStringLiteral("The X server lacks XTEST and RECORD");
        if (noTest)
            return QStringLiteral("The X server has no XTEST extension");
        return QStringLiteral("The X server has no RECORD extension");
    }
    // The text-shortcut editor's note while key access is missing, where the text would say that the program
    // will ask for the Accessibility permission: X11 asks nothing, the X server has the extensions or not.
    inline QString shortcutKeyAccessNote()
    {
        return QStringLiteral("Velmo can’t notice shortcuts: the X server lacks XTEST or RECORD.");
    }
    // Where clipboard access would be allowed; never shown on X11, where any client may read the clipboard.
    inline QString clipboardAccessLocation() { return QStringLiteral("your desktop's settings"); }
    // Where notifications are allowed, where the text would name the Mac's settings application.
    inline QString notificationSettings() { return QStringLiteral("your desktop's settings"); }
    // The notice of text left on the clipboard by a drop, where the text would show the Command-V glyphs.
    inline QString droppedTextTitle() { return QStringLiteral("Text copied · press Ctrl+V to add it"); }
    // A write to the clipboard that failed, where the text would say that macOS could not make it.
    inline QString itemNotRestored()
    {
        return QStringLiteral("The clipboard could not take this item. Please try again.");
    }
    inline QString moodboardNotCopied()
    {
        return QStringLiteral("The clipboard could not take the moodboard. Please try again.");
    }
    // The moodboard sheet, where the texts show the Command-C and Command-V glyphs or name the Mac's file
    // manager.
    inline QString moodboardCopyTip() { return QStringLiteral("Copy (Ctrl+C)"); }
    inline QString moodboardCopyHint() { return QStringLiteral("Copy, then press Ctrl+V in your app"); }
    inline QString moodboardDragTip() { return QStringLiteral("Drag into the file manager, Mail or any app"); }
    // The application menu's footer, where the text would say "this Mac".
    inline QString storedLocally() { return QStringLiteral("Stored only on this computer"); }
    // The settings window's General page, where the texts name the menu bar, the Dock and the Mac. The taskbar
    // switch lists the settings window only (the shelf, the bubble and the guide are never listed).
    inline QString menuBarIconTitle() { return QStringLiteral("Show in tray"); }
    inline QString menuBarIconShown() { return QStringLiteral("The Velmo icon stays in the tray for quick access."); }
    inline QString menuBarIconHidden(const QString& shortcut)
    {
        return QStringLiteral("Hidden. Open Velmo with %1, or open the app again to bring it back.").arg(shortcut);
    }
    inline QString dockTitle() { return QStringLiteral("Show in taskbar"); }
    inline QString dockDetail()
    {
        return QStringLiteral("Keep the settings window in the taskbar and the window switcher.");
    }
    inline QString appearanceDetail()
    {
        return QStringLiteral(
            "Follow your desktop, choose light or dark, or try Night Glass: frosted, translucent night blue.");
    }
    // The moodboard's PDF choice, where the text names two editors that do not run here: the Linux editors
    // that open a layered PDF as separate objects.
    inline QString moodboardPdfDescription()
    {
        return QStringLiteral("Separate objects in Inkscape, Scribus and Krita, sharp at any size elsewhere");
    }
    // The moodboard's layers choice, where the text names two design programs that do not run here: the editors
    // people open a layered picture with on this desktop.
    inline QString moodboardLayersDescription()
    {
        return QStringLiteral("Each item its own layer in Inkscape, Krita or GIMP");
    }
    // The Notifications page: reminders come as desktop notifications.
    inline QString remindersDetail()
    {
        return QStringLiteral("Choose Remind me in a card’s menu and Velmo brings the item back with a desktop "
                              "notification at that time.");
    }
    // A reminder that could not be set, where the text sends the user to allow notifications in the system's
    // settings: a desktop grants every program notifications while a notification service runs, so a refusal
    // means none runs.
    inline QString remindersNoServer()
    {
        return QStringLiteral("No notification service runs on this desktop, so reminders can’t be shown.");
    }
    // Stands where the system would prompt for the notification permission: a desktop either runs a
    // notification server or not, and nothing can be granted from here.
    inline QString notificationsNoServer()
    {
        return QStringLiteral("No notification service answers on this desktop, so reminders can’t be shown. "
                              "Start your desktop’s notification service; Velmo notices it by itself.");
    }
    // The onboarding guide's subtitles, where the texts say "this Mac" or show the Command-V glyphs.
    inline QString onboardingWelcomeSubtitle()
    {
        return QStringLiteral("Everything you copy, close at hand and kept on this computer.");
    }
    inline QString onboardingSequenceSubtitle()
    {
        return QStringLiteral(
            "Select a few cards, then press Ctrl+V in your app. Each press pastes the next one, in order.");
    }
    inline QString onboardingPrivacySubtitle()
    {
        return QStringLiteral("Your history lives only on this computer, and you decide what it keeps.");
    }
    // The guide's permissions step, where the texts show the Accessibility row of System Settings: key access
    // on X11 is what the X server offers (the XTEST and RECORD extensions), not a switch in a settings pane.
    inline QString keyAccessRowPath() { return QStringLiteral("X server  ›  XTEST and RECORD"); }
    inline QString keyAccessGranted()
    {
        return QStringLiteral("Your X server already lets Velmo paste and read keys.");
    }
    inline QString keyAccessWaiting()
    {
        return QStringLiteral("Your X server lacks XTEST or RECORD, and no setting adds them while it runs. Velmo "
                              "looks again each time this step opens.");
    }
    // The step's title and its button, where they name the Accessibility permission: here the step shows what
    // the X server offers, and the button reads it again and explains what is missing.
    inline QString keyAccessStepTitle() { return QStringLiteral("Paste and type for you"); }
    inline QString keyAccessStepButton() { return QStringLiteral("Check Key Access…"); }
    // The detail of the screen-sharing choice, where the text promises that the windows stay out of screenshots,
    // recordings and calls: X11 has no way to keep them out, so the choice is only stored.
    inline QString screenSharingDetail()
    {
        return QStringLiteral("Kept for later: on X11 any program can capture Velmo’s windows.");
    }
    // The settings window's Intelligence page: the model is a local service rather than the system's assistant,
    // so the card names that service, and it has no settings pane to open (the unavailable sentence says what
    // to do). Its probe answers later, so the card says it is looking meanwhile.
    inline QString aiModelTitle() { return QStringLiteral("Local language model"); }
    inline QString aiReady() { return QStringLiteral("Ready on this computer."); }
    inline QString aiLooking() { return QStringLiteral("Looking for a local language model service…"); }
    inline QString aiNotSupported()
    {
        return QStringLiteral("AI actions need a local language model service on this computer.");
    }
    inline QString aiFootnote()
    {
        return QStringLiteral("Runs entirely on this computer. Nothing you copy is sent to us or to anyone else.");
    }
    // The Shortcuts page's small print, where the text shows the Command glyph.
    inline QString shortcutsFootnote()
    {
        return QStringLiteral("Escape cancels recording. Escape, Ctrl+1–9 and standard editing commands can’t be "
                              "changed. After copying, press Ctrl+V in any app to paste.");
    }
    // The Privacy page, where the texts say "this Mac", name the Finder and macOS, or show the Command-V glyphs.
    inline QString storedLocallyTitle() { return QStringLiteral("Stored on this computer"); }
    inline QString storedLocallyDetail()
    {
        return QStringLiteral("Your history lives in Velmo’s private folder on this computer, readable only by your "
                              "user account. Nothing is sent anywhere unless you turn on a feature that says so.");
    }
    inline QString clipboardAccessDetail()
    {
        return QStringLiteral("Lets Velmo read what you copy in other apps. X11 lets every program do this.");
    }
    inline QString accessibilityDetail()
    {
        return QStringLiteral("Only needed to paste straight into other apps. Without it, Velmo copies and you "
                              "press Ctrl+V.");
    }
    // The title of the chooser of "Add App…": applications are their desktop entries here.
    inline QString ignoreAppChooserTitle() { return QStringLiteral("Choose an application to ignore"); }
    // The About page: updates come from the package manager, and the small print names this platform.
    inline QString updatesDetail() { return QStringLiteral("Your system’s package manager keeps Velmo up to date."); }
    inline QString aboutFootnote() { return QStringLiteral("Made with care for Linux."); }
} // namespace PlatformTexts

} // namespace velmo
