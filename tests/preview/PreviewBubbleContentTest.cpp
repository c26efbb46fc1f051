/*
 * Checks what the preview bubble shows for each kind of item and what its buttons do. A test
 * stores an item in the history, shows it in the bubble and reads back the header buttons, title,
 * subtitle and body, which it finds by object name. Copying and saving finish later, so the tests
 * let the fixture settle before they look at the clipboard or the history. Notices run on the
 * fixture's scheduler and are moved on by hand. Tests that need an extra service, an AI button or
 * a web helper, build a second bubble with services of their own.
 */
#include "PreviewFixture.h"
#include "preview/BubbleTexts.h"
#include "preview/LivePageView.h"
#include "theme/Colors.h"
#include "theme/ThemeLabel.h"
#include "theme/VelmoButton.h"
#include "theme/ViewAppearance.h"
#include "web/AddressPolicy.h"
#include "web/WebHelperClient.h"

#include <QFile>
#include <QTest>
#include <QTextEdit>

namespace velmo::test {

namespace {
    // Gives the tips of the header buttons in their order. isHidden() asks only whether the button
    // itself was hidden, so the answer doesn't depend on the panel being on screen yet.
    QStringList previewContentTestVisibleTips(PreviewBubble& bubble)
    {
        QStringList tips;
        for (VelmoButton* b : bubble.headerButtons())
            if (!b->isHidden())
                tips.append(b->toolTip());
        return tips;
    }

