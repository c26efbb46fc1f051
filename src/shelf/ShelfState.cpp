/*
 * Stores the rendered list and the selection; select() writes the new selection before it signals,
 * so a listener that reads it back gets the new one.
 */
#include "shelf/ShelfState.h"

namespace velmo {

ShelfState::ShelfState(QObject* parent)
    : QObject(parent)
{
}

ShelfState::~ShelfState() = default;

void ShelfState::setRendered(const QList<Clip>& clips, const QString& scope)
{
    m_rendered = clips;
    m_scope = scope;
}

void ShelfState::select(const ShelfSelection& selection, bool scrollTo)
{
    m_selection = selection;
    showSelection(scrollTo);
}

void ShelfState::showSelection(bool scrollTo) { Q_EMIT selectionChanged(scrollTo); }

} // namespace velmo
