/*
 * Drives the text-shortcut popover as its owner would: it opens the editor with a current text, an
 * item count, a function that counts other items and a save action, then types, presses keys or
 * clicks and reads the labels. A save runs in steps: the editor checks the text, calls the action,
 * and gets the answer from a future on a later turn of the event loop; no value means success and
 * closes the popover, a text is shown as the problem. Closing takes time on ThemeClock, which is a
 * fake here, so tests move it on by hand.
 */
#include "support/ThemeFixture.h"

#include "support/FakeAccessibility.h"
#include "support/FakeScheduler.h"
#include "theme/AnchoredPanel.h"
#include "theme/ShortcutEditor.h"
#include "theme/ThemeClock.h"
#include "theme/ThemeFonts.h"
#include "theme/ThemeLabel.h"
#include "theme/VelmoButton.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPromise>
#include <QTest>

using namespace velmo;
using namespace velmo::test;

namespace {

class ShortcutEditorTest : public ThemeFixture {
protected:
    // The base fixture comes first, and the fake clock is in place before any popover opens. The
    // anchor needs an exposed window around it, since the editor doesn't open for a widget without
    // one.
    void SetUp() override
    {
        ThemeFixture::SetUp();
        ThemeClock::set(&clock);
        window.resize(400, 400);
        anchor = new QWidget(&window);
        anchor->setGeometry(100, 300, 60, 30);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // The editor goes first, while the clock it may have used is still installed. The clock is
    // then taken out of ThemeClock, which would otherwise keep pointing at a member that is
    // destroyed with the fixture.
    void TearDown() override
    {
        editor.reset();
        ThemeClock::set(nullptr);
        ThemeFixture::TearDown();
    }
    // Opens the editor; saves are recorded and answered with `answer`.
    void open(std::optional<QString> current = std::nullopt, int count = 1, int shared = 0,
        std::optional<QString> answer = std::nullopt)
    {
        // The values are captured by copy because both functions are called after open has
        // returned. Only ";sig" is reported as shared; any other text counts 0.
        editor->show(
            anchor, current, count, [shared](const QString& text) { return text == ";sig" ? shared : 0; },
            [this, answer](const QString& text) {
                saved << text;
                return QtFuture::makeReadyFuture(answer);
            });
    }
    // Hands the key straight to the editor, so the result doesn't depend on keyboard focus, and
    // returns whether the editor took it. Return carries its usual "\r" as text; other keys carry
    // none.
    bool key(int k)
    {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier, k == Qt::Key_Return ? QStringLiteral("\r") : QString());
        return editor->handleCommand(&e);
    }
    // Ends a close that has begun. Until the clock moves, the popover is only closing.
    void closeNow() { clock.advance(std::chrono::milliseconds(100)); }
    // The owner's answer reaches the editor on a later turn of the event loop.
    void answered() { QCoreApplication::processEvents(); }

    FakeScheduler clock;
    FakeAccessibility trust;
    QWidget window;
    QWidget* anchor = nullptr;
    // Declared after trust, which it is built with and reads later, so that trust outlives it.
    std::unique_ptr<ShortcutEditor> editor = std::make_unique<ShortcutEditor>(trust);
    QStringList saved;
};

} // namespace

