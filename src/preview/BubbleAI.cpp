/*
 * Runs a language model over the text in a preview bubble and streams the answer into that
 * bubble's text view. A menu pick goes to runAI(), whose run feeds m_result; a timer draws it in
 * steps, and finishAI() puts in the footer buttons that copy or store it. leaveAI() brings the
 * item back. m_generation marks which answer is on show, so that replies from the store arriving
 * late are recognised and dropped. stopRun() has to come before a new run starts or an answer is
 * given up.
 */
#include "preview/BubbleAI.h"

#include "app/model/AppModel.h"
#include "app/model/CaptureRoad.h"
#include "app/model/CopyPaste.h"
#include "app/model/ItemEdits.h"
#include "app/model/MessageLine.h"
#include "app/prefs/Preferences.h"
#include "app/prefs/ShelfPreferences.h"
#include "app/services/AIAssistant.h"
#include "model/ClipboardPayload.h"
#include "platform/FutureReply.h"
#include "platform/PlatformTexts.h"
#include "preview/PreviewBubble.h"
#include "theme/ThemeFonts.h"
#include "theme/VelmoButton.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QScrollBar>
#include <QTextEdit>
#include <algorithm>

namespace velmo {

namespace {
    Q_LOGGING_CATEGORY(lcBubbleAI, "app.velmo.preview.ai")

    QString bubbleAIProgressText(AIAction action)
    {
        switch (action) {
        case AIAction::summarize:
            return QStringLiteral("Summarizing…");
        case AIAction::shorter:
        case AIAction::friendlier:
        case AIAction::formal:
        case AIAction::bulletPoints:
            return QStringLiteral("Rewriting…");
        case AIAction::fixGrammar:
            return QStringLiteral("Proofreading…");
        case AIAction::translateEnglish:
        case AIAction::translateLocal:
            return QStringLiteral("Translating…");
        case AIAction::explainCode:
            return QStringLiteral("Reading the code…");
        }
        return {};
    }

    QString bubbleAISymbol(AIAction action)
    {
        switch (action) {
        case AIAction::summarize:
            return QStringLiteral("text.redaction");
        case AIAction::shorter:
            return QStringLiteral("arrow.down.right.and.arrow.up.left");
        case AIAction::friendlier:
            return QStringLiteral("face.smiling");
        case AIAction::formal:
            return QStringLiteral("briefcase");
        case AIAction::fixGrammar:
            return QStringLiteral("checkmark.seal");
        case AIAction::bulletPoints:
            return QStringLiteral("list.bullet");
        case AIAction::translateEnglish:
        case AIAction::translateLocal:
            return QStringLiteral("character.bubble");
        case AIAction::explainCode:
            return QStringLiteral("chevron.left.forwardslash.chevron.right");
        }
        return {};
    }

