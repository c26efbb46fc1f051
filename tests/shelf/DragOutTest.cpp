// A drag of cards out of the shelf on a real history: which cards go and fade, leaving the shelf, and how
// each end of the drag is settled.
#include "shelf/drag/DragOut.h"
#include "shelf/drag/DragContent.h"
#include "support/AppModelFixture.h"
#include "support/FakeWindowStack.h"
#include "support/PasteImages.h"

#include <QMimeData>

using namespace velmo;
using namespace velmo::test;

namespace {

RunningApplication app(const char* identifier, qint64 pid)
{
    return { QString::fromLatin1(identifier), QString::fromLatin1(identifier), pid };
}

class DragOutTest : public AppModelFixture, public DragOutHost {
protected:
    QSet<QString> selectedIDs() const override { return selected; }
    void selectOnly(const QString& id) override
    {
        selected = { id };
        events.append(QStringLiteral("select"));
    }
    void cancelPendingCollapse() override { events.append(QStringLiteral("collapse cancelled")); }
    QRect shelfFrame() const override { return shelfRect; }

    void SetUp() override
    {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
        make();
        int second = 0;
        const auto insert = [&](const ClipboardPayload& payload) {
            storeValue(store->insert(payload, QStringLiteral("App"), QStringLiteral("app"), clock().addSecs(++second)));
        };
        for (const char* words : { "one", "two", "three", "four", "five", "six" })
            insert(text(QString::fromLatin1(words)));
        insert(velmo::test::picture(pastePng(6, 6)));
        model->history().refresh(false, true);
        settle();
        shelfRect = QRect(0, 600, 1280, 200);
        drag = std::make_unique<DragOut>(DragOut::Services { model->history(), model->paste(), model->line(),
                                             model->demo(), &windows, direct.get(), &trust, &info, scheduler },
            *this);
        QObject::connect(drag.get(), &DragOut::shelfFadeRequested, drag.get(),
            [this](bool out) { events.append(out ? QStringLiteral("shelf out") : QStringLiteral("shelf back")); });
        QObject::connect(
            drag.get(), &DragOut::hideRequested, drag.get(), [this] { events.append(QStringLiteral("hide")); });
        QObject::connect(drag.get(), &DragOut::cardsFaded, drag.get(), [this](const QSet<QString>& ids, bool faded) {
            if (faded)
                fadedCards = ids;
            else
                events.append(QStringLiteral("cards back"));
        });
        QObject::connect(drag.get(), &DragOut::pasteRequested, drag.get(),
            [this](const QList<Clip>& cards, const RunningApplication& target) {
                events.append(QStringLiteral("paste %1 into %2").arg(cards.size()).arg(target.identifier));
            });
        QObject::connect(
            drag.get(), &DragOut::textDropped, drag.get(), [this](const QString& text) { dropped.append(text); });
        QObject::connect(
            drag.get(), &DragOut::inputRestored, drag.get(), [this] { events.append(QStringLiteral("input back")); });
        QObject::connect(
            drag.get(), &DragOut::logged, drag.get(), [this](const QString& line) { logged.append(line); });
        windows.windows = {
            { QRect(0, 0, 400, 600), { 11, app("firefox", 101) } },
            { QRect(400, 0, 400, 600), { 12, app("org.gnome.Nautilus", 102) } },
            { QRect(800, 0, 480, 600), { 13, app("org.gnome.TextEditor", 103) } },
        };
        front.runningPids = { 101, 102, 103 };
    }

    const Clip& byText(const char* text)
    {
        for (const Clip& clip : model->history().clips())
            if (clip.preview == QString::fromLatin1(text))
                return clip;
        static const Clip none;
        ADD_FAILURE() << "no item " << text;
        return none;
    }
    // The plain text now on the clipboard, if any.
    std::optional<QString> clipboardText() const
    {
        for (const PasteboardItem& item : board.currentItems())
            for (const Representation& rep : item.representations)
                if (rep.type == QStringLiteral("public.utf8-plain-text"))
                    return QString::fromUtf8(rep.data);
        return std::nullopt;
    }
    const Clip& picture()
    {
        for (const Clip& clip : model->history().clips())
            if (clip.kind == ClipKind::image)
                return clip;
        static const Clip none;
        return none;
    }

