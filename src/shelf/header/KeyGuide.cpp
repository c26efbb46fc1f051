/*
 * Builds a row of keycap hints and slides it open or shut by animating one number, the guide's
 * width. rebuild() turns bindings into groups and groups into child widgets; setShown() drives
 * guideWidth, whose setter stores the value and signals it. The owner is to answer with a new
 * geometry, and the resize event then places the row and picks the visible groups. So m_width is
 * the width wanted and width() the width granted, which is smaller on a crowded header.
 */
#include "shelf/header/KeyGuide.h"

#include "platform/PlatformTexts.h"
#include "theme/Colors.h"
#include "theme/KeycapView.h"
#include "theme/Motion.h"
#include "theme/ThemeFonts.h"
#include "theme/ThemeLabel.h"
#include "theme/VelmoTheme.h"

#include <QHBoxLayout>

namespace velmo {

// The order decides who gives way: the guide drops groups from the front when room is short, so
// Browse goes first and Close last.
QList<KeyGuide::Group> KeyGuide::groups(const Binding& binding, bool directPaste)
{
    QList<Group> groups;
    groups.append({ { binding(ShortcutAction::previous), binding(ShortcutAction::next) }, QStringLiteral("Browse") });
    groups.append(
        { { binding(ShortcutAction::copy) }, directPaste ? QStringLiteral("Paste") : QStringLiteral("Copy") });
    if (directPaste)
        groups.append({ { PlatformTexts::commandKeyName(), QStringLiteral("C") }, QStringLiteral("Copy") });
    groups.append({ { binding(ShortcutAction::preview) }, QStringLiteral("Preview") });
    // The focused card's menu: pin, remind, text shortcut and the rest (the Menu key does the same).
    groups.append({ { PlatformTexts::shiftKeyName(), QStringLiteral("F10") }, QStringLiteral("Actions") });
    groups.append({ { PlatformTexts::shiftKeyName(), PlatformTexts::commandKeyName() }, QStringLiteral("Select") });
    groups.append({ { QStringLiteral("esc") }, QStringLiteral("Close") });
    return groups;
}

// The prefix keeps the result from being empty, so the first rebuild() always differs from the
// initial m_signature.
QString KeyGuide::signature(const Binding& binding, bool directPaste)
{
    QStringList keys;
    for (ShortcutAction action : ShortcutActions::allCases)
        keys.append(binding(action));
    return (directPaste ? QStringLiteral("true|") : QStringLiteral("false|")) + keys.join(QLatin1Char(','));
}

KeyGuide::KeyGuide(QWidget* parent)
    : QWidget(parent)
    , m_hints(new QWidget(this))
{
    setObjectName(QStringLiteral("keyGuide"));
    auto* row = new QHBoxLayout(m_hints);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kGroupSpacing);
    Motion::fade(m_hints, 0, 0);
}

bool KeyGuide::rebuild(const Binding& binding, bool directPaste)
{
    const QString signature = KeyGuide::signature(binding, directPaste);
    if (signature == m_signature)
        return false;
    m_signature = signature;
    m_groups = groups(binding, directPaste);

    auto* row = static_cast<QHBoxLayout*>(m_hints->layout());
    // takeAt() hands over the layout item only; its widget still belongs to m_hints and has to be
    // deleted too, before the item that leads to it.
    while (QLayoutItem* item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const Group& group : m_groups) {
        auto* box = new QWidget(m_hints);
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        for (const QString& key : group.keys) {
            if (line->count() > 0)
                line->addSpacing(4);
            line->addWidget(new KeycapView(key, box), 0, Qt::AlignVCenter);
        }
        line->addSpacing(6);
        // The stronger tertiary: the plain one reads at 4.3:1 on the dark shelf's header, too faint for text
        // this small.
        line->addWidget(
            new ThemeLabel(group.label, ThemeFonts::system(11, QFont::Normal), Colors::velmoTertiaryContrast(), box), 0,
            Qt::AlignVCenter);
        // A group outside the guide is hidden and keeps its place in the row.
        QSizePolicy policy = box->sizePolicy();
        // Without this, hiding a group would shrink the row's size hint, on which openWidth() and
        // placeHints() rely.
        policy.setRetainSizeWhenHidden(true);
        box->setSizePolicy(policy);
        row->addWidget(box, 0, Qt::AlignVCenter);
        box->show();
    }
    // Lays the new boxes out now, since showUncovered() tests their positions before the event
    // loop could do it.
    row->activate();
    m_hints->adjustSize();
    if (m_shown)
        setGuideWidth(openWidth());
    // Needed even if the width stays the same, when no resize event comes to place the new row.
    placeHints();
    return true;
}