    // The button belongs to the bubble's footer; its action is bound to `context`, and goes with it.
    VelmoButton* bubbleAIFooterButton(
        const QString& title, VelmoButton::Style style, QObject* context, std::function<void()> action)
    {
        // Made without a parent: the footer's layout gives it one, or setFooter() deletes it when
        // there is no footer to take it.
        auto* button = new VelmoButton(title, std::nullopt, style);
        QObject::connect(button, &VelmoButton::clicked, context, std::move(action));
        button->setObjectName(QStringLiteral("bubbleAIFooter"));
        button->setFont(ThemeFonts::system(11.5, QFont::Medium));
        button->setFixedHeight(24);
        // Measured after the font is set, since the hint depends on it. A title needing 40 pixels
        // gets 56, one needing 90 keeps 90.
        button->setFixedWidth(std::max(button->sizeHint().width(), 56));
        return button;
    }
} // namespace

BubbleAI::BubbleAI(AIAssistant& assistant, QObject* parent)
    : QObject(parent)
    , m_assistant(assistant)
{
    // One drawing per start: the next piece of the answer starts the timer again, so nothing is
    // redrawn while the model is silent.
    m_draw.setSingleShot(true);
    m_draw.setInterval(drawInterval);
    connect(&m_draw, &QTimer::timeout, this, &BubbleAI::drawAnswer);
    refresh();
}

BubbleAI::~BubbleAI() { stopRun(); }

// One probe at a time: calls made while an answer is awaited are dropped. The interval checked in
// makeButton() counts from the question, not from the answer.
void BubbleAI::refresh()
{
    if (m_probing)
        return;
    m_probing = true;
    m_lastProbe.start();
    whenReady(m_assistant.status(), this, [this](const AIAssistant::Status& status) {
        m_probing = false;
        const bool was = m_available;
        m_available = status.state == LanguageModel::State::available;
        // Acts on the change from unavailable to available. The other way round, a button already
        // in the header stays there.
        if (m_available && !was)
            offerButtonOnShownItem();
    });
}

// Does the late half of makeButton()'s work, for an item that was shown before the probe answered.
// The search for a child named bubbleAI keeps the header from getting a second button.
void BubbleAI::offerButtonOnShownItem()
{
    PreviewBubble* bubble = m_bubble;
    const ClipPresentation kind = bubble ? bubble->presentationKind() : ClipPresentation::text;
    if (!bubble || !bubble->m_header || !bubble->m_clip || bubble->isClosing()
        || (kind != ClipPresentation::text && kind != ClipPresentation::code)
        || bubble->m_header->findChild<VelmoButton*>(QStringLiteral("bubbleAI"), Qt::FindDirectChildrenOnly))
        return;
    auto* row = qobject_cast<QHBoxLayout*>(bubble->m_header->layout());
    VelmoButton* button = row ? makeButton(*bubble) : nullptr;
    if (!button)
        return;
    // First in the row, as when the item was shown with the model known to be there; hidden while editing.
    row->insertWidget(0, button);
    button->setVisible(!bubble->isEditing());
    bubble->m_editButtons.append(button);
    bubble->m_header->adjustSize();
    bubble->layoutContent();
}

// Coming again with the same bubble changes nothing, so its signals are not connected twice;
// another bubble first loses its connections to this object.
void BubbleAI::attach(PreviewBubble& bubble)
{
    if (m_bubble == &bubble)
        return;
    if (m_bubble)
        m_bubble->disconnect(this);
    m_bubble = &bubble;
    connect(&bubble, &PreviewBubble::contentEnding, this, &BubbleAI::contentEnding);
    connect(&bubble, &PreviewBubble::editingWillStart, this, &BubbleAI::editingWillStart);
    connect(&bubble, &PreviewBubble::fullTextArrived, this, &BubbleAI::fullTextArrived);
}

// Attaches before it decides about the button: when null is returned, offerButtonOnShownItem()
// still needs the bubble to add one later.
VelmoButton* BubbleAI::makeButton(PreviewBubble& bubble)
{
    attach(bubble);
    // With the last probe 3200 ms ago its answer stands; from 5000 ms on the service is asked
    // again.
    if (!m_lastProbe.isValid() || m_lastProbe.elapsed() >= probeInterval)
        refresh(); // for the items shown next
    if (!m_available || !bubble.model().prefs().shelf().aiActions())
        return nullptr;
    auto* button = new VelmoButton(QString(), QStringLiteral("sparkles"), VelmoButton::Style::Quiet);
    connect(button, &VelmoButton::clicked, this, &BubbleAI::toggleMenu);
    button->setObjectName(QStringLiteral("bubbleAI"));
    button->setFixedSize(32, 32);
    button->setToolTip(PlatformTexts::aiButtonTip());
    button->setAccessibleName(PlatformTexts::aiButtonName());
    m_button = button;
    qCInfo(lcBubbleAI) << "the AI button is offered";
    return button;
}

void BubbleAI::toggleMenu()
{
    if (!m_bubble || !m_button)
        return;
    // The rows depend on the kind of item and the local language, so they are built afresh at each
    // opening.
    const bool code = m_bubble->presentationKind() == ClipPresentation::code;
    const QString language = m_assistant.localLanguageCode();
    QList<MenuEntry> entries;
    // The rows live in our own menu: they never run once we are gone.
    for (AIAction action : AIActions::actions(code, language)) {
        MenuEntry entry;
        entry.title = AIActions::title(action, language);
        entry.symbol = bubbleAISymbol(action);
        entry.action = [this, action] { runAI(action); };
        entries.append(entry);
    }
    // Showing the menu while it is open closes it.
    m_menu.show(m_button, AnchoredPanel::Edge::Below, std::nullopt, std::nullopt, { entries }, 250,
        PlatformTexts::aiMenuFooter());
}

QString BubbleAI::progressLine(AIAction action) const { return QStringLiteral("✦ ") + bubbleAIProgressText(action); }

// Does nothing while the item is being edited or when the bubble has no text view or no item.
// Otherwise it ends the run before it, resets the answer's state and starts a new run, whose
// signals lead to drawAnswer() and finishAI().
void BubbleAI::runAI(AIAction action)
{
    PreviewBubble* bubble = m_bubble;
    if (!bubble || !bubble->textView() || bubble->isEditing() || !bubble->m_clip)
        return;
    // The action is parked, and fullTextArrived() calls this method again with it. A second pick
    // made meanwhile takes the place of the first.
    if (!bubble->fullTextLoaded()) {
        m_whenLoaded = action;
        bubble->setSubtitle(progressLine(action), true, true);
        return;
    }
    m_whenLoaded.reset();
    stopRun();
    // From here on a store reply that belongs to the previous answer no longer matches and leaves
    // the subtitle alone.
    ++m_generation;
    m_showingAI = true;
    m_result.clear();
    // A long answer before this one may have stretched the interval to as much as 2000 ms.
    m_draw.setInterval(drawInterval);
    // Remembered so that replace() can tell whether the bubble still shows the item the answer
    // came from.
    m_itemID = bubble->m_clip->id;
    bubble->setProseLayout(true);
    bubble->setSubtitle(progressLine(action), true, true);
    bubble->showText(QString(), false);
    // Stopping keeps what has arrived: finishAI() offers the partial answer with the same buttons
    // as a whole one.
    auto* stop = bubbleAIFooterButton(QStringLiteral("Stop"), VelmoButton::Style::Pill, this, [this, action] {
        stopRun();
        finishAI(action, std::nullopt, true);
    });
    setFooter({ stop });

    qCInfo(lcBubbleAI).noquote() << "an AI action runs:" << AIActions::id(action);
    LanguageModelRun* run = m_assistant.run(action, bubble->fullText());
    m_run = run;
    connect(run, &LanguageModelRun::progressed, this, [this](const QString& answerSoFar) {
        if (!m_bubble || m_bubble->isEditing())
            return stopRun();
        // Each element is the whole answer so far: what is new is appended to the answer kept here, so that
        // holding on to the element does not make the run copy its growing answer at every piece.
        const qsizetype kept = m_result.size();
        // Comparing the last 64 characters keeps the cost of a piece small however long the answer
        // is. With 1000 characters kept, positions 936 to 999 are compared and the text from 1000
        // on is appended; with 10 kept, all 10 are compared.
        const qsizetype check = std::min<qsizetype>(kept, 64);
        // The length is tested first because slicing a shorter answer would run past its end. If
        // the tail differs, the model has changed earlier text, and the whole answer is taken as a
        // copy of its own.
        if (answerSoFar.size() >= kept
            && QStringView(answerSoFar).sliced(kept - check, check) == QStringView(m_result).sliced(kept - check))
            m_result.append(QStringView(answerSoFar).sliced(kept));
        else
            m_result = QString(answerSoFar.constData(), answerSoFar.size());
        // A running timer is not started again: pieces arriving faster than the interval would
        // otherwise keep putting the drawing off.
        if (!m_draw.isActive())
            m_draw.start();
    });
    // stopRun() goes first, so that running() is already false and the run is let go when the
    // footer is built.
    connect(run, &LanguageModelRun::finished, this, [this, action] {
        stopRun();
        finishAI(action, std::nullopt, false);
    });
    connect(run, &LanguageModelRun::failed, this, [this, action](LanguageModelRun::Error error) {
        stopRun();
        finishAI(action, error, false);
    });
}

// Called by the timer, and directly by finishAI(); stopping the timer keeps the direct call from
// being followed by a second drawing of the same text.
void BubbleAI::drawAnswer()
{
    m_draw.stop();
    if (!m_bubble || !m_showingAI || !m_bubble->textView())
        return;
    // Times the drawing to set the next interval to twice its length: 15 ms gives 30, raised to
    // 40; 300 ms gives 600; 1500 ms gives 3000, cut to 2000.
    QElapsedTimer drawing;
    drawing.start();
    // The view shows the start of an answer past what anyone reads in a bubble; the buttons take all of it.
    m_bubble->showText(m_result.size() > shownLimit ? m_result.left(shownLimit) : m_result, false);
    // Keeps the end of the text in view while it grows.
    QScrollBar* bar = m_bubble->textView()->verticalScrollBar();
    bar->setValue(bar->maximum());
    // A long answer takes long to lay out: it is drawn less often, so that the bubble stays responsive.
    m_draw.setInterval(int(std::clamp<qint64>(drawing.elapsed() * 2, drawInterval, 2000)));
}

// Leaves the text view showing the answer and changes the subtitle and the footer. An error wins
// over the other endings and offers just the way back, even when part of an answer is on show.
void BubbleAI::finishAI(AIAction action, std::optional<LanguageModelRun::Error> error, bool cancelled)
{
    if (!m_showingAI || !m_bubble)
        return;
    PreviewBubble* bubble = m_bubble;
    drawAnswer(); // the last of the answer, when it was still waiting to be drawn
    qCInfo(lcBubbleAI) << "an AI answer ended:" << (error ? "failed" : cancelled ? "stopped" : "finished");
    auto back = [this] { leaveAI(); };
    if (error) {
        bubble->setSubtitle(QStringLiteral("✦ ") + AIAssistant::message(*error), false, false);
        setFooter({ bubbleAIFooterButton(QStringLiteral("Back"), VelmoButton::Style::Pill, this, back) });
        return;
    }
    const QString title = AIActions::title(action, m_assistant.localLanguageCode());
    bubble->setSubtitle(cancelled ? QStringLiteral("✦ Stopped") : QStringLiteral("✦ ") + title, true, false);
    // The buttons capture this trimmed copy, so later changes to m_result don't reach them. An
    // answer of nothing but white space counts as empty and gets no buttons to copy or store it.
    const QString result = m_result.trimmed();
    if (result.isEmpty()) {
        setFooter({ bubbleAIFooterButton(QStringLiteral("Back"), VelmoButton::Style::Pill, this, back) });
        return;
    }
    // Replace Item is left out for an explanation, which describes the code and can't stand in for
    // it.
    QList<QWidget*> buttons;
    buttons.append(
        bubbleAIFooterButton(QStringLiteral("Copy Result"), VelmoButton::Style::Primary, this, [this, result] {
            if (m_bubble)
                m_bubble->model().paste().copyText(result);
        }));
    // Only when the model saw the whole text, counted as the model's input is cut.
    if (action != AIAction::explainCode && AIAssistant::withinInputLimit(bubble->fullText()))
        buttons.append(bubbleAIFooterButton(
            QStringLiteral("Replace Item"), VelmoButton::Style::Pill, this, [this, result] { replace(result); }));
    buttons.append(bubbleAIFooterButton(
        QStringLiteral("Save as New"), VelmoButton::Style::Pill, this, [this, result] { saveAsNew(result); }));
    buttons.append(bubbleAIFooterButton(QStringLiteral("Back"), VelmoButton::Style::Pill, this, back));
    setFooter(buttons);
}

// The state is reset before the bubble is checked, so it is right even when the bubble or its text
// view has gone. The text comes from the bubble's fullText(), which therefore has to be up to date
// before this is called.
void BubbleAI::leaveAI()
{
    stopRun();
    ++m_generation;
    m_showingAI = false;
    m_result.clear();
    PreviewBubble* bubble = m_bubble;
    if (!bubble || !bubble->textView())
        return;
    const bool code = bubble->presentationKind() == ClipPresentation::code;
    bubble->setProseLayout(false);
    bubble->showText(bubble->fullText(), code);
    bubble->setSubtitle(bubble->subtitleText(), false, false);
    restoreFooter();
}

void BubbleAI::replace(const QString& text)
{
    PreviewBubble* bubble = m_bubble;
    // The answer belongs to the item it was made from.
    if (!bubble || !bubble->m_clip || !m_showingAI || bubble->m_clip->id != m_itemID)
        return;
    // Copied now, because the members may belong to another answer by the time the store replies.
    const QString id = m_itemID;
    const quint64 generation = m_generation;
    auto replaced = bubble->model().edits().replaceText(*bubble->m_clip, text);
    whenReady(replaced, this, [this, id, text, generation](bool stored) {
        // Taken only while the bubble still shows that item's answer: another item, a close or a way back
        // meanwhile leaves the bubble as it is (the store has the new text either way).
        if (!stored || !m_bubble || generation != m_generation)
            return;
        PreviewBubble* shown = m_bubble;
        if (!shown->m_clip || shown->m_clip->id != id)
            return;
        // Has to come before leaveAI(), which shows the bubble's full text and would otherwise
        // bring back the old one.
        shown->tookReplacedText(text);
        leaveAI();
        // Set last, because leaveAI() puts the item's ordinary subtitle back.
        shown->setSubtitle(QStringLiteral("✦ Item updated"), true, false);
    });
}

// Unlike replace(), leaves the answer and its buttons in place, so that it can still be copied or
// used for the item afterwards.
void BubbleAI::saveAsNew(const QString& text)
{
    PreviewBubble* bubble = m_bubble;
    if (!bubble)
        return;
    const ClipboardPayload payload({ { Representation { QStringLiteral("public.utf8-plain-text"), text.toUtf8() } } });
    const quint64 generation = m_generation;
    AppModel& model = bubble->model();
    // Told only once the store has answered: a refused store says so instead.
    whenReady(model.capture().store(payload, PlatformTexts::aiServiceName(), sourceID, false), this,
        [this, generation, line = QPointer<MessageLine>(&model.line())](bool stored) {
            // Another run, another item or the way back bumps the generation, and the notice then
            // has no place in the bubble.
            if (!m_bubble || generation != m_generation || !m_showingAI)
                return;
            if (stored) {
                m_bubble->setSubtitle(QStringLiteral("✦ Saved as a new item"), true, false);
                return;
            }
            // The model's message line is taken as the reason for the refusal. It is held weakly,
            // since it may be gone before the store answers; a general sentence stands in when it
            // is gone or empty.
            const QString why = line ? line->message() : QString();
            m_bubble->setSubtitle(
                QStringLiteral("✦ ") + (why.isEmpty() ? QStringLiteral("The answer wasn’t saved.") : why), false,
                false);
        });
}

// Doesn't put the item's text or footer back, as leaveAI() does, because this content is on its
// way out. Dropping the waiting action matters: it would otherwise run on the next item when that
// one's text arrives.
void BubbleAI::contentEnding()
{
    stopRun();
    ++m_generation;
    m_showingAI = false;
    m_result.clear();
    m_whenLoaded.reset();
    m_menu.close();
}

// Makes sure that editing begins on the item's own text. A waiting action is dropped together with
// its progress line, and an answer on show is left.
void BubbleAI::editingWillStart()
{
    if (m_whenLoaded) {
        m_whenLoaded.reset();
        if (m_bubble)
            m_bubble->setSubtitle(m_bubble->subtitleText(), false, false);
    }
    if (m_showingAI)
        leaveAI();
}

void BubbleAI::fullTextArrived()
{
    // Emptied before the action runs, so that a second arrival of text doesn't run it again.
    if (const std::optional<AIAction> waiting = std::exchange(m_whenLoaded, std::nullopt))
        runAI(*waiting);
}

// May be called at any time; without a run it just stops the timer. Any text still waiting to be
// drawn stays undrawn, which is why finishAI() draws once more.
void BubbleAI::stopRun()
{
    m_draw.stop();
    if (LanguageModelRun* run = m_run) {
        m_run = nullptr;
        // Disconnected before it is cancelled, so that a signal sent because of the cancelling
        // can't end in finishAI(). Deletion is put off because this is also called from the run's
        // own signals.
        run->disconnect(this);
        run->cancel();
        run->deleteLater();
    }
}

// Takes over the buttons: they go into the footer in place of what was there, or are deleted when
// there is no row for them.
void BubbleAI::setFooter(const QList<QWidget*>& buttons)
{
    QWidget* footer = m_bubble ? m_bubble->footer() : nullptr;
    auto* row = footer ? qobject_cast<QHBoxLayout*>(footer->layout()) : nullptr;
    if (!row) {
        qDeleteAll(buttons);
        return;
    }
    // takeAt() hands over the layout item but not its widget, so both are disposed of. The
    // widget's deletion waits, since the button whose click led here may be among them; hiding it
    // covers the time until then.
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (QWidget* button : buttons) {
        row->addWidget(button);
        button->show();
    }
    // Takes up the spare width, so that the buttons stay together at the start of the row.
    row->addStretch(1);
    m_bubble->layoutContent();
}

void BubbleAI::restoreFooter()
{
    QWidget* footer = m_bubble ? m_bubble->footer() : nullptr;
    auto* row = footer ? qobject_cast<QHBoxLayout*>(footer->layout()) : nullptr;
    if (!row)
        return;
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The item's own footer, made afresh, moved row by row into the footer in place.
    QWidget* fresh = m_bubble->makeFooter(m_bubble->presentationKind());
    if (auto* freshRow = qobject_cast<QHBoxLayout*>(fresh->layout())) {
        while (QLayoutItem* item = freshRow->takeAt(0)) {
            if (QWidget* widget = item->widget()) {
                // The old layout item can go because addWidget() makes a new one and moves the
                // widget under the footer. Spacers have no widget and are passed on as they are.
                delete item;
                row->addWidget(widget);
                widget->show();
            } else {
                row->addItem(item);
            }
        }
    }
    // Comes after the move: widgets still under this parent would be destroyed with it.
    delete fresh;
    m_bubble->layoutContent();
}

} // namespace velmo
