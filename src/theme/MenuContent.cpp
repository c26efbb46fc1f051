/*
 * Lays out a menu body once, in its constructor, from top to bottom with a running y, and then
 * answers keys and paints the separators. The width is settled first by measuring trial rows,
 * since the later geometry depends on it. Selectable rows go into m_rows in display order, and
 * select, handleKey and selectedIndex share its indices; headings are left out of it. Choosing a
 * row by key goes through the row's own click, so mouse and keyboard take the same path. The text
 * helpers at the end serve both measuring and painting of wrapped text.
 */
#include "theme/MenuContent.h"

#include "theme/Colors.h"
#include "theme/MascotView.h"
#include "theme/ThemeFonts.h"
#include "theme/VelmoButton.h"
#include "theme/ViewAppearance.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTextLayout>
#include <cmath>

namespace velmo {

namespace {
    QLabel* label(
        QWidget* parent, const QString& text, const QFont& font, const AdaptiveColor& colour, const QRect& frame)
    {
        auto* l = new QLabel(parent);
        l->setTextFormat(Qt::PlainText);
        l->setFont(font);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, ViewAppearance::resolved(parent, colour));
        l->setPalette(p);
        l->setGeometry(frame);
        // One line, cut at the tail.
        l->setText(QFontMetrics(font).elidedText(text, Qt::ElideRight, frame.width()));
        // The tooltip holds the full text, since the label itself may show a shortened one.
        l->setToolTip(text);
        return l;
    }

    // A label whose plain text wraps at word boundaries, and inside a word only when the word alone is wider
    // than a line (a long name without blanks), so that no part of the text is ever cut off.
    class WrappingLabel final : public QLabel {
    public:
        using QLabel::QLabel;

        static int lineHeight(const QFont& font) { return QFontMetrics(font).lineSpacing(); }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.setFont(font());
            p.setPen(palette().color(QPalette::WindowText));
            // The constructor sizes the label from the same wrappedLines call with the same font
            // and width, so the lines painted here match the height reserved for them.
            const QStringList all = MenuContent::wrappedLines(text(), font(), width());
            const int step = lineHeight(font());
            // Centred as a one-line label centres its line.
            int top = (height() - step * int(all.size())) / 2;
            for (const QString& line : all) {
                p.drawText(QRect(0, top, width(), step), Qt::AlignLeft | Qt::AlignVCenter, line);
                top += step;
            }
        }
    };
} // namespace

namespace {
    // Assistive technology sees the body of a popover menu as a menu, not as a plain filler.
    QAccessibleInterface* menuContentAccessible(const QString&, QObject* object)
    {
        if (auto* content = qobject_cast<MenuContent*>(object))
            return new QAccessibleWidget(content, QAccessible::PopupMenu);
        // A null result leaves other objects to the remaining accessibility factories.
        return nullptr;
    }
} // namespace

