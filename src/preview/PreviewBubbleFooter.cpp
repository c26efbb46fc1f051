// The footer (the "Copy as" row of text and code, the key hints of every other kind) and the subtitle with
// its accent, its pulse and the notices that give way to the resting text.
#include "preview/PreviewBubble.h"

#include "app/model/AppModel.h"
#include "app/model/CopyPaste.h"
#include "app/model/HistoryList.h"
#include "app/model/ItemEdits.h"
#include "app/model/MessageLine.h"
#include "platform/PlatformTexts.h"
#include "preview/BubbleEyedropper.h"
#include "preview/BubbleTransforms.h"
#include "theme/Colors.h"
#include "theme/KeycapView.h"
#include "theme/Motion.h"
#include "theme/ThemeFonts.h"
#include "theme/ThemeLabel.h"
#include "theme/VelmoButton.h"
#include "theme/VelmoTheme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPropertyAnimation>

namespace velmo {

namespace {
    // Keycaps each followed by what the keys do, 14 apart.
    void previewKeyHints(QHBoxLayout* row, const QList<QPair<QStringList, QString>>& hints)
    {
        // Each hint puts its keycaps before its label. The layout's own spacing already stands
        // between two widgets, so the spacer adds only the rest: with a row spacing of 6 it is 8,
        // and 6 + 8 gives 14. No spacer follows the last hint.
        for (qsizetype i = 0; i < hints.size(); ++i) {
            for (const QString& cap : hints[i].first)
                row->addWidget(new KeycapView(cap));
            row->addWidget(new ThemeLabel(hints[i].second, ThemeFonts::system(11), Colors::velmoTertiary()));
            if (i + 1 < hints.size())
                row->addSpacing(14 - row->spacing());
        }
    }

    QHBoxLayout* previewFooterRow(QWidget* widget)
    {
        auto* row = new QHBoxLayout(widget);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        return row;
    }
} // namespace

// Builds the footer without a parent, so the caller has to place it in a layout or own it. Text
// and code get both the copy row and the edit keys at once; `setEditing` later swaps them by
// visibility alone, through `m_copyAsParts` and `m_editKeys`.
QWidget* PreviewBubble::makeFooter(ClipPresentation kind)
{
    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("bubbleFooter"));
    QHBoxLayout* row = previewFooterRow(footer);
    if (kind == ClipPresentation::text || kind == ClipPresentation::code) {
        // The label and its buttons stand in the footer's own row, where the room left to them is fitted.
        m_copyAsParts.clear();
        auto* label = new ThemeLabel(QStringLiteral("Copy as"), ThemeFonts::system(11.5), Colors::velmoTertiary());
        label->setObjectName(QStringLiteral("bubbleCopyAsLabel"));
        row->addWidget(label);
        m_copyAsParts.append(label);
        const QList<BubbleTransforms::Transform>& transforms = BubbleTransforms::all();
        for (int i = 0; i < int(transforms.size()); ++i) {
            auto* button = new VelmoButton(transforms[i].title, std::nullopt, VelmoButton::Style::Pill);
            // The lambda keeps the index and not the transform, and `copyTransformed` looks it up
            // again in the same list, so the order of `BubbleTransforms::all()` must not change
            // while the footer lives.
            connect(button, &VelmoButton::clicked, this, [this, i] { copyTransformed(i); });
            button->setObjectName(QStringLiteral("bubbleCopyAs"));
            button->setFont(ThemeFonts::system(11.5, QFont::Medium));
            button->setFixedHeight(24);
            button->setToolTip(transforms[i].toolTip);
            row->addWidget(button);
            m_copyAsParts.append(button);
        }
        // While the text is edited, the keys that end the edit.
        auto* editKeys = new QWidget(footer);
        editKeys->setObjectName(QStringLiteral("bubbleEditKeys"));
        QHBoxLayout* keysRow = previewFooterRow(editKeys);
        previewKeyHints(keysRow,
            { { { PlatformTexts::commandKeyName(), QStringLiteral("↵") }, QStringLiteral("Save") },
                { { QStringLiteral("esc") }, QStringLiteral("Cancel") } });
        // Hidden from the start, because the bubble opens for reading; `setEditing(true)` shows
        // these keys while it hides the copy parts.
        editKeys->hide();
        row->addWidget(editKeys);
        m_editKeys = editKeys;
    } else {
        previewKeyHints(row,
            { { { QStringLiteral("←"), QStringLiteral("→") }, QStringLiteral("Browse") },
                { { QStringLiteral("↵") }, QStringLiteral("Copy") },
                { { QStringLiteral("space") }, QStringLiteral("Close") } });
    }
    // The stretch takes the spare width, which keeps the parts together at the start of the row at
    // their own sizes.
    row->addStretch(1);
    return footer;
}

