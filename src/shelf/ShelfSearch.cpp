/*
 * Ties the search box to the history query and to an animated width. Edits in the field go through
 * textChanged(), which writes the text into the model's query and refreshes the list. Focus drives
 * the look: activating the box expands it, and losing the focus while empty collapses it. On a
 * side shelf the box stays expanded and setExpanded() does nothing.
 */
#include "shelf/ShelfSearch.h"

#include "app/AppModel.h"
#include "app/HistoryList.h"
#include "shelf/ShelfFilters.h"
#include "theme/Motion.h"
#include "theme/SearchBox.h"

#include <QEvent>
#include <QLineEdit>
#include <QPointer>

namespace velmo {

ShelfSearch::ShelfSearch(
    AppModel& model, const ApplicationIcon& icons, std::function<QDateTime()> clock, QWidget* parent, QObject* owner)
    : QObject(owner)
    , m_model(model)
    , m_box(new SearchBox(parent))
{
    // The box is created under another parent than this object, so its callbacks may outlive it;
    // the guarded pointer makes them do nothing then.
    QPointer<ShelfSearch> self(this);
    m_box->onActivate = [self] {
        if (self)
            self->expand();
    };
    m_box->onClear = [self] {
        if (!self)
            return;
        self->m_box->field()->setText(QString());
        // Called by hand because QLineEdit sends textEdited only for the user's edits, not for
        // setText().
        self->textChanged();
        self->m_box->field()->setFocus(Qt::OtherFocusReason);
    };
    m_box->field()->installEventFilter(this);
    connect(m_box->field(), &QLineEdit::textEdited, this, [this] { textChanged(); });

    m_filters = new ShelfFilters(model, icons, std::move(clock), this);
    m_box->onFilter = [self](QWidget* anchor) {
        if (self)
            self->m_filters->show(anchor);
    };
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
        // Set on the box directly, as setExpanded() returns early while m_side is true.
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
    ClipQuery query = m_model.history().query();
    query.text = m_box->field()->text();
    // New text means a new result list, so it is read from its beginning.
    query.offset = 0;
    m_model.history().setQuery(query);
    m_model.history().refresh(true, false);
}

bool ShelfSearch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_box->field()) {
        if (event->type() == QEvent::FocusIn) {
            m_box->updateStyle(true);
        } else if (event->type() == QEvent::FocusOut) {
            m_box->updateStyle(false);
            // A box with text stays open, so the search still in force remains visible.
            if (m_box->field()->text().isEmpty())
                setExpanded(false);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velmo
