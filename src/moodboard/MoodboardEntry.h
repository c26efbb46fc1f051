#pragma once

#include "model/Board.h"
#include "model/Clip.h"
#include "model/ShelfEdge.h"
#include "moodboard/MoodboardView.h"
#include "platform/FrontApplication.h"
#include "theme/PopoverKeys.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace velmo {

class AccessibilityTrust;
class AnchoredPanel;
class AppModel;
class MoodboardSources;
class Scheduler;

// The shelf's road to a moodboard: turns the chosen items (or a pinboard's) into tiles, builds the board off
// the GUI thread, sizes the sheet to the room the shelf leaves, picks the format for the application the
// board is meant for, shows the sheet in its popover and hands its paste and copy to the model. GUI thread.
class MoodboardEntry final : public QObject, private PopoverKeys {
    Q_OBJECT
public:
    // What the shelf is at the moment of the request.
    struct ShelfState {
        QPointer<QWidget> window;
        QPointer<QWidget> content;
        std::optional<ShelfEdge> edge;
        std::optional<RunningApplication> target;
    };

    MoodboardEntry(AppModel& model, MoodboardSources& sources, Scheduler& scheduler, AccessibilityTrust* trust,
        QObject* parent = nullptr);
    ~MoodboardEntry() override;

    // Asked when a moodboard is requested.
    std::function<ShelfState()> shelfState;

    // Opens the sheet for the items (the first 60), titled when a title is given, anchored at `anchor` when it
    // is shown in the shelf window; nothing for no items.
    void show(const QList<Clip>& clips, const std::optional<QString>& title, QWidget* anchor);
    // The same for the first 60 items of a pinboard, titled with its name.
    void showBoard(const Board& board);
    void close();

    AnchoredPanel& panel() { return *m_panel; }
    MoodboardView* view() const { return m_view; }

    // The least sheet height in points that keeps three lines of the format note (the longest note, with the
    // application it is best for) clear of the copy button and the hints above the primary button: the sheet's
    // column needs 332 + 3 × 15 + 4 + 104 points.
    static constexpr int minSheetHeight = 486;

    // The sheet's size: at most 860 points wide, 486 to 600 high, from the room beside the shelf on its screen,
    // in pixels for text of ThemeFonts::pointScale() pixels a point.
    static QSize sheetSize(const QRect& screen, const QRect& shelf, std::optional<ShelfEdge> edge);
    // Where the sheet hangs from when no button is at hand, in the shelf content's coordinates: the middle of
    // its inner edge (the bottom of a top shelf, the top of any other), so that the sheet opens beside the
    // shelf and not over it.
    static QPoint sheetAnchor(const QSize& content, std::optional<ShelfEdge> edge);
    // Where the sheet hangs from beside a side shelf, in the content's coordinates (`content` is where the
    // shelf's content lies on `screen`): at the top of the room beside the shelf, in its middle, so that the sheet
    // opens downwards there and covers none of the cards.
    static QPoint sideSheetAnchor(const QRect& content, const QRect& screen, ShelfEdge edge);

Q_SIGNALS:
    // The model's message changed: the shelf's status line is to show it.
    void statusChanged();
    // A sheet was shown (view()).
    void sheetShown();

private:
    bool popoverKey(QKeyEvent* event) override;
    void present(const ShelfState& state, QPointer<QWidget> anchor, MoodboardView* view);

    AppModel& m_model;
    MoodboardSources& m_sources;
    Scheduler& m_scheduler;
    AccessibilityTrust* m_trust;
    std::unique_ptr<AnchoredPanel> m_panel;
    QPointer<MoodboardView> m_view;
    QPointer<QWidget> m_confirmationAnchor;
};

} // namespace velmo
