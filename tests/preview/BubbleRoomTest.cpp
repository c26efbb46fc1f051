// The bubble on screens shorter than it would like: the files body scrolls instead of being squeezed, code shows
// its last line whole, the "Copy as" row never cuts a word, and a name too long for the bubble is read in its tool
// tip.
#include "PreviewFixture.h"

#include "cards/FileGroupView.h"
#include "preview/BubbleGeometry.h"
#include "theme/ThemeLabel.h"
#include "theme/VelmoButton.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>

using namespace velmo;
using namespace velmo::test;

namespace {

ClipboardPayload bubbleRoomFiles(int n, const QString& stem = QStringLiteral("picture"))
{
    QList<QList<Representation>> items;
    for (int i = 0; i < n; ++i)
        items.append({ Representation {
            QStringLiteral("public.file-url"), QStringLiteral("file:///tmp/%1-%2.png").arg(stem).arg(i).toUtf8() } });
    return ClipboardPayload(items);
}

ClipboardPayload bubbleRoomText(const QString& text)
{
    return ClipboardPayload({ { Representation { QStringLiteral("public.utf8-plain-text"), text.toUtf8() } } });
}

using BubbleRoomTest = PreviewFixture;

// Whether `part` lies wholly inside `area`, both taken in `area`'s coordinates.
bool bubbleRoomWhollyIn(QWidget* part, QWidget* area)
{
    return area->rect().contains(QRect(part->mapTo(area, QPoint(0, 0)), part->size()));
}

TEST_F(BubbleRoomTest, TheFilesOfAnItemScrollWhereTheScreenIsShort)
{
    // Above a bottom shelf on 1280 × 720 and on 1440 × 900 the bubble of nine or more files has less height than
    // its rows want.
    for (const QSize screen : { QSize(1280, 720), QSize(1440, 900) }) {
        const QRectF visible = BubbleGeometry::fromQt(QRectF(QPoint(0, 0), screen), screen.height());
        const QRectF band
            = BubbleGeometry::fromQt(QRectF(8, screen.height() - 8 - 365, screen.width() - 16, 365), screen.height());
        Clip files;
        files.kind = ClipKind::file;
        QStringList lines;
        for (int i = 0; i < 20; ++i)
            lines.append(QStringLiteral("file:///tmp/f%1.png").arg(i));
        files.preview = lines.join(QLatin1Char('\n'));
        BubbleGeometry::SizeInputs inputs;
        inputs.visible = visible;
        const QSizeF wanted = BubbleGeometry::preferredSize(files, inputs);
        const QRectF frame = BubbleGeometry::placement(
            wanted, QRectF(300, band.top() + 60, 120, 120), band, visible, BubbleGeometry::caretSide(band, visible));
        EXPECT_LT(frame.height(), wanted.height()) << screen.height() << " is short for the bubble";
        EXPECT_LE(frame.bottom(), visible.bottom() - BubbleGeometry::margin + 0.5) << screen.height();
    }

    // The same shortfall on this screen: the tiles scroll, the handle, the count and the hint are whole.
    const Clip many = storedPayload(bubbleRoomFiles(20));
    bubble->show(many, anchor(), shelf.get());
    settleBubble();
    auto* group = bubble->body()->findChild<FileGroupView*>();
    ASSERT_NE(group, nullptr);
    ASSERT_LT(bubble->body()->height(), group->minimumSizeHint().height()) << "the body is shorter than the files";
    auto* scroll = qobject_cast<QScrollArea*>(bubble->body());
    if (!scroll)
        scroll = bubble->body()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_GE(group->height(), group->minimumSizeHint().height()) << "not squeezed";
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    // Scrolled to the end, the row below the tiles shows in the body (the handle whole, the count and the hint
    // from top to bottom; on this narrow screen they may lie further right, where the body scrolls sideways).
    for (QWidget* part : { static_cast<QWidget*>(group->dragAll()), static_cast<QWidget*>(group->moreLabel()),
             static_cast<QWidget*>(group->hintLabel()) }) {
        ASSERT_NE(part, nullptr);
        const QRect in(part->mapTo(scroll->viewport(), QPoint(0, 0)), part->size());
        EXPECT_GE(in.top(), 0) << qPrintable(part->metaObject()->className());
        EXPECT_LE(in.bottom(), scroll->viewport()->height() - 1) << qPrintable(part->metaObject()->className());
    }
    EXPECT_TRUE(bubbleRoomWhollyIn(group->dragAll(), scroll->viewport()));
    EXPECT_EQ(group->moreLabel()->shownText(), QStringLiteral("+8 more"));
    EXPECT_EQ(group->hintLabel()->shownText(), group->hintLabel()->text());
}

TEST_F(BubbleRoomTest, CodeShowsItsLastLineWhole)
{
    for (int lines : { 6, 9, 12 }) {
        QStringList code;
        for (int i = 0; i < lines; ++i)
            code.append(QStringLiteral("    let value%1 = compute(%1); // line %1").arg(i));
        code.first() = QStringLiteral("function run() {");
        code.last() = QStringLiteral("}");
        const Clip clip = storedPayload(bubbleRoomText(code.join(QLatin1Char('\n'))));
        ASSERT_TRUE(clip.isCode) << lines;
        bubble->close(false);
        settleBubble();
        bubble->show(clip, anchor(), shelf.get());
        settleBubble();
        QTextEdit* view = bubble->textView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->verticalScrollBar()->maximum(), 0)
            << lines << " lines: the view scrolls by " << view->verticalScrollBar()->maximum() << " view "
            << view->height() << " viewport " << view->viewport()->height() << " document "
            << view->document()->size().height() << " bubble " << bubble->body()->height();
    }
}

