/*
 * Checks posting keys and listening to keys against real X servers. In the fixture a poster and a
 * stream work on one private server and share a record of synthetic keys, through which the stream
 * can tell the program's own key strokes from those xdotool types for the user. Pasting is
 * verified by the text that appears in a helper program's line edit. The last test uses the
 * process's own display instead, because it needs a Qt window of this program beside a foreign
 * one.
 */
#include "platform/x11/X11AccessibilityTrust.h"
#include "platform/x11/X11KeyPoster.h"
#include "platform/x11/X11KeyStream.h"
#include "platform/x11/X11SyntheticKeys.h"
#include "support/PrivateXServer.h"

#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

// The helper is a separate program, so its line edit is a foreign window to the code under test;
// the build supplies the directory.
const QString helperPath = QStringLiteral(VELMO_BINARY_DIR "/tests/platform/x11/velmo_lineedit_helper");

class KeyX11Test : public ::testing::Test {
public:
    // A failed assertion here makes googletest skip the test body, so the tests can use poster and
    // stream without checking them for null.
    void SetUp() override
    {
        ASSERT_TRUE(x.isValid());
        auto p = X11KeyPoster::create(ownKeys, x.display());
        ASSERT_TRUE(p.has_value()) << p.error().toStdString();
        poster = std::move(*p);
        auto s = X11KeyStream::create(ownKeys, x.display());
        ASSERT_TRUE(s.has_value()) << s.error().toStdString();
        stream = std::move(*s);
    }
    bool xdotool(const QStringList& args) { return x.run(QStringLiteral("xdotool"), args); }

    PrivateXServer x;
    // Poster and stream must be given this same object; with one each, the stream would have no
    // record of what the poster sent. The initialiser runs before SetUp, which passes it to both.
    std::shared_ptr<X11SyntheticKeys> ownKeys = std::make_shared<X11SyntheticKeys>();
    std::unique_ptr<X11KeyPoster> poster;
    std::unique_ptr<X11KeyStream> stream;
};

TEST_F(KeyX11Test, TrustFollowsTheServersExtensions)
{
    X11AccessibilityTrust trust(x.display());
    EXPECT_TRUE(trust.isTrusted());
    EXPECT_TRUE(poster->canPost());
}

TEST_F(KeyX11Test, PostedPasteTypesVInEveryLayoutAndIgnoresHeldModifiers)
{
    ASSERT_TRUE(x.copy(QStringLiteral("hello")));
    auto* edit = x.startLineEdit(helperPath);
    ASSERT_TRUE(edit);

    // Remembered to show below that the key is looked up again after a layout change and not kept
    // from the first paste.
    const quint32 usKey = poster->pasteKeyCode();
    EXPECT_EQ(usKey, X11KeyPoster::fallbackPasteKeyCode);
    ASSERT_TRUE(poster->postPaste());
    EXPECT_TRUE(edit->waitForText("hello"));

    // Under Dvorak "v" sits on another key: the posted key still pastes.
    ASSERT_TRUE(x.run(QStringLiteral("setxkbmap"), { QStringLiteral("dvorak") }));
    EXPECT_NE(poster->pasteKeyCode(), usKey);
    ASSERT_TRUE(poster->postPaste());
    EXPECT_TRUE(edit->waitForText("hellohello"));
    ASSERT_TRUE(x.run(QStringLiteral("setxkbmap"), { QStringLiteral("us") }));

    // The user still holds Shift (the hot key's): Ctrl+Shift+V would not paste; ours does.
    ASSERT_TRUE(xdotool({ "keydown", "shift" }));
    ASSERT_TRUE(poster->postPaste());
    EXPECT_TRUE(edit->waitForText("hellohellohello"));
    ASSERT_TRUE(xdotool({ "keyup", "shift" }));

    // Named keys by keysym, with a count.
    ASSERT_TRUE(poster->postKeysym(Keysym::backSpace, {}, 5));
    // Five backspaces take the 15 characters of three pastes down to 10, two times "hello".
    EXPECT_TRUE(edit->waitForText("hellohello"));
    // X key codes start at 8, so 3 has to be refused.
    EXPECT_FALSE(poster->postKeyCode(3, {})); // not a key code
}