    // Makes a payload of n items, each with a single file address, numbered from 0. The files
    // needn't exist: the tests use the names and the count.
    ClipboardPayload previewContentTestFiles(int n)
    {
        QList<QList<Representation>> items;
        for (int i = 0; i < n; ++i)
            items.append({ Representation { QStringLiteral("public.file-url"),
                QStringLiteral("file:///tmp/preview-test-%1.png").arg(i).toUtf8() } });
        return ClipboardPayload(items);
    }
} // namespace

using PreviewBubbleContentTest = PreviewFixture;

TEST_F(PreviewBubbleContentTest, HeaderButtonsPerKind)
{
    const Clip text = stored(QStringLiteral("some prose to read"));
    bubble->show(text, anchor(), shelf.get());
    EXPECT_EQ(previewContentTestVisibleTips(*bubble),
        QStringList({ QStringLiteral("Edit text"), QStringLiteral("Save for later"), QStringLiteral("Copy (↵)") }));

    // The same bubble is shown again without a close, so each show() must also remove what the
    // item before it had.
    const Clip link = stored(QStringLiteral("https://www.example.org/page"));
    bubble->show(link, anchor(), shelf.get());
    EXPECT_EQ(previewContentTestVisibleTips(*bubble),
        QStringList({ QStringLiteral("Open link"), QStringLiteral("Save for later"), QStringLiteral("Copy (↵)") }));
    EXPECT_EQ(bubble->titleLabel()->text(), QStringLiteral("www.example.org"));

    const Clip colour = stored(QStringLiteral("#1A2B3C"));
    bubble->show(colour, anchor(), shelf.get());
    EXPECT_EQ(previewContentTestVisibleTips(*bubble),
        QStringList({ QStringLiteral("Save for later"), QStringLiteral("Copy (↵)") }));
    // A colour has neither a special first button nor room for picture tools.
    EXPECT_FALSE(bubble->pictureTools());

    const Clip file = storedPayload(previewContentTestFiles(1));
    bubble->show(file, anchor(), shelf.get());
    EXPECT_EQ(previewContentTestVisibleTips(*bubble),
        QStringList(
            { QStringLiteral("Show in Folder"), QStringLiteral("Save for later"), QStringLiteral("Copy (↵)") }));
    // A picture keeps room beside its footer for the picture's tools.
    EXPECT_TRUE(bubble->pictureTools());
    VelmoButton* reveal = bubble->headerButtons().first();
    reveal->click();
    // The file address has become a plain local path by the time it reaches the opener.
    EXPECT_EQ(opener.revealed, QStringList({ QStringLiteral("/tmp/preview-test-0.png") }));

    // With the AI service available its button comes first.
    PreviewBubble::Services services { *model, scheduler };
    // The bubble gets its AI button from this factory; without one there is no such button, as the
    // lists above show. The tip set here is what identifies it in the list below.
    services.makeAIButton = [](PreviewBubble&) {
        auto* b = new VelmoButton(QString(), QStringLiteral("sparkles"), VelmoButton::Style::Quiet);
        b->setToolTip(QStringLiteral("AI"));
        return b;
    };
    PreviewBubble withAI(services);
    withAI.show(text, anchor(), shelf.get());
    EXPECT_EQ(previewContentTestVisibleTips(withAI),
        QStringList({ QStringLiteral("AI"), QStringLiteral("Edit text"), QStringLiteral("Save for later"),
            QStringLiteral("Copy (↵)") }));
}

TEST_F(PreviewBubbleContentTest, FileGroupTitleAndSubtitle)
{
    const Clip files = storedPayload(previewContentTestFiles(12));
    ASSERT_EQ(files.kind, ClipKind::file);
    bubble->show(files, anchor(), shelf.get());
    EXPECT_EQ(bubble->presentationKind(), ClipPresentation::files);
    // Twelve files are one item in the history. The title counts files, the subtitle says what
    // they are, here images by their png names.
    EXPECT_EQ(bubble->titleLabel()->text(), QStringLiteral("12 files"));
    EXPECT_TRUE(bubble->subtitleText().startsWith(QStringLiteral("12 images · ")))
        << bubble->subtitleText().toStdString();
    // Unlike a single file, a group offers no Show in Folder.
    EXPECT_EQ(previewContentTestVisibleTips(*bubble),
        QStringList({ QStringLiteral("Save for later"), QStringLiteral("Copy (↵)") }));
    EXPECT_EQ(bubble->body()->objectName(), QStringLiteral("bubbleBody"));
}

TEST_F(PreviewBubbleContentTest, SubtitleLeavesOutEmptyParts)
{
    Clip clip;
    clip.kind = ClipKind::text;
    clip.preview = QStringLiteral("hello");
    const QDateTime now = QDateTime::currentDateTime();
    clip.lastCopied = now.addSecs(-5 * 60);
    // The time is passed in, so 5 minutes stay 5 minutes however slowly the test runs. The source
    // is still empty and leaves no doubled separator behind.
    EXPECT_EQ(BubbleTexts::subtitle(clip, ClipPresentation::text, now), QStringLiteral("Text · 5m ago"));
    clip.source = QStringLiteral("Terminal");
    EXPECT_EQ(BubbleTexts::subtitle(clip, ClipPresentation::text, now), QStringLiteral("Text · Terminal · 5m ago"));
    clip.detail = QStringLiteral("1920 × 1080");
    // The first word follows the presentation passed in, not the clip's kind, which is still text
    // here. The detail comes last.
    EXPECT_EQ(BubbleTexts::subtitle(clip, ClipPresentation::image, now),
        QStringLiteral("Image · Terminal · 5m ago · 1920 × 1080"));
}

TEST_F(PreviewBubbleContentTest, CopyTakesTheSelectionWhenTextIsSelectedElseTheItem)
{
    const Clip clip = stored(QStringLiteral("first second third"));
    bubble->show(clip, anchor(), shelf.get());
    settleBubble();
    bubble->copyCurrent();
    settleBubble();
    EXPECT_EQ(clipboardText(), QStringLiteral("first second third"));

    // The text view needs the focus in an active window, as when a user selects in it.
    bubble->panel()->activateWindow();
    QApplication::setActiveWindow(bubble->panel());
    bubble->textView()->setFocus();
    QTextCursor cursor = bubble->textView()->textCursor();
    // The first call moves both ends of the selection to 6, the second only the cursor to 12,
    // which takes in the six letters of "second". textCursor() returns a copy, so nothing is
    // selected until it is handed back with setTextCursor().
    cursor.setPosition(6);
    cursor.setPosition(12, QTextCursor::KeepAnchor);
    bubble->textView()->setTextCursor(cursor);
    ASSERT_TRUE(bubble->textSelected());
    bubble->copyCurrent();
    settleBubble();
    EXPECT_EQ(clipboardText(), QStringLiteral("second"));
}

TEST_F(PreviewBubbleContentTest, ColourRowsAndTheirCopyButtons)
{
    const QList<BubbleTexts::ColorRow> rows = BubbleTexts::colorRows(QStringLiteral("#1A2B3C"));
    QStringList values;
    for (const auto& r : rows)
        values.append(r.value);
    // Worked from 26, 43 and 60: the lightness is (60 + 26) / 2 / 255 = 17%, the saturation 34 /
    // 86 = 40% and the hue 240 - 30 = 210. The last row divides each channel by 255, so 26 gives
    // 0.102.
    EXPECT_EQ(values,
        QStringList({ QStringLiteral("#1A2B3C"), QStringLiteral("rgb(26, 43, 60)"),
            QStringLiteral("hsl(210, 40%, 17%)"), QStringLiteral("Qt.rgba(0.102, 0.169, 0.235, 1)") }));
    // Text that names no colour shows black.
    EXPECT_EQ(BubbleTexts::colorRows(QStringLiteral("#12345")).first().value, QStringLiteral("#000000"));

    const Clip colour = stored(QStringLiteral("#1A2B3C"));
    bubble->show(colour, anchor(), shelf.get());
    const QList<VelmoButton*> copies = bubble->body()->findChildren<VelmoButton*>(QStringLiteral("bubbleColorCopy"));
    ASSERT_EQ(copies.size(), 4);
    EXPECT_EQ(copies[1]->toolTip(), QStringLiteral("Copy RGB"));
    EXPECT_EQ(copies[1]->accessibleName(), QStringLiteral("Copy RGB value"));
    // The buttons stand in the order of the rows, so index 2 copies the hsl value.
    copies[2]->click();
    settleBubble();
    EXPECT_EQ(clipboardText(), QStringLiteral("hsl(210, 40%, 17%)"));
}

TEST_F(PreviewBubbleContentTest, SaveForLaterTogglesBackOnTheSecondPress)
{
    const Clip clip = stored(QStringLiteral("keep me"));
    bubble->show(clip, anchor(), shelf.get());
    // For text the order is Edit, Save, Copy, so saving is at 1. The assertion below catches a
    // changed order before the wrong button is clicked.
    auto* save = bubble->headerButtons().at(1);
    ASSERT_EQ(save->toolTip(), QStringLiteral("Save for later"));
    save->click();
    settle();
    EXPECT_TRUE(model->history().clips().first().saved);
    // The same button object is kept and only its tip changes, so the pointer can be used for the
    // second press.
    EXPECT_EQ(save->toolTip(), QStringLiteral("Remove from Saved"));
    save->click();
    settle();
    EXPECT_FALSE(model->history().clips().first().saved);
}

TEST_F(PreviewBubbleContentTest, ASixteenMegabyteTextLoadsInFull)
{
    QString huge;
    huge.reserve(16'000'000);
    const QString line = QStringLiteral("plain words in a very long text, line after line after line.\n");
    // 16 MB: within the largest copy the history keeps (16 MiB).
    while (huge.size() + line.size() <= 16'000'000)
        huge += line;
    const Clip clip = stored(huge);
    // Stops here if the history didn't take the item, since the sizes below would then say nothing
    // about loading.
    ASSERT_FALSE(clip.id.isEmpty());
    bubble->show(clip, anchor(), shelf.get());
    EXPECT_LT(bubble->textView()->toPlainText().size(), huge.size()); // the preview first
    settleBubble();
    ASSERT_TRUE(bubble->fullTextLoaded());
    EXPECT_EQ(bubble->fullText().size(), huge.size());
    // A QTextDocument counts one closing paragraph mark more than the text has, hence the 1 taken
    // off.
    EXPECT_EQ(bubble->textView()->document()->characterCount() - 1, huge.size());
}

} // namespace velmo::test

