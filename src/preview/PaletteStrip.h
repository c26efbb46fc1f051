#pragma once

#include <QList>
#include <QWidget>

namespace velmo {

class SidewaysScrollView;
class VelmoButton;

// The one-line strip of colour chips under a picture: the chips scroll sideways when they are wider than
// `maxWidth`, with arrows that page 80 % of the visible width. GUI thread.
class PaletteStrip final : public QWidget {
    Q_OBJECT
public:
    explicit PaletteStrip(QWidget* parent = nullptr);

    // The most width the strip may take; set before `set`.
    qreal maxWidth() const { return m_maxWidth; }
    void setMaxWidth(qreal width) { m_maxWidth = width; }

    // Replaces the chips (the strip takes them over) and sizes the strip; without `scrollToStart` the offset is
    // kept as far as the new content allows.
    void set(const QList<QWidget*>& chips, bool scrollToStart);
    // One page towards the start (-1) or the end (+1), animated unless motion is reduced.
    void page(int direction);
    // Enables or dims the arrows from the scroll position.
    void updateArrows();

    SidewaysScrollView* scroll() const { return m_scroll; }
    QWidget* chipsRow() const { return m_chips; }
    VelmoButton* backButton() const { return m_back; }
    VelmoButton* forwardButton() const { return m_forward; }
    QList<QWidget*> chips() const;

private:
    qreal m_maxWidth = 400;
    SidewaysScrollView* m_scroll;
    QWidget* m_chips;
    VelmoButton* m_back;
    VelmoButton* m_forward;
};

} // namespace velmo
