// The built program's AI text actions against a model service on the loopback address: the hot key brings the
// shelf, Space opens the bubble on a copied text, the bubble offers the AI button once the service answers, and
// its menu's first entry streams the summary; "Save as New" keeps the answer as an item of the local model. A
// private X server with a real window manager (openbox); the copy comes from xclip, the service runs in the test.
#include "ProgramHome.h"
#include "platform/x11/JsonSettingsStore.h"
#include "support/PrivateXServer.h"
#include "support/ScriptedModelService.h"
#include "support/TestPrograms.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

namespace velmo::test {

class AIActionsProgramX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
            GTEST_SKIP() << "openbox is not installed";
        ASSERT_TRUE(x.isValid());
        ASSERT_TRUE(makeProgramHome(home));
        ASSERT_TRUE(startWindowManager(x, wm));
    }
    void TearDown() override { endProcesses({ &velmo, &wm }); }

    QString historyFile() const { return home.filePath(QStringLiteral("data/Velmo/history.sqlite")); }
    bool xdotool(const QStringList& args) { return x.run(QStringLiteral("xdotool"), args); }
    QString activeWindow() { return x.output(QStringLiteral("xdotool"), { QStringLiteral("getactivewindow") }); }
    QString visibleWindow(const QString& name)
    {
        return x
            .output(QStringLiteral("xdotool"),
                { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), name })
            .section(QLatin1Char('\n'), 0, 0);
    }
    // The bubble window's frame on the screen.
    QRect bubbleFrame()
    {
        const QString shell = x.output(QStringLiteral("xdotool"),
            { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                QStringLiteral("Velmo Preview"), QStringLiteral("getwindowgeometry"), QStringLiteral("--shell") });
        QHash<QString, int> values;
        for (const QString& line : shell.split(QLatin1Char('\n')))
            values.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toInt());
        return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
            values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
    }
    bool click(QPoint at)
    {
        return xdotool({ QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
            QStringLiteral("click"), QStringLiteral("1") });
    }
    QString log()
    {
        m_log += QString::fromUtf8(velmo.readAllStandardError());
        return m_log;
    }

    PrivateXServer x;
    TempDir home;
    QProcess wm;
    QProcess velmo;
    QString m_log;
};

TEST_F(AIActionsProgramX11Test, TheBubbleSummarisesATextAndKeepsTheSummary)
{
    ScriptedModelService service;
    service.script = ScriptedModelService::answer(
        { QStringLiteral("The meeting is now"), QStringLiteral(" on Thursday at ten.") }, 100);
    {
        JsonSettingsStore settings(home.filePath(QStringLiteral("config/Velmo")));
        settings.setValue(QStringLiteral("captureEnabled"), true);
        settings.setValue(QStringLiteral("onboardingVersion"), 1.0);
    }
    QProcessEnvironment env = programEnvironment(x.environment(), home);
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("app.velmo.shell*=true\napp.velmo.preview.ai=true"));
    env.insert(QStringLiteral("VELMO_AI_ADDRESS"), QStringLiteral("127.0.0.1:%1").arg(service.port()));
    velmo.setProcessEnvironment(env);
    velmo.start(programPath(), { QStringLiteral("--login") });
    ASSERT_TRUE(velmo.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log().contains(QLatin1String("launched; hot key live")); }, 20000))
        << log().toStdString();

    const QString text = QStringLiteral("The meeting moved to Thursday at ten. Bring the printed agenda.");
    ASSERT_TRUE(x.copy(text));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return historyRows(historyFile(), "SELECT count(*) FROM clips").value(0) == QStringLiteral("1"); },
        30000))
        << log().toStdString();
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("alt+shift+space") }));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QString shelf = visibleWindow(QStringLiteral("Clipboard History"));
            return !shelf.isEmpty() && activeWindow() == shelf;
        },
        15000))
        << log().toStdString();
    QTest::qWait(500);
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("space") }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log().contains(QLatin1String("the AI button is offered")); }, 20000))
        << log().toStdString();
    QTest::qWait(800);

    // The AI button is the first of the header's buttons: left of Edit, Save for later and Copy, on the
    // header's middle line.
    const QRect frame = bubbleFrame();
    ASSERT_FALSE(frame.isEmpty());
    ASSERT_TRUE(click(QPoint(frame.right() + 1 - 185, frame.top() + 30)));
    QTest::qWait(600);
    // The menu opens below the button; its first entry summarises.
    ASSERT_TRUE(click(QPoint(frame.right() + 1 - 225, frame.top() + 73)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log().contains(QLatin1String("an AI answer ended: finished")); }, 30000))
        << log().toStdString();
    EXPECT_TRUE(log().contains(QLatin1String("an AI action runs: summarize"))) << log().toStdString();
    EXPECT_EQ(service.generateCount, 1);
    EXPECT_EQ(service.lastGenerate.value(QStringLiteral("prompt")).toString(), text);
    QTest::qWait(500);
    QDir().mkpath(QStringLiteral(VELMO_BINARY_DIR "/screenshots"));
    x.run(screenGrabberPath(), { QStringLiteral(VELMO_BINARY_DIR "/screenshots/ai-program-answer.png") });

    // "Save as New", third in the footer row along the bubble's bottom (above the caret).
    ASSERT_TRUE(click(QPoint(frame.left() + 327, frame.bottom() + 1 - 40)));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return historyRows(historyFile(),
                       "SELECT source || '|' || source_id FROM clips WHERE preview = "
                       "'The meeting is now on Thursday at ten.'")
                       .value(0)
                == QStringLiteral("Local language model|app.velmo.intelligence");
        },
        15000))
        << log().toStdString();
}

} // namespace velmo::test
