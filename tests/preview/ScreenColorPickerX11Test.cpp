// The screen colour picker on a real X server: it reads the screen another client drew, takes the keyboard
// and pointer while it runs and always gives them back; xdotool moves the pointer and presses the keys.
#include "platform/QtScheduler.h"
#include "platform/x11/X11PickerGrab.h"
#include "preview/PixelPicker.h"
#include "preview/ScreenColorPicker.h"
#include "preview/ScreenOverlay.h"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace velmo::test {
namespace {

    const QString kColourWindow = QStringLiteral(VELMO_BINARY_DIR "/tests/preview/colour_window");
    const QString kKeyboardHolder = QStringLiteral(VELMO_BINARY_DIR "/tests/preview/keyboard_holder");

    QString pickerRun(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(10000)) << program.toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    // Starts a foreign client and waits for its first line.
    std::unique_ptr<QProcess> pickerClient(const QString& program, const QStringList& args, QByteArray* line)
    {
        auto p = std::make_unique<QProcess>();
        p->start(program, args);
        EXPECT_TRUE(p->waitForStarted(5000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return p->canReadLine() || p->waitForReadyRead(20); }, 10000));
        *line = p->readLine().trimmed();
        return p;
    }

    void pickerStop(std::unique_ptr<QProcess>& p)
    {
        if (p) {
            p->kill();
            p->waitForFinished(3000);
            p.reset();
        }
    }

    class ScreenColorPickerX11Test : public ::testing::Test {
    protected:
        void SetUp() override
        {
            QByteArray line;
            window = pickerClient(kColourWindow, { "1A2B3C", "300", "200", "240", "160" }, &line);
            ASSERT_EQ(line, "ready");
        }
        void TearDown() override
        {
            picker.reset();
            pickerStop(holder);
            pickerStop(window);
        }

        // Starts a pick whose answer the log hears as soon as it is given: the end, then the colour or the failure.
        void start()
        {
            picker->start().then(QtFuture::Launch::Sync, [this](const ScreenPicker::Outcome& outcome) {
                log.append(QStringLiteral("end"));
                if (outcome.colour)
                    log.append(QStringLiteral("pick %1").arg(*outcome.colour, 6, 16, QLatin1Char('0')));
                else if (outcome.failed)
                    log.append(QStringLiteral("failed"));
            });
        }
        // Until the overlays are up and the input is ours (or the pick has ended).
        bool waitForPicking()
        {
            return QTest::qWaitFor([&] { return picker->holdsInput() || !picker->isActive(); }, 10000)
                && picker->holdsInput();
        }
        void xdotool(const QStringList& args) { pickerRun(QStringLiteral("xdotool"), args); }

        QtScheduler scheduler;
        X11PickerGrab grab;
        std::unique_ptr<ScreenColorPicker> picker = std::make_unique<ScreenColorPicker>(grab, scheduler);
        std::unique_ptr<QProcess> window, holder;
        QStringList log;
    };

    TEST_F(ScreenColorPickerX11Test, ReturnTakesTheColourOfAnotherClientsWindow)
    {
        xdotool({ "mousemove", "10", "10" });
        start();
        ASSERT_TRUE(waitForPicking()) << log.join(", ").toStdString();
        ASSERT_EQ(picker->overlays().size(), 1);
        ScreenOverlay* overlay = picker->overlays().first();
        EXPECT_EQ(overlay->image().size(), overlay->size() * overlay->devicePixelRatio());
        const QString state = pickerRun(QStringLiteral("xwininfo"), { "-id", QString::number(overlay->winId()) });
        EXPECT_TRUE(state.contains(QLatin1String("Override Redirect State: yes"))) << state.toStdString();

        // A letter is swallowed; the pick goes on.
        xdotool({ "key", "a" });
        // The server hands on input in order: once the later move has arrived, the letter has been dealt with.
        xdotool({ "mousemove", "400", "260" });
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return overlay->picker()->pointer() && overlay->picker()->pointer()->x() >= 399; }, 5000));
        EXPECT_TRUE(picker->isActive());
        xdotool({ "key", "Return" });
        ASSERT_TRUE(QTest::qWaitFor([&] { return !picker->isActive(); }, 5000));
        EXPECT_EQ(log, (QStringList { "end", "pick 1a2b3c" }));

        // The keyboard is free again: another client can take it.
        QByteArray line;
        holder = pickerClient(kKeyboardHolder, {}, &line);
        EXPECT_EQ(line, "grabbed");
    }

    TEST_F(ScreenColorPickerX11Test, EscapeEndsWithoutColourAndGivesTheKeyboardBack)
    {
        start();
        ASSERT_TRUE(waitForPicking());
        // While the pick runs, the keyboard is ours.
        QByteArray line;
        holder = pickerClient(kKeyboardHolder, {}, &line);
        EXPECT_EQ(line, "refused");
        pickerStop(holder);

        const QFuture<ScreenPicker::Outcome> second = picker->start();
        ASSERT_TRUE(second.isFinished()) << "a second start fails at once";
        EXPECT_TRUE(second.result().failed);
        EXPECT_TRUE(log.isEmpty());

        xdotool({ "key", "Escape" });
        ASSERT_TRUE(QTest::qWaitFor([&] { return !picker->isActive(); }, 5000));
        EXPECT_EQ(log, QStringList { "end" });
        holder = pickerClient(kKeyboardHolder, {}, &line);
        EXPECT_EQ(line, "grabbed");
    }

    TEST_F(ScreenColorPickerX11Test, KeyboardHeldElsewhereFailsThePick)
    {
        QByteArray line;
        holder = pickerClient(kKeyboardHolder, {}, &line);
        ASSERT_EQ(line, "grabbed");
        start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !picker->isActive(); }, 10000));
        EXPECT_EQ(log, (QStringList { "end", "failed" }));
        EXPECT_TRUE(picker->overlays().isEmpty());
    }

    TEST_F(ScreenColorPickerX11Test, ThePickersEndGivesTheInputBack)
    {
        start();
        ASSERT_TRUE(waitForPicking());
        picker.reset(); // the owner goes while a pick runs
        QByteArray line;
        holder = pickerClient(kKeyboardHolder, {}, &line);
        EXPECT_EQ(line, "grabbed");
    }

} // namespace
} // namespace velmo::test
