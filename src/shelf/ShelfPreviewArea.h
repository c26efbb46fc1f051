#pragma once

#include "model/Clip.h"
#include "platform/Scheduler.h"
#include "shelf/ItemPreview.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace velmo {

class HistoryList;
class CardStrip;
class DesktopOpener;
class ItemPreview;
class ScreenPicker;
class ShelfCards;
class ShelfSelectionArea;
class ShelfState;

// The preview bubble beside a card: opens an item (links and files in their applications, anything else in
// the bubble), keeps the open bubble at the focused card while the focus moves and the cards scroll, and
// closes it once its card leaves the view. GUI thread.
class ShelfPreviewArea final : public QObject {
    Q_OBJECT
public:
    struct Services {
        HistoryList& history;
        bool demo;
        ShelfState& state;
        Scheduler& scheduler;
        CardStrip& strip;
        ShelfCards& cards;
        ShelfSelectionArea& selection;
        // The shelf window, the bubble's parent.
        QWidget& window;
        // Makes the bubble on first use; without it items have no preview.
        std::function<std::unique_ptr<ItemPreview>()> makePreview = {};
        // Opens links and files in their applications; without it every item opens in the preview.
        DesktopOpener* opener = nullptr;
        // The full-screen colour picker; may be missing.
        ScreenPicker* screenPicker = nullptr;
    };

    explicit ShelfPreviewArea(Services services, QObject* parent = nullptr);
    ~ShelfPreviewArea() override;

    // Opens a link or a file in its application (programs and scripts are shown in their folder instead) and
    // asks the shelf to hide; anything else shows the preview.
    void open(const Clip& clip);
    // Shows the bubble at the item's card, focusing it and scrolling it into view (to the planned offset when
    // a scroll is under way).
    void show(const Clip& clip, std::optional<qreal> plannedOffset);
    // The open bubble follows its card, or closes once the card left the view.
    void followCard();
    void close(bool animated);
    // Shown and not closing.
    bool isOpen() const;
    // The open bubble edits its text while its window has the keyboard focus; text is selected in it.
    bool isEditing() const;
    bool textSelected() const;
    // Starts or ends editing the open bubble's text.
    void setEditing(bool on);
    void stopEditing();
    // The open bubble takes the keyboard; whether it has it (and not for editing), and on one of its buttons.
    void takeKeyboard();
    bool hasKeyboard() const;
    bool buttonHasKeyboard() const;
    // The bubble's eyedropper is on.
    bool isPicking() const { return m_bubble && m_bubble->isPicking(); }
    // The bubble, made on first use; none without a maker.
    ItemPreview* bubble();

Q_SIGNALS:
    // An item went to its application, or the bubble lost the focus to another program.
    void hideRequested();
    // The bubble was made, with its own window (whose keys the shelf handles as its own).
    void bubbleMade(QWidget* window);

private:
    void followFocus(bool scrollTo, std::optional<qreal> scrolledTo);

    Services m_s;
    std::unique_ptr<ItemPreview> m_bubble;
};

} // namespace velmo
