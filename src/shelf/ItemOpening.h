#pragma once

#include "model/Clip.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace velmo {

class DesktopOpener;

// The rules for opening a history item from the shelf (a card opened with the keyboard or a double click, the
// item menu's "Open", "Open Link" and "Show in Folder"): links open only with http, https or mailto; a file
// opens only for a file item whose path is an existing regular file or folder; programs, launchers and
// scripts are shown in the file manager rather than run. GUI thread.
class ItemOpening {
public:
    enum class Action {
        preview, // nothing to open: the caller shows the preview bubble
        openLink, // a web or mail link, opened with the user's browser or mail program
        openFile, // a document or folder, opened with its default application
        reveal, // a program, launcher or script, shown selected in the file manager
    };

    struct Decision {
        Action action = Action::preview;
        QUrl url; // the link or file URL (empty for preview)
        QString path; // the local path for openFile and reveal (empty otherwise)
    };

    // The item's text (its preview with white space trimmed at both ends) as an absolute URL; none when it
    // does not parse as one.
    static std::optional<QUrl> itemUrl(const Clip& clip);
    // What opening the item does. Reads the file system for file items (no file is opened or read beyond its
    // first bytes).
    static Decision decide(const Clip& clip);

    // Which opening rows the item menu offers for one item.
    static bool offersOpenLink(const Clip& clip); // decide() gives openLink
    static bool offersOpen(const Clip& clip); // decide() gives openFile
    static bool offersReveal(const Clip& clip); // decide() gives openFile or reveal

    explicit ItemOpening(DesktopOpener& opener);

    struct Result {
        Action action = Action::preview;
        bool done = false; // the desktop took the request (always false for preview)
    };
    // Carries out decide(): opens the link or file, or reveals the program. For preview nothing happens and
    // the caller shows the preview; after any other action the caller hides the shelf.
    Result open(const Clip& clip) const;
    // The shelf's way of opening an item with these rules: true when the desktop took a link or a file (the
    // shelf then hides), false when the item shows its preview instead. The opener must outlive it.
    static std::function<bool(const Clip&)> openFunction(DesktopOpener& opener);
    // "Show in Folder": reveals the item's file when offersReveal() holds; false otherwise or on failure.
    bool reveal(const Clip& clip) const;

private:
    DesktopOpener& m_opener;
};

} // namespace velmo