    FakeWindowStack windows;
    QRect shelfRect;
    QSet<QString> selected;
    QSet<QString> fadedCards;
    QStringList events, dropped, logged;
    std::unique_ptr<DragOut> drag;
};

TEST_F(DragOutTest, UnselectedCardGoesAloneAndBecomesTheSelection)
{
    selected = { byText("two").id, byText("three").id };
    drag->prepare(byText("five"));
    const auto data = drag->start(byText("five"));
    EXPECT_EQ(selected, QSet<QString> { byText("five").id });
    EXPECT_EQ(drag->dragCount(), 1);
    EXPECT_TRUE(fadedCards.isEmpty());
    EXPECT_TRUE(drag->draggingCards());
    EXPECT_EQ(data->text(), QStringLiteral("five"));
    EXPECT_EQ(data->data(QString::fromLatin1(clipIdsMimeType)), byText("five").id.toUtf8());
}

TEST_F(DragOutTest, OneCardOfFiveSelectedTakesAllFiveInListOrderAndFadesTheOthers)
{
    for (const char* text : { "one", "three", "four", "five", "six" })
        selected.insert(byText(text).id);
    const auto data = drag->start(byText("four"));
    EXPECT_EQ(drag->dragCount(), 5);
    QStringList order;
    for (const Clip& clip : drag->dragClips())
        order.append(clip.preview);
    EXPECT_EQ(order, (QStringList { "six", "five", "four", "three", "one" })) << "newest first, as listed";
    EXPECT_EQ(fadedCards.size(), 4);
    EXPECT_FALSE(fadedCards.contains(byText("four").id));
    EXPECT_EQ(data->text(), QStringLiteral("six\nfive\nfour\nthree\none"));
    drag->ended(QPoint(10, 700), Qt::IgnoreAction);
    EXPECT_TRUE(events.contains(QStringLiteral("cards back")));
    EXPECT_TRUE(drag->draggedIDs().isEmpty());
    EXPECT_FALSE(drag->draggingCards());
}

TEST_F(DragOutTest, ShelfFadesOutOnceThePointerIsBeyondItsMarginAndStaysOut)
{
    drag->start(byText("one"));
    drag->moved(QPoint(640, 597)); // 3 points above the shelf: still over it
    EXPECT_FALSE(drag->draggingOut());
    drag->moved(QPoint(640, 595));
    EXPECT_TRUE(drag->draggingOut());
    drag->moved(QPoint(640, 700)); // back over the shelf
    drag->moved(QPoint(640, 500));
    EXPECT_EQ(events.count(QStringLiteral("shelf out")), 1);
}

TEST_F(DragOutTest, EachEndIsSettled)
{
    struct Case {
        const char* name;
        const char* card;
        bool leaves;
        QPoint end;
        Qt::DropAction action;
        bool escape;
        QStringList events; // after the drag's own start events; every end gives the window its input back
        QList<quint64> activated;
        bool textOffered;
    };
    const Case cases[] = {
        { "a browser declines: the card is pasted there instead", "one", true, { 100, 100 }, Qt::IgnoreAction, false,
            { "cards back", "input back", "paste 1 into firefox" }, {}, false },
        { "Escape over a browser: no paste, the shelf comes back", "one", true, { 100, 100 }, Qt::IgnoreAction, true,
            { "cards back", "input back", "shelf back" }, {}, false },
        { "a file manager declines: the shelf comes back", "one", true, { 500, 100 }, Qt::IgnoreAction, false,
            { "cards back", "input back", "shelf back" }, {}, false },
        { "accepted by an editor: hidden, the editor activated", "one", true, { 900, 100 }, Qt::CopyAction, false,
            { "cards back", "input back", "hide" }, { 13 }, false },
        { "accepted where no application is", "one", true, { 100, 700 }, Qt::CopyAction, false,
            { "cards back", "input back", "hide" }, {}, false },
        { "dropped on the shelf's own button", "one", false, { 100, 700 }, Qt::CopyAction, false,
            { "cards back", "input back" }, {}, false },
    };
    for (const Case& c : cases) {
        events.clear();
        windows.activated.clear();
        windows.escape = c.escape;
        selected.clear();
        drag->start(byText(c.card));
        events.clear();
        if (c.leaves)
            drag->moved(QPoint(100, 100));
        events.removeAll(QStringLiteral("shelf out"));
        drag->ended(c.end, c.action);
        EXPECT_EQ(events, c.events) << c.name;
        QList<quint64> activated;
        for (const auto& w : windows.activated)
            activated.append(w.id);
        EXPECT_EQ(activated, c.activated) << c.name;
        EXPECT_FALSE(drag->draggingOut()) << c.name;
    }
}

TEST_F(DragOutTest, LeftoverTextIsOfferedButNotToTheFileManager)
{
    trust.trusted = false;
    selected = { picture().id, byText("two").id };
    const auto data = drag->start(picture());
    EXPECT_EQ(drag->pendingDropText(), QStringLiteral("two"));
    EXPECT_EQ(data->urls().size(), 1);
    drag->moved(QPoint(500, 100));
    drag->ended(QPoint(500, 100), Qt::CopyAction); // the file manager takes the file
    EXPECT_TRUE(dropped.isEmpty());
    EXPECT_NE(clipboardText(), QStringLiteral("two"));

    drag->start(picture());
    drag->moved(QPoint(900, 100));
    drag->ended(QPoint(900, 100), Qt::CopyAction); // an editor takes the file: the text waits on the clipboard
    EXPECT_EQ(dropped, QStringList { QStringLiteral("two") });
    EXPECT_EQ(clipboardText(), QStringLiteral("two"));
}

TEST_F(DragOutTest, LeftoverTextIsPastedIntoAChromiumApplicationAfterAMoment)
{
    TempDir install;
    QFile pack(install.filePath(QStringLiteral("resources_100_percent.pak")));
    ASSERT_TRUE(pack.open(QIODevice::WriteOnly));
    info.executables.insert(104, install.filePath(QStringLiteral("chat")));
    windows.windows.prepend({ QRect(0, 0, 300, 300), { 14, app("com.example.chat", 104) } });
    front.runningPids.append(104);
    selected = { picture().id, byText("two").id };
    drag->start(picture());
    drag->moved(QPoint(100, 100));
    drag->ended(QPoint(100, 100), Qt::CopyAction);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.first().startsWith(QStringLiteral("drop into Chromium app")));
    EXPECT_TRUE(dropped.isEmpty());
    front.activate(app("com.example.chat", 104));
    scheduler.advance(std::chrono::milliseconds(399));
    EXPECT_EQ(poster.pasteCount(), 0);
    scheduler.advance(std::chrono::milliseconds(200));
    EXPECT_EQ(poster.pasteCount(), 1);
}

