// A text shortcut set through the model reaches the running expander at once: typed into a real foreign
// line edit on the test X server, the abbreviation turns into the item's text.
#include "app/model/AppModel.h"
#include "app/prefs/Preferences.h"
#include "capture/ClipboardMonitor.h"
#include "capture/DirectPaste.h"
#include "capture/SnippetExpander.h"
#include "platform/QtScheduler.h"
#include "platform/x11/X11AccessibilityTrust.h"
#include "platform/x11/X11FrontApplication.h"
#include "platform/x11/X11KeyPoster.h"
#include "platform/x11/X11KeyStream.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11SyntheticKeys.h"
#include "store/HistoryStore.h"
#include "support/FakeApplicationInfo.h"
#include "support/FakeNotices.h"
#include "support/FakeSessionMonitor.h"
#include "support/FakeSettingsStore.h"
#include "support/FakeSoundPlayer.h"
#include "support/KeyStreamWaits.h"
#include "support/TempDir.h"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

QByteArray run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(30000)) << program.toStdString();
    return p.readAllStandardOutput().trimmed();
}

TEST(TextShortcutX11Test, AShortcutSetThroughTheModelExpandsInAForeignLineEdit)
{
    QProcess edit;
    QString lastText;
    QObject::connect(&edit, &QProcess::readyReadStandardOutput, [&] {
        while (edit.canReadLine()) {
            const QByteArray line = edit.readLine().chopped(1);
            if (line.startsWith("text:"))
                lastText = QString::fromUtf8(line.mid(5));
        }
    });
    edit.start(QStringLiteral(VELMO_BINARY_DIR "/tests/platform/x11/velmo_lineedit_helper"), {});
    ASSERT_TRUE(edit.waitForStarted(10000));
    ASSERT_TRUE(edit.waitForReadyRead(10000));
    QByteArray window;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            window
                = run(QStringLiteral("xdotool"), { "search", "--name", "velmo line edit helper" }).split('\n').value(0);
            return !window.isEmpty();
        },
        10000));
    run(QStringLiteral("xdotool"), { "windowfocus", "--sync", QString::fromLatin1(window) });

    auto ownKeys = std::make_shared<X11SyntheticKeys>();
    auto board = X11Pasteboard::create({ {}, std::chrono::milliseconds(1000) });
    auto front = X11FrontApplication::create();
    auto keys = X11KeyStream::create(ownKeys);
    auto poster = X11KeyPoster::create(ownKeys);
    ASSERT_TRUE(board && front && keys && poster);
    X11AccessibilityTrust trust;
    ASSERT_TRUE(trust.isTrusted());
    QtScheduler scheduler;
    FakeSessionMonitor session;
    FakeSettingsStore defaults;
    FakeSoundPlayer sounds;
    FakeApplicationInfo info;
    FakeNotices hud;
    TempDir dir;
    auto store
        = std::move(*HistoryStore::open(dir.filePath(QStringLiteral("history.sqlite")), StorePolicy(2000, 1 << 28, 30))
                         .takeResult());
    const ClipboardPayload payload({ { Representation { QStringLiteral("public.utf8-plain-text"), "Kind regards" } } });
    const QString id = *store
                            ->insert(payload, QStringLiteral("Editor"), QStringLiteral("org.example.Editor"),
                                QDateTime::currentDateTimeUtc())
                            .result();
    DirectPaste direct(scheduler, **front, trust, **poster, info);
    Preferences prefs(defaults, sounds);
    AppModel model(AppModel::Services { store.get(), prefs, defaults, scheduler, **board, **front, session, trust,
                       **keys, **poster, direct, hud },
        false);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !model.maintenance().isRepairingSearch() && !model.history().isRefreshing(); }, 10000));
    EXPECT_FALSE(model.shortcuts().expander().isRunning()) << "no shortcut yet";

    Clip item;
    item.id = id;
    const QFuture<std::optional<QString>> answer = model.shortcuts().setShortcut(QStringLiteral(";kr"), { item });
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return answer.isFinished() && model.shortcuts().expander().isRunning(); }, 10000));
    EXPECT_FALSE(answer.result());
    ASSERT_TRUE(waitForKeyStreamRecording(**keys));

    run(QStringLiteral("xdotool"), { "type", "--delay", "40", "Hi ;kr" });
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastText == QStringLiteral("Hi Kind regards"); }, 15000))
        << lastText.toStdString();

    model.shutdown();
    edit.kill();
    edit.waitForFinished(5000);
}

} // namespace