TEST_F(BubbleRoomTest, TheCopyAsRowShowsOnlyWholeWords)
{
    const Clip text = stored(QStringLiteral("Some words to copy in another form"));
    bubble->show(text, anchor(), shelf.get());
    settleBubble();
    QWidget* footer = bubble->footer();
    ASSERT_NE(footer, nullptr);
    auto* label = footer->findChild<ThemeLabel*>(QStringLiteral("bubbleCopyAsLabel"));
    ASSERT_NE(label, nullptr);
    if (label->isVisibleTo(footer)) {
        EXPECT_EQ(label->shownText(), QStringLiteral("Copy as"));
        EXPECT_TRUE(bubbleRoomWhollyIn(label, footer));
    }
    int shown = 0;
    for (VelmoButton* button : footer->findChildren<VelmoButton*>(QStringLiteral("bubbleCopyAs"))) {
        if (!button->isVisibleTo(footer))
            continue;
        ++shown;
        EXPECT_EQ(button->shownTitle(), button->text());
        EXPECT_GE(button->width(), button->sizeHint().width()) << qPrintable(button->text());
        EXPECT_TRUE(bubbleRoomWhollyIn(button, footer)) << qPrintable(button->text());
    }
    EXPECT_GE(shown, 3);
}

TEST_F(BubbleRoomTest, ALongFileNameIsReadWholeInItsToolTip)
{
    const QString name = QStringLiteral("a-very-long-file-name-").repeated(12).left(246) + QStringLiteral(".txt");
    ASSERT_EQ(name.size(), 250);
    ClipboardPayload payload({ { Representation {
        QStringLiteral("public.file-url"), QUrl::fromLocalFile(QStringLiteral("/tmp/") + name).toEncoded() } } });
    const Clip file = storedPayload(payload);
    bubble->show(file, anchor(), shelf.get());
    settleBubble();
    EXPECT_EQ(bubble->titleLabel()->toolTip(), bubble->titleLabel()->text());
    bool whole = false;
    for (ThemeLabel* label : bubble->body()->findChildren<ThemeLabel*>())
        whole = whole || label->toolTip().contains(name);
    EXPECT_TRUE(whole) << "no label of the body carries the whole name";
}

// A file's bubble of less height than its picture wants (a laptop's screen): the picture gives way, and where
// even that is not enough the body scrolls, never covering the file's name or its folder.
TEST_F(BubbleRoomTest, AFilesPictureNeverCoversItsName)
{
    ClipboardPayload payload({ { Representation {
        QStringLiteral("public.file-url"), QUrl::fromLocalFile(QStringLiteral("/tmp/report.pdf")).toEncoded() } } });
    const Clip file = storedPayload(payload);
    bubble->show(file, anchor(), shelf.get());
    settleBubble();
    QWidget* body = bubble->body();
    auto* picture = body->findChild<QWidget*>(QStringLiteral("bubbleFileIcon"));
    ASSERT_NE(picture, nullptr);
    // Down to where even the smallest picture and the texts do not fit: then the body scrolls.
    for (const int height : { 260, 200, 170, 110 }) {
        body->resize(body->width(), height);
        QCoreApplication::sendPostedEvents();
        const QRect below = QRect(picture->mapTo(body, QPoint(0, 0)), picture->size());
        EXPECT_GE(picture->height(), 40) << height;
        for (ThemeLabel* label : body->findChildren<ThemeLabel*>()) {
            const QRect at(label->mapTo(body, QPoint(0, 0)), label->size());
            EXPECT_LE(below.bottom(), at.top())
                << height << ": the picture reaches over " << label->text().toStdString();
        }
    }
}

} // namespace
