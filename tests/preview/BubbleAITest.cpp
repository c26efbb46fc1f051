/*
 * Checks what a user sees of the bubble's AI actions, with the real model client and assistant
 * running against a scripted service. A test stores a clip, shows it, sets the service's script,
 * status and hang, starts an action, and then reads the subtitle, footer, text view, clipboard or
 * store. The service settings stay in force until changed, so a later run in the same test may
 * reuse an earlier script. Much of the work finishes through the event loop: checks placed right
 * after a call pin down what happens at once, those after a wait what arrives later.
 */
#include "preview/BubbleAI.h"
#include "PreviewFixture.h"
#include "app/model/CaptureRoad.h"
#include "app/services/AIAssistant.h"
#include "platform/PlatformTexts.h"
#include "platform/ai/OllamaLanguageModel.h"
#include "preview/BubbleTransforms.h"
#include "support/ScriptedModelService.h"
#include "support/TimerMarker.h"
#include "theme/VelmoButton.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QTest>
#include <QTextEdit>

namespace velmo::test {

namespace {
    // Has to be recognised as code, since that brings the explain action and the unwrapped view.
    // Its final newline matters too: the tests compare the whole text with what the view shows
    // after Back.
    QString bubbleAITestCode()
    {
        return QStringLiteral("#include <stdio.h>\nint main(void) {\n    printf(\"hi\\n\");\n    return 0;\n}\n");
    }
} // namespace

// A bubble whose AI actions talk to a scripted model service on the loopback address.
class BubbleAITest : public PreviewFixture {
protected:
    void SetUp() override
    {
        PreviewFixture::SetUp();
        // Held by pointer so that a test can take the service away while the bubble lives on.
        service = std::make_unique<ScriptedModelService>();
        // The short time limits let runs against a silent service end by themselves, well within
        // the wait in runToEnd.
        languageModel = std::make_unique<OllamaLanguageModel>(
            service->port(), std::chrono::seconds(2), std::chrono::milliseconds(1500));
        assistant = std::make_unique<AIAssistant>(*languageModel, QStringLiteral("en"));
        // Owned by nobody until the bubble exists and becomes its parent; the bubble in turn needs
        // the button factory at construction, which fixes this order.
        ai = new BubbleAI(*assistant);
        PreviewBubble::Services services { *model, scheduler };
        services.makeAIButton = [a = ai](PreviewBubble& preview) { return a->makeButton(preview); };
        bubble = std::make_unique<PreviewBubble>(services);
        ai->setParent(bubble.get());
        ASSERT_TRUE(QTest::qWaitFor([this] { return ai->available(); }, 10'000));
    }

    void TearDown() override
    {
        // Takes the chain down from its user end: the bubble deletes ai, and only then do the
        // assistant, the model client and the service go. A test may already have reset the
        // service, which makes that step a no-op.
        bubble.reset();
        assistant.reset();
        languageModel.reset();
        service.reset();
        PreviewFixture::TearDown();
    }

    // Shows the item and lets its full text arrive.
    void showItem(const Clip& clip)
    {
        bubble->show(clip, anchor(), shelf.get());
        settleBubble();
    }

    // Titles of the buttons offered now, in child order, or an empty list without a footer.
    // isHidden looks at the button's own state, so a hidden ancestor does not drop a button from
    // the list.
    QStringList footerTitles() const
    {
        QStringList titles;
        if (bubble->footer())
            for (VelmoButton* b : bubble->footer()->findChildren<VelmoButton*>(Qt::FindDirectChildrenOnly))
                if (!b->isHidden())
                    titles.append(b->text());
        return titles;
    }

    // Gives the first visible button with the title. A missing one is recorded as a failure and
    // returned as null, so that press skips the click and the test goes on instead of crashing.
    VelmoButton* footerButton(const QString& title) const
    {
        if (bubble->footer())
            for (VelmoButton* b : bubble->footer()->findChildren<VelmoButton*>(Qt::FindDirectChildrenOnly))
                if (!b->isHidden() && b->text() == title)
                    return b;
        ADD_FAILURE() << "no footer button " << title.toStdString();
        return nullptr;
    }

    void press(const QString& title)
    {
        if (VelmoButton* b = footerButton(title))
            b->click();
    }

    QString subtitle() const { return bubble->subtitleLabel()->text(); }

    // True when the subtitle carries an opacity effect that has a child animation named "pulse".
    // Without an effect the cast yields null and the answer is false; whether the animation is
    // running is not looked at.
    bool subtitlePulses() const
    {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(bubble->subtitleLabel()->graphicsEffect());
        return effect && effect->findChild<QPropertyAnimation*>(QStringLiteral("pulse"));
    }

    // Runs the action and waits until its answer has ended. An answer past its cap streams megabytes through the
    // bubble, a few seconds under a sanitizer and several times that on a loaded machine.
    void runToEnd(AIAction action)
    {
        ai->runAI(action);
        // A failed assertion leaves only this helper, not the calling test, whose own checks still
        // run.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !ai->running(); }, 90'000));
        // Handles events already queued when the run ended, before the caller looks at the bubble.
        QCoreApplication::processEvents();
    }

    // The footer expected under a usable answer. Replace Item is left out where the answer must
    // not take the item's place: for an explanation of code, or when the model saw only the start
    // of the text.
    QStringList resultButtons(bool replace) const
    {
        QStringList titles { QStringLiteral("Copy Result") };
        if (replace)
            titles.append(QStringLiteral("Replace Item"));
        titles << QStringLiteral("Save as New") << QStringLiteral("Back");
        return titles;
    }

    std::unique_ptr<ScriptedModelService> service;
    std::unique_ptr<OllamaLanguageModel> languageModel;
    std::unique_ptr<AIAssistant> assistant;
    // Owned by the bubble, so it is valid only as long as that bubble; a test that builds another
    // bubble must point this at the new BubbleAI.
    BubbleAI* ai = nullptr;
};

TEST_F(BubbleAITest, TheButtonOpensTheMenuOfTheItemsActionsAndClosesIt)
{
    showItem(stored(QStringLiteral("Dear team, the meeting moves to Friday.")));
    ASSERT_FALSE(bubble->headerButtons().isEmpty());
    // The AI button comes first when there is one; without it the first header button is the one
    // for editing, which other tests use as the sign that it is missing.
    VelmoButton* button = bubble->headerButtons().first();
    EXPECT_EQ(button->objectName(), QStringLiteral("bubbleAI"));
    EXPECT_EQ(button->toolTip(), PlatformTexts::aiButtonTip());
    button->click();
    ASSERT_TRUE(ai->menu().panel().isOpen());
    QStringList titles;
    for (VelmoButton* row : ai->menu().content()->rows())
        titles.append(row->text());
    EXPECT_EQ(titles,
        QStringList({ "Summarize", "Make Shorter", "Make Friendlier", "Make More Formal", "Fix Spelling & Grammar",
            "Turn into Bullet Points", "Translate to English" }));
    // Pressed again while open, the button closes the menu.
    button->click();
    // Closing may still be fading, so a panel that is open but on its way out counts as well.
    EXPECT_TRUE(!ai->menu().panel().isOpen() || ai->menu().panel().isClosing());

    // A code item offers explaining, then summarising.
    showItem(stored(bubbleAITestCode()));
    ASSERT_EQ(bubble->presentationKind(), ClipPresentation::code);
    // Waiting for the panel to be fully gone makes the toggle below open a fresh menu for the code
    // item instead of meeting the old one.
    ai->menu().panel().close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ai->menu().panel().isOpen(); }, 10'000)) << "the menu faded out";
    ai->toggleMenu();
    ASSERT_TRUE(ai->menu().panel().isOpen());
    titles.clear();
    for (VelmoButton* row : ai->menu().content()->rows())
        titles.append(row->text());
    EXPECT_EQ(titles, QStringList({ "Explain This Code", "Summarize" }));
    // A row runs its action.
    ai->menu().content()->rows().first()->click();
    EXPECT_EQ(subtitle(), QStringLiteral("✦ Reading the code…"));
}

TEST_F(BubbleAITest, WithActionsOffOrWithoutTheServiceThereIsNoButton)
{
    const Clip clip = stored(QStringLiteral("words"));
    prefs->shelf().setAiActions(false);
    showItem(clip);
    EXPECT_EQ(bubble->headerButtons().first()->toolTip(), QStringLiteral("Edit text"));
    prefs->shelf().setAiActions(true);
    showItem(stored(QStringLiteral("other words")));
    EXPECT_EQ(bubble->headerButtons().first()->objectName(), QStringLiteral("bubbleAI"));

    // The service goes away: the next probe says so, and the item shown next has no button.
    service.reset();
    // Only starts the probe; the old availability holds until its result arrives, hence the wait.
    ai->refresh();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !ai->available(); }, 10'000));
    showItem(clip);
    EXPECT_EQ(bubble->headerButtons().first()->toolTip(), QStringLiteral("Edit text"));
}

// The first item is shown before the service has answered the probe: its button comes when the answer does.
TEST_F(BubbleAITest, AnItemShownBeforeTheServiceAnsweredGetsTheButtonLater)
{
    const Clip clip = stored(QStringLiteral("shown at once"));
    auto* late = new BubbleAI(*assistant);
    PreviewBubble::Services services { *model, scheduler };
    services.makeAIButton = [late](PreviewBubble& preview) { return late->makeButton(preview); };
    // The new bubble is built first, then the old one is deleted together with its BubbleAI. From
    // here until the assignment below, ai must not be used.
    bubble = std::make_unique<PreviewBubble>(services);
    late->setParent(bubble.get());
    ai = late;
    // Shown directly, without settling: the probe's answer needs the event loop, so it cannot have
    // come before the next checks.
    bubble->show(clip, anchor(), shelf.get());
    ASSERT_FALSE(late->available());
    EXPECT_EQ(bubble->headerButtons().first()->toolTip(), QStringLiteral("Edit text"));
    ASSERT_TRUE(QTest::qWaitFor([late] { return late->available(); }, 10'000));
    // Looks the button up by its place in the layout rather than in headerButtons, so the check
    // covers where the late button was put, ahead of the others.
    QLayoutItem* first = bubble->headerButtons().first()->parentWidget()->layout()->itemAt(0);
    ASSERT_TRUE(first && first->widget());
    EXPECT_EQ(first->widget()->objectName(), QStringLiteral("bubbleAI"));
    EXPECT_TRUE(first->widget()->isVisibleTo(bubble->headerButtons().first()->parentWidget()));
    // It hides while the text is edited, like the other buttons but Cancel and Save Changes.
    settleBubble();
    bubble->setEditing(true);
    EXPECT_TRUE(first->widget()->isHidden());
    bubble->setEditing(false);
    EXPECT_FALSE(first->widget()->isHidden());
}

TEST_F(BubbleAITest, AnAnswerStreamsPulsingThenOffersItsButtons)
{
    const QString text = QStringLiteral("The quarterly report is due on the third of March, says Ana.");
    showItem(stored(text));
    // Three separate pieces, so that the wait below can catch the first two drawn while the run is
    // still going.
    service->script = ScriptedModelService::answer(
        { QStringLiteral("Ana says"), QStringLiteral(" the report"), QStringLiteral(" is due 3 March.") }, 150);
    ai->runAI(AIAction::summarize);
    // No events are handled between runAI and these checks: the cleared view, the pulsing line and
    // the lone Stop button have to be there at once, before anything arrives from the service.
    EXPECT_TRUE(ai->showingAI());
    EXPECT_EQ(subtitle(), QStringLiteral("✦ Summarizing…"));
    EXPECT_TRUE(subtitlePulses());
    EXPECT_EQ(footerTitles(), QStringList({ "Stop" }));
    EXPECT_EQ(bubble->textView()->toPlainText(), QString());
    // The answer grows in the view while it streams.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return bubble->textView()->toPlainText() == QStringLiteral("Ana says the report"); }, 10'000));
    EXPECT_TRUE(ai->running());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !ai->running(); }, 10'000));
    EXPECT_EQ(bubble->textView()->toPlainText(), QStringLiteral("Ana says the report is due 3 March."));
    EXPECT_EQ(subtitle(), QStringLiteral("✦ Summarize"));
    EXPECT_FALSE(subtitlePulses());
    EXPECT_EQ(footerTitles(), resultButtons(true));
    // The item's text goes out unchanged as the prompt, with the action's instructions kept apart
    // in the system field.
    EXPECT_EQ(service->lastGenerate.value("prompt").toString(), text);
    EXPECT_EQ(service->lastGenerate.value("system").toString(), assistant->instructions(AIAction::summarize));

    press(QStringLiteral("Copy Result"));
    settleBubble();
    EXPECT_EQ(clipboardText(), QStringLiteral("Ana says the report is due 3 March."));
}

TEST_F(BubbleAITest, StopKeepsThePartialAnswer)
{
    showItem(stored(QStringLiteral("Please make this friendlier.")));
    struct Case {
        const char* name;
        QList<ScriptedModelService::Step> script;
        QString shown;
        QStringList footer;
    };
    const QList<Case> cases {
        { "part of an answer", { { ScriptedModelService::piece(QStringLiteral("Hi there")), 0 } },
            QStringLiteral("Hi there"), resultButtons(true) },
        { "nothing yet", {}, QString(), { QStringLiteral("Back") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service->script = c.script;
        service->hang = true;
        // In the "nothing yet" case an empty result proves nothing about progress. Only a count
        // above this one shows that the request has reached the service, so that Stop interrupts a
        // live request.
        const int requests = service->generateCount;
        ai->runAI(AIAction::friendlier);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return service->generateCount > requests && ai->result() == c.shown; }, 10'000));
        // The result grows before the view does, because drawing runs on its own timer; the view
        // therefore needs a wait of its own.
        ASSERT_TRUE(QTest::qWaitFor([&] { return bubble->textView()->toPlainText() == c.shown; }, 10'000));
        press(QStringLiteral("Stop"));
        EXPECT_FALSE(ai->running());
        EXPECT_EQ(subtitle(), QStringLiteral("✦ Stopped"));
        EXPECT_EQ(bubble->textView()->toPlainText(), c.shown);
        EXPECT_EQ(footerTitles(), c.footer);
        press(QStringLiteral("Back"));
        EXPECT_FALSE(ai->showingAI());
    }
}

// How each kind of answer ends: the buttons offered and the line shown.
TEST_F(BubbleAITest, EndsOfAnAnswer)
{
    const Clip prose = stored(QStringLiteral("A short note to rewrite."));
    const Clip code = stored(bubbleAITestCode());
    // One character over the limit, against limitText exactly on it: at 6000 Replace Item is
    // offered, at 6001 it is not, since replacing would lose the part the model never saw.
    const Clip longText = stored(QString(6001, QLatin1Char('w')));
    const Clip limitText = stored(QString(6000, QLatin1Char('v')));
    using Step = ScriptedModelService::Step;
    // With hang false the reply ends after the script; with hang true it stays open, so the client
    // has to end the run by itself.
    struct Case {
        const char* name;
        Clip item;
        AIAction action;
        int status;
        QList<Step> script;
        bool hang;
        QString line;
        QStringList footer;
    };
    const QStringList back { QStringLiteral("Back") };
    const QString busy = QStringLiteral("✦ ") + PlatformTexts::aiBusy();
    const QString generic = QStringLiteral("✦ Something went wrong. Try again.");
    // Over 4 MiB of answer in pieces of 4 KiB, sent in a few large writes.
    QList<Step> overlong;
    // Eleven steps of 100 pieces make 11 × 100 × 4096 = 4,505,600 characters, just past 4 MiB
    // (4,194,304). Ten steps would give 4,096,000 and stay below it.
    for (int i = 0; i < 11; ++i)
        overlong.append({ ScriptedModelService::piece(QString(4096, QLatin1Char('y'))).repeated(100), 0 });
    // The stream is properly finished, so that the cap alone can be the cause of the failure.
    overlong.append({ ScriptedModelService::done(), 0 });
    // Bad JSON and the endless line hang on purpose: the run must fail on what was read, with the
    // general message, not on silence, which gives the busy one. An error object counts as a
    // failure even under status 200. Whatever arrived before a failure, such as "Dear
    // colleagues,", is not offered for use: Back is the only button left.
    const QList<Case> cases {
        { "a text of 6000 characters is replaced whole", limitText, AIAction::shorter, 200,
            ScriptedModelService::answer({ QStringLiteral("Shorter.") }), false, QStringLiteral("✦ Make Shorter"),
            resultButtons(true) },
        { "over 6000 characters the model saw only the start", longText, AIAction::shorter, 200,
            ScriptedModelService::answer({ QStringLiteral("Shorter.") }), false, QStringLiteral("✦ Make Shorter"),
            resultButtons(false) },
        { "an explanation never replaces the code", code, AIAction::explainCode, 200,
            ScriptedModelService::answer({ QStringLiteral("It prints hi.") }), false,
            QStringLiteral("✦ Explain This Code"), resultButtons(false) },
        { "a blank answer", prose, AIAction::formal, 200,
            ScriptedModelService::answer({ QStringLiteral("  \n"), QStringLiteral("\t ") }), false,
            QStringLiteral("✦ Make More Formal"), back },
        { "the service is busy", prose, AIAction::formal, 503,
            { { "{\"error\":\"server busy, please try again\"}\n", 0 } }, false, busy, back },
        { "the service refuses the request", prose, AIAction::formal, 500,
            { { "{\"error\":\"model runner crashed\"}\n", 0 } }, false, generic, back },
        { "a context too long", prose, AIAction::formal, 200,
            { { "{\"error\":\"input exceeds the context length\"}\n", 0 } }, false,
            QStringLiteral("✦ ") + PlatformTexts::aiTooLong(), back },
        { "invalid JSON after a piece", prose, AIAction::formal, 200,
            { { ScriptedModelService::piece(QStringLiteral("Dear")), 0 }, { "<html>not the service</html>\n", 0 } },
            true, generic, back },
        { "a line without end", prose, AIAction::formal, 200,
            { { "{\"response\":\"" + QByteArray(OllamaLanguageModel::maxLineBytes + 16, 'x'), 0 } }, true, generic,
            back },
        { "an answer past its cap", prose, AIAction::formal, 200, overlong, false,
            QStringLiteral("✦ ") + PlatformTexts::aiTooLong(), back },
        { "nothing at all", prose, AIAction::formal, 200, {}, true, busy, back },
        { "silence in the middle of the answer", prose, AIAction::formal, 200,
            { { ScriptedModelService::piece(QStringLiteral("Dear colleagues,")), 0 } }, true, busy, back },
        { "the stream breaks off before its end", prose, AIAction::formal, 200,
            { { ScriptedModelService::piece(QStringLiteral("Dear colleagues,")), 0 } }, false, generic, back },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showItem(c.item);
        // All three settings are written for every case, because they would otherwise carry over
        // from the one before.
        service->status = c.status;
        service->script = c.script;
        service->hang = c.hang;
        runToEnd(c.action);
        EXPECT_EQ(subtitle(), c.line);
        EXPECT_FALSE(subtitlePulses());
        EXPECT_EQ(footerTitles(), c.footer);
        EXPECT_TRUE(ai->showingAI());
        press(QStringLiteral("Back"));
        EXPECT_FALSE(ai->showingAI());
        EXPECT_EQ(subtitle(), bubble->subtitleText());
        // The footer is back to the item's own transforms, recognised by the title of the first.
        EXPECT_EQ(footerTitles().first(), BubbleTransforms::all().first().title);
    }
}

TEST_F(BubbleAITest, AnActionAskedBeforeTheFullTextRunsWhenItArrives)
{
    const Clip clip = stored(QStringLiteral("Bitte freundlicher formulieren."));
    // show without settling leaves the full text still to come, which is the state this test is
    // about; showItem would load it.
    bubble->show(clip, anchor(), shelf.get());
    ASSERT_FALSE(bubble->fullTextLoaded());
    ai->runAI(AIAction::translateEnglish);
    EXPECT_EQ(ai->waitingAction(), AIAction::translateEnglish);
    EXPECT_EQ(subtitle(), QStringLiteral("✦ Translating…"));
    EXPECT_TRUE(subtitlePulses());
    EXPECT_FALSE(ai->showingAI());
    settleBubble();
    ASSERT_TRUE(QTest::qWaitFor([this] { return ai->showingAI() && !ai->running(); }, 10'000));
    EXPECT_EQ(service->lastGenerate.value("prompt").toString(), QStringLiteral("Bitte freundlicher formulieren."));
    EXPECT_EQ(subtitle(), QStringLiteral("✦ Translate to English"));

    // Editing asked for while an action waits drops the action and puts the resting line back.
    const Clip other = stored(QStringLiteral("another text"));
    bubble->show(other, anchor(), shelf.get());
    ASSERT_FALSE(bubble->fullTextLoaded());
    ai->runAI(AIAction::summarize);
    bubble->setEditing(true);
    EXPECT_FALSE(ai->waitingAction());
    EXPECT_EQ(subtitle(), bubble->subtitleText());
    // Taken after the action was dropped and compared once the text has arrived, to show that the
    // arrival does not send the dropped request after all.
    const int requests = service->generateCount;
    settleBubble();
    EXPECT_TRUE(bubble->isEditing());
    EXPECT_FALSE(ai->showingAI());
    EXPECT_EQ(service->generateCount, requests);
}

TEST_F(BubbleAITest, BackAndEditingReturnToTheItem)
{
    const QString code = bubbleAITestCode();
    showItem(stored(code));
    service->script = ScriptedModelService::answer({ QStringLiteral("A long explanation that wraps like prose.") });
    runToEnd(AIAction::explainCode);
    // The answer wraps like prose; the code does not.
    EXPECT_EQ(bubble->textView()->lineWrapMode(), QTextEdit::WidgetWidth);
    press(QStringLiteral("Back"));
    EXPECT_EQ(bubble->textView()->lineWrapMode(), QTextEdit::NoWrap);
    EXPECT_EQ(bubble->textView()->toPlainText(), code);
    EXPECT_EQ(subtitle(), bubble->subtitleText());
    EXPECT_EQ(footerTitles().first(), BubbleTransforms::all().first().title);

    // Editing while an answer shows goes back to the item's text first.
    runToEnd(AIAction::summarize);
    // This run reused the script of the explanation above; only the fact that an answer is showing
    // matters here.
    ASSERT_TRUE(ai->showingAI());
    // The item's text must be back in the view before editing begins, or the user would be editing
    // the answer in place of the item.
    bubble->setEditing(true);
    EXPECT_FALSE(ai->showingAI());
    EXPECT_TRUE(bubble->isEditing());
    EXPECT_EQ(bubble->textView()->toPlainText(), code);
    bubble->setEditing(false);

    // Another item while an answer streams: the run stops and the new item shows as it is.
    service->script = { { ScriptedModelService::piece(QStringLiteral("Partly")), 0 } };
    service->hang = true;
    ai->runAI(AIAction::summarize);
    ASSERT_TRUE(QTest::qWaitFor([this] { return ai->result() == QStringLiteral("Partly"); }, 10'000));
    showItem(stored(QStringLiteral("the next item")));
    EXPECT_FALSE(ai->running());
    EXPECT_FALSE(ai->showingAI());
    // Past the answer's drawing timer: the stopped run draws nothing over the new item.
    EXPECT_TRUE(waitPastTimersOf(BubbleAI::drawInterval));
    EXPECT_EQ(bubble->textView()->toPlainText(), QStringLiteral("the next item"));
    EXPECT_EQ(subtitle(), bubble->subtitleText());
}

TEST_F(BubbleAITest, ReplaceItemUpdatesTheItemItWasMadeFrom)
{
    const Clip clip = stored(QStringLiteral("teh quick brown fox"));
    showItem(clip);
    // The spaces in front and the newline at the end are there to be trimmed: the item has to
    // become exactly "The quick brown fox."
    service->script = ScriptedModelService::answer({ QStringLiteral("  The quick brown fox.\n") });
    runToEnd(AIAction::fixGrammar);
    press(QStringLiteral("Replace Item"));
    settleBubble();
    EXPECT_FALSE(ai->showingAI());
    EXPECT_EQ(bubble->fullText(), QStringLiteral("The quick brown fox."));
    EXPECT_EQ(bubble->textView()->toPlainText(), QStringLiteral("The quick brown fox."));
    EXPECT_EQ(subtitle(), QStringLiteral("✦ Item updated"));
    EXPECT_EQ(footerTitles().first(), BubbleTransforms::all().first().title);
    EXPECT_TRUE(storedTexts().contains(QStringLiteral("The quick brown fox.")));
    // The old text has to be gone, which tells an update in place from a second item added beside
    // the first.
    EXPECT_FALSE(storedTexts().contains(QStringLiteral("teh quick brown fox")));

    // The store answers after another item is shown: that item keeps its own text and line.
    const Clip first = stored(QStringLiteral("first draft"));
    // Stored ahead of time, so that nothing but show stands between pressing Replace Item and the
    // change of item.
    const Clip second = stored(QStringLiteral("second item"));
    showItem(first);
    service->script = ScriptedModelService::answer({ QStringLiteral("Final draft") });
    runToEnd(AIAction::formal);
    press(QStringLiteral("Replace Item"));
    // Comes straight after the press, before the store's answer is handled. The answer then meets
    // a bubble showing another clip: it must still update the first item in the store but leave
    // this one's text and line alone.
    bubble->show(second, anchor(), shelf.get());
    settleBubble();
    EXPECT_EQ(bubble->clip()->id, second.id);
    EXPECT_EQ(bubble->fullText(), QStringLiteral("second item"));
    EXPECT_EQ(bubble->textView()->toPlainText(), QStringLiteral("second item"));
    EXPECT_NE(subtitle(), QStringLiteral("✦ Item updated"));
    EXPECT_TRUE(storedTexts().contains(QStringLiteral("Final draft")));
    EXPECT_TRUE(storedTexts().contains(QStringLiteral("second item")));
}

TEST_F(BubbleAITest, SaveAsNewTellsWhatTheStoreDid)
{
    showItem(stored(QStringLiteral("notes to summarise")));
    service->script = ScriptedModelService::answer({ QStringLiteral("A summary.") });
    runToEnd(AIAction::summarize);
    press(QStringLiteral("Save as New"));
    // Nothing is claimed before the store has answered.
    EXPECT_EQ(subtitle(), QStringLiteral("✦ Summarize"));
    settleBubble();
    EXPECT_EQ(subtitle(), QStringLiteral("✦ Saved as a new item"));
    EXPECT_TRUE(ai->showingAI());
    EXPECT_EQ(footerTitles(), resultButtons(true));
    ClipQuery all;
    all.limit = 100;
    std::optional<Clip> saved;
    // The answer is short enough for its preview to equal the whole text, so the new item can be
    // found by it.
    for (const Clip& c : storeValue(store->query(all)))
        if (c.preview == QStringLiteral("A summary."))
            saved = c;
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->source, PlatformTexts::aiServiceName());
    EXPECT_EQ(saved->sourceID, BubbleAI::sourceID);

    // A history that refuses the new item: the line says so, and the answer stays.
    sql(QStringLiteral("CREATE TRIGGER bubble_ai_refuse BEFORE INSERT ON clips WHEN NEW.source_id = "
                       "'app.velmo.intelligence' BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    // The trigger spells out the source id, which has to stay equal to BubbleAI::sourceID; if the
    // two differ, the insert succeeds and the checks below fail. Clips from other sources are
    // still accepted.
    service->script = ScriptedModelService::answer({ QStringLiteral("Another summary.") });
    runToEnd(AIAction::summarize);
    press(QStringLiteral("Save as New"));
    settleBubble();
    EXPECT_NE(subtitle(), QStringLiteral("✦ Saved as a new item"));
    EXPECT_TRUE(subtitle().startsWith(QStringLiteral("✦ ")));
    // The reason shown is the model's own message behind the AI mark. The result buttons stay, so
    // the answer can still be copied or saved again after the refusal.
    EXPECT_EQ(subtitle(), QStringLiteral("✦ ") + model->line().message());
    EXPECT_FALSE(storedTexts().contains(QStringLiteral("Another summary.")));
    EXPECT_EQ(footerTitles(), resultButtons(true));
}

} // namespace velmo::test