// The 8 is 4 at each end: placeHints() leaves 4 on the right, and a fully open guide has 4 over on
// the left.
int KeyGuide::openWidth() const { return m_hints->sizeHint().width() + 8; }

int KeyGuide::wholeGroupsWidth(int room) const
{
    const int open = openWidth();
    if (room >= open)
        return open;
    // The hints are aligned to the guide's right end: the groups uncover from the last one leftwards.
    const QLayout* row = m_hints->layout();
    // With groups 60, 50 and 40 wide and room for 120, the sum runs 48, 112, 186: the last is too
    // wide, so the answer is 112. A sum still at 8 means no group is counted yet, hence no gap.
    int best = 0;
    int width = 8;
    for (int i = row->count() - 1; i >= 0; --i) {
        const QWidget* group = row->itemAt(i)->widget();
        if (!group)
            continue;
        width += group->sizeHint().width() + (width > 8 ? kGroupSpacing : 0);
        if (width > room)
            break;
        best = width;
    }
    return best;
}

// Gives 0 while the row is still empty, before the first rebuild().
int KeyGuide::leastWidth() const
{
    const QLayout* row = m_hints->layout();
    for (int i = row->count() - 1; i >= 0; --i) {
        if (const QWidget* group = row->itemAt(i)->widget())
            return group->sizeHint().width() + 8;
    }
    return 0;
}

void KeyGuide::setShown(bool show, bool animated)
{
    // Set before the slide starts, so a rebuild() during it already sees the wanted state.
    m_shown = show;
    const qreal target = show ? openWidth() : 0;
    if (animated && !VelmoTheme::reduceMotion()) {
        Motion::animate(this, "guideWidth", target, show ? 0.32 : 0.22);
        Motion::fade(m_hints, show ? 1 : 0, show ? 0.28 : 0.12);
    } else {
        Motion::animate(this, "guideWidth", target, 0);
        Motion::fade(m_hints, show ? 1 : 0, 0);
    }
}

void KeyGuide::setGuideWidth(qreal width)
{
    // The comparison is relative and breaks down near zero, the closed width; adding 1 to both
    // sides avoids that.
    if (qFuzzyCompare(width + 1, m_width + 1))
        return;
    m_width = width;
    updateGeometry();
    Q_EMIT guideWidthChanged(width);
}

void KeyGuide::resizeEvent(QResizeEvent*) { placeHints(); }

void KeyGuide::placeHints()
{
    const QSize size = m_hints->sizeHint();
    // The x goes negative while the guide is narrower than the row: hints 178 wide in a guide of
    // 112 start at -70, and the parent clips the rest.
    m_hints->setGeometry(width() - 4 - size.width(), (height() - size.height()) / 2, size.width(), size.height());
    showUncovered();
}

void KeyGuide::showUncovered()
{
    m_hints->setVisible(width() > 0);
    const QLayout* row = m_hints->layout();
    for (int i = 0; i < row->count(); ++i) {
        QWidget* group = row->itemAt(i)->widget();
        if (!group)
            continue;
        // Partly uncovered while the guide slides; wholly outside it, not there at all.
        const QRect inGuide = group->geometry().translated(m_hints->pos());
        // At that -70, a first group spanning 0 to 59 ends at -11 and is hidden, while a second
        // one starting at 74 lands at 4 and shows.
        group->setVisible(inGuide.right() >= 0 && inGuide.left() < width());
    }
}

} // namespace velmo
