#pragma once

#include "model/Clip.h"
#include "platform/Scheduler.h"
#include "platform/WindowStack.h"
#include "shelf/drag/DragOutHost.h"

#include <QObject>
#include <QRect>
#include <QSet>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

class QMimeData;

namespace velmo {

class AccessibilityTrust;
class CopyPaste;
class HistoryList;
class MessageLine;
class ApplicationInfo;
class DirectPaste;

// A drag of history cards out of the shelf, from the press to the end: prepares the payloads early, builds
// what the drag carries, fades the other dragged cards, fades the shelf out once the pointer leaves it and
// settles the outcome (an accepted drop hides the shelf and activates the target, leftover text is offered;
// a drop a browser declined becomes a paste; anything else brings the shelf back). GUI thread.
class DragOut final : public QObject {
    Q_OBJECT
public:
    // Without the window stack no application is ever found under a drop; without the paste services no
    // paste follows one.
    struct Services {
        HistoryList& history;
        CopyPaste& paste;
        MessageLine& line;
        bool demo;
        WindowStack* windows;
        DirectPaste* directPaste;
        AccessibilityTrust* trust;
        ApplicationInfo* info;
        Scheduler& scheduler;
    };

    static constexpr std::chrono::milliseconds preparedWait { 1500 };
    static constexpr int shelfMargin = 4;
    static constexpr Scheduler::Duration chromiumPasteDelay { 400 };

    DragOut(Services services, DragOutHost& host, QObject* parent = nullptr);

    // Mouse-down on a card: starts preparing what a drag from it would carry.
    void prepare(const Clip& card);
    // The drag starts on the card: what it carries (never null, never empty).
    std::unique_ptr<QMimeData> start(const Clip& card);
    void moved(QPoint global);
    void ended(QPoint global, Qt::DropAction action);

    int dragCount() const { return m_dragCount; }
    const QList<Clip>& dragClips() const { return m_dragClips; }
    const QSet<QString>& draggedIDs() const { return m_draggedIDs; }
    bool draggingCards() const { return m_draggingCards; }
    bool draggingOut() const { return m_draggingOut; }
    const std::optional<QString>& pendingDropText() const { return m_pendingDropText; }
    bool pendingDropRich() const { return m_pendingDropRich; }

Q_SIGNALS:
    // A line for the paste log: a fallback was taken.
    void logged(const QString& line);
    // The window is to fade out and let the pointer through (true), or to come back (false).
    void shelfFadeRequested(bool out);
    void hideRequested();
    // The other dragged cards are to fade to 0.35 (true) or come back.
    void cardsFaded(const QSet<QString>& ids, bool faded);
    // A drag of cards started or ended (draggingCards() changed).
    void draggingChanged(bool draggingCards);
    // A drop a browser declined: the cards are to be pasted into the target through the shelf's copy path.
    void pasteRequested(const QList<velmo::Clip>& cards, const velmo::RunningApplication& target);
    // Leftover text the user is to paste.
    void textDropped(const QString& text);
    // The window is to take the pointer and the keys again; told at every end of a drag, whatever became of
    // it, so that a shelf hidden by the drop is not left letting input through when it shows next.
    void inputRestored();

private:
    void pasteLeftover(const WindowStack::Window& target, const QString& text);
    bool isChromium(const RunningApplication& app);

    Services m_services;
    DragOutHost& m_host;
    int m_dragCount = 0;
    QList<Clip> m_dragClips;
    QSet<QString> m_draggedIDs;
    bool m_draggingCards = false;
    bool m_draggingOut = false;
    std::optional<QString> m_pendingDropText;
    bool m_pendingDropRich = false;
};

} // namespace velmo
