#pragma once

#include "theme/Motion.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace velmo {

// One row of a settings list or card as it comes and goes: it takes `reveal` × (its row's height + its gap)
// of the column's height, and draws its row that much down from under what is above, faded by the same
// amount. At 1 the row sits in place, plain; at 0 a row that is leaving deletes itself and a closed one hides.
// GUI thread.
class SlidingRow final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal reveal READ reveal WRITE setReveal)
public:
    // Where the row's gap lies: below it (a list row) or above it (a row under another one).
    enum class GapSide { below, above };
    SlidingRow(const QString& key, QWidget* row, int gap, QWidget* parent = nullptr, GapSide side = GapSide::below);

    const QString& key() const { return m_key; }
    QWidget* row() const { return m_row; }
    // Puts a new row in the place of the old one, at once.
    void replaceRow(QWidget* row);
    qreal reveal() const { return m_reveal; }
    void setReveal(qreal reveal);
    bool isLeaving() const { return m_leaving; }
    // Slides up and fades away (at once under Reduce Motion), then goes.
    void leave();
    // Slides down into place from nothing (at once under Reduce Motion).
    void enter();
    // Opens (sliding down into place) or closes (sliding up, then hidden), at once under Reduce Motion or when
    // not `animated`; a row already on its way there keeps going.
    void open(bool shown, bool animated = true);
    // Where the row is going: shown or closed.
    bool isOpen() const { return m_open; }
    // The spring of its moves: velmoSmooth unless given.
    void setSpring(Motion::Spring spring) { m_spring = spring; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int rowHeight(int width) const;
    void place();

    QString m_key;
    QPointer<QWidget> m_row;
    int m_gap;
    GapSide m_side;
    qreal m_reveal = 1;
    bool m_leaving = false;
    bool m_open = true;
    Motion::Spring m_spring = Motion::smooth();
};

} // namespace velmo
