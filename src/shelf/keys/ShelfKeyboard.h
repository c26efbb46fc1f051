#pragma once

#include "platform/Scheduler.h"
#include "shelf/keys/ShelfKeyHost.h"

#include <QObject>
#include <memory>

class QWidget;

namespace velmo {

class HistoryList;
class DigitBadges;
class SearchBox;
class ShelfCards;
class ShelfKeyFilter;
class ShelfPreviewArea;
class ShelfState;
class ShelfVisibility;
class ShortcutPreferences;

// The shelf's keyboard: the key monitor on the shelf window, the state the key handling reads at each press,
// and the Ctrl+digit badges on the cards. What a handled key does is decided by whoever listens to the
// monitor's actionChosen. GUI thread.
class ShelfKeyboard final : public QObject, public ShelfKeyHost {
    Q_OBJECT
public:
    struct Services {
        HistoryList& history;
        ShelfState& state;
        Scheduler& scheduler;
        ShelfCards& cards;
        ShelfPreviewArea& preview;
        const ShelfVisibility& visibility;
        // The shelf window and its search box.
        QWidget& window;
        SearchBox& searchBox;
        // The button an empty list shows to start the history.
        const QWidget& startButton;
        // The user's key bindings (their defaults when missing), and whether one is being recorded.
        ShortcutPreferences* shortcuts = nullptr;
    };

    explicit ShelfKeyboard(Services services, QObject* parent = nullptr);
    ~ShelfKeyboard() override;

    bool keyboardTaken() const override;
    ShelfKeyContext keyContext() const override;

    // Ctrl alone went down (true) or is no longer held alone: the badges follow, unless the shelf is being
    // typed in, leaving, or holds a multi-selection.
    void commandChanged(bool down);
    ShelfKeyFilter& filter() const { return *m_filter; }
    bool showingBadges() const;

private:
    Services m_s;
    std::unique_ptr<ShelfKeys> m_keys;
    DigitBadges* m_badges;
    ShelfKeyFilter* m_filter;
};

} // namespace velmo