TEST_F(DragOutTest, ItemsStillLoadingAreNamedAndTheIdsStillTravel)
{
    Clip ghost = byText("one");
    ghost.id = QStringLiteral("00000000-0000-4000-8000-000000000000"); // not in the history
    const auto data = drag->start(ghost);
    EXPECT_EQ(model->line().message(), QString::fromLatin1(DragContent::stillLoading));
    EXPECT_EQ(data->formats(), QStringList { QString::fromLatin1(clipIdsMimeType) });
}

TEST_F(DragOutTest, TheDemoNeverLeavesTheShelf)
{
    model.reset();
    make(true);
    drag = std::make_unique<DragOut>(DragOut::Services { model->history(), model->paste(), model->line(), model->demo(),
                                         &windows, direct.get(), &trust, &info, scheduler },
        *this);
    QStringList left; // what would take the user out of the shelf
    QObject::connect(
        drag.get(), &DragOut::shelfFadeRequested, drag.get(), [&](bool out) { left.append(out ? "out" : "back"); });
    QObject::connect(drag.get(), &DragOut::hideRequested, drag.get(), [&] { left.append("hide"); });
    QObject::connect(drag.get(), &DragOut::pasteRequested, drag.get(), [&] { left.append("paste"); });
    Clip one;
    one.id = QStringLiteral("00000000-0000-4000-8000-000000000001");
    drag->start(one);
    drag->moved(QPoint(100, 100));
    EXPECT_FALSE(drag->draggingOut());
    drag->ended(QPoint(100, 100), Qt::IgnoreAction);
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
}

} // namespace
