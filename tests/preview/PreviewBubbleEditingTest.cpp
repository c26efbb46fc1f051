/*
 * Drives text editing in the preview bubble from start to save, cancel or discard. The tests share
 * one path: store a clip, show() it, let settleBubble() bring in the full text, turn editing on,
 * change textView() and end the edit. Results are read in several places, because the view, the
 * bubble's fullText(), its saveCount() and the stored texts can differ. Saving is asynchronous, so
 * checks on a save's outcome come after another settleBubble().
 */
#include "PreviewFixture.h"
#include "preview/PreviewText.h"
#include "theme/ThemeLabel.h"
#include "theme/VelmoButton.h"

#include <QAbstractButton>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

namespace velmo::test {

namespace {
    // The distinct text colours used in the view's document.
    QSet<QRgb> previewEditingTestColours(QTextEdit& view)
    {
        // Walks every fragment of every block. An empty line has no fragments and adds nothing,
        // while a fragment without a foreground of its own counts as black, the colour of a
        // default brush.
        QSet<QRgb> colours;
        for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                colours.insert(it.fragment().charFormat().foreground().color().rgba());
        return colours;
    }

    // Builds whole lines of code until the text is strictly longer than minimum. The first lines
    // have 44 characters, so a minimum of 50 gives two lines, 88 characters. Both %1 in a line
    // take the same number, which keeps the function names distinct.
    QString previewEditingTestCode(int minimum)
    {
        QString code;
        int i = 0;
        while (code.size() <= minimum)
            code += QStringLiteral("function step%1(x) { return x + %1; } // next\n").arg(i++);
        return code;
    }
} // namespace

using PreviewBubbleEditingTest = PreviewFixture;

// The cases share one bubble and one clip, so their order matters: the two that store nothing
// leave "original words" in place for the next, and the one that changes the stored text has to
// come last.
TEST_F(PreviewBubbleEditingTest, BlankAndUnchangedSavesStoreNothingATrailingSpaceIsStored)
{
    const Clip clip = stored(QStringLiteral("original words"));
    bubble->show(clip, anchor(), shelf.get());
    settleBubble();
    struct Case {
        const char* name;
        QString typed;
        bool stores;
    };
    const QList<Case> cases {
        { "only spaces and line breaks", QStringLiteral("  \n\t \n"), false },
        { "unchanged", QStringLiteral("original words"), false },
        { "a trailing space", QStringLiteral("original words "), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // saveCount() runs on across the cases, so each one compares against its own starting
        // value.
        const int saves = bubble->saveCount();
        bubble->setEditing(true);
        ASSERT_TRUE(bubble->isEditing());
        EXPECT_EQ(bubble->editButtons().at(0)->isHidden(), false); // Cancel
        EXPECT_EQ(bubble->editButtons().at(1)->isHidden(), false); // Save Changes
        EXPECT_EQ(bubble->editButtons().last()->isHidden(), true); // Copy
        bubble->textView()->setPlainText(c.typed);
        bubble->commitEdit();
        settleBubble();
        EXPECT_EQ(bubble->saveCount() - saves, c.stores ? 1 : 0);
        EXPECT_FALSE(bubble->isEditing());
        // A save that stores nothing also puts the old text back in the view; the blank typing
        // must not stay on show.
        EXPECT_EQ(bubble->textView()->toPlainText(), c.stores ? c.typed : QStringLiteral("original words"));
    }
    EXPECT_TRUE(storedTexts().contains(QStringLiteral("original words ")));
}

// The title comes from the first line that has text, not from the first line as such: "\n\nNew
// heading\nand more words" gives "New heading".
TEST_F(PreviewBubbleEditingTest, TheTitleFollowsTheSavedTextsFirstLine)
{
    const Clip clip = stored(QStringLiteral("Old first line\nand more words"));
    bubble->show(clip, anchor(), shelf.get());
    settleBubble();
    ASSERT_NE(bubble->titleLabel(), nullptr);
    EXPECT_EQ(bubble->titleLabel()->text(), QStringLiteral("Old first line"));
    bubble->setEditing(true);
    ASSERT_TRUE(bubble->isEditing());
    bubble->textView()->setPlainText(QStringLiteral("\n\nNew heading\nand more words"));
    bubble->commitEdit();
    settleBubble();
    EXPECT_FALSE(bubble->isEditing());
    EXPECT_EQ(bubble->titleLabel()->text(), QStringLiteral("New heading"));
    EXPECT_EQ(bubble->clip()->title, QStringLiteral("New heading"));
    // The saved item is looked up by its old id, so this also checks that an edit keeps the id. If
    // no item matched, the title would stay empty and the comparison below would fail.
    QString historyTitle;
    for (const Clip& item : model->history().clips())
        if (item.id == clip.id)
            historyTitle = item.title;
    EXPECT_EQ(historyTitle, bubble->clip()->title) << "the bubble names the item as the history does";
}

// Cancelling is done here through setEditing(false), which drops the typing without a question.
// The path that asks first is stopEditing(), used in the next test.
TEST_F(PreviewBubbleEditingTest, EscapeLikeCancelDropsWhatWasTyped)
{
    const Clip clip = stored(QStringLiteral("keep this"));
    bubble->show(clip, anchor(), shelf.get());
    // Asked before the full text arrived: editing starts when it does.
    bubble->setEditing(true);
    EXPECT_FALSE(bubble->isEditing());
    settleBubble();
    ASSERT_TRUE(bubble->isEditing());
    // Editing starts with the caret behind the last character, position 9 here, so the insertion
    // below appends to the text.
    EXPECT_EQ(bubble->textView()->textCursor().position(), QStringLiteral("keep this").size());
    bubble->textView()->insertPlainText(QStringLiteral(" and more"));
    bubble->setEditing(false);
    EXPECT_EQ(bubble->textView()->toPlainText(), QStringLiteral("keep this"));
    EXPECT_EQ(bubble->saveCount(), 0);
}

// Editing by keys: the footer names the keys that save and cancel, Tab leaves the text instead of typing a
// tab, Ctrl+Return saves, and Escape with changes asks before it drops them (unchanged, it simply ends).
TEST_F(PreviewBubbleEditingTest, KeysSaveLeaveTheTextAndEscapeAsksBeforeDroppingChanges)
{
    const Clip clip = stored(QStringLiteral("first words"));
    bubble->show(clip, anchor(), shelf.get());
    settleBubble();
    ASSERT_TRUE(bubble->editKeys());
    EXPECT_TRUE(bubble->editKeys()->isHidden());
    bubble->setEditing(true);
    ASSERT_TRUE(bubble->isEditing());
    QTextEdit* text = bubble->textView();
    // Asks the window for its focus widget instead of calling hasFocus(), which would also need
    // the window to be the active one.
    EXPECT_EQ(text->window()->focusWidget(), text);
    // The footer says how to save and cancel.
    EXPECT_FALSE(bubble->editKeys()->isHidden());
    QStringList said;
    for (const ThemeLabel* label : bubble->editKeys()->findChildren<ThemeLabel*>())
        said << label->text();
    EXPECT_EQ(said, (QStringList { QStringLiteral("Save"), QStringLiteral("Cancel") }));
    EXPECT_EQ(bubble->editButtons().at(1)->keyHint(), QStringLiteral("Ctrl+Return"));

    // Tab leaves the text and types nothing.
    QTest::keyClick(text, Qt::Key_Tab);
    EXPECT_EQ(text->toPlainText(), QStringLiteral("first words"));
    EXPECT_NE(text->window()->focusWidget(), text);
    // Tab has moved the focus away, so it is handed back before the edit goes on.
    text->setFocus(Qt::OtherFocusReason);

    // Unchanged, Escape ends the edit without asking.
    bubble->stopEditing();
    EXPECT_FALSE(bubble->isEditing());
    EXPECT_FALSE(bubble->discardQuestion());

    // Changed, Escape asks; keeping the edit keeps the typed text, and the edit goes on.
    bubble->setEditing(true);
    // The caret is put at the end explicitly, so that the result is "first words and more"
    // wherever editing left it.
    text->moveCursor(QTextCursor::End);
    text->insertPlainText(QStringLiteral(" and more"));
    bubble->stopEditing();
    EXPECT_TRUE(bubble->isEditing());
    // The question appears some time after stopEditing() returns. The pointer is tested first
    // because it is null until then, and the assertion ends the test before a null question could
    // be used below.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return bubble->discardQuestion() && bubble->discardQuestion()->isVisible(); }, 5000));
    // Escape inside the question answers "keep editing"; it must not reach the edit behind it and
    // end that too.
    QTest::keyClick(bubble->discardQuestion(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bubble->discardQuestion(); }, 5000));
    EXPECT_TRUE(bubble->isEditing());
    EXPECT_EQ(text->toPlainText(), QStringLiteral("first words and more"));
    EXPECT_EQ(bubble->saveCount(), 0);

    // Asked again, "Discard" drops the changes.
    bubble->stopEditing();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return bubble->discardQuestion() && bubble->discardQuestion()->isVisible(); }, 5000));
    // The button is found by its visible text, so a changed label makes the assertion below fail.
    QAbstractButton* discard = nullptr;
    for (QAbstractButton* button : bubble->discardQuestion()->findChildren<QAbstractButton*>())
        if (button->text() == QStringLiteral("Discard"))
            discard = button;
    ASSERT_NE(discard, nullptr);
    discard->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bubble->isEditing(); }, 5000));
    EXPECT_EQ(text->toPlainText(), QStringLiteral("first words"));
    EXPECT_EQ(bubble->saveCount(), 0);

    // Ctrl+Return saves what was typed.
    bubble->setEditing(true);
    text->moveCursor(QTextCursor::End);
    text->insertPlainText(QStringLiteral(", saved"));
    QTest::keyClick(text, Qt::Key_Return, Qt::ControlModifier);
    settleBubble();
    // One save in the whole test: neither the unchanged edit nor the discarded one counted.
    EXPECT_EQ(bubble->saveCount(), 1);
    EXPECT_FALSE(bubble->isEditing());
    EXPECT_TRUE(storedTexts().contains(QStringLiteral("first words, saved")));
}

