#include "PreviewFixture.h"
#include "preview/PreviewText.h"
#include "theme/ThemeLabel.h"
#include "theme/VelmoButton.h"

#include <QTextBlock>
#include <QTextEdit>

namespace velmo::test {

namespace {
    // The distinct text colours used in the view's document.
    QSet<QRgb> previewEditingTestColours(QTextEdit& view)
    {
        QSet<QRgb> colours;
        for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                colours.insert(it.fragment().charFormat().foreground().color().rgba());
        return colours;
    }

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
        EXPECT_EQ(bubble->textView()->toPlainText(), c.stores ? c.typed : QStringLiteral("original words"));
    }
    EXPECT_TRUE(storedTexts().contains(QStringLiteral("original words ")));
}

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
    QString historyTitle;
    for (const Clip& item : model->history().clips())
        if (item.id == clip.id)
            historyTitle = item.title;
    EXPECT_EQ(historyTitle, bubble->clip()->title) << "the bubble names the item as the history does";
}

TEST_F(PreviewBubbleEditingTest, EscapeLikeCancelDropsWhatWasTyped)
{
    const Clip clip = stored(QStringLiteral("keep this"));
    bubble->show(clip, anchor(), shelf.get());
    // Asked before the full text arrived: editing starts when it does.
    bubble->setEditing(true);
    EXPECT_FALSE(bubble->isEditing());
    settleBubble();
    ASSERT_TRUE(bubble->isEditing());
    EXPECT_EQ(bubble->textView()->textCursor().position(), QStringLiteral("keep this").size());
    bubble->textView()->insertPlainText(QStringLiteral(" and more"));
    bubble->setEditing(false);
    EXPECT_EQ(bubble->textView()->toPlainText(), QStringLiteral("keep this"));
    EXPECT_EQ(bubble->saveCount(), 0);
}

TEST_F(PreviewBubbleEditingTest, LongCodeEditsInOneColourAndIsHighlightedAfterSaving)
{
    const QString code = previewEditingTestCode(PreviewBubble::highlightLimit + 500);
    const Clip clip = stored(code);
    ASSERT_TRUE(clip.isCode);
    bubble->show(clip, anchor(), shelf.get());
    settleBubble();
    ASSERT_TRUE(bubble->fullTextLoaded());
    // Shown: the first 40,000 characters, coloured.
    EXPECT_EQ(bubble->textView()->toPlainText().size(), PreviewBubble::highlightLimit);
    EXPECT_GT(previewEditingTestColours(*bubble->textView()).size(), 1);

    bubble->setEditing(true);
    ASSERT_TRUE(bubble->isEditing());
    EXPECT_EQ(bubble->textView()->toPlainText(), code);
    EXPECT_EQ(previewEditingTestColours(*bubble->textView()), QSet<QRgb>({ PreviewText::uniformCodeColor().rgba() }));
    bubble->textView()->moveCursor(QTextCursor::End);
    bubble->textView()->insertPlainText(QStringLiteral("// done\n"));
    bubble->commitEdit();
    settleBubble();
    EXPECT_FALSE(bubble->isEditing());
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
    bubble->commitEdit();
    // The user moves on before the store has answered.
    bubble->show(b, anchor(400), shelf.get());
    settleBubble();
    EXPECT_EQ(bubble->clip()->id, b.id);
    EXPECT_EQ(bubble->fullText(), QStringLiteral("beta text"));
    EXPECT_EQ(bubble->textView()->toPlainText(), QStringLiteral("beta text"));
    EXPECT_TRUE(storedTexts().contains(QStringLiteral("alpha edited")));
    EXPECT_TRUE(storedTexts().contains(QStringLiteral("beta text")));
}

TEST_F(PreviewBubbleEditingTest, CopyAsTransformsTheStoredTextAndBeepsOnNothing)
{
    const Clip clip = stored(QStringLiteral("[1, {\"a\": \"x/y\"}]"));
    bubble->show(clip, anchor(), shelf.get());
    settleBubble();
    const QList<VelmoButton*> buttons = bubble->footer()->findChildren<VelmoButton*>(QStringLiteral("bubbleCopyAs"));
    ASSERT_EQ(buttons.size(), 6);
    EXPECT_EQ(buttons.last()->toolTip(), QStringLiteral("Copy as formatted JSON"));
    // While editing, the stored text is what is copied, not the typing.
    bubble->setEditing(true);
    bubble->textView()->setPlainText(QStringLiteral("typed"));
    buttons[3]->click();
    settleBubble();
    EXPECT_EQ(clipboardText(), QStringLiteral("[1, {\"A\": \"X/Y\"}]"));
    bubble->setEditing(false);
    buttons.last()->click();
    settleBubble();
    EXPECT_EQ(clipboardText(), QStringLiteral("[\n  1,\n  {\n    \"a\" : \"x/y\"\n  }\n]"));

    const Clip number = stored(QStringLiteral("42"));
    bubble->show(number, anchor(), shelf.get());
    settleBubble();
    const QString before = clipboardText();
    bubble->footer()->findChildren<VelmoButton*>(QStringLiteral("bubbleCopyAs")).last()->click();
    settleBubble();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(clipboardText(), before);
}

} // namespace velmo::test
