/*
 * Runs a small panel for typing a text shortcut and hands the result to the caller's save action.
 * show stores the caller's data, then build makes new widgets from it, so the order matters.
 * Typing goes through textChanged to updateHint; Return and the Save button go through save, which
 * closes the panel on success or calls reject. Closing the panel drops the caller's functions.
 */
#include "theme/ShortcutEditor.h"

#include "model/Snippets.h"
#include "platform/AccessibilityTrust.h"
#include "platform/FutureReply.h"
#include "platform/PlatformTexts.h"
#include "theme/AnchoredPanel.h"
#include "theme/Colors.h"
#include "theme/EditorKeys.h"
#include "theme/ThemeFonts.h"
#include "theme/ThemeLabel.h"
#include "theme/VelmoButton.h"
#include "theme/VelmoTheme.h"
#include "theme/ViewAppearance.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QVariantAnimation>

namespace velmo {

namespace {
    // Stands in when no lookup is given, so m_sharedWith can be called without a check; calling an
    // empty std::function throws.
    int noOtherItems(const QString&) { return 0; }

    constexpr int kFieldX = 16;
} // namespace

ShortcutEditor::ShortcutEditor(AccessibilityTrust& trust, QObject* parent)
    : QObject(parent)
    , m_trust(trust)
    , m_popover(new AnchoredPanel(this))
    , m_sharedWith(noOtherItems)
{
    connect(m_popover, &AnchoredPanel::closed, this, [this] {
        // A closed editor keeps nothing of its last owner.
        m_onSave = nullptr;
        m_sharedWith = noOtherItems;
    });
    m_popover->setKeys(this);
}

// The content is built without a parent, so the editor deletes it here.
ShortcutEditor::~ShortcutEditor() { delete m_content; }

void ShortcutEditor::show(QWidget* anchor, const std::optional<QString>& current, int count,
    std::function<int(const QString&)> sharedWith, SaveAction onSave)
{
    // A second call while the panel is open closes it, so one button can toggle it. A panel
    // already on its way out does not count as open and is shown afresh.
    if (m_popover->isOpen() && !m_popover->isClosing()) {
        m_popover->close();
        return;
    }
    m_current = current;
    m_count = count;
    m_sharedWith = sharedWith ? std::move(sharedWith) : noOtherItems;
    m_onSave = std::move(onSave);

    // A QPointer, since the old content may be deleted while the new one is being shown; it then
    // reads as null and is not deleted twice.
    QPointer<QWidget> old = m_content;
    build();
    m_popover->show(m_content, anchor, AnchoredPanel::Edge::Above);
    if (!m_popover->isOpen()) {
        // No shown window to open next to: nothing opened and the owner's actions are not kept.
        m_onSave = nullptr;
        m_sharedWith = noOtherItems;
    }
    if (old && old != m_content)
        old->deleteLater();
    m_field->setFocus();
    m_field->end(false);
    announceEditorFocus(m_field);
}

void ShortcutEditor::build()
{
    // Read once for each build, so a permission granted while the panel is open shows at the next
    // opening. The taller 222 makes room for the note between the field and the explanation.
    const bool trusted = m_trust.isTrusted();
    const int h = trusted ? 196 : 222;
    auto* content = new QWidget;
    // The design's layout, grown with the text's pixels per point; rows are given from the bottom edge.
    const qreal s = m_scale = ThemeFonts::pointScale();
    content->setFixedSize(qRound(280 * s), qRound(h * s));
    auto place = [h, s](QWidget* w, int x, int y, int width, int height) {
        // Flips y from the bottom edge to Qt's top edge. At scale 1 and h = 196, the field at y 66
        // and height 26 gets a top of 196 - 66 - 26 = 104.
        w->setGeometry(QRectF(x * s, (h - y - height) * s, width * s, height * s).toRect());
    };

    QString titleText = m_current ? QStringLiteral("Change Text Shortcut") : QStringLiteral("Add Text Shortcut");
    if (m_count >= 2)
        titleText += QStringLiteral(" for ") + QString::number(m_count) + QStringLiteral(" Items");
    const QString explanation = m_count >= 2
        ? QStringLiteral("Type any short code in any app and Velmo pastes these ") + QString::number(m_count)
            + QStringLiteral(
                " items one after another, oldest first. Starting with a symbol, like ;intro, keeps it from "
                "firing by accident.")
        : QStringLiteral("Type any short code in any app and Velmo swaps it for this item. Starting with a symbol, "
                         "like ;sig, keeps it from firing by accident.");

    m_title = new ThemeLabel(titleText, ThemeFonts::system(13, QFont::DemiBold), Colors::velmoInk(), content);
    place(m_title, 16, h - 32, 248, 18);
    m_explanation = new ThemeLabel(explanation, ThemeFonts::system(11.5), Colors::velmoSecondary(), content);
    m_explanation->setWordWrap(true);
    place(m_explanation, 16, h - 98, 248, 62);
    m_note = new ThemeLabel(
        PlatformTexts::shortcutKeyAccessNote(), ThemeFonts::system(11), Colors::velmoSecondary(), content);
    m_note->setFixedColor(QColor(255, 149, 0));
    m_note->setWordWrap(true);
    place(m_note, 16, 94, 248, 28);
    // Without the extra height the note would overlap the explanation, so it is hidden in the
    // shorter layout.
    m_note->setVisible(!trusted);

    m_field = new QLineEdit(content);
    m_field->setFont(ThemeFonts::monospaced(13, QFont::Medium));
    m_field->setPlaceholderText(QStringLiteral(";sig"));
    // Set before textChanged is connected: the handler uses m_problem and m_hint, which are not
    // made until further down. The first hint is therefore asked for at the end of build.
    m_field->setText(m_current ? *m_current : QStringLiteral(";"));
    m_field->setAccessibleName(QStringLiteral("Text shortcut"));
    place(m_field, kFieldX, 66, 248, 26);
    connect(m_field, &QLineEdit::textChanged, this, &ShortcutEditor::textChanged);
    connect(m_field, &QLineEdit::returnPressed, this, &ShortcutEditor::save);

    m_hint = new ThemeLabel(QString(), ThemeFonts::system(11.5), Colors::velmoSecondary(), content);
    place(m_hint, 16, 46, 248, 15);
    m_problem = new ThemeLabel(QString(), ThemeFonts::system(11.5), Colors::velmoSecondary(), content);
    m_problem->setFixedColor(Colors::systemRed());
    // The same place as the hint. textChanged clears the problem before it sets a hint, and reject
    // clears the hint, so the two texts never overlap.
    place(m_problem, 16, 46, 248, 15);

    m_cancel = new VelmoButton(QStringLiteral("Cancel"), std::nullopt, VelmoButton::Style::Pill, content);
    m_cancel->setFont(ThemeFonts::system(12, QFont::DemiBold));
    place(m_cancel, 108, 12, 72, 28);
    connect(m_cancel, &VelmoButton::clicked, this, [this] { m_popover->close(); });
    m_save = new VelmoButton(QStringLiteral("Save"), std::nullopt, VelmoButton::Style::Primary, content);
    m_save->setFont(ThemeFonts::system(12, QFont::DemiBold));
    place(m_save, 188, 12, 76, 28);
    connect(m_save, &VelmoButton::clicked, this, [this] { save(); });

    m_content = content;
    updateHint();
}

void ShortcutEditor::textChanged()
{
    m_problem->setText(QString());
    updateHint();
}

void ShortcutEditor::updateHint()
{
    const QString trimmed = m_field->text().trimmed();
    QString hint;
    // A single character, such as the ";" the field starts with, is not looked up.
    if (trimmed.size() >= 2) {
        const int others = m_sharedWith(trimmed);
        // With 3 others and one item being edited this reads "Already on 3 items; this pastes
        // after."
        if (others > 0)
            hint = QStringLiteral("Already on ")
                + (others == 1 ? QStringLiteral("1 item") : QString::number(others) + QStringLiteral(" items"))
                + QStringLiteral("; ") + (m_count < 2 ? QStringLiteral("this pastes") : QStringLiteral("these paste"))
                + QStringLiteral(" after.");
    }
    m_hint->setText(hint);
}

void ShortcutEditor::save()
{
    const QString text = m_field->text();
    const auto valid = Snippets::validate(text);
    // An invalid text never reaches the save action; the panel stays open with the reason shown.
    if (!valid) {
        reject(Snippets::errorDescription(valid.error()));
        return;
    }
    if (!m_onSave)
        return;
    // The answer may come later. A message means the save was refused and keeps the panel open; no
    // message closes it.
    whenReady(m_onSave(text), this, [this](const std::optional<QString>& message) {
        if (message)
            reject(*message);
        else
            m_popover->close();
    });
}

void ShortcutEditor::reject(const QString& message)
{
    if (!m_content)
        return;
    m_problem->setText(message);
    m_hint->setText(QString());
    // The message alone is enough under reduced motion.
    if (VelmoTheme::reduceMotion())
        return;
    // A short sideways shake of the field.
    auto* old = m_field->findChild<QVariantAnimation*>(QStringLiteral("shake"), Qt::FindDirectChildrenOnly);
    // Two shakes at once would both move the field, so a running one is removed first. A finished
    // one has already deleted itself.
    delete old;
    auto* shake = new QVariantAnimation(m_field);
    shake->setObjectName(QStringLiteral("shake"));
    shake->setDuration(320);
    const int values[] = { 0, -6, 6, -4, 4, -2, 0 };
    // The seven offsets are spread evenly from 0 to 1, about 53 ms apart. The last is 0, so the
    // field ends where it began.
    for (int i = 0; i < 7; ++i)
        shake->setKeyValueAt(i / 6.0, values[i]);
    QPointer<QLineEdit> field(m_field);
    const qreal s = m_scale;
    connect(shake, &QVariantAnimation::valueChanged, m_field, [field, s](const QVariant& v) {
        // Each step counts from the resting place and not from the current x, so offsets do not
        // add up. At scale 1 the offset -6 puts the field at 10.
        if (field)
            field->move(qRound(kFieldX * s) + v.toInt(), field->y());
    });
    shake->start(QAbstractAnimation::DeleteWhenStopped);
}

// Measured against the same rounded resting place as the shake, so a still field gives exactly 0.
int ShortcutEditor::shakeOffset() const { return m_field ? m_field->x() - qRound(kFieldX * m_scale) : 0; }

bool ShortcutEditor::handleCommand(QKeyEvent* event)
{
    // False leaves the key unhandled here. While m_forwarding is set, a key that arrives is not
    // routed a second time.
    if (m_forwarding || !m_field || !m_popover->isOpen())
        return false;
    // The panel never takes focus: typing in the user's window goes to the field.
    return routeEditorKey(
        event, m_field, m_forwarding, [this] { save(); }, [this] { m_popover->close(); });
}

} // namespace velmo
