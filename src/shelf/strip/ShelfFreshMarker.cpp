/*
 * Decides whether the newest cards get a plate and a select button, and places both. update()
 * counts the fresh clips, unites their card frames into one rectangle and pins the plate below and
 * the button above the cards; schedule() defers that to a later turn. The plate's `hovered` signal
 * then drives showButton(), while selectFresh() counts again and selects that many clips from the
 * front of the history.
 */
#include "shelf/strip/ShelfFreshMarker.h"

#include "app/model/HistoryList.h"
#include "shelf/ShelfReload.h"
#include "shelf/ShelfState.h"
#include "shelf/strip/CardStrip.h"
#include "shelf/strip/FreshPlate.h"
#include "shelf/window/ShelfGeometry.h"
#include "theme/Motion.h"
#include "theme/ThemeFonts.h"
#include "theme/VelmoButton.h"

#include <QCursor>
#include <cmath>

namespace velmo {

namespace {
    constexpr double kFreshMarkerPlateFade = 0.3;
    constexpr double kFreshMarkerButtonFade = 0.15;
} // namespace

ShelfFreshMarker::ShelfFreshMarker(HistoryList& history, bool demo, ShelfState& state, Scheduler& scheduler,
    CardStrip& strip, QWidget* window, QObject* parent)
    : QObject(parent)
    , m_history(history)
    , m_demo(demo)
    , m_state(state)
    , m_scheduler(scheduler)
    , m_strip(strip)
    , m_window(window)
    , m_plate(new FreshPlate(&strip))
{
    m_plate->hide();
    connect(m_plate, &FreshPlate::hovered, this, &ShelfFreshMarker::showButton);
}

ShelfFreshMarker::~ShelfFreshMarker()
{
    if (m_task)
        m_scheduler.cancel(m_task);
}

void ShelfFreshMarker::schedule()
{
    // Requests made while one is pending fold into it, since update() reads the state afresh when
    // it runs.
    if (m_task)
        return;
    m_task = m_scheduler.after(Scheduler::Duration(0), this, [this] {
        // Cleared before update() so that a request made during it can queue another pass, and so
        // the destructor does not cancel a finished task.
        m_task = 0;
        update();
    });
}

void ShelfFreshMarker::update()
{
    const QList<Clip>& clips = m_history.clips();
    const QList<Clip>& rendered = m_state.renderedClips();
    const int n = ShelfReload::freshCount(clips, m_history.freshCutoff(), m_demo);
    const ClipQuery& query = m_history.query();
    // The fresh clips are taken as the first n, which holds just for the unfiltered list in copy
    // order. Equal sizes guard against placing the plate while the rendered cards lag behind the
    // history. When all the cards are fresh (n equals the rendered count) there is nothing to set
    // apart, so no plate shows.
    bool shown = m_window && m_window->isVisible() && n > 0 && n < rendered.size() && rendered.size() == clips.size()
        && query.text.isEmpty() && !query.boardID && !query.savedOnly && !query.orderByCreated;
    QRectF rect;
    for (int i = 0; shown && i < n; ++i) {
        // One missing frame hides the whole marker, as a plate around part of the run would be
        // misleading.
        const std::optional<QRectF> frame = m_strip.metrics().frameForIndex(i);
        if (!frame)
            shown = false;
        else
            rect = rect.isNull() ? *frame : rect.united(*frame);
    }
    if (!shown) {
        hide();
        return;
    }
    // Grows the plate 6 px beyond the cards: frames spanning x 10 to 310 give a plate from 4 to
    // 316.
    rect.adjust(-6, -6, 6, 6);

    if (!m_button) {
        m_button
            = new VelmoButton(QString(), QStringLiteral("checkmark.circle"), VelmoButton::Style::Primary, &m_strip);
        connect(m_button, &VelmoButton::clicked, this, &ShelfFreshMarker::selectFresh);
        m_button->setFont(ThemeFonts::system(11.5, QFont::DemiBold));
        m_button->setToolTip(QStringLiteral("Select everything copied since you last opened Velmo"));
        m_button->hide();
    }
    m_plate->setAccessibleName(n == 1 ? QStringLiteral("1 new item since you last opened Velmo")
                                      : QString::number(n) + QStringLiteral(" new items since you last opened Velmo"));
    const QString title = n == 1 ? QStringLiteral("Select new item")
                                 : QStringLiteral("Select ") + QString::number(n) + QStringLiteral(" new");
    if (m_button->text() != title)
        m_button->setText(title);
    const int w = int(std::ceil(m_button->sizeHint().width())) + 8;
    const QRectF buttonRect(ShelfGeometry::rounded(rect.center().x() - w / 2.0), rect.top() - 1, w, 26);
    m_strip.pins().pin(m_plate, rect, StripPins::Layer::BelowCards);
    m_strip.pins().pin(m_button, buttonRect, StripPins::Layer::AboveCards);
    // Read before show(), so the fade runs when the plate appears and does not restart at each
    // later update.
    const bool wasHidden = m_plate->isHidden();
    m_plate->show();
    m_plate->update();
    if (wasHidden)
        Motion::fade(m_plate, 1, kFreshMarkerPlateFade);
    // The plate may have appeared or moved under a resting pointer without any mouse event, so the
    // hover is checked here. Card frames are in content coordinates, hence the conversion by the
    // scroll offset before the comparison.
    const QPointF pointer = m_strip.metrics().toContent(m_strip.mapFromGlobal(QCursor::pos()), m_strip.offset());
    showButton(rect.contains(pointer));
}

void ShelfFreshMarker::showButton(bool show)
{
    if (!m_button)
        return;
    // A request to show is refused while the plate is hidden or two or more cards are selected, so
    // the button does not compete with a multiple selection.
    const bool wanted = show && !m_plate->isHidden() && m_state.selectedIDs().size() < 2;
    if (wanted == m_button->isVisible())
        return;
    if (wanted) {
        m_button->show();
        m_button->raise();
        Motion::fade(m_button, 1, kFreshMarkerButtonFade);
    } else {
        m_button->hide();
    }
}

void ShelfFreshMarker::selectFresh()
{
    const QList<Clip>& clips = m_history.clips();
    // Counted again at the click, because the history may have changed since the button's title
    // was set.
    const int n = ShelfReload::freshCount(clips, m_history.freshCutoff(), m_demo);
    if (n == 0)
        return;
    ShelfSelection selection = m_state.selection();
    selection.selectedIds.clear();
    for (int i = 0; i < n; ++i)
        selection.selectedIds.insert(clips.at(i).id);
    selection.focusId = selection.anchorId = clips.first().id;
    m_state.select(selection, false);
    m_strip.setFocus();
    if (m_button)
        m_button->hide();
}

void ShelfFreshMarker::hide()
{
    m_plate->hide();
    if (m_button)
        m_button->hide();
}

} // namespace velmo
