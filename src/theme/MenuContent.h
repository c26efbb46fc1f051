#pragma once

#include "theme/MenuEntry.h"

#include <QList>
#include <QStringList>
#include <QWidget>
#include <optional>

class QKeyEvent;
class QLabel;

namespace velmo {

class MascotView;
class VelmoButton;

// The laid-out body of a popover menu: an optional header (mascot, title, wrapping detail), groups of rows
// separated by hairlines, headings and a footer; arrow keys, Return and Escape drive it. GUI thread.
class MenuContent final : public QWidget {
    Q_OBJECT
public:
    // A header title keeps to one line, cut at the tail, or wraps onto as many lines as it needs (a
    // confirmation whose title names what it acts on).
    enum class TitleLines { one, wrap };

    MenuContent(const std::optional<QString>& title, const std::optional<QString>& detail,
        const QList<QList<MenuEntry>>& groups, int width, const std::optional<QString>& footer,
        TitleLines titleLines = TitleLines::one, QWidget* parent = nullptr);

    // The lines of a wrapping title laid out in `width`: broken at blanks, and inside a word only where the
    // word alone is wider than a line, so nothing is cut off.
    static QStringList wrappedLines(const QString& text, const QFont& font, int width);
    // The width to lay a wrapping text out in: `width`, or a little less where that keeps a single word from
    // standing alone on the last line without adding a line.
    static int balancedWidth(const QString& text, const QFont& font, int width);

    const QList<VelmoButton*>& rows() const { return m_rows; }
    std::optional<int> selectedIndex() const { return m_selected; }
    void select(int index);
    // Arrow keys, Return and Escape; true when the key was used.
    bool handleKey(QKeyEvent* event);
    // Top edges of the separators and headings laid out, for inspection.
    const QList<int>& separatorTops() const { return m_separators; }
    QLabel* detailLabel() const { return m_detail; }
    QLabel* titleLabel() const { return m_title; }

Q_SIGNALS:
    // A row was chosen (before its action runs) or Escape was pressed: the menu is to close.
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<VelmoButton*> m_rows;
    QList<int> m_separators;
    std::optional<int> m_selected;
    QLabel* m_title = nullptr;
    QLabel* m_detail = nullptr;
};

} // namespace velmo