TEST_F(ShortcutEditorTest, TitlesTextsAndSizes)
{
    open();
    ASSERT_TRUE(editor->popover()->isOpen());
    EXPECT_EQ(editor->title()->text(), "Add Text Shortcut");
    EXPECT_EQ(editor->field()->text(), ";");
    // The field starts with the suggested symbol and the cursor behind it, so typing continues the
    // abbreviation.
    EXPECT_EQ(editor->field()->cursorPosition(), 1);
    EXPECT_EQ(editor->field()->placeholderText(), ";sig");
    EXPECT_EQ(editor->explanation()->text(),
        "Type any short code in any app and Velmo swaps it for this item. Starting with a symbol, like ;sig, keeps it "
        "from firing by accident.");
    // The design's points grow with the text's pixels per point.
    const qreal s = ThemeFonts::pointScale();
    EXPECT_EQ(editor->scale(), s);
    // Scales a rectangle given in design points and rounds at the end: at a scale of 1.5, (16, 14,
    // 248, 18) becomes (24, 21, 372, 27).
    auto at = [s](qreal x, qreal y, qreal w, qreal h) { return QRectF(x * s, y * s, w * s, h * s).toRect(); };
    EXPECT_EQ(editor->content()->size(), QSize(qRound(280 * s), qRound(196 * s))); // trusted: no note
    EXPECT_TRUE(editor->accessibilityNote()->isHidden());
    // Rows from the top: title at 14, field at 196 - 66 - 26 = 104, buttons at 196 - 12 - 28 = 156.
    EXPECT_EQ(editor->title()->geometry(), at(16, 14, 248, 18));
    EXPECT_EQ(editor->field()->geometry(), at(16, 104, 248, 26));
    // The buttons are laid out from the right: 188 + 76 = 264 leaves a margin of 16 in the width
    // of 280, and 108 + 72 = 180 leaves a gap of 8 between them.
    EXPECT_EQ(editor->cancelButton()->geometry(), at(108, 156, 72, 28));
    EXPECT_EQ(editor->saveButton()->geometry(), at(188, 156, 76, 28));
    // The two labels share one place, so one must be empty when the other has text.
    EXPECT_EQ(editor->problem()->geometry(), editor->hint()->geometry());
    editor->show(anchor, std::nullopt, 1, {}, {}); // toggles closed
    closeNow();
    EXPECT_FALSE(editor->popover()->isOpen());

    // Changed after the editor was built, and still seen, because trust is read when the editor is
    // shown.
    trust.trusted = false;
    open(QStringLiteral(";addr"), 3);
    EXPECT_EQ(editor->title()->text(), "Change Text Shortcut for 3 Items");
    EXPECT_EQ(editor->field()->text(), ";addr");
    EXPECT_EQ(editor->explanation()->text(),
        "Type any short code in any app and Velmo pastes these 3 items one after another, oldest first. Starting "
        "with a symbol, like ;intro, keeps it from firing by accident.");
    // The note adds 26 to the height: 196 + 26 = 222.
    EXPECT_EQ(editor->content()->size(), QSize(qRound(280 * s), qRound(222 * s)));
    EXPECT_FALSE(editor->accessibilityNote()->isHidden());
    EXPECT_EQ(editor->accessibilityNote()->text(),
        QStringLiteral("Velmo can’t notice shortcuts: the X server lacks XTEST or RECORD."));
    EXPECT_EQ(trust.requests, 0); // only tested, never asked
}

TEST_F(ShortcutEditorTest, HintsNameTheOtherItems)
{
    struct Case {
        int count;
        int shared;
        QString text;
        QString hint;
    };
    const QList<Case> cases {
        { 1, 1, ";sig", "Already on 1 item; this pastes after." },
        { 3, 2, ";sig", "Already on 2 items; these paste after." }, { 1, 0, ";sig", "" },
        { 1, 5, ";", "" }, // too short to ask
        { 1, 5, "  ;sig \n", "Already on 5 items; this pastes after." }, // asked with the trimmed text
    };
    for (const Case& c : cases) {
        // The count and the sharing function are fixed when the editor is shown, so each case
        // needs its own opening, and the one before must have closed fully.
        open(std::nullopt, c.count, c.shared);
        editor->field()->setText(c.text);
        EXPECT_EQ(editor->hint()->text(), c.hint) << c.text.toStdString();
        editor->popover()->close();
        closeNow();
    }
}

TEST_F(ShortcutEditorTest, ReturnSavesValidTextAndEscapeCloses)
{
    open();
    editor->field()->setText(QStringLiteral(";ok"));
    EXPECT_TRUE(key(Qt::Key_Return));
    EXPECT_EQ(saved, QStringList { ";ok" });
    // The text is already saved at this point, but the editor learns of the success only when
    // events are processed.
    answered();
    EXPECT_TRUE(editor->popover()->isClosing()); // success closes
    closeNow();
    EXPECT_FALSE(editor->hasSaveAction()); // closing drops the owner's action

    open();
    EXPECT_TRUE(key(Qt::Key_Escape));
    closeNow();
    EXPECT_FALSE(editor->popover()->isOpen());
    // Still the one text from the first half: Escape closes without saving.
    EXPECT_EQ(saved.size(), 1);
}

