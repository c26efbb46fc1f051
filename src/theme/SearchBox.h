#pragma once

#include "platform/Scheduler.h"

#include <QWidget>

class QLabel;
class QLineEdit;

namespace velmo {

class KeycapView;
class VelmoButton;

// The shelf toolbar's search control: a round magnifying-glass button when collapsed; expanded, a capsule
// with the icon, the text field, a filter button, the search shortcut's keycap while empty and a clear
// button while there is text, with a blue border and glow while focused. Holds no search logic. GUI thread.
class SearchBox final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal glowOpacity READ glowOpacity WRITE setGlowOpacity)
public:
    explicit SearchBox(QWidget* parent = nullptr);
    ~SearchBox() override;

    QLineEdit* field() const { return m_field; }
    KeycapView* key() const { return m_key; }
    VelmoButton* clearButton() const { return m_clear; }
    VelmoButton* activateButton() const { return m_activate; }
    VelmoButton* filterButton() const { return m_filter; }
    QLabel* icon() const { return m_icon; }

    QString shortcutHint() const { return m_shortcutHint; }
    // The search shortcut shown in the keycap; widens the keycap and lays the box out again.
    void setShortcutHint(const QString& text);

    bool filterActive() const { return m_filterActive; }
    void setFilterActive(bool on);

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    bool isFocused() const { return m_focused; }
    void updateStyle(bool focused);

    // The look now, for inspection.
    QColor background() const;
    qreal borderWidth() const;
    QColor borderColor() const;
    qreal glowOpacity() const { return m_glowOpacity; }
    void setGlowOpacity(qreal o);
    // A part's opacity (1 when it has no fade of its own).
    static qreal alphaOf(const QWidget* part);

    QSize sizeHint() const override { return { 240, 32 }; }

Q_SIGNALS:
    // The filter button was pressed; `anchor` is the button, for the filter menu.
    void filterPressed(QWidget* anchor);
    // The round search button was pressed.
    void activatePressed();
    // The clear button was pressed.
    void clearPressed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void layoutParts();
    bool darkLook() const;

    QLineEdit* m_field;
    QString m_shortcutHint;
    QLabel* m_icon;
    KeycapView* m_key;
    VelmoButton* m_clear;
    VelmoButton* m_activate;
    VelmoButton* m_filter;
    bool m_filterActive = false;
    bool m_expanded = false;
    bool m_focused = false;
    qreal m_glowOpacity = 0;
    Scheduler::TaskId m_fadeIn = 0;
};

} // namespace velmo
