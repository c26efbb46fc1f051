#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace velmo {

class SlidingRow;

// A list of a settings card, followed by what ends the list (its add button or field): rows are matched by
// key from one state of the list to the next, so a new row slides down from the top edge fading in and a
// removed one slides up fading out while the rows below close the gap (velmoSmooth; at once under Reduce
// Motion). A row whose look changed is rebuilt in place. GUI thread.
class SlidingRows final : public QWidget {
    Q_OBJECT
public:
    struct Row {
        QString key; // the row's identity in the list
        QString look; // what the row shows: a different look rebuilds it
        std::function<QWidget*()> make;
    };

    // `gap` lies below each row, between it and the next row or the end of the list; or above each, between it
    // and the row or start above it.
    explicit SlidingRows(int gap, QWidget* parent = nullptr, bool gapAbove = false);

    // The list's start, above the rows (added before any row), and its end, below them.
    void addStart(QWidget* widget);
    void addEnd(QWidget* widget);
    // Shows these rows; the first state of the list is shown at once, later changes move unless `animated` is
    // false.
    void setRows(const QList<Row>& rows, bool animated = true);
    // The rows shown and staying, top to bottom (leaving ones not counted).
    QList<QWidget*> rows() const;
    QStringList keys() const;
    // The place of a row among those staying; -1 when it is leaving or unknown.
    int indexOf(const QWidget* row) const;
    // Whether some row is still moving.
    bool isMoving() const;

private:
    QList<SlidingRow*> staying() const;

    int m_gap;
    bool m_gapAbove;
    QVBoxLayout* m_layout;
    int m_starts = 0;
    bool m_shown = false;
};

} // namespace velmo
