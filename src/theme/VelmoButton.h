#pragma once

#include <QAbstractButton>
#include <QHash>
#include <QImage>
#include <functional>
#include <optional>

namespace velmo {

class MetalRing;

// The one push button of the program's windows: six styles on the shared palette with an optional symbol,
// title, count badge, colour dot, menu icon and trailing accessory text; hover, press and pop animations;
// accepts item ids dragged out of the shelf; wears the metallic ring as a primary button in a dark look.
// GUI thread.
class VelmoButton final : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(qreal pressScale READ pressScale WRITE setPressScale)
    Q_PROPERTY(qreal hoverOpacity READ hoverOpacity WRITE setHoverOpacity)
public:
    enum class Style { Quiet, Pill, Primary, Menu, Tool, Tab };

    // A press (released over the button) is QAbstractButton::clicked.
    VelmoButton(const QString& title, const std::optional<QString>& symbol, Style style, QWidget* parent = nullptr);
    ~VelmoButton() override;

    Style style() const { return m_style; }
    std::optional<QString> symbol() const { return m_symbol; }
    void setSymbol(const std::optional<QString>& symbol);
    QString accessory() const { return m_accessory; }
    void setAccessory(const QString& text);
    QString count() const { return m_count; }
    void setCount(const QString& count);
    bool isSelected() const { return m_selected; }
    // Selected or not; assistive technology hears the change (a tab's selection, a toggle's on/off state).
    void setSelected(bool on);
    // A button whose selected look is an on/off state (Saved items, the key guide, the eyedropper): assistive
    // technology sees it checkable and checked while selected.
    bool isToggle() const { return m_toggle; }
    void setToggle(bool on) { m_toggle = on; }
    // The key that does what the button does ("Ctrl+N"), told to assistive technology as its key binding.
    QString keyHint() const { return m_keyHint; }
    void setKeyHint(const QString& keys) { m_keyHint = keys; }
    bool isDestructive() const { return m_destructive; }
    void setDestructive(bool on);
    bool rowHighlighted() const { return m_rowHighlighted; }
    // The row a popover menu's keys act on; assistive technology hears it as the focus.
    void setRowHighlighted(bool on);
    std::optional<QColor> dotColor() const { return m_dotColor; }
    void setDotColor(const std::optional<QColor>& color);
    QImage iconImage() const { return m_iconImage; }
    void setIconImage(const QImage& image);
    std::optional<QColor> tint() const { return m_tint; }
    void setTint(const std::optional<QColor>& color);

    // A drop of item ids on the button: the dragged ids as they came (one per line) and whether the drag began
    // in this process. The handler checks them and answers whether it took any. A button without one refuses
    // drops. A request that is answered, so an injected service rather than a signal.
    using DropHandler = std::function<bool(const QByteArray& ids, bool fromThisProcess)>;
    void setDropHandler(DropHandler handler);
    bool dropTargeted() const { return m_dropTargeted; }
    bool isHovered() const { return m_hovered; }

    void setHover(bool on);
    // A small bounce that confirms an action.
    void pop();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Number of times the size was invalidated (a count of equal text does not invalidate it).
    int sizeInvalidations() const { return m_sizeInvalidations; }

    // What the button would draw, for inspection.
    QColor foreground() const;
    qreal styleRadius() const;
    qreal titleX() const;
    // The title as drawn at the present width: cut at its tail with an ellipsis when it has no room.
    QString shownTitle() const;
    // The width at which a menu row shows its title whole beside its symbol and accessory.
    int wholeRowWidth() const;
    MetalRing* ring() const { return m_ring; }
    int glyphCacheSize() const { return int(m_glyphCache.size()); }

    qreal pressScale() const { return m_pressScale; }
    void setPressScale(qreal s);
    qreal hoverOpacity() const { return m_hoverOpacity; }
    void setHoverOpacity(qreal o);

    // Turns the drop highlight on or off; emits dropTargetChanged when the value changes.
    void setDropTargeted(bool on);
    // The drop of the dragged ids: hands them to the handler, true when it took them. Drags of other processes
    // are refused at the door already (no highlight, no drop); the flag tells the handler all the same.
    bool performDrop(const QByteArray& ids, bool fromThisProcess);

Q_SIGNALS:
    void dropTargetChanged(bool targeted);
    // The pointer entered (true) or left (false) the enabled button.
    void hoverChanged(bool on);
    // A right click or the context-menu key; a button that nobody listens to leaves the event to its parent.
    void rightClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool acceptsDrag(const QDropEvent* event) const;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The width the title may take beside the symbol and the accessory.
    qreal titleRoom() const;
    bool darkLook() const;
    bool capsule() const;
    void invalidateSize();
    void updateRing();
    void springScale(qreal to, double stiffness, double damping);
    QImage glyph(const QString& name, const QColor& color, qreal size);
    QFont titleFont() const;
    qreal titleWidth() const;

    Style m_style;
    std::optional<QString> m_symbol;
    QString m_accessory;
    QString m_count;
    bool m_selected = false;
    bool m_toggle = false;
    QString m_keyHint;
    bool m_destructive = false;
    bool m_rowHighlighted = false;
    std::optional<QColor> m_dotColor;
    QImage m_iconImage;
    std::optional<QColor> m_tint;
    DropHandler m_dropHandler;
    bool m_dropTargeted = false;
    bool m_hovered = false;
    qreal m_pressScale = 1;
    qreal m_hoverOpacity = 0;
    int m_sizeInvalidations = 0;
    QHash<QString, QImage> m_glyphCache;
    MetalRing* m_ring = nullptr;
};

} // namespace velmo
