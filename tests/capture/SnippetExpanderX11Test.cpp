/*
 * Runs a snippet expansion end to end on an X server, with the line edit and the clipboard's other
 * users as separate X clients. The monitor watches the clipboard, the expander watches the key
 * stream, and the typed abbreviation is replaced by a payload that passes through the clipboard.
 * The order matters: earlier contents first, then the running expander, then the keys.
 */
#include "capture/ClipboardMonitor.h"
#include "capture/SnippetExpander.h"
#include "support/FakeCaptureGate.h"
#include "support/FakeSessionMonitor.h"
#include "support/TypingX11.h"
#include "support/XClients.h"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

class SnippetExpanderX11Test : public ::testing::Test, protected TypingX11 {
protected:
    void SetUp() override { startTyping(); }

    FakeSessionMonitor session;
};

// Typing an abbreviation with xdotool into a real foreign line edit on the test X server.
TEST_F(SnippetExpanderX11Test, replacesTheAbbreviationInAForeignLineEditAndRestoresTheClipboard)
{
    FakeCaptureGate gate;
    ClipboardMonitor monitor(*x11.board, scheduler, *front, session, gate);

    XClients clients;
    // Read before the copy, so the wait below ends on this copy's change and not on one that came
    // earlier.
    const qint64 before = x11.board->changeCount();
    clients.copy("UTF8_STRING", "earlier contents");
    ASSERT_TRUE(QTest::qWaitFor([&] { return x11.board->changeCount() != before; }, 10000));
    // A paste by another client shows that the contents can really be fetched before the expander
    // has to put them back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return XClients::paste("UTF8_STRING").data == "earlier contents"; }, 10000));

    SnippetExpander expander(monitor, *x11.keys, *x11.poster, *x11.trust, *front, scheduler);
    const ClipboardPayload payload({ { Representation { QStringLiteral("public.utf8-plain-text"), "Best regards" } } });
    expander.setSnippets({ { QStringLiteral(";sig"), { Snippet { ";sig", "1", "Signature", payload } } } });
    QList<Snippet> expanded;
    QObject::connect(&expander, &SnippetExpander::expanded, &expander, [&](const QList<Snippet>& s) { expanded = s; });
    expander.start();
    ASSERT_TRUE(expander.isRunning());
    // Keys typed before the recording has begun would never reach the expander, and the
    // abbreviation would stay as typed.
    ASSERT_TRUE(waitForKeyStreamRecording(*x11.keys));

    type(QStringLiteral("Hi ;sig"));
    ASSERT_TRUE(edit->waitForText(QStringLiteral("Hi Best regards"))) << edit->text.toStdString();
    EXPECT_EQ(expanded.size(), 1);

    // The user's earlier contents come back once the restore delay has passed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return XClients::paste("UTF8_STRING").data == "earlier contents"; }, 10000));

    // Typing on, quickly, while the expander watches every key: not one key goes astray.
    const QString more = QStringLiteral(" - the quick brown fox jumps over the lazy dog; 0123456789 and again");
    // As a process of its own, xdotool types on while the waits below keep this side's events
    // running.
    QProcess typist;
    typist.start(QStringLiteral("xdotool"), { "type", "--delay", "8", more });
    ASSERT_TRUE(typist.waitForStarted(10000));
    EXPECT_TRUE(edit->waitForText(QStringLiteral("Hi Best regards") + more)) << edit->text.toStdString();
    typist.waitForFinished(10000);

    expander.stop();
}

} // namespace