TEST_F(PreviewBubbleEditingTest, LongCodeEditsInOneColourAndIsHighlightedAfterSaving)
{
    // More than 500 characters over the limit, so the text shown while reading is certain to be
    // cut and differs from the text being edited.
    const QString code = previewEditingTestCode(PreviewBubble::highlightLimit + 500);
    const Clip clip = stored(code);
    // The colour checks below mean something only if the store has recognised the text as code.
    ASSERT_TRUE(clip.isCode);
    bubble->show(clip, anchor(), shelf.get());
    settleBubble();
    ASSERT_TRUE(bubble->fullTextLoaded());
    // Shown: the first 40,000 characters, coloured.
    EXPECT_EQ(bubble->textView()->toPlainText().size(), PreviewBubble::highlightLimit);
    EXPECT_GT(previewEditingTestColours(*bubble->textView()).size(), 1);

    bubble->setEditing(true);
    ASSERT_TRUE(bubble->isEditing());
    // Editing has to bring in the whole text. If the view kept just its shortened copy, saving
    // would cut off everything past the limit.
    EXPECT_EQ(bubble->textView()->toPlainText(), code);
    EXPECT_EQ(previewEditingTestColours(*bubble->textView()), QSet<QRgb>({ PreviewText::uniformCodeColor().rgba() }));
    bubble->textView()->moveCursor(QTextCursor::End);
    bubble->textView()->insertPlainText(QStringLiteral("// done\n"));
    bubble->commitEdit();
    settleBubble();
    EXPECT_FALSE(bubble->isEditing());
    // Checked on fullText(), since the view is back to its shortened copy and the added line lies
    // beyond its end.
    EXPECT_EQ(bubble->fullText(), code + QStringLiteral("// done\n"));
    EXPECT_EQ(bubble->textView()->toPlainText().size(), PreviewBubble::highlightLimit);
    EXPECT_GT(previewEditingTestColours(*bubble->textView()).size(), 1);
}

