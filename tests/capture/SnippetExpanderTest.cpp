/*
 * Types keys into a fake key stream and checks what SnippetExpander makes of them: which
 * characters it buffers, when they match an abbreviation, and what it then erases, pastes and puts
 * back. An expansion runs from the typed keys to strokes recorded by the poster, with the snippet
 * written to the in-memory board before its paste key. The start of an expansion needs the real
 * event loop, so tests wait for the paste first; the gaps between pastes and the restore of the
 * earlier contents follow the fake clock and come only when a test advances it. Grouping snippets
 * and building the paste list are checked on their own, without the fixture.
 */
#include "capture/SnippetExpander.h"
#include "capture/TextShortcutOwner.h"
#include "support/FakeAccessibility.h"
#include "support/FakeCaptureGate.h"
#include "support/FakeFrontApplication.h"
#include "support/FakeKeyPoster.h"
#include "support/FakeKeyStream.h"
#include "support/FakePasteboard.h"
#include "support/FakeScheduler.h"
#include "support/FakeSessionMonitor.h"
#include "support/TestPayloads.h"

#include <QTest>
#include <QTextBoundaryFinder>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;
using namespace std::chrono_literals;

namespace {

const QString kText = QStringLiteral("public.utf8-plain-text");

ClipboardPayload imagePayload()
{
    // The data is just three letters, not a picture that could be decoded; the paste list test
    // only needs an item that has no text.
    return ClipboardPayload({ { Representation { QStringLiteral("public.png"), "png" } } });
}
Snippet snippet(const QString& abbreviation, const ClipboardPayload& payload)
{
    // The clip id comes from the abbreviation alone, so two snippets for "ab" both get "id-ab"
    // until a test changes one.
    return Snippet { abbreviation, QStringLiteral("id-") + abbreviation, QStringLiteral("title"), payload };
}

// The expander on fakes: keys typed through the fake stream, strokes recorded by the fake poster, the
// pasteboard an in-memory one; time moves only with the fake clock.
class SnippetExpanderTest : public ::testing::Test {
public:
    SnippetExpanderTest()
    {
        front.front = RunningApplication { QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"), 42 };
        // These are the contents an expansion has to save and later bring back; tests compare the
        // board with "earlier" to see that the restore happened.
        board.copy({ { Representation { kText, "earlier" } } });
        // A later setSnippets call replaces this map, so a test that sets its own abbreviations
        // must list ";sig" again if it still types it.
        expander.setSnippets(
            { { QStringLiteral(";sig"), { snippet(QStringLiteral(";sig"), textPayload("Best regards")) } } });
        QObject::connect(
            &expander, &SnippetExpander::expanded, &expander, [this](const QList<Snippet>& s) { expanded.append(s); });
        expander.start();
    }

    // Types each user-perceived character of `text` as one key.
    void type(const QString& text, KeyModifiers modifiers = {})
    {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        for (qsizetype at = 0, next; at < text.size(); at = next) {
            next = finder.toNextBoundary();
            KeyEvent event = FakeKeyStream::key(text.mid(at, next - at), modifiers);
            // With Shift or Ctrl the text that the fake stream gave the key stays, so Shift with
            // "s" types "S". Otherwise, Alt and Super included, the key carries the character
            // exactly as written.
            if (!(modifiers & (KeyModifier::shift | KeyModifier::ctrl)))
                event.text = text.mid(at, next - at);
            keys.type(event);
        }
    }
    // Waits until the user's contents were saved and the first item written.
    void waitForPastes(int count)
    {
        // The event loop runs here while the fake clock stands still. The count adds up over a
        // test, so a second expansion waits for a higher number unless the strokes were cleared. A
        // failed assertion leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return poster.pasteCount() >= count; }, 10000));
    }
    QString boardText() const
    {
        // Only the first item is looked at. An empty result can mean an empty board or an item
        // without plain text.
        const auto items = board.currentItems();
        if (items.isEmpty())
            return {};
        for (const Representation& r : items.first().representations)
            if (r.type == kText)
                return QString::fromUtf8(r.data);
        return {};
    }
    QList<FakeKeyPoster::Stroke> erasures() const
    {
        // One stroke carries its own repeat count, so erasing four characters is one entry with
        // count 4, not four entries.
        QList<FakeKeyPoster::Stroke> out;
        for (const auto& s : poster.strokes)
            if (s.keysym == Keysym::backSpace)
                out.append(s);
        return out;
    }

    FakePasteboard board;
    FakeScheduler scheduler;
    FakeFrontApplication front;
    FakeSessionMonitor session;
    FakeCaptureGate gate;
    // Members are built in the order they are declared and destroyed in reverse. The monitor and
    // the expander take the fakes above them, so moving a fake below its user would hand over an
    // object that does not exist yet.
    ClipboardMonitor monitor { board, scheduler, front, session, gate };
    FakeKeyStream keys;
    FakeKeyPoster poster;
    FakeAccessibility trust;
    SnippetExpander expander { monitor, keys, poster, trust, front, scheduler };
    // One inner list for each signal, so the outer size counts expansions, not snippets.
    QList<QList<Snippet>> expanded;
};

TEST_F(SnippetExpanderTest, erasesPastesAndRestoresTheEarlierContents)
{
    struct Case {
        QString abbreviation;
        // Backspaces expected, counted in characters the user sees: the thumb with its skin tone
        // is four UTF-16 units but one press, which makes three with "ok".
        int presses;
    };
    const Case cases[] = {
        { QStringLiteral(";sig"), 4 },
        { QStringLiteral("e\u0301t"), 2 }, // a letter with a combining accent is one character
        { QStringLiteral("👍🏽ok"), 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.abbreviation.toStdString());
        poster.strokes.clear();
        expanded.clear();
        // Puts the same contents back for each abbreviation, so every round has its own save and
        // restore to prove.
        board.copy({ { Representation { kText, "earlier" } } });
        expander.setSnippets({ { c.abbreviation, { snippet(c.abbreviation, textPayload("Best regards")) } } });

        // The last character typed with Alt held: Alt-typed characters count, and Alt must not reach the erase.
        type(QStringLiteral(" ") + c.abbreviation.chopped(1));
        // The length works out as 1, for ";sig" 4 - 3, so this types the last UTF-16 unit. An
        // abbreviation added to the table must therefore end in a character of a single unit.
        type(c.abbreviation.right(c.abbreviation.size() - (c.abbreviation.size() - 1)), KeyModifier::alt);
        waitForPastes(1);

        const auto erase = erasures();
        ASSERT_EQ(erase.size(), 1);
        EXPECT_EQ(erase[0].count, c.presses);
        EXPECT_EQ(erase[0].modifiers, KeyModifiers());
        EXPECT_EQ(poster.strokes.indexOf(erase[0]), 0); // erased before pasting
        EXPECT_EQ(boardText(), "Best regards");
        bool transient = false;
        const auto written = board.currentItems();
        // The marker type tells clipboard history tools that these contents are passing and not to
        // be recorded; it has to sit beside the text in the same item.
        for (const Representation& r : written.first().representations)
            transient |= r.type == QStringLiteral("org.nspasteboard.TransientType");
        EXPECT_TRUE(transient);
        ASSERT_EQ(expanded.size(), 1);
        EXPECT_EQ(expanded[0].first().abbreviation, c.abbreviation);
        EXPECT_EQ(expander.bufferLength(), 0);

        // Pins the delay to the millisecond: one short of it the snippet is still on the board,
        // and at the full delay the earlier text is back.
        scheduler.advance(SnippetExpander::restoreDelay - 1ms);
        EXPECT_EQ(boardText(), "Best regards");
        scheduler.advance(1ms);
        EXPECT_EQ(boardText(), "earlier");
    }
}

TEST_F(SnippetExpanderTest, whatTheBufferKeepsAndWhatEmptiesIt)
{
    using Step = std::function<void(SnippetExpanderTest&)>;
    // Steps run long after these helpers return, so the text and modifiers are captured by value.
    auto text = [](QString s, KeyModifiers m = {}) { return Step([s, m](SnippetExpanderTest& t) { t.type(s, m); }); };
    auto named = [](quint32 keysym, KeyModifiers m = {}) {
        return Step([keysym, m](SnippetExpanderTest& t) { t.keys.type(FakeKeyStream::namedKey(keysym, m)); });
    };
    // Keeps an ordinary key and swaps only its text, so the outcome depends on the text and not on
    // the key symbol.
    auto raw = [](QString s) {
        return Step([s](SnippetExpanderTest& t) {
            KeyEvent e = FakeKeyStream::key(QStringLiteral("x"));
            e.text = s;
            t.keys.type(e);
        });
    };
    const Step click = [](SnippetExpanderTest& t) { t.keys.pressPointer(); };
    // Nothing switches back, so the later cases run with this application in front.
    const Step switchApp = [](SnippetExpanderTest& t) {
        t.front.activate(RunningApplication { QStringLiteral("firefox"), QStringLiteral("Firefox"), 7 });
    };
    struct Case {
        const char* what;
        QList<Step> steps;
        bool expands;
    };
    // Each case comes down to what is left in the buffer. After ";s", an arrow empties it and "ig"
    // alone matches nothing; a control character is skipped, so "ig" still completes ";sig".
    // Backspace takes one character off: ";sif" becomes ";si", and "g" completes it.
    const Case cases[] = {
        { "typed straight", { text(";sig") }, true },
        { "wrong letter, Delete, right letter", { text(";sif"), named(Keysym::backSpace), text("g") }, true },
        { "Alt-Delete", { text(";si"), named(Keysym::backSpace, KeyModifier::alt), text("g") }, false },
        { "Delete on an empty buffer", { named(Keysym::backSpace), text(";sig") }, true },
        { "an arrow key", { text(";s"), named(Keysym::left), text("ig") }, false },
        { "Return", { text(";s"), named(Keysym::returnKey), text("ig") }, false },
        { "Tab", { text(";s"), named(Keysym::tab), text("ig") }, false },
        { "Escape", { text(";s"), named(Keysym::escape), text("ig") }, false },
        { "Home", { text(";s"), named(Keysym::home), text("ig") }, false },
        { "forward Delete", { text(";s"), named(Keysym::deleteKey), text("ig") }, false },
        { "a click", { text(";s"), click, text("ig") }, false },
        { "an application switch", { text(";s"), switchApp, text("ig") }, false },
        { "a Ctrl combination", { text(";s"), text("c", KeyModifier::ctrl), text("ig") }, false },
        { "a Super combination", { text(";s"), text("c", KeyModifier::super), text("ig") }, false },
        { "Shift-typed", { text(";"), text("s", KeyModifier::shift), text("ig") }, false }, // types "S"
        { "Shift-typed punctuation", { text(";", KeyModifier::shift), text("sig") }, true },
        { "a control character", { text(";s"), raw(QStringLiteral("\x01")), text("ig") }, true },
        { "a format character", { text(";s"), raw(QStringLiteral("\u200b")), text("ig") }, true },
        { "no text", { text(";s"), raw(QString()), text("ig") }, true },
        { "inside a word", { text("x;sig") }, true }, // begins with punctuation: no boundary needed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expanded.clear();
        poster.strokes.clear();
        keys.pressPointer(); // a fresh buffer
        for (const Step& step : c.steps)
            step(*this);
        if (c.expands)
            waitForPastes(1);
        EXPECT_EQ(!poster.strokes.isEmpty(), c.expands);
        // Lets a pending restore run out, so that it cannot fall into the next case.
        scheduler.advance(SnippetExpander::restoreDelay);
    }
}

TEST_F(SnippetExpanderTest, theLongestAbbreviationAtAWordBoundaryWins)
{
    // Both abbreviations begin with a letter, so unlike ";sig" they need a word boundary before
    // them.
    expander.setSnippets({ { QStringLiteral("ig"), { snippet(QStringLiteral("ig"), textPayload("short")) } },
        { QStringLiteral("sig"), { snippet(QStringLiteral("sig"), textPayload("long")) } } });
    type(QStringLiteral("asig")); // "sig" is inside a word; "ig" too
    EXPECT_TRUE(poster.strokes.isEmpty());
    // The space gives "sig" its boundary, while "ig" still follows a letter. Three characters are
    // erased, so the space stays in the user's text.
    type(QStringLiteral(" sig"));
    waitForPastes(1);
    EXPECT_EQ(erasures().first().count, 3);
    EXPECT_EQ(boardText(), "long");
}

TEST_F(SnippetExpanderTest, keepsTheLast64Characters)
{
    // The abbreviation is never typed; it is there because the buffer stays empty when there are
    // no shortcuts.
    expander.setSnippets({ { QStringLiteral("zz"), { snippet(QStringLiteral("zz"), textPayload("z")) } } });
    type(QString(100, QLatin1Char('a')));
    EXPECT_EQ(expander.bufferLength(), SnippetExpander::maxBuffer);
    // Two UTF-16 units enter a full buffer as one character and push out the oldest one, so the
    // length stays at the limit and one Backspace lowers it by exactly one.
    type(QStringLiteral("e\u0301"));
    EXPECT_EQ(expander.bufferLength(), SnippetExpander::maxBuffer);
    keys.type(FakeKeyStream::namedKey(Keysym::backSpace));
    EXPECT_EQ(expander.bufferLength(), SnippetExpander::maxBuffer - 1);

    expander.setSnippets({});
    type(QStringLiteral("a"));
    EXPECT_EQ(expander.bufferLength(), 0); // with no shortcuts nothing is kept
    EXPECT_TRUE(poster.strokes.isEmpty());
}

TEST_F(SnippetExpanderTest, keysStayPrivate)
{
    struct Case {
        const char* what;
        std::function<void(SnippetExpanderTest&)> make;
        std::function<void(SnippetExpanderTest&)> undo;
    };
    const Case cases[] = {
        { "a password manager in front",
            [](SnippetExpanderTest& t) {
                t.front.activate(
                    RunningApplication { QStringLiteral("org.KeePassXC.KeePassXC"), QStringLiteral("KeePassXC"), 9 });
            },
            [](SnippetExpanderTest& t) {
                t.front.activate(RunningApplication { QStringLiteral("firefox"), QStringLiteral("Firefox"), 7 });
            } },
        { "another client holds the keyboard", [](SnippetExpanderTest& t) { t.poster.secureInput = true; },
            [](SnippetExpanderTest& t) { t.poster.secureInput = false; } },
    };
    // This name and the one of the application in front differ only in letter case, and the case
    // expects them to match.
    monitor.setExcludedApps({ QStringLiteral("org.keepassxc.KeePassXC") });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make(*this);
        // The text ends in a complete abbreviation, so keys that were kept would show as an
        // expansion as well as in the buffer length.
        type(QStringLiteral("hello ;sig"));
        EXPECT_EQ(expander.bufferLength(), 0);
        EXPECT_TRUE(poster.strokes.isEmpty());
        c.undo(*this);
        // A length of exactly 2 shows that buffering has resumed and that nothing typed in the
        // meantime turned up later.
        type(QStringLiteral("ab"));
        EXPECT_EQ(expander.bufferLength(), 2);
        keys.pressPointer();
    }
    // A prompt that grabs the keyboard after a pause in the middle of a word.
    type(QStringLiteral("ab"));
    poster.secureInput = true;
    // After this pause the next key must notice the grab. The "c" is not added, and the "ab" typed
    // before the grab is dropped too.
    scheduler.advance(SnippetExpander::grabCheckPause);
    type(QStringLiteral("c"));
    EXPECT_EQ(expander.bufferLength(), 0);
    poster.secureInput = false;
    type(QStringLiteral("ab"));
    // Stopping has to forget the typed characters and also take away both the key and the pointer
    // observer.
    expander.stop();
    EXPECT_EQ(expander.bufferLength(), 0);
    EXPECT_EQ(keys.keyObserverCount(), 0);
    EXPECT_EQ(keys.pointerObserverCount(), 0);
}

TEST_F(SnippetExpanderTest, withoutSyntheticKeysNothingIsErased)
{
    const std::function<void(SnippetExpanderTest&)> blockers[] = {
        [](SnippetExpanderTest& t) { t.poster.available = false; },
        [](SnippetExpanderTest& t) { t.trust.trusted = false; },
    };
    for (const auto& block : blockers) {
        block(*this);
        type(QStringLiteral(";sig"));
        // Work could be waiting in the event loop or on the fake clock, so both are run before
        // checking that nothing was erased, pasted or announced.
        QCoreApplication::processEvents();
        scheduler.advance(1s);
        EXPECT_TRUE(poster.strokes.isEmpty());
        EXPECT_TRUE(expanded.isEmpty());
        EXPECT_EQ(boardText(), "earlier");
        EXPECT_FALSE(expander.isExpanding());
        // Both flags are set again because the loop does not know which one the blocker changed.
        poster.available = true;
        trust.trusted = true;
    }
    // Not trusted at start: nothing is watched.
    expander.stop();
    // The constructor has already started the expander, so it is stopped first; only a new start
    // meets the missing trust.
    trust.trusted = false;
    expander.start();
    EXPECT_FALSE(expander.isRunning());
    EXPECT_EQ(keys.keyObserverCount(), 0);
}

TEST(SnippetPasteListTest, groupsByAbbreviationKeepingTheStoreOrder)
{
    const Snippet a1 = snippet(QStringLiteral("ab"), textPayload("1"));
    Snippet a2 = snippet(QStringLiteral("ab"), textPayload("2"));
    a2.clipID = QStringLiteral("other");
    const Snippet c = snippet(QStringLiteral("cd"), textPayload("3"));
    // The two "ab" snippets are apart and a2 comes first. The group must keep that order, a2
    // before a1, rather than sort them.
    const auto groups = SnippetExpander::group({ a2, c, a1 });
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups.value(QStringLiteral("ab")), (QList<Snippet> { a2, a1 }));
    EXPECT_EQ(groups.value(QStringLiteral("cd")), QList<Snippet> { c });
}