// Runs one transform on the stored text and copies what comes out. A transform that fails leaves
// the clipboard as it was: the bubble beeps and, if the error has words, shows them for a while
// through `notice`.
void PreviewBubble::copyTransformed(int transform)
{
    const QList<BubbleTransforms::Transform>& transforms = BubbleTransforms::all();
    if (transform < 0 || transform >= transforms.size())
        return;
    // Always the stored text: what is typed and not saved is not copied.
    const BubbleTransforms::Outcome result = transforms[transform].apply(m_fullText);
    if (!result) {
        beep();
        if (!result.error().isEmpty())
            notice(result.error());
        return;
    }
    m_services.model.paste().copyText(*result);
}

// Sets text, colour and pulse together, so each call fully replaces the look left by the one
// before. It does not touch `m_subtitleText`, which is how `notice` can find the resting text
// again.
void PreviewBubble::setSubtitle(const QString& text, bool accent, bool pulsing)
{
    if (!m_subtitleLabel)
        return;
    m_subtitleLabel->setText(text);
    m_subtitleLabel->setColor(accent ? Colors::velmoAccentText() : Colors::velmoSecondary());
    // One opacity effect is made on first use and then kept, since the label owns it and later
    // calls only change its opacity.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_subtitleLabel->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(m_subtitleLabel);
        effect->setOpacity(1);
        m_subtitleLabel->setGraphicsEffect(effect);
    }
    // A pulse that loops without end has to be stopped here, or two animations would drive the
    // same opacity. Stopping also deletes it, because it was started with `DeleteWhenStopped`.
    for (auto* old : effect->findChildren<QPropertyAnimation*>(QStringLiteral("pulse")))
        old->stop();
    // A stopped animation leaves the opacity where it was, perhaps near 0.45, so full opacity is
    // set again before the new state begins.
    effect->setOpacity(1);
    if (pulsing && !VelmoTheme::reduceMotion()) {
        auto* pulse = new QPropertyAnimation(effect, "opacity", effect);
        pulse->setObjectName(QStringLiteral("pulse"));
        pulse->setDuration(800);
        // The opacity falls from 1 to 0.45 at 400 ms and is back at 1 at 800 ms. Equal values at
        // both ends let the loop repeat without a jump.
        pulse->setKeyValueAt(0, 1.0);
        pulse->setKeyValueAt(0.5, 0.45);
        pulse->setKeyValueAt(1, 1.0);
        pulse->setLoopCount(-1);
        pulse->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void PreviewBubble::notice(const QString& text)
{
    // Without this, the timer of an earlier notice would end the new one too soon.
    m_services.scheduler.cancel(m_noticeTask);
    setSubtitle(text, true, false);
    // The generation is remembered so that a notice for one content cannot overwrite the subtitle
    // of the next: if the number has moved on when the time is up, the task leaves the label
    // alone.
    const quint64 generation = m_contentGeneration;
    m_noticeTask = m_services.scheduler.after(noticeDuration, this, [this, generation] {
        if (generation != m_contentGeneration)
            return;
        m_noticeTask = 0;
        // The text to return to is chosen when the notice ends, not when it began, so picking that
        // started or stopped in between, or a changed `m_subtitleText`, is respected.
        if (isPicking())
            setSubtitle(BubbleEyedropper::pickingHint(), true, false);
        else
            setSubtitle(m_subtitleText, false, false);
    });
}

} // namespace velmo