TEST_F(PreviewBubbleEditingTest, ALateSaveNeverWritesIntoTheItemNowShown)
{
    const Clip a = stored(QStringLiteral("alpha text"));
    const Clip b = stored(QStringLiteral("beta text"));
    bubble->show(a, anchor(), shelf.get());
    settleBubble();
    bubble->setEditing(true);
    bubble->textView()->setPlainText(QStringLiteral("alpha edited"));
    // No settleBubble() follows, on purpose: the save must still be under way when the other item
    // is shown.
    bubble->commitEdit();
    // The user moves on before the store has answered.
    bubble->show(b, anchor(400), shelf.get());
    settleBubble();
    EXPECT_EQ(bubble->clip()->id, b.id);
    EXPECT_EQ(bubble->fullText(), QStringLiteral("beta text"));
    EXPECT_EQ(bubble->textView()->toPlainText(), QStringLiteral("beta text"));
    // Moving on doesn't cancel the save. Its text still reaches the store, while the bubble's own
    // state stays with the second item.
    EXPECT_TRUE(storedTexts().contains(QStringLiteral("alpha edited")));
    EXPECT_TRUE(storedTexts().contains(QStringLiteral("beta text")));
}

TEST_F(PreviewBubbleEditingTest, CopyAsTransformsTheStoredTextAndBeepsOnNothing)
{
    // The slash and the nested object are there for the JSON check further down: it expects
    // two-space indents, a space before the colon and an unescaped slash.
    const Clip clip = stored(QStringLiteral("[1, {\"a\": \"x/y\"}]"));
    bubble->show(clip, anchor(), shelf.get());
    settleBubble();
    const QList<VelmoButton*> buttons = bubble->footer()->findChildren<VelmoButton*>(QStringLiteral("bubbleCopyAs"));
    ASSERT_EQ(buttons.size(), 6);
    EXPECT_EQ(buttons.last()->toolTip(), QStringLiteral("Copy as formatted JSON"));
    // While editing, the stored text is what is copied, not the typing.
    bubble->setEditing(true);
    bubble->textView()->setPlainText(QStringLiteral("typed"));
    // This button gives upper case. Had it taken the text from the view, the clipboard would read
    // "TYPED".
    buttons[3]->click();
    settleBubble();
    EXPECT_EQ(clipboardText(), QStringLiteral("[1, {\"A\": \"X/Y\"}]"));
    bubble->setEditing(false);
    buttons.last()->click();
    settleBubble();
    EXPECT_EQ(clipboardText(), QStringLiteral("[\n  1,\n  {\n    \"a\" : \"x/y\"\n  }\n]"));

    // A bare number gives the JSON button nothing to copy, so it must beep and leave the clipboard
    // as it was.
    const Clip number = stored(QStringLiteral("42"));
    bubble->show(number, anchor(), shelf.get());
    settleBubble();
    const QString before = clipboardText();
    bubble->footer()->findChildren<VelmoButton*>(QStringLiteral("bubbleCopyAs")).last()->click();
    settleBubble();
    // The count covers the whole test, so it also shows that the two successful copies made no
    // beep.
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(clipboardText(), before);
}

} // namespace velmo::test