TEST_F(KeyX11Test, KeyStreamReportsTheUsersKeysButNotOurOwn)
{
    auto* edit = x.startLineEdit(helperPath);
    ASSERT_TRUE(edit);
    QList<KeyEvent> seen;
    QObject receiver;
    QObject::connect(stream.get(), &KeyStream::keyDown, &receiver, [&seen](const KeyEvent& e) { seen.append(e); });
    ASSERT_TRUE(stream->start());

    // Two posted strokes and two typed ones follow; just the typed pair may be reported. Ctrl and
    // Shift going down on their own must not count as events either, or the size below would
    // exceed 2.
    ASSERT_TRUE(poster->postKeysym(0x61 /* a */, {}));
    ASSERT_TRUE(poster->postPaste());
    ASSERT_TRUE(xdotool({ "key", "ctrl+v" }));
    ASSERT_TRUE(xdotool({ "key", "shift+b" }));
    // Keys arrive in order: once the marker is seen, nothing of ours can still come before it.
    ASSERT_TRUE(xdotool({ "key", "z" }));
    ASSERT_TRUE(QTest::qWaitFor([&seen] { return !seen.isEmpty() && seen.last().text == "z"; }, 15000));
    seen.removeLast();

    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].modifiers, KeyModifiers(KeyModifier::ctrl));
    EXPECT_EQ(seen[0].textIgnoringModifiers, "v");
    // The typed Ctrl+V uses the same key as the posted paste, so leaving out our own keys by key
    // code alone would lose this event.
    EXPECT_EQ(seen[0].keycode, poster->pasteKeyCode());
    EXPECT_EQ(seen[1].text, "B");
    EXPECT_EQ(seen[1].textIgnoringModifiers, "b");
    EXPECT_EQ(seen[1].modifiers, KeyModifiers(KeyModifier::shift));

    // Under Dvorak the stream follows the new keymap.
    ASSERT_TRUE(x.run(QStringLiteral("setxkbmap"), { QStringLiteral("dvorak") }));
    // Drops the two earlier events so that seen[0] below is the first key typed under Dvorak.
    seen.clear();
    ASSERT_TRUE(xdotool({ "key", "--clearmodifiers", "period" }));
    ASSERT_TRUE(QTest::qWaitFor([&seen] { return !seen.isEmpty(); }, 15000));
    EXPECT_EQ(seen[0].text, ".");
    // The stream is a fixture member and outlives the local list that the lambda writes to, so the
    // link is cut before the test ends.
    QObject::disconnect(stream.get(), nullptr, &receiver, nullptr);
    ASSERT_TRUE(x.run(QStringLiteral("setxkbmap"), { QStringLiteral("us") }));
}

} // namespace

namespace {

// Runs a program to its end and returns its trimmed output, or nullopt when it does not finish
// within 15 seconds, crashes or exits with a code other than 0. An empty result is still a
// success. The event loop does not run meanwhile, so key events are handled in the later qWaitFor
// calls. The child inherits this process's environment and with it the display.
std::optional<QByteArray> runTool(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(15000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput().trimmed();
}

} // namespace

// Keys typed into the program's own windows are not the user's typing in other applications: the key stream
// leaves them out, on the display the program's windows live on, and reports the same keys typed elsewhere.
TEST(KeyStreamOwnWindowsX11Test, KeysTypedIntoOurOwnWindowsAreLeftOut)
{
    auto ownKeys = std::make_shared<X11SyntheticKeys>();
    auto created = X11KeyStream::create(ownKeys);
    ASSERT_TRUE(created.has_value()) << created.error().toStdString();
    std::unique_ptr<X11KeyStream> stream = std::move(*created);
    QList<KeyEvent> seen;
    QObject receiver;
    QObject::connect(stream.get(), &KeyStream::keyDown, &receiver, [&seen](const KeyEvent& e) { seen.append(e); });
    ASSERT_TRUE(stream->start());

    QLineEdit ours;
    ours.setWindowTitle(QStringLiteral("velmo own window"));
    ours.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ours));
    const QString ourWindow = QString::number(ours.winId());
    ASSERT_TRUE(runTool(QStringLiteral("xdotool"), { "windowfocus", "--sync", ourWindow }));
    ASSERT_TRUE(runTool(QStringLiteral("xdotool"), { "type", "--delay", "20", "secret" }));
    // The text proves that the keys really reached our window; without this, an empty event list
    // could just mean that nothing was typed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ours.text() == QLatin1String("secret"); }, 10000))
        << ours.text().toStdString();

    QProcess foreign;
    foreign.start(helperPath, {});
    ASSERT_TRUE(foreign.waitForStarted(10000));
    QByteArray window;
    // A started process need not have its window up yet, so the search is repeated for up to 20
    // seconds. A failed search turns into an empty string and is tried again; of several matches
    // the first line is taken.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            window = runTool(QStringLiteral("xdotool"), { "search", "--name", "velmo line edit helper" })
                         .value_or(QByteArray())
                         .split('\n')
                         .value(0);
            return !window.isEmpty();
        },
        20000));
    ASSERT_TRUE(runTool(QStringLiteral("xdotool"), { "windowfocus", "--sync", QString::fromLatin1(window) }));
    ASSERT_TRUE(runTool(QStringLiteral("xdotool"), { "type", "--delay", "20", "ok" }));
    // The foreign keys come after those typed into our window: when they are all there is, ours were left out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen.size() >= 2; }, 10000)) << seen.size();
    // If our window's keys leaked through, the six letters of "secret" would be counted as well,
    // giving 8.
    ASSERT_EQ(seen.size(), 2) << "keys reported from our own window";
    EXPECT_EQ(seen[0].text, "o");
    EXPECT_EQ(seen[1].text, "k");
    QObject::disconnect(stream.get(), nullptr, &receiver, nullptr);
    foreign.kill();
    foreign.waitForFinished(5000);
}
