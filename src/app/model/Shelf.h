#pragma once

#include "model/MascotState.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QUrl>

namespace velmo {

// What the shell and the model need of the shelf panel: showing, hiding and reloading it, and what it
// reports back. The shelf reads and writes the model's list, filter, paste target and new-items cutoff.
// GUI thread.
class Shelf : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Shelf() override = default;

    // Remembers the application in front, then slides the shelf in; on opening it reads the model's new-items
    // cutoff back from "lastSeenCopy".
    virtual void show(bool animated) = 0;
    // Hides the shelf and its popovers; with `restoreFocus` gives focus back to the application that was in
    // front. Writes the time of hiding to "lastSeenCopy".
    virtual void hide(bool restoreFocus) = 0;
    // Drops a pending show when one waits; else hides a visible shelf (without restoring focus) or shows it.
    virtual void toggle(bool animated) = 0;
    // Rebuilds the shelf from the model's state; `shortcutsChanged` after the key bindings changed.
    virtual void reload(bool shortcutsChanged) = 0;
    // Recomputes the frame and the layout from the shelf edge and card size of the settings.
    virtual void applyCardSize() = 0;
    // Shows the shelf with its list from the start and loads pages until the item is in view.
    virtual void reveal(const QString& id) = 0;
    // Records the application in front, unless it is this program, as the previous one and the paste target.
    virtual void rememberFrontmostApplication() = 0;
    virtual bool isVisible() const = 0;

Q_SIGNALS:
    // The user asked for the settings (Ctrl+comma in the shelf).
    void settingsRequested();
    // The user clicked the status line while it showed the model's message.
    void messageActivated(const QString& message);
    // The toolbar's More button asks for the application menu beside `anchor` (global coordinates); `byKey` when
    // a key asked, so that the menu starts on its first row.
    void appMenuRequested(const QRect& anchor, bool byKey);
    // An item was restored to the clipboard: `pasting` when it goes into the previous application, else `copied`.
    void restoreFeedback(velmo::MascotState state);
    // A drag out of the shelf left this text for the user to paste.
    void textDropped(const QString& text);
    // Files were just written to disk.
    void filesSaved(const QList<QUrl>& urls);
};

} // namespace velmo
