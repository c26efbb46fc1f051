#pragma once

#include "theme/AnchoredPanel.h"
#include "theme/MenuContent.h"
#include "theme/MenuEntry.h"

#include <QPointer>

namespace velmo {

// A menu of custom rows in an anchored popover; showing it while open closes it. GUI thread.
class MenuPopover final : public QObject, private PopoverKeys {
    Q_OBJECT
public:
    explicit MenuPopover(QObject* parent = nullptr);

    void show(QWidget* anchor, AnchoredPanel::Edge edge, const std::optional<QString>& title,
        const std::optional<QString>& detail, const QList<QList<MenuEntry>>& groups, int width = 260,
        const std::optional<QString>& footer = std::nullopt, std::optional<int> selected = std::nullopt);
    void close() { m_panel.close(); }
    // Whether a header title wraps onto more lines or stays on one (the default).
    void setTitleLines(MenuContent::TitleLines lines) { m_titleLines = lines; }

    AnchoredPanel& panel() { return m_panel; }
    MenuContent* content() const { return m_content; }
Q_SIGNALS:
    // The menu has closed.
    void closed();

private:
    bool popoverKey(QKeyEvent* event) override;

    AnchoredPanel m_panel;
    QPointer<MenuContent> m_content;
    MenuContent::TitleLines m_titleLines = MenuContent::TitleLines::one;
};

} // namespace velmo
