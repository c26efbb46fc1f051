#pragma once

#include "app/prefs/ShortcutAction.h"
#include "cards/CardLoads.h"
#include "cards/ClipCell.h"
#include "model/Clip.h"
#include "shelf/strip/CardStrip.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QObject>
#include <QSet>
#include <functional>
#include <optional>

namespace velmo {

class HistoryList;
class CardLoads;
class ShelfScrollView;
class ShelfState;
class ShortcutPreferences;
class CardView;

// Keeps the card strip in line with the model's list: feeds the strip as its data source, applies a changed
// list as a refresh, an animated batch or a reload, configures each card and shows the selection, the focus
// and the Ctrl+digit badges on it. What a card asks for goes out as signals. GUI thread.
class ShelfCards final : public QObject, public CardStripDataSource {
    Q_OBJECT
public:
    struct Services {
        HistoryList& history;
        bool demo;
        ShelfState& state;
        CardLoads& loads;
        CardStrip& strip;
        // The strip's scroll view: a switch of list crossfades its picture.
        ShelfScrollView& scroll;
        // The key bindings shown on the cards; their defaults when missing.
        const ShortcutPreferences* shortcuts = nullptr;
        // The date of "now" for the cards' times.
        std::function<QDateTime()> clock;
    };

    // Counts of what the binding did, for tests and benchmarks: strip reloads, batches, crossfades.
    struct BindingStats {
        int reloads = 0;
        int batches = 0;
        int crossfades = 0;
        int refreshes = 0;
        int lastInsertions = 0;
        int lastRemovals = 0;
    };

    explicit ShelfCards(Services services, QObject* parent = nullptr);
    ~ShelfCards() override;

    int numberOfItems() const override;
    void configureCell(ClipCell& cell, int index) override;

    // Applies the model's list to the strip: nothing, a refresh of the visible cards, an animated batch or a
    // reload (with a crossfade on a switch of list while the shelf shows).
    void update(const QString& scope, bool force, bool visible);
    void refreshVisible();
    // Shows the Ctrl+digit badges on the cards (fading those of the first nine).
    void setBadges(bool on);
    bool showingBadges() const { return m_showingBadges; }
    // The card of a rendered item that is laid out now.
    ClipCell* cellFor(const QString& id) const;
    const BindingStats& bindingStats() const { return m_stats; }

    // The display text of a key binding ("Ctrl+S"); its default when the bindings are not known.
    QString bindingText(ShortcutAction action) const;

Q_SIGNALS:
    // What the cards ask for.
    void selectRequested(const QString& id);
    void clicked(const velmo::Clip& clip, QMouseEvent* event);
    void menuRequested(const velmo::Clip& clip, QWidget* anchor);
    void copyRequested(const velmo::Clip& clip);
    void saveRequested(const velmo::Clip& clip);
    // The pointer went down on the card (a drag may follow) and up again.
    void pressed(const velmo::Clip& clip);
    void released(const QString& id);
    // The card was configured for the item: the other parts bind their own work to it.
    void cardBound(velmo::ClipCell& cell, const velmo::Clip& clip);
    // The selection shows on the cards; the focus card was scrolled into view (to this planned offset) when it
    // was asked for.
    void selectionShown(bool scrollTo, std::optional<qreal> scrolledTo);
    // The visible cards are about to be configured again.
    void refreshing();

private:
    // Connects a new cell's events once; they go out with the item the cell shows at that time.
    void wire(ClipCell* cell);
    void bind(ClipCell& cell, const Clip& clip);
    void showSelection(bool scrollTo);
    // Tells assistive technology about the focused card when the focus moved to another item since it last
    // heard, while the strip holds the keyboard.
    void announceFocus(CardView& card, const QString& id);
    CardEnvironment environment() const;

    Services m_s;
    BindingStats m_stats;
    bool m_showingBadges = false;
    QString m_announcedFocus; // the item assistive technology last heard as the focus
};

} // namespace velmo
