#pragma once

#include <QPointer>
#include <QWidget>

namespace velmo {

// A one-row viewport that clips a wider document and scrolls it sideways by a fractional offset: a vertical
// mouse wheel scrolls it horizontally (14 points per line, a trackpad point for point), a horizontal swipe
// scrolls it as it comes; a child of the document that takes the keyboard is scrolled into view. No scroll bars.
// GUI thread.
class SidewaysScrollView final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal offset READ offset WRITE setOffset NOTIFY offsetChanged)
public:
    explicit SidewaysScrollView(QWidget* parent = nullptr);

    // The scrolled content; the view takes it over. Its width is its own frame width.
    void setDocument(QWidget* document);
    QWidget* document() const { return m_document; }

    // The visible part's left edge in document coordinates (0 at the start).
    qreal offset() const { return m_offset; }
    // Sets the offset at once, kept within 0 and the end.
    void setOffset(qreal offset);
    // The largest offset: the document's width beyond the visible width, 0 when it fits.
    qreal maxOffset() const;
    // Scrolls the least that shows the whole of `child` (a widget inside the document).
    void ensureVisible(const QWidget* child);

Q_SIGNALS:
    // After every change of the offset or the visible width.
    void offsetChanged();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QPointer<QWidget> m_document;
    qreal m_offset = 0;
};

} // namespace velmo
