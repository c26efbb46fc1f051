// The shortcut step on a real X server: a combination another client has grabbed is refused by the server,
// the page says so and keeps recording, and the old hot key stays grabbed and working.
#include "app/prefs/Preferences.h"
#include "app/prefs/ShortcutAction.h"
#include "app/prefs/ShortcutPreferences.h"
#include "app/services/GlobalShortcut.h"
#include "onboarding/OnboardingKeycaps.h"
#include "onboarding/OnboardingShortcutVisual.h"
#include "onboarding/QuietButton.h"
#include "platform/x11/X11HotKeyService.h"
#include "support/FakeAccessibility.h"
#include "support/FakeScheduler.h"
#include "support/FakeSettingsStore.h"
#include "support/FakeSoundPlayer.h"
#include "support/PrivateXServer.h"
#include "support/ThemeFixture.h"

#include <QLabel>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace velmo::test {
namespace {

    // Connects the shortcut preferences to a real hot key service on a private X server, so that a
    // refusal comes from the server and not from a fake. Presses of the registered hot key are
    // counted, which lets a test prove that a grab works and not merely that it was reported.
    class OnboardingShortcutX11Fixture : public ThemeFixture {
    protected:
        void SetUp() override
        {
            ThemeFixture::SetUp();
            ASSERT_TRUE(x.isValid());
            auto created = X11HotKeyService::create(x.display());
            ASSERT_TRUE(created.has_value()) << created.error().toStdString();
            service = std::move(*created);
            hotKey = std::make_unique<GlobalShortcut>(*service);
            QObject::connect(hotKey.get(), &GlobalShortcut::pressed, hotKey.get(), [this] { ++presses; });
            // Both callbacks act on the same hotKey, so the grab let go for a recording is the one
            // registered again afterwards.
            shortcuts.registerGlobal = [this](const KeyShortcut& s) { return hotKey->registerShortcut(s); };
            shortcuts.suspendGlobal = [this] { hotKey->suspend(); };
        }
        void TearDown() override
        {
            // Cancelled first, while the hot key and its server are still there to answer.
            shortcuts.cancelRecording();
            endGrabber();
            ThemeFixture::TearDown();
        }
        void endGrabber()
        {
            if (grabber) {
                grabber->kill();
                // Waits for the killed process to be gone, because a QProcess must not be
                // destroyed while its process runs.
                grabber->waitForFinished(5000);
            }
        }
        // Sends the keys through the X server and returns true only if the hot key fires within 5
        // s. The count is read before sending, so an earlier press cannot pass for this one;
        // qWaitFor keeps the event loop running meanwhile, and a failed xdotool gives false at
        // once.
        bool pressKeys(const QString& keys)
        {
            const int before = presses;
            if (!x.run(QStringLiteral("xdotool"), { QStringLiteral("key"), keys }))
                return false;
            return QTest::qWaitFor([&] { return presses > before; }, 5000);
        }

        // Declared first and so destroyed last: hotKey uses service, and service was created on
        // this server's display.
        PrivateXServer x;
        std::unique_ptr<X11HotKeyService> service;
        std::unique_ptr<GlobalShortcut> hotKey;
        FakeSettingsStore defaults;
        FakeScheduler scheduler;
        FakeAccessibility trust;
        ShortcutPreferences shortcuts { defaults };
        FakeSoundPlayer sounds;
        Preferences prefs { defaults, sounds };
        std::unique_ptr<QProcess> grabber;
        int presses = 0;
    };

    TEST_F(OnboardingShortcutX11Fixture, ACombinationAnotherClientHoldsIsRefusedAndTheOldGrabStays)
    {
        // The default combination has to be held before the test starts, or there would be no old
        // grab to keep.
        ASSERT_EQ(shortcuts.registerAtLaunch(), std::nullopt);
        grabber = std::make_unique<QProcess>();
        grabber->setProcessEnvironment(x.environment());
        grabber->start(QStringLiteral(VELMO_BINARY_DIR "/tests/app/hotkey_grabber"),
            { QStringLiteral("k"), QStringLiteral("12"), QStringLiteral("2"), QStringLiteral("16"),
                QStringLiteral("18") });
        // The helper's "ready" line is awaited before a key is typed; without it the recording
        // could win the race for the combination.
        ASSERT_TRUE(grabber->waitForReadyRead(10000));
        ASSERT_EQ(grabber->readLine().trimmed(), "ready");

        CanvasWidget window;
        auto* visual = new OnboardingShortcutVisual(OnboardingServices { defaults, scheduler, trust, shortcuts, prefs,
                                                        {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {} },
            &window);
        window.resize(600, 320);
        visual->resize(588, 292);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        visual->recordButton()->click();
        ASSERT_TRUE(visual->recording());
        // QTest hands the key to the window within this process, so the other client's grab cannot
        // swallow it; the refusal comes only when the recorded combination is registered.
        QTest::keyClick(window.windowHandle(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_TRUE(visual->recording());
        EXPECT_TRUE(visual->errorLine()->isVisible());
        EXPECT_TRUE(visual->errorLine()->text().contains(QStringLiteral("Ctrl+Alt+K")))
            << visual->errorLine()->text().toStdString();
        // A refused combination changes neither the binding in memory nor the settings store.
        EXPECT_EQ(shortcuts[ShortcutAction::open].display(), QStringLiteral("Alt+Shift+Space"));
        EXPECT_FALSE(defaults.contains(ShortcutPreferences::storageKey));

        // The recording ends: the old hot key is grabbed again and answers.
        visual->recordButton()->click();
        EXPECT_FALSE(visual->recording());
        EXPECT_EQ(visual->keycaps()->caps().last(), QStringLiteral("Space"));
        // Unlike the recorded key, this one passes through the server, so it arrives only if the
        // grab is really held again.
        EXPECT_TRUE(pressKeys(QStringLiteral("alt+shift+space")));
    }

} // namespace
} // namespace velmo::test
