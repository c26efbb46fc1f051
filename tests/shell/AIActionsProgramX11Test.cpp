// The built program's AI text actions against a model service on the loopback address: the hot key brings the
// shelf, Space opens the bubble on a copied text, the bubble offers the AI button once the service answers, and
// its menu's first entry streams the summary; "Save as New" keeps the answer as an item of the local model. A
// private X server with a real window manager (openbox); the copy comes from xclip, the service runs in the test.
#include "support/ProgramTest.h"
#include "support/ScriptedModelService.h"

#include <QTest>
#include <gtest/gtest.h>

namespace velmo::test {

class AIActionsProgramX11Test : public ProgramTest {
protected:
    AIActionsProgramX11Test()
        : ProgramTest(WindowManager::openbox)
    {
    }

    // The bubble window's frame on the screen.
    QRect bubbleFrame() { return program.frame(program.visibleWindow(QStringLiteral("Velmo Preview"))); }
    bool click(QPoint at)
    {
        return program.xdotool({ QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
            QStringLiteral("click"), QStringLiteral("1") });
    }
};

TEST_F(AIActionsProgramX11Test, TheBubbleSummarisesATextAndKeepsTheSummary)
{
    ScriptedModelService service;
    service.script = ScriptedModelService::answer(
        { QStringLiteral("The meeting is now"), QStringLiteral(" on Thursday at ten.") }, 100);
    program.usualSettings();
    ASSERT_TRUE(program.launch(
        ProgramLaunch()
            .with({ QStringLiteral("--login") })
            .logging(QStringLiteral("app.velmo.preview.ai"))
            .set(QStringLiteral("VELMO_AI_ADDRESS"), QStringLiteral("127.0.0.1:%1").arg(service.port()))));

    const QString text = QStringLiteral("The meeting moved to Thursday at ten. Bring the printed agenda.");
    ASSERT_TRUE(program.copyText(text));
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.itemCount() == 1; }, 30000)) << program.logText();
    ASSERT_TRUE(program.showShelf());
    ASSERT_TRUE(program.key(QStringLiteral("space")));
    ASSERT_TRUE(program.waitForLog(QStringLiteral("the AI button is offered")));
    // The bubble has grown to its place and drawn the button.
    const QRect frame = bubbleFrame();
    ASSERT_FALSE(frame.isEmpty());
    // Watched without the Copy button and the footer's first button, around which a light keeps running.
    const QRect watched(frame.topLeft(), frame.size() - QSize(100, 50));
    ASSERT_TRUE(program.waitForStillScreen(watched));

    // The AI button is the first of the header's buttons: left of Edit, Save for later and Copy, on the
    // header's middle line.
    const QImage closed = program.screen(watched);
    ASSERT_TRUE(click(QPoint(frame.right() + 1 - 185, frame.top() + 30)));
    ASSERT_TRUE(program.waitForScreenChange(closed, watched)) << "the AI menu did not open";
    // The menu opens below the button; its first entry summarises.
    ASSERT_TRUE(click(QPoint(frame.right() + 1 - 225, frame.top() + 73)));
    ASSERT_TRUE(program.waitForLog(QStringLiteral("an AI answer ended: finished"), nullptr, 30000));
    EXPECT_TRUE(program.log().contains(QLatin1String("an AI action runs: summarize"))) << program.logText();
    EXPECT_EQ(service.generateCount, 1);
    EXPECT_EQ(service.lastGenerate.value(QStringLiteral("prompt")).toString(), text);
    // The answer and the footer's buttons right of the first have come to their places.
    ASSERT_TRUE(program.waitForStillScreen(
        QRect(frame.left() + 160, frame.top() + 80, frame.width() - 160, frame.height() - 80)));
    program.grabScreen(QStringLiteral("ai-program-answer.png"));

    // "Save as New", third in the footer row along the bubble's bottom (above the caret).
    ASSERT_TRUE(click(QPoint(frame.left() + 327, frame.bottom() + 1 - 40)));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return program
                       .history("SELECT source || '|' || source_id FROM clips WHERE preview = "
                                "'The meeting is now on Thursday at ten.'")
                       .value(0)
                == QStringLiteral("Local language model|app.velmo.intelligence");
        },
        15000))
        << program.logText();
}

} // namespace velmo::test