namespace velmo::test {

TEST_F(PreviewBubbleContentTest, NoticesGiveWayToTheRestingSubtitleTwoSecondsAfterTheLast)
{
    const Clip clip = stored(QStringLiteral("noticed"));
    bubble->show(clip, anchor(), shelf.get());
    const QString resting = bubble->subtitleText();
    bubble->notice(QStringLiteral("Copied #FFFFFF"));
    EXPECT_EQ(bubble->subtitleLabel()->text(), QStringLiteral("Copied #FFFFFF"));
    EXPECT_EQ(
        bubble->subtitleLabel()->color(), ViewAppearance::resolved(bubble->subtitleLabel(), Colors::velmoAccentText()));
    // The second notice comes at 1.5 s. At 3.0 s the first one's two seconds are long over, but
    // the second is only 1.5 s old and must still show. At 3.5 s its own two seconds end and the
    // resting subtitle returns. A timer left over from the first notice would clear the second at
    // 2.0 s.
    scheduler.advance(std::chrono::milliseconds(1500));
    bubble->notice(QStringLiteral("Copied #000000"));
    scheduler.advance(std::chrono::milliseconds(1500));
    EXPECT_EQ(bubble->subtitleLabel()->text(), QStringLiteral("Copied #000000"));
    scheduler.advance(std::chrono::milliseconds(500));
    EXPECT_EQ(bubble->subtitleLabel()->text(), resting);
    EXPECT_EQ(
        bubble->subtitleLabel()->color(), ViewAppearance::resolved(bubble->subtitleLabel(), Colors::velmoSecondary()));
    // A notice of an item shown no longer is not taken back into the next one's subtitle.
    bubble->notice(QStringLiteral("Copied"));
    const Clip other = stored(QStringLiteral("another"));
    // Shown while the notice is still up. After 3 seconds the label must hold the new item's
    // subtitle, not the one remembered from the item before.
    bubble->show(other, anchor(), shelf.get());
    scheduler.advance(std::chrono::seconds(3));
    EXPECT_EQ(bubble->subtitleLabel()->text(), bubble->subtitleText());
}

} // namespace velmo::test

