#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace velmo {

// One row of a settings list as it comes and goes: it takes `reveal` × (its row's height + the gap below it)
// of the list's height, and draws its row that much down from under the row above, faded by the same amount.
// At 1 the row sits in place, plain; a row that is leaving deletes itself at 0. GUI thread.
class SlidingRow final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal reveal READ reveal WRITE setReveal)
public:
    SlidingRow(const QString& key, QWidget* row, int gap, QWidget* parent = nullptr);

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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int rowHeight() const;
    void place();

    QString m_key;
    QPointer<QWidget> m_row;
    int m_gap;
    qreal m_reveal = 1;
    bool m_leaving = false;
};

} // namespace velmo