MenuContent::MenuContent(const std::optional<QString>& title, const std::optional<QString>& detail,
    const QList<QList<MenuEntry>>& groups, int width, const std::optional<QString>& footer, TitleLines titleLines,
    QWidget* parent)
    : QWidget(parent)
{
    // The static initialiser installs the factory once, with the first menu built.
    static const bool accessibleMenus = [] {
        QAccessible::installFactory(&menuContentAccessible);
        return true;
    }();
    Q_UNUSED(accessibleMenus)
    if (title)
        setAccessibleName(*title);
    // The menu's width, or more where a row would otherwise cut its title (the desktop's font may be wider
    // than the one the widths were chosen for).
    int w = std::max(width, 0);
    for (const auto& group : groups) {
        for (const MenuEntry& entry : group) {
            if (entry.heading)
                continue;
            // The probe gets the same title, symbol, dot, image and accessory as the real row
            // below; anything that affects the row's width must be set in both places. The 12 is
            // the row's inset of 6 on each side: a row needing 270 widens a 260 menu to 282.
            VelmoButton probe(entry.title, entry.symbol.isEmpty() ? std::nullopt : std::optional<QString>(entry.symbol),
                VelmoButton::Style::Menu);
            probe.setDotColor(entry.dotColor);
            probe.setIconImage(entry.image);
            probe.setAccessory(entry.checked ? QStringLiteral("✓") : entry.shortcut);
            w = std::max(w, probe.wholeRowWidth() + 12);
        }
    }
    resize(w, 100);
    int y = 6;
    if (title) {
        auto* mascot = new MascotView(this);
        mascot->setGeometry(19, 19, 20, 20);
        const QFont titleFont = ThemeFonts::system(13, QFont::DemiBold);
        // Extra height of a title on more than one line; the detail moves down by it.
        int titleExtra = 0;
        if (titleLines == TitleLines::wrap) {
            m_title = new WrappingLabel(*title, this);
            m_title->setTextFormat(Qt::PlainText);
            m_title->setFont(titleFont);
            QPalette p = m_title->palette();
            p.setColor(QPalette::WindowText, ViewAppearance::resolved(this, Colors::velmoInk()));
            m_title->setPalette(p);
            // One line keeps the fixed height of 17. Three lines with a spacing of 16 take 48, so
            // titleExtra is 31 and the detail starts at 61 instead of 30.
            const int count = int(wrappedLines(*title, titleFont, w - 68).size());
            const int height = count > 1 ? count * WrappingLabel::lineHeight(titleFont) : 17;
            m_title->setGeometry(54, 13, w - 68, height);
            titleExtra = height - 17;
        } else {
            m_title = label(this, *title, titleFont, Colors::velmoInk(), QRect(54, 13, w - 68, 17));
        }
        m_detail = new QLabel(detail.value_or(QString()), this);
        m_detail->setTextFormat(Qt::PlainText);
        m_detail->setWordWrap(true);
        m_detail->setFont(ThemeFonts::system(11));
        QPalette p = m_detail->palette();
        p.setColor(QPalette::WindowText, ViewAppearance::resolved(this, Colors::velmoSecondary()));
        m_detail->setPalette(p);
        // Narrower where that keeps a single word from standing alone on the last line.
        const int detailWidth = balancedWidth(m_detail->text(), m_detail->font(), std::max(w - 68, 1));
        int h = m_detail->heightForWidth(detailWidth);
        // The height is capped at 400 before one spare pixel is added, and never falls below 15:
        // 28 becomes 29, 900 becomes 401, and zero or a negative result becomes 15.
        h = h > 0 ? std::min(h, 400) + 1 : 15;
        h = std::max(h, 15);
        m_detail->setGeometry(54, 30 + titleExtra, detailWidth, h);
        // At least 56, which leaves room for the mascot, whose lower edge is at 39. A one-line
        // title with a detail 15 high would otherwise end at 55.
        y = std::max(30 + titleExtra + h + 10, 56);
    }
    bool first = true;
    for (const auto& group : groups) {
        // Each group starts with a separator, except the first one in a menu without a title.
        // Untitled groups of two rows and one row run 6, 66, 68; the hairline is at 72, the last
        // row spans 77 to 107, and without a footer the menu ends 113 high.
        if (!(first && !title)) {
            m_separators.append(y + 4);
            y += 9;
        }
        first = false;
        for (const MenuEntry& entry : group) {
            if (entry.heading) {
                label(this, entry.title, ThemeFonts::system(11, QFont::DemiBold), Colors::velmoSecondary(),
                    QRect(16, y + 6, w - 32, 15));
                y += 24;
                continue;
            }
            auto* row = new VelmoButton(entry.title,
                entry.symbol.isEmpty() ? std::nullopt : std::optional<QString>(entry.symbol), VelmoButton::Style::Menu,
                this);
            row->setDotColor(entry.dotColor);
            row->setIconImage(entry.image);
            row->setAccessory(entry.checked ? QStringLiteral("✓") : entry.shortcut);
            row->setDestructive(entry.destructive);
            row->setEnabled(entry.enabled);
            row->setGeometry(6, y, w - 12, 30);
            // Copied into the handler, because the entry belongs to the caller's list and the
            // click comes later.
            const auto action = entry.action;
            connect(row, &VelmoButton::clicked, this, [this, action] {
                Q_EMIT dismissRequested(); // the menu closes first, then the action runs
                if (action)
                    action();
            });
            m_rows.append(row);
            y += 30;
        }
        y += 2;
    }
    if (footer) {
        label(this, *footer, ThemeFonts::system(11), Colors::velmoTertiary(), QRect(16, y + 5, w - 32, 15));
        y += 26;
    }
    y += 4;
    resize(w, y);
}

