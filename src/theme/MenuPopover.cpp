#include "theme/MenuPopover.h"

#include "theme/AnchoredSurface.h"
#include "theme/MenuContent.h"
#include "theme/VelmoButton.h"

#include "theme/VelmoButton.h"

#include <QAccessible>
#include <QKeyEvent>

namespace velmo {

MenuPopover::MenuPopover(QObject* parent)
    : QObject(parent)
{
    connect(&m_panel, &AnchoredPanel::closed, this, &MenuPopover::closed);
    m_panel.setKeys(this);
}

bool MenuPopover::popoverKey(QKeyEvent* event)
{
    if (!m_content || !m_content->handleKey(event))
        return false;
    // A menu cut to the screen scrolls the chosen row into view.
    if (m_content && m_content->selectedIndex())
        m_panel.surface()->ensureVisible(m_content->rows().value(*m_content->selectedIndex()));
    return true;
}

void MenuPopover::show(QWidget* anchor, AnchoredPanel::Edge edge, const std::optional<QString>& title,
    const std::optional<QString>& detail, const QList<QList<MenuEntry>>& groups, int width,
    const std::optional<QString>& footer, std::optional<int> selected)
{
    if (m_panel.isOpen() && !m_panel.isClosing()) {
        m_panel.close();
        return;
    }
    auto* content = new MenuContent(title, detail, groups, width, footer, m_titleLines);
    connect(content, &MenuContent::dismissRequested, this, [this] { m_panel.close(); });
    if (selected && !content->rows().isEmpty())
        content->select(*selected);
    if (m_content && m_content != content)
        m_content->deleteLater();
    m_content = content;
    // A menu without a title is named after what opened it ("More actions", "Pinboard Trips").
    if (content->accessibleName().isEmpty() && anchor)
        content->setAccessibleName(anchor->accessibleName().isEmpty() ? anchor->toolTip() : anchor->accessibleName());
    m_panel.show(content, anchor, edge);
    // The row chosen beforehand is the one the keys act on: assistive technology hears it once the menu shows.
    if (m_panel.isOpen() && content->selectedIndex()) {
        QAccessibleEvent event(content->rows().at(*content->selectedIndex()), QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
    if (!m_panel.isOpen() && m_content) { // the anchor was not in a window
        m_content->deleteLater();
    }
}

} // namespace velmo
