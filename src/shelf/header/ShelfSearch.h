#pragma once

#include <QDateTime>
#include <QObject>
#include <functional>

class QWidget;

namespace velmo {

class HistoryList;
class ApplicationIcon;
class SearchBox;
class ShelfFilters;

// The header's search box and its filters: opening and closing the box (its width animates between its
// collapsed and open sizes; a side shelf keeps it open), and the typed text going into the model's query.
// GUI thread.
class ShelfSearch final : public QObject {
    Q_OBJECT
    Q_PROPERTY(qreal width READ width WRITE setWidth)
public:
    static constexpr int kCollapsed = 32;
    static constexpr int kExpanded = 240;

    // Makes the box on `parent` (the header's middle).
    ShelfSearch(HistoryList& history, const ApplicationIcon& icons, std::function<QDateTime()> clock, QWidget* parent,
        QObject* owner = nullptr);
    ~ShelfSearch() override;

    SearchBox* box() const { return m_box; }
    ShelfFilters& filters() const { return *m_filters; }

    // Opens the box and puts the typing focus into it, unless it is already being edited.
    void expand();
    // Opens or closes the box, its width with it (animated, or at once); a side shelf keeps it open. Every
    // opening and closing of the box goes through here, so that the box never opens at its collapsed width.
    void setExpanded(bool expanded, bool animated = true);
    // Copies the search text into the query and asks for a debounced refresh.
    void textChanged();
    // A side shelf gives the box a row of its own, always open; the others open and close it.
    void setSideShelf(bool side);

    qreal width() const { return m_width; }
    void setWidth(qreal width);

Q_SIGNALS:
    // The box's width changed: the header places its controls again.
    void widthChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HistoryList& m_history;
    SearchBox* m_box;
    ShelfFilters* m_filters;
    qreal m_width = kCollapsed;
    bool m_side = false;
};

} // namespace velmo
