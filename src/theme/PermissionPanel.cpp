/*
 * Builds a popover with one block for each missing permission: a heading, a sentence naming the
 * features that wait for it, and a button that runs its request. show() acts as a toggle, and
 * builds fresh content at each opening from the list it is given. The content widget is made here
 * without a parent and tracked by m_content, while an AnchoredPanel places and shows it. Pressing
 * a button runs the request first and closes the panel afterwards.
 */
#include "theme/PermissionPanel.h"

#include "platform/PlatformTexts.h"
#include "theme/AnchoredPanel.h"
#include "theme/Colors.h"
#include "theme/ThemeFonts.h"
#include "theme/ThemeLabel.h"
#include "theme/VelmoButton.h"

#include <QVBoxLayout>

namespace velmo {

PermissionPanel::PermissionPanel(QObject* parent)
    : QObject(parent)
    , m_panel(new AnchoredPanel(this))
{
}

// The QPointer is null if the content has already been destroyed, and deleting null does nothing.
// The panel, a child object, is still alive at this point.
PermissionPanel::~PermissionPanel() { delete m_content; }

QString PermissionPanel::list(const QStringList& features)
{
    if (features.isEmpty())
        return QStringLiteral("this feature");
    if (features.size() == 1)
        return features.first();
    // All but the last are joined by commas: for a, b, c, mid() keeps a and b, giving "a, b", then
    // " and c". One entry alone would start with " and ", hence the case above.
    return features.mid(0, features.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + features.last();
}

QString PermissionPanel::sectionText(const PermissionPanelSection& section)
{
    return QStringLiteral("Needed for ") + list(section.features) + QStringLiteral(". ")
        + PlatformTexts::permissionPanelAdvice(section.location, section.keyAccess);
}

void PermissionPanel::show(const QList<PermissionPanelSection>& missing, QWidget* anchor)
{
    // Tested before the empty list, so a second press closes the panel even when nothing is
    // missing any more. A panel that is already closing counts as closed and is opened again.
    if (m_panel->isOpen() && !m_panel->isClosing()) {
        m_panel->close();
        return;
    }
    if (missing.isEmpty())
        return;

    const qreal s = ThemeFonts::pointScale();
    const int width = qRound(320 * s);
    auto* stack = new QWidget;
    auto* outer = new QVBoxLayout(stack);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->setSpacing(12);
    auto* title = new ThemeLabel(QStringLiteral("Velmo needs your permission"),
        ThemeFonts::system(13.5, QFont::DemiBold), Colors::velmoInk(), stack);
    title->setObjectName(QStringLiteral("title"));
    outer->addWidget(title);

    QPointer<PermissionPanel> self(this);
    for (const PermissionPanelSection& entry : missing) {
        auto* section = new QVBoxLayout;
        section->setSpacing(6);
        auto* heading
            = new ThemeLabel(entry.title, ThemeFonts::system(12.5, QFont::DemiBold), Colors::velmoInk(), stack);
        heading->setObjectName(QStringLiteral("heading"));
        auto* text = new ThemeLabel(sectionText(entry), ThemeFonts::system(11.5), Colors::velmoSecondary(), stack);
        text->setObjectName(QStringLiteral("text"));
        text->setWordWrap(true);
        // The width less the two side margins of 16: 288 at a scale of 1.
        text->setMaximumWidth(width - 32);
        auto* button = new VelmoButton(
            QStringLiteral("Allow ") + entry.title + QChar(0x2026), entry.symbol, VelmoButton::Style::Primary, stack);
        button->setObjectName(QStringLiteral("allow"));
        button->setFont(ThemeFonts::system(12, QFont::DemiBold));
        button->setFixedHeight(qRound(28 * s));
        // The request is copied into the handler because the caller's list need not outlive
        // show(). The guarded pointer is needed because the request may destroy this object before
        // it returns.
        connect(button, &VelmoButton::clicked, this, [self, request = entry.request] {
            if (request)
                request();
            if (self) // asking may have closed the program's windows, and this panel with them
                self->m_panel->close();
        });
        section->addWidget(heading);
        section->addWidget(text);
        section->addSpacing(4); // 10 between the text and its button
        section->addWidget(button, 0, Qt::AlignLeft);
        outer->addLayout(section);
    }
    // The design's width grown with the text's pixels per point, so that lines break as designed.
    stack->setFixedWidth(width);
    // The width is fixed first because the height of wrapped text depends on it. heightForWidth()
    // gives -1 when no item's height depends on its width; the size hint serves then.
    outer->activate();
    const int fitting = outer->heightForWidth(width);
    stack->resize(width, fitting > 0 ? fitting : stack->sizeHint().height());

    // The previous content is kept until the outcome is known: if nothing opened, the new one is
    // deleted and the previous one restored; otherwise the previous one is deleted later, from the
    // event loop.
    QWidget* old = m_content;
    m_content = stack;
    m_panel->show(stack, anchor, AnchoredPanel::Edge::Above);
    if (!m_panel->isOpen()) {
        // The anchor was not in a shown window: nothing opened.
        delete stack;
        m_content = old;
        return;
    }
    if (old && old != stack)
        old->deleteLater();
}

} // namespace velmo