namespace velmo::test {

TEST_F(PreviewBubbleContentTest, ALinkShowsItsPageTitleAndSummaryWhenTheyAreKnown)
{
    const Clip link = stored(QStringLiteral("https://www.example.org/winter"));
    bubble->show(link, anchor(), shelf.get());
    EXPECT_FALSE(bubble->body()->findChild<ThemeLabel*>(QStringLiteral("bubbleLinkTitle")));
    EXPECT_EQ(bubble->body()->findChild<ThemeLabel*>(QStringLiteral("bubbleLinkHost"))->text(),
        QStringLiteral("example.org"));

    LinkMeta meta;
    meta.title = QStringLiteral("Winter gardens");
    meta.summary = QStringLiteral("What grows in the cold months.");
    meta.ok = true;
    // The details are cached under the item's id. The bubble is closed and shown again so that the
    // body is built anew from the cache.
    model->paste().linkMetaCache().insert(link.id, meta, CopyPaste::cost(meta));
    bubble->close(false);
    bubble->show(link, anchor(), shelf.get());
    EXPECT_EQ(bubble->body()->findChild<ThemeLabel*>(QStringLiteral("bubbleLinkTitle"))->text(), meta.title);
    EXPECT_EQ(bubble->body()->findChild<ThemeLabel*>(QStringLiteral("bubbleLinkSummary"))->text(), meta.summary);
    // A summary longer than the bubble has room for shows whole lines, never half of one.
    meta.summary = QStringLiteral("Hellebores, snowdrops and witch hazel flower while the rest of the garden sleeps; "
                                  "the paths are swept, the beds are mulched and the greenhouse is kept just above "
                                  "freezing so that the cuttings taken in autumn can root.");
    model->paste().linkMetaCache().insert(link.id, meta, CopyPaste::cost(meta));
    bubble->close(false);
    bubble->show(link, anchor(), shelf.get());
    settleBubble();
    const auto* summary = bubble->body()->findChild<ThemeLabel*>(QStringLiteral("bubbleLinkSummary"));
    ASSERT_TRUE(summary);
    const int line = summary->fontMetrics().lineSpacing();
    // Makes sure the case is a real one: the label must have got less height than its full text
    // needs at this width, or there would be no line to cut.
    ASSERT_LT(summary->height(), summary->heightForWidth(summary->width())) << "the bubble squeezes the summary";
    // Half lines are hidden by a mask on the label; without a mask the whole label shows. With
    // lines of 20 points and a height of 50, for example, a mask of 40 passes and no mask fails.
    const QRect shown = summary->mask().isEmpty() ? summary->rect() : summary->mask().boundingRect();
    EXPECT_GE(shown.height(), line) << "its first line shows";
    EXPECT_EQ(shown.height() % line, 0) << shown.height() << " is not whole lines of " << line;
    EXPECT_LE(shown.height(), summary->height());
    // Without the web helper there is no live page to offer.
    EXPECT_FALSE(bubble->body()->findChild<VelmoButton*>(QStringLiteral("bubbleShowLivePage")));
    bubble->body()->findChild<VelmoButton*>()->click();
    EXPECT_EQ(opener.opened, QList<QUrl>({ QUrl(QStringLiteral("https://www.example.org/winter")) }));
}

} // namespace velmo::test