TEST(SnippetPasteListTest, joinsItemsWithALineFeedOnlyWhenNeeded)
{
    struct Case {
        const char* what;
        QList<ClipboardPayload> items;
        // An index here means a line feed follows that item: { 0, 1 } for a, b, c gives a, LF, b,
        // LF, c. The last item never gets one.
        QList<int> separatorsAfter; // indexes into items
    };
    // What counts is how an item's text ends. "a\nb" still needs a separator, "a\r\n" does not,
    // and an image, having no text to end in a break, gets one.
    const Case cases[] = {
        { "plain texts", { textPayload("a"), textPayload("b"), textPayload("c") }, { 0, 1 } },
        { "first ends with LF", { textPayload("a\n"), textPayload("b") }, {} },
        { "first ends with CR LF", { textPayload("a\r\n"), textPayload("b") }, {} },
        { "first ends with a paragraph separator", { textPayload("a\u2029"), textPayload("b") }, {} },
        { "a line break not at the end", { textPayload("a\nb"), textPayload("c") }, { 0 } },
        { "after an image", { imagePayload(), textPayload("b") }, { 0 } },
        { "one item", { textPayload("a") }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QList<Snippet> snippets;
        QList<ClipboardPayload> expected;
        for (int i = 0; i < c.items.size(); ++i) {
            snippets.append(snippet(QStringLiteral("ab"), c.items[i]));
            expected.append(c.items[i]);
            if (c.separatorsAfter.contains(i))
                expected.append(SnippetExpander::newline());
        }
        EXPECT_EQ(SnippetExpander::pasteList(snippets), expected);
    }
    EXPECT_EQ(SnippetExpander::newline().items().first().first().data, QByteArray("\n"));
}

TEST_F(SnippetExpanderTest, pastesSeveralItemsApartThenRestoresOnce)
{
    expander.setSnippets({ { QStringLiteral("addr"),
                               { snippet(QStringLiteral("addr"), textPayload("Street 1")),
                                   snippet(QStringLiteral("addr"), textPayload("Town")) } },
        { QStringLiteral(";sig"), { snippet(QStringLiteral(";sig"), textPayload("Best regards")) } } });
    QStringList pasted;
    // Reads the board at the moment the paste key is posted, which is what the receiving
    // application would get. The erasing stroke passes through here too and is left out by its key
    // code.
    poster.onPost = [this, &pasted](const FakeKeyPoster::Stroke& s) {
        if (s.keycode == poster.pasteKey)
            pasted.append(boardText());
    };
    type(QStringLiteral("addr"));
    waitForPastes(1);
    EXPECT_TRUE(expander.isExpanding());
    // Two snippets make three pastes, one interval apart, because the line feed between them is
    // pasted as an item of its own.
    scheduler.advance(SnippetExpander::pasteInterval - 1ms);
    EXPECT_EQ(poster.pasteCount(), 1);
    type(QStringLiteral("x")); // a key during the expansion only empties the buffer
    EXPECT_EQ(expander.bufferLength(), 0);
    // This millisecond completes the first interval and pastes the line feed; the full interval
    // after it pastes "Town".
    scheduler.advance(1ms);
    scheduler.advance(SnippetExpander::pasteInterval);
    EXPECT_EQ(pasted, (QStringList { "Street 1", "\n", "Town" }));
    EXPECT_EQ(expanded.size(), 1);
    EXPECT_FALSE(expander.isExpanding());

    // A second expansion before the restore: the contents from before the first come back, once.
    type(QStringLiteral(" ;sig"));
    // Three pastes came from "addr", so the fourth is ";sig". Its restore must bring back
    // "earlier" and not "Town", which the first expansion left on the board.
    waitForPastes(4);
    scheduler.advance(SnippetExpander::restoreDelay);
    EXPECT_EQ(boardText(), "earlier");
    board.copy({ { Representation { kText, "later" } } });
    // A second restore still pending would replace "later" within this time.
    scheduler.advance(10s);
    EXPECT_EQ(boardText(), "later");
}

TEST_F(SnippetExpanderTest, aCopyMadeMeanwhileIsNotOverwritten)
{
    type(QStringLiteral(";sig"));
    waitForPastes(1);
    scheduler.advance(300ms);
    // The board now holds something the expander did not write, so the due restore must be given
    // up instead of bringing back "earlier".
    board.copy({ { Representation { kText, "copied meanwhile" } } });
    scheduler.advance(SnippetExpander::restoreDelay);
    EXPECT_EQ(boardText(), "copied meanwhile");

    // The next expansion saves afresh.
    type(QStringLiteral(" ;sig"));
    waitForPastes(2);
    // The second expansion must have saved the new copy; contents kept from the first one would
    // show up here as "earlier".
    scheduler.advance(SnippetExpander::restoreDelay);
    EXPECT_EQ(boardText(), "copied meanwhile");
}

TEST_F(SnippetExpanderTest, aRefusedWriteEndsWithoutSuccessButStillRestores)
{
    expander.setSnippets({ { QStringLiteral("two"),
        { snippet(QStringLiteral("two"), textPayload("one")), snippet(QStringLiteral("two"), textPayload("two")) } } });
    type(QStringLiteral("two"));
    waitForPastes(1);
    // The first text is already pasted, so the refused write is the line feed. No paste key may
    // follow it, or the application would receive "one" a second time.
    board.acceptWrites = false;
    scheduler.advance(SnippetExpander::pasteInterval);
    EXPECT_EQ(poster.pasteCount(), 1);
    EXPECT_TRUE(expanded.isEmpty());
    EXPECT_FALSE(expander.isExpanding());
    // The restore is itself a write to the board, so writes must be accepted again before it is
    // due.
    board.acceptWrites = true;
    scheduler.advance(SnippetExpander::restoreDelay);
    EXPECT_EQ(boardText(), "earlier");
}

TEST_F(SnippetExpanderTest, nothingSavedMeansNothingRestored)
{
    // Leaves the board without items. With nothing to save, the snippet stays on the board instead
    // of being replaced by empty contents.
    board.copy({});
    type(QStringLiteral(";sig"));
    waitForPastes(1);
    scheduler.advance(10s);
    EXPECT_EQ(boardText(), "Best regards");
}

} // namespace