namespace {
    QStringList menuContentLinesAt(const QString& text, const QFont& font, int width)
    {
        QTextLayout layout(text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        QStringList lines;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Setting the width is what breaks the line, so it comes before the start and length
            // are read. A width of at least 1 is kept for narrow menus.
            line.setLineWidth(std::max(width, 1));
            // Trimming drops the blank at the break, which would otherwise make a single word look
            // like two in menuContentHasLoneLastWord.
            lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        return lines;
    }

    // A last line of one word under a line that had words to spare.
    bool menuContentHasLoneLastWord(const QStringList& lines)
    {
        return lines.size() >= 2 && !lines.last().contains(QLatin1Char(' '))
            && lines.at(lines.size() - 2).contains(QLatin1Char(' '));
    }
} // namespace

// Returns the first narrower width that cures a lone last word, in steps of 2 down to three
// fifths. For 192 it tries 190, 188 and so on to 116, since 192 * 3 / 5 is 115.
int MenuContent::balancedWidth(const QString& text, const QFont& font, int width)
{
    const QStringList lines = menuContentLinesAt(text, font, width);
    if (!menuContentHasLoneLastWord(lines))
        return width;
    // Narrower lines, as many of them, until a word from the line above keeps the last one company.
    for (int narrower = width - 2; narrower >= width * 3 / 5; narrower -= 2) {
        const QStringList tried = menuContentLinesAt(text, font, narrower);
        // A different line count ends the search, since the text would grow taller and narrower
        // tries would not bring the line back.
        if (tried.size() != lines.size())
            break;
        if (!menuContentHasLoneLastWord(tried))
            return narrower;
    }
    return width;
}

QStringList MenuContent::wrappedLines(const QString& text, const QFont& font, int width)
{
    return menuContentLinesAt(text, font, balancedWidth(text, font, width));
}

void MenuContent::select(int index)
{
    // An index out of range leaves the present selection as it is. Whether the row is enabled is
    // not checked here; handleKey checks that before a click.
    if (index < 0 || index >= m_rows.size())
        return;
    m_selected = index;
    for (int i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setRowHighlighted(i == index);
}

bool MenuContent::handleKey(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        Q_EMIT dismissRequested();
        return true;
    case Qt::Key_Down:
    case Qt::Key_Up: {
        const int n = int(m_rows.size());
        if (n == 0)
            return false;
        const int step = event->key() == Qt::Key_Down ? 1 : -1;
        // With nothing selected, Down starts at -1 and Up at n, so the first step lands on the
        // first or last row.
        int index = m_selected.value_or(step > 0 ? -1 : n);
        for (int tried = 0; tried < n; ++tried) {
            // Adding n before the second remainder keeps the index from going negative: with four
            // rows, Up from 0 gives -1, then 3. The loop makes at most n steps, so it ends even
            // when every row is disabled.
            index = ((index + step) % n + n) % n;
            if (m_rows[index]->isEnabled())
                break;
        }
        select(index);
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_selected && m_rows[*m_selected]->isEnabled()) {
            m_rows[*m_selected]->click();
            return true;
        }
        // Without an enabled selected row the key counts as unused, and the caller may handle it.
        return false;
    default:
        return false;
    }
}

void MenuContent::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor line = ViewAppearance::resolved(this, Colors::velmoLine());
    for (int top : m_separators)
        p.fillRect(QRect(14, top, width() - 28, 1), line);
}

} // namespace velmo