namespace velmo::test {

TEST_F(PreviewBubbleContentTest, ShowLivePageBuildsTheSameLinkAgainWithItsLivePageUntilTheBubbleCloses)
{
    // A helper that is not there: the live page says it is not available, and nothing else breaks.
    WebHelperClient helper({ QStringLiteral("/nonexistent/velmo-web") }, std::make_shared<const AddressPolicy>());
    PreviewBubble::Services services { *model, scheduler };
    services.webHelper = &helper;
    // Declared after the helper it points to, so it is destroyed first.
    PreviewBubble live(services);
    const Clip local = stored(QStringLiteral("http://192.168.1.10/admin"));
    live.show(local, anchor(), shelf.get());
    EXPECT_FALSE(live.body()->findChild<VelmoButton*>(QStringLiteral("bubbleShowLivePage")))
        << "a private address offers no live page";

    const Clip link = stored(QStringLiteral("https://www.example.org/winter"));
    live.show(link, anchor(), shelf.get());
    // Kept from the plain body, to compare with the frame once the live page is in.
    const QRect plain = live.frame();
    auto* button = live.body()->findChild<VelmoButton*>(QStringLiteral("bubbleShowLivePage"));
    ASSERT_TRUE(button);
    EXPECT_FALSE(live.livePage());
    button->click();
    ASSERT_TRUE(live.livePage());
    EXPECT_EQ(live.clip()->id, link.id);
    EXPECT_GT(live.frame().height(), plain.height()) << "the live page takes the larger size";
    // Checked before events run again, so the helper's failure to start can't have replaced the
    // loading text yet.
    EXPECT_EQ(live.livePage()->statusText(), QStringLiteral("Loading example.org…"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return live.livePage()->statusText() == QStringLiteral("Live preview isn’t available."); }, 5'000));
    // The choice of the live page belongs to one showing only. Closing ends it, and the step of a
    // second lets whatever the close has scheduled run before the link is shown again.
    live.close(false);
    scheduler.advance(std::chrono::seconds(1));
    live.show(link, anchor(), shelf.get());
    EXPECT_FALSE(live.livePage()) << "after a close the link shows its plain body again";
}

} // namespace velmo::test
