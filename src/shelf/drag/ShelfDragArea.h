#pragma once

#include "model/Clip.h"
#include "platform/Scheduler.h"
#include "shelf/drag/DragOutHost.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QUrl>

class QWidget;

namespace velmo {

class AccessibilityTrust;
class CopyPaste;
class HistoryList;
class MessageLine;
class ApplicationInfo;
class CardStrip;
class ClipCell;
class DirectPaste;
class DragOut;
class FolderChooser;
class SaveFileChooser;
class SaveToDisk;
class ShelfCards;
class ShelfPreviewArea;
class ShelfSelectionArea;
class ShelfState;
class WindowStack;

// The cards' way out of the shelf: a drag of cards to another application (the shelf fades while the pointer
// is outside it) and the saving of pictures and films to files the user picks. GUI thread.
class ShelfDragArea final : public QObject, public DragOutHost {
    Q_OBJECT
public:
    struct Services {
        HistoryList& history;
        CopyPaste& paste;
        MessageLine& line;
        bool demo;
        ShelfState& state;
        Scheduler& scheduler;
        CardStrip& strip;
        ShelfCards& cards;
        ShelfSelectionArea& selection;
        ShelfPreviewArea& preview;
        QWidget& window;
        // The windows under a drop and the paste that may follow it; without them drops find no application.
        WindowStack* windows = nullptr;
        DirectPaste* directPaste = nullptr;
        AccessibilityTrust* trust = nullptr;
        ApplicationInfo* applicationInfo = nullptr;
        // Where saved files go; without them saving does nothing.
        SaveFileChooser* saveChooser = nullptr;
        FolderChooser* folderChooser = nullptr;
    };

    explicit ShelfDragArea(Services services, QObject* parent = nullptr);
    ~ShelfDragArea() override;

    // The running drag of cards, made on first use.
    DragOut& dragOut();
    // The pointer took a drag of cards out of the shelf.
    bool draggingOut() const;

    QSet<QString> selectedIDs() const override;
    void selectOnly(const QString& id) override;
    void cancelPendingCollapse() override;
    QRect shelfFrame() const override;

    // Hides the shelf and saves the pictures and films of the items where the user chooses.
    void saveToDisk(const QList<Clip>& clips);

Q_SIGNALS:
    void hideRequested();
    // A drop a browser declined: the cards are pasted into the target instead.
    void pasteRequested(const QList<velmo::Clip>& cards);
    void textDropped(const QString& text);
    void filesSaved(const QList<QUrl>& urls);

private:
    void bind(ClipCell& cell, const Clip& clip);
    void cardDragMoved(QPoint global);
    void unwatchDropTargets();
    void fadeCards(const QSet<QString>& ids, bool faded);
    void fadeWindow(bool out);
    // Says how a save went: in the status line, and at once in an alert when a write failed.
    void report(const QString& message);

    Services m_s;
    DragOut* m_dragOut = nullptr; // made on first use
    SaveToDisk* m_saver = nullptr; // likewise
    QList<QMetaObject::Connection> m_dropTargetWatch;
};

} // namespace velmo
