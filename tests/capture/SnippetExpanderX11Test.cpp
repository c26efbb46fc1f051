#include "capture/SnippetExpander.h"
#include "platform/QtScheduler.h"
#include "platform/x11/X11AccessibilityTrust.h"
#include "platform/x11/X11FrontApplication.h"
#include "platform/x11/X11KeyPoster.h"
#include "platform/x11/X11KeyStream.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11SyntheticKeys.h"
#include "support/FakeCaptureGate.h"
#include "support/FakeSessionMonitor.h"
#include "support/KeyStreamWaits.h"
#include "support/XClients.h"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

// Runs a command to its end and answers its standard output.
QByteArray run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(30000)) << program.toStdString();
    return p.readAllStandardOutput().trimmed();
}

// Typing an abbreviation with xdotool into a real foreign line edit on the test X server.
TEST(SnippetExpanderX11Test, replacesTheAbbreviationInAForeignLineEditAndRestoresTheClipboard)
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
    FakeCaptureGate gate;
    ClipboardMonitor monitor(**board, scheduler, **front, session, gate);

    XClients clients;
    const qint64 before = (*board)->changeCount();
    clients.copy("UTF8_STRING", "earlier contents");
    ASSERT_TRUE(QTest::qWaitFor([&] { return (*board)->changeCount() != before; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return XClients::paste("UTF8_STRING").data == "earlier contents"; }, 10000));

    SnippetExpander expander(monitor, **keys, **poster, trust, **front, scheduler);
    const ClipboardPayload payload({ { Representation { QStringLiteral("public.utf8-plain-text"), "Best regards" } } });
    expander.setSnippets({ { QStringLiteral(";sig"), { Snippet { ";sig", "1", "Signature", payload } } } });
    QList<Snippet> expanded;
    QObject::connect(&expander, &SnippetExpander::expanded, &expander, [&](const QList<Snippet>& s) { expanded = s; });
    expander.start();
    ASSERT_TRUE(expander.isRunning());
    ASSERT_TRUE(waitForKeyStreamRecording(**keys));

    run(QStringLiteral("xdotool"), { "type", "--delay", "40", "Hi ;sig" });
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastText == QStringLiteral("Hi Best regards"); }, 15000))
        << lastText.toStdString();
    EXPECT_EQ(expanded.size(), 1);

    // The user's earlier contents come back once the restore delay has passed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return XClients::paste("UTF8_STRING").data == "earlier contents"; }, 10000));

    // Typing on, quickly, while the expander watches every key: not one key goes astray.
    const QString more = QStringLiteral(" - the quick brown fox jumps over the lazy dog; 0123456789 and again");
    QProcess typist;
    typist.start(QStringLiteral("xdotool"), { "type", "--delay", "8", more });
    ASSERT_TRUE(typist.waitForStarted(10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return lastText == QStringLiteral("Hi Best regards") + more; }, 15000))
        << lastText.toStdString();
    typist.waitForFinished(10000);

    expander.stop();
    edit.kill();
    edit.waitForFinished(5000);
}

} // namespace
