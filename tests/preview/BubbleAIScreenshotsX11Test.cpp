/*
 * Puts the bubble through four AI states in each look of kLooks and takes a named shot of each:
 * open menu, half-streamed answer, finished answer and failure. The fixture builds a chain from
 * the scripted service through language model and assistant to a BubbleAI that supplies the
 * bubble's AI button. The test steers each run only by rewriting the service's script, hang and
 * status beforehand. All looks share one bubble and one service, so each pass has to undo what
 * would spoil the next.
 */
#include "BubbleShotsFixture.h"
#include "app/services/AIAssistant.h"
#include "platform/ai/OllamaLanguageModel.h"
#include "preview/BubbleAI.h"
#include "support/ScriptedModelService.h"
#include "support/ThemeFixture.h"
#include "theme/Colors.h"
#include "theme/ViewAppearance.h"

#include <QTest>

namespace velmo::test {

// The bubble's AI menu, a streaming answer and a finished one, in each look, against a scripted model service.
class BubbleAIScreenshots : public BubbleShotsFixture {
protected:
    void SetUp() override
    {
        BubbleShotsFixture::SetUp();
        languageModel = std::make_unique<OllamaLanguageModel>(service.port());
        assistant = std::make_unique<AIAssistant>(*languageModel, QStringLiteral("de"));
        // Created before the bubble because the button factory must already be in the services the
        // bubble is built with; it has no owner until setParent below.
        ai = new BubbleAI(*assistant);
        PreviewBubble::Services services { *model, scheduler };
        services.makeAIButton = [a = ai](PreviewBubble& preview) { return a->makeButton(preview); };
        bubble = std::make_unique<PreviewBubble>(services);
        ai->setParent(bubble.get());
        ASSERT_TRUE(QTest::qWaitFor([this] { return ai->available(); }, 10'000));
    }

    void TearDown() override
    {
        // The bubble goes first because it owns ai, which was built on the assistant, which in
        // turn was built on the language model.
        bubble.reset();
        assistant.reset();
        languageModel.reset();
        BubbleShotsFixture::TearDown();
    }

    void shoot(const QString& name, QWidget* also = nullptr)
    {
        BubbleShotsFixture::shoot(QStringLiteral("preview-ai"), name, also);
    }

    ScriptedModelService service;
    std::unique_ptr<OllamaLanguageModel> languageModel;
    std::unique_ptr<AIAssistant> assistant;
    BubbleAI* ai = nullptr;
};

TEST_F(BubbleAIScreenshots, MenuStreamingAndAnswerInEveryLook)
{
    const Clip text = stored(QStringLiteral(
        "The meeting moved to Thursday at ten. Bring the printed agenda and the notes from last week, and remember "
        "that the room on the third floor is being painted.\n\nLunch is on the team."));
    const QStringList pieces { QStringLiteral("The meeting is now on Thursday at ten."),
        QStringLiteral(" Bring the agenda and last week's notes;"), QStringLiteral(" the third-floor room is"),
        QStringLiteral(" being painted, and lunch is provided.") };
    for (const char* look : kLooks) {
        const QString name = QString::fromLatin1(look);
        VelmoTheme::apply(name);
        shelf->update();
        bubble->close(false);
        bubble->show(text, shotsCard(), shelf.get());
        settleBubble();

        ai->toggleMenu();
        ASSERT_TRUE(ai->menu().panel().isOpen());
        shoot(QStringLiteral("menu-%1").arg(name), ai->menu().panel().window());
        expectBodyDrawn(QStringLiteral("menu-%1").arg(name), ai->menu().panel().window());
        ai->menu().panel().close();
        // The panel stays open while it fades, and would otherwise still lie over the bubble in
        // the streaming shot.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ai->menu().panel().isOpen(); }, 10'000)) << "the menu faded out";

        // Streaming: half the answer, then the service waits.
        service.script.clear();
        for (const QString& piece : pieces.mid(0, 2))
            service.script.append({ ScriptedModelService::piece(piece), 0 });
        // Keeps the run unfinished after the second piece, so the shot cannot race with the end of
        // the answer.
        service.hang = true;
        ai->runAI(AIAction::summarize);
        ASSERT_TRUE(QTest::qWaitFor([&] { return bubble->textView()->toPlainText() == pieces[0] + pieces[1]; }, 10'000))
            << "what has come is drawn";
        shoot(QStringLiteral("streaming-%1").arg(name));
        expectBodyDrawn(QStringLiteral("streaming-%1").arg(name), bubble->textView()->viewport());
        // Drops the hanging run before the service is set up for the complete answer.
        ai->leaveAI();

        service.script = ScriptedModelService::answer(pieces);
        service.hang = false;
        ai->runAI(AIAction::summarize);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ai->showingAI() && !ai->running(); }, 10'000));
        shoot(QStringLiteral("answer-%1").arg(name));
        expectBodyDrawn(QStringLiteral("answer-%1").arg(name), bubble->textView()->viewport());

        // A failure: its sentence and Back alone.
        service.script = { { "{\"error\":\"model refused\"}\n", 0 } };
        service.status = 500;
        ai->runAI(AIAction::formal);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ai->showingAI() && !ai->running(); }, 10'000));
        shoot(QStringLiteral("failure-%1").arg(name));
        expectBodyDrawn(QStringLiteral("failure-%1").arg(name), nullptr);
        // The status outlasts the run; left at 500, it would make the next look's streaming run
        // fail.
        service.status = 200;
        ai->leaveAI();
    }
}

} // namespace velmo::test
