/*
 * Turns what is typed in the search box into the text of the history model's query, and runs the
 * box's opening and closing. Opening goes through setExpanded, which animates the width property;
 * each step lands in setWidth, whose signal lets the header place its controls again. Losing focus
 * with an empty field closes the box, unless the shelf is a side one.
 */
#include "shelf/header/ShelfSearch.h"

#include "app/model/HistoryList.h"
#include "shelf/header/ShelfFilters.h"
#include "shelf/keys/ShelfKeys.h"
#include "theme/Motion.h"
#include "theme/SearchBox.h"
#include "theme/VelmoButton.h"

#include <QEvent>
#include <QLineEdit>
#include <QPointer>

namespace velmo {

ShelfSearch::ShelfSearch(HistoryList& history, const ApplicationIcon& icons, std::function<QDateTime()> clock,
    QWidget* parent, QObject* owner)
    : QObject(owner)
    , m_history(history)
    , m_box(new SearchBox(parent))
{
    m_box->filterButton()->setKeyHint(ShelfKeys::keyText(ShelfKeyAction::Command::filters));
    connect(m_box, &SearchBox::activatePressed, this, &ShelfSearch::expand);
    connect(m_box, &SearchBox::clearPressed, this, [this] {
        m_box->field()->setText(QString());
        // setText does not emit textEdited, which reports only the user's own edits, so the query
        // is brought up to date by hand.
        textChanged();
        m_box->field()->setFocus(Qt::OtherFocusReason);
    });
    m_box->field()->installEventFilter(this);
    connect(m_box->field(), &QLineEdit::textEdited, this, [this] { textChanged(); });

    m_filters = new ShelfFilters(history, icons, std::move(clock), this);
    connect(m_box, &SearchBox::filterPressed, m_filters, &ShelfFilters::show);
}

ShelfSearch::~ShelfSearch() = default;

void ShelfSearch::expand()
{
    if (m_box->field()->hasFocus())
        return;
    setExpanded(true);
    m_box->field()->setFocus(Qt::OtherFocusReason);
}

void ShelfSearch::setExpanded(bool expanded, bool animated)
{
    // On a side shelf the width is left alone too; setSideShelf has already opened the box
    // directly.
    if (m_box->isExpanded() == expanded || m_side)
        return;
    m_box->setExpanded(expanded);
    const double seconds = animated ? (expanded ? 0.34 : 0.24) : 0;
    Motion::animate(this, "width", qreal(expanded ? kExpanded : kCollapsed), seconds);
}

void ShelfSearch::setSideShelf(bool side)
{
    m_side = side;
    if (side) {
        m_box->setExpanded(true);
    } else {
        m_box->setExpanded(false);
        Motion::animate(this, "width", qreal(kCollapsed), 0);
    }
}

void ShelfSearch::setWidth(qreal width)
{
    m_width = width;
    Q_EMIT widthChanged();
}

void ShelfSearch::textChanged()
{
    m_box->updateStyle(m_box->isFocused());
    ClipQuery query = m_history.query();
    query.text = m_box->field()->text();
    // New text gives another result list, read from its start; the kind and pinboard in the query
    // stay as they were.
    query.offset = 0;
    m_history.setQuery(query);
    m_history.refresh(true, false);
}

bool ShelfSearch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_box->field()) {
        if (event->type() == QEvent::FocusIn) {
            m_box->updateStyle(true);
        } else if (event->type() == QEvent::FocusOut) {
            m_box->updateStyle(false);
            // A box with text in it stays open without focus, so the search in force can still be
            // seen.
            if (m_box->field()->text().isEmpty())
                setExpanded(false);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velmo