TEST_F(ShortcutEditorTest, RefusedTextsShowTheRuleMessageAndStayOpen)
{
    m_desktop.setReduceMotion(true);
    const QList<std::pair<QString, QString>> cases {
        { ";", "Use at least 2 characters." },
        { "a b", QStringLiteral("Shortcuts can\u2019t contain spaces.") },
        { QString(40, QLatin1Char('x')), "Use 32 characters or fewer." },
    };
    // Opened once for all three cases, since a refusal must leave the popover open for another
    // try. The texts break one rule each: 1 character, a space, and 40 characters.
    open();
    for (const auto& [text, message] : cases) {
        editor->field()->setText(text);
        editor->saveButton()->click();
        EXPECT_EQ(editor->problem()->text(), message) << text.toStdString();
        EXPECT_TRUE(editor->hint()->text().isEmpty());
        EXPECT_EQ(editor->shakeOffset(), 0); // no shake under Reduce Motion
    }
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_TRUE(editor->popover()->isOpen());
    EXPECT_FALSE(editor->popover()->isClosing());
    // Typing clears the error at once.
    editor->field()->setText(QStringLiteral(";ab"));
    EXPECT_TRUE(editor->problem()->text().isEmpty());
}

TEST_F(ShortcutEditorTest, OwnerFailureShowsItsMessageAndAShake)
{
    open(std::nullopt, 1, 0, QStringLiteral("That shortcut could not be saved."));
    editor->field()->setText(QStringLiteral(";ok"));
    editor->saveButton()->click();
    answered();
    EXPECT_EQ(editor->problem()->text(), "That shortcut could not be saved.");
    EXPECT_TRUE(editor->popover()->isOpen());
    EXPECT_FALSE(editor->popover()->isClosing());
    // Waits for the shake to leave 0 before waiting for its return; checking for 0 alone would
    // also pass if it had never started.
    QTRY_VERIFY(editor->shakeOffset() != 0);
    QTRY_COMPARE(editor->shakeOffset(), 0);
}

TEST_F(ShortcutEditorTest, LateCompletionAfterTheEditorIsGoneDoesNothing)
{
    QPromise<std::optional<QString>> later;
    bool asked = false;
    editor->show(anchor, std::nullopt, 1, {}, [&](const QString&) {
        asked = true;
        // The future is handed out unfinished, so the save is still pending when the editor is
        // destroyed. The promise is a local of the test and outlives it.
        return later.future();
    });
    editor->field()->setText(QStringLiteral(";ok"));
    editor->saveButton()->click();
    ASSERT_TRUE(asked);
    editor.reset();
    later.start();
    later.addResult(QStringLiteral("failed"));
    later.finish();
    // Gives a queued answer its chance to arrive after the editor is gone. The second reset in
    // TearDown does nothing on an empty pointer.
    QCoreApplication::processEvents(); // no crash
}

TEST_F(ShortcutEditorTest, TypingElsewhereReachesTheFieldAndNoWindowMeansNoPopover)
{
    open();
    // Sent to the editor and not to the field, as when the focus is elsewhere; the letter is added
    // after the symbol already there.
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_TRUE(editor->handleCommand(&a));
    EXPECT_EQ(editor->field()->text(), ";a");
    editor->popover()->close();
    closeNow();

    QWidget loose;
    editor->show(&loose, std::nullopt, 1, {}, [](const QString&) { return QFuture<std::optional<QString>>(); });
    EXPECT_FALSE(editor->popover()->isOpen());
    // A refused opening must not keep the owner's action, which could otherwise be called with no
    // popover to show for it.
    EXPECT_FALSE(editor->hasSaveAction());
    EXPECT_EQ(AnchoredPanel::openCount(), 0);

    // A very long current abbreviation and a right-to-left one stay inside the field.
    open(QString::fromUtf8("؛توقيع").repeated(10), 120);
    // The text is 60 characters long, yet the field keeps the place and size it has with a single
    // symbol.
    EXPECT_EQ(editor->field()->geometry(),
        QRectF(16 * editor->scale(), 104 * editor->scale(), 248 * editor->scale(), 26 * editor->scale()).toRect());
    EXPECT_EQ(editor->title()->text(), "Change Text Shortcut for 120 Items");
}
