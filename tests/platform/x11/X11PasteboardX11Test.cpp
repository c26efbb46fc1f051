/*
 * Checks that clipboard contents survive the way between the pasteboard and other X clients, with
 * types translated, reads reported and the change count moving. One group of tests uses only the
 * common interface and runs against both the fake and the X11 pasteboard; the rest set the X11 one
 * against separate client processes. For a foreign copy, a test notes the change count, lets a
 * client take the selection, waits until the count differs and reads through a fresh handle. For
 * the program's own copy, it writes, lets a client paste and then waits for the report, which
 * comes through the event loop.
 */
#include "platform/x11/X11Pasteboard.h"
#include "support/FakePasteboard.h"
#include "support/XClients.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace velmo;
using namespace velmo::test;

namespace {

// The type names are plain Latin-1, while the data is kept as bytes, so a literal with non-ASCII
// text goes in as the source file encodes it.
Representation rep(const char* type, QByteArray data) { return { QString::fromLatin1(type), std::move(data) }; }

// A failure is recorded with its reason and gives null, which the caller has to check. The
// time-out is a parameter because tests with owners that do not answer would otherwise wait long
// for each request.
std::unique_ptr<X11Pasteboard> makeX11(std::chrono::milliseconds timeout = std::chrono::milliseconds(2000))
{
    auto board = X11Pasteboard::create({ {}, timeout });
    EXPECT_TRUE(board.has_value()) << (board ? "" : qPrintable(board.error()));
    return board ? std::move(*board) : nullptr;
}

// Reads every item's types and data through a fresh read handle.
QList<QList<Representation>> readAll(Pasteboard& board)
{
    auto contents = board.open();
    QList<QList<Representation>> all;
    // No value means that the list of types could not be read. The result is then empty, the same
    // as for a pasteboard without items.
    const auto items = contents->items();
    if (!items)
        return all;
    for (int i = 0; i < int(items->size()); ++i) {
        QList<Representation> reps;
        for (const QString& type : (*items)[i])
            reps.append({ type, contents->data(i, type).value_or(QByteArray("<none>")) });
        all.append(reps);
    }
    return all;
}

QByteArray pngBytes(int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    // Colours follow from the position, and qRgba keeps the low eight bits of each part: at side
    // 64 the last row has 63 * 13 = 819, which becomes 51.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, qRgba(x * 7, y * 13, (x ^ y) & 0xff, 255));
    QByteArray bytes;
    // The buffer writes straight into the byte array, which therefore has to outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The same table runs against the fake and the real pasteboard, so the fake stays honest.
enum class PasteboardKind { fake, x11 };

// The tests reach the board only through the Pasteboard interface, so a new case here has to hold
// for both kinds.
class PasteboardContract : public ::testing::TestWithParam<PasteboardKind> {
protected:
    void SetUp() override
    {
        if (GetParam() == PasteboardKind::fake)
            m_board = std::make_unique<FakePasteboard>();
        else
            m_board = makeX11();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // board without checking it for null.
        ASSERT_TRUE(m_board);
    }
    std::unique_ptr<Pasteboard> m_board;
};

TEST_P(PasteboardContract, WhatIsWrittenReadsBack)
{
    // Each case is one write: a list of items, each a list of types with their data. They cover
    // several types in one item, several items, and a private type whose data starts with a NUL
    // byte and so needs its length given.
    const QList<QList<QList<Representation>>> cases {
        { { rep("public.utf8-plain-text", "héllo"), rep("public.html", "<b>h</b>"), rep("public.png", "PNGDATA") } },
        { { rep("public.file-url", "file:///tmp/a%20b.txt") }, { rep("public.file-url", "file:///tmp/c.png") } },
        { { rep("public.utf8-plain-text", "x"), rep("com.example.private-format", QByteArray("\0\1\2", 3)) } },
    };
    for (const auto& items : cases) {
        QList<PasteboardItem> write;
        for (const auto& reps : items)
            write.append({ reps, {}, {} });
        // All cases share one board, so each write also has to replace the one before it, and the
        // count has to grow each time. The comparison includes the order of items and types.
        const qint64 before = m_board->changeCount();
        ASSERT_TRUE(m_board->write(write));
        EXPECT_GT(m_board->changeCount(), before);
        EXPECT_EQ(readAll(*m_board), items);
    }
}

TEST_P(PasteboardContract, PromisedDataIsHandedOverAndEachReadReported)
{
    QList<PasteboardRead> reads;
    // Declared after the list that the report callback fills, so the receiver is gone before the
    // list is.
    QObject receiver;
    // The picture is set at once and watched; the page is set at once and not watched.
    PasteboardItem item { { rep("public.html", "<i>set</i>"), rep("public.png", "PNGDATA") },
        { QStringLiteral("public.utf8-plain-text") },
        [](const QString& type) {
            // Only the text is promised. The empty answer for other types would show up in the
            // checks below if the board asked here for data that was set at once.
            return type == QLatin1String("public.utf8-plain-text") ? QByteArray("lazy") : QByteArray();
        },
        { QStringLiteral("public.png") } };
    ASSERT_TRUE(m_board->write({ item }, &receiver, [&](const PasteboardRead& r) { reads.append(r); }));
    auto contents = m_board->open();
    EXPECT_EQ(contents->data(0, QStringLiteral("public.html")), QByteArray("<i>set</i>"));
    EXPECT_EQ(contents->data(0, QStringLiteral("public.rtf")), std::nullopt); // not offered: no read
    EXPECT_EQ(contents->data(0, QStringLiteral("public.utf8-plain-text")), QByteArray("lazy"));
    EXPECT_EQ(contents->data(0, QStringLiteral("public.png")), QByteArray("PNGDATA"));
    // Reports arrive after the reads, through the event loop. The exact count that follows shows
    // that neither the unwatched page nor the type that was not offered made one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads.size() >= 2; }, 10000));
    ASSERT_EQ(reads.size(), 2);
    EXPECT_EQ(reads[0].type, "public.utf8-plain-text");
    EXPECT_EQ(reads[1].type, "public.png");
    for (const PasteboardRead& read : reads) {
        EXPECT_EQ(read.item, 0);
        // The handle reads from within this process, so the reader reported is the test itself.
        EXPECT_EQ(read.readerPid, qint64(::getpid()));
    }
}

TEST_P(PasteboardContract, EveryMoveOfTheCountIsAnnouncedOnTheGuiThread)
{
    QList<qint64> announced;
    bool offThread = false;
    // Declared after the list and the flag that the observer writes, so the connection ends before
    // they do.
    QObject receiver;
    QObject::connect(m_board.get(), &Pasteboard::changeCountChanged, &receiver, [&](qint64 count) {
        offThread = offThread || QThread::currentThread() != qApp->thread();
        announced.append(count);
    });
    for (const char* text : { "one", "two" }) {
        ASSERT_TRUE(m_board->write({ { { rep("public.utf8-plain-text", text) }, {}, {} } }));
        const qint64 now = m_board->changeCount();
        // The wait is for the count itself and not for a number of signals, because two moves may
        // be announced as one. After the second write the last entry is still the first count
        // until the new one arrives.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !announced.isEmpty() && announced.last() == now; }, 10000));
    }
    EXPECT_FALSE(offThread);
    // Announcements may merge, but never go back.
    EXPECT_TRUE(std::is_sorted(announced.begin(), announced.end()));
}

TEST_P(PasteboardContract, ReadsAreNotReportedToAReceiverThatIsGone)
{
    int reports = 0;
    auto receiver = std::make_unique<QObject>();
    PasteboardItem item { {}, { QStringLiteral("public.utf8-plain-text") }, [](const QString&) { return "lazy"; } };
    ASSERT_TRUE(m_board->write({ item }, receiver.get(), [&](const PasteboardRead&) { ++reports; }));
    // The receiver goes after the write and before the first read. The promised data must still be
    // handed over; only its report is dropped.
    receiver.reset();
    EXPECT_EQ(m_board->open()->data(0, QStringLiteral("public.utf8-plain-text")), QByteArray("lazy"));
    // A later write's report is the marker: the earlier one, had it been delivered, came before it.
    QObject marker;
    bool markerSeen = false;
    // The same item is written again with a living receiver, so the two writes differ only in who
    // is told.
    ASSERT_TRUE(m_board->write({ item }, &marker, [&](const PasteboardRead&) { markerSeen = true; }));
    EXPECT_EQ(m_board->open()->data(0, QStringLiteral("public.utf8-plain-text")), QByteArray("lazy"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return markerSeen; }, 10000));
    EXPECT_EQ(reports, 0);
}

// The generator gives each parameter a readable ending, so a failure is listed as .../Fake or
// .../X11 and can be selected by that name.
INSTANTIATE_TEST_SUITE_P(Pasteboards, PasteboardContract, ::testing::Values(PasteboardKind::fake, PasteboardKind::x11),
    [](const auto& testInfo) {
        return testInfo.param == PasteboardKind::fake ? std::string("Fake") : std::string("X11");
    });

QByteArray utf16(const QString& text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xff));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

class X11PasteboardTest : public ::testing::Test {
protected:
    // The count passed in has to be taken before the other client acts. Taken afterwards it may
    // already be the new one, and the wait would run into its limit.
    void waitForNewOwner(qint64 before)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return board->changeCount() != before; }, 10000));
    }
    // Returns once the board has noticed the new owner, so a handle opened next belongs to this
    // offer and not to the previous one.
    void offer(const QList<std::pair<QByteArray, QByteArray>>& targets)
    {
        const qint64 before = board->changeCount();
        clients.offer(targets);
        waitForNewOwner(before);
    }

    // Half a second for each request keeps the tests with silent owners short.
    std::unique_ptr<X11Pasteboard> board = makeX11(std::chrono::milliseconds(500));
    XClients clients;
};

TEST_F(X11PasteboardTest, ForeignCopiesMapToTypeIdentifiers)
{
    const QByteArray png = pngBytes(8);
    struct Case {
        QByteArray target;
        QByteArray data;
        QList<QList<Representation>> expected;
    } cases[] = {
        { "UTF8_STRING", "grüße", { { rep("public.utf8-plain-text", "grüße") } } },
        { "STRING",
            "gr\xfc\xdf"
            "e",
            { { rep("public.utf8-plain-text", "grüße") } } },
        { "text/html", "<p>x</p>", { { rep("public.html", "<p>x</p>") } } },
        { "image/png", png, { { rep("public.png", png) } } },
        { "text/uri-list", "# comment\r\nfile:///tmp/a.txt\r\nhttps://example.org/\r\n",
            { { rep("public.file-url", "file:///tmp/a.txt") }, { rep("public.url", "https://example.org/") } } },
        { "application/x-unknown-thing", "u", { { rep("application/x-unknown-thing", "u") } } },
        { "x-kde-passwordManagerHint", "secret",
            { { rep("x-kde-passwordManagerHint", "secret"), rep("org.nspasteboard.ConcealedType", "<none>") } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.constData());
        const qint64 before = board->changeCount();
        clients.copy(c.target, c.data);
        waitForNewOwner(before);
        EXPECT_EQ(readAll(*board), c.expected);
    }
}

// File managers' copies, byte for byte as they offer them: every file arrives, whatever list carries them.
TEST_F(X11PasteboardTest, FileManagersCopiesArriveWhole)
{
    // Builds one expected item. Addresses stay percent-encoded, so b%20c.txt is not turned into a
    // name with a space.
    const auto file = [](const char* url) { return QList<Representation> { rep("public.file-url", url) }; };
    // A NUL at the end must not become part of the last address. Where two lists carry the same
    // files, each file still gives one item. The first word of the file manager's list, copy or
    // cut, is not a file, and an empty URI list must not hide the files in the other one.
    struct Case {
        const char* name;
        QList<std::pair<QByteArray, QByteArray>> targets;
        QList<QList<Representation>> expected;
    } cases[] = {
        { "two files, the list ended by a NUL",
            { { "text/uri-list", QByteArray("file:///tmp/a.txt\r\nfile:///tmp/b%20c.txt") + '\0' },
                { "x-special/gnome-copied-files",
                    QByteArray("copy\nfile:///tmp/a.txt\nfile:///tmp/b%20c.txt") + '\0' } },
            { file("file:///tmp/a.txt"), file("file:///tmp/b%20c.txt") } },
        { "one file, the list ended by a NUL", { { "text/uri-list", QByteArray("file:///tmp/a.txt") + '\0' } },
            { file("file:///tmp/a.txt") } },
        { "comments, line feeds alone and a last line end",
            { { "text/uri-list", "# copied\nfile:///tmp/a.txt\n#file:///tmp/not.txt\r\nfile:///tmp/b.txt\r\n" } },
            { file("file:///tmp/a.txt"), file("file:///tmp/b.txt") } },
        { "an empty URI list beside the file manager's own, of a cut",
            { { "text/uri-list", "" },
                { "x-special/gnome-copied-files", "cut\nfile:///tmp/a.txt\nfile:///tmp/b.txt" } },
            { file("file:///tmp/a.txt"), file("file:///tmp/b.txt") } },
        { "the file manager's own list alone", { { "x-special/gnome-copied-files", "copy\nfile:///tmp/a.txt\n" } },
            { file("file:///tmp/a.txt") } },
        { "KDE's list and its mark of a cut",
            { { "application/x-kde4-urilist", "file:///tmp/k.txt\r\n" }, { "application/x-kde-cutselection", "1" } },
            { file("file:///tmp/k.txt") } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        offer(c.targets);
        EXPECT_EQ(readAll(*board), c.expected);
    }
}

// Browsers' copies keep the address of their page, as the type the program gives it, in UTF-8.
TEST_F(X11PasteboardTest, BrowsersCopiesKeepTheirPage)
{
    // The accented letter makes the encodings differ: it is c3 a9 in UTF-8 and e9 00 in the UTF-16
    // that Firefox offers, so an address passed on without conversion fails.
    const QString page = QStringLiteral("https://example.org/caf\u00e9?q=1");
    // The expected types stand in the order in which the targets were offered, which is why the
    // page's address comes last for Chromium and second for Firefox. The byte-order mark, the
    // closing NUL and the title after the line feed are dropped.
    struct Case {
        const char* name;
        QList<std::pair<QByteArray, QByteArray>> targets;
        QList<QList<Representation>> expected;
    } cases[] = {
        { "Chromium",
            { { "text/html", "<b>x</b>" }, { "UTF8_STRING", "x" }, { "chromium/x-source-url", page.toUtf8() } },
            { { rep("public.html", "<b>x</b>"), rep("public.utf8-plain-text", "x"),
                rep("org.chromium.source-url", page.toUtf8()) } } },
        { "Firefox",
            { { "text/html", "<b>x</b>" }, { "text/x-moz-url-priv", utf16(page) },
                { "text/plain;charset=utf-8", "x" } },
            { { rep("public.html", "<b>x</b>"), rep("org.chromium.source-url", page.toUtf8()),
                rep("public.utf8-plain-text", "x") } } },
        { "Firefox, with a byte-order mark and a NUL",
            { { "text/x-moz-url-priv", "\xff\xfe" + utf16(page) + '\0' + '\0' } },
            { { rep("org.chromium.source-url", page.toUtf8()) } } },
        { "a link from either browser: the address then its title",
            { { "text/x-moz-url", utf16(page + QStringLiteral("\nThe page")) } },
            { { rep("public.url", page.toUtf8()) } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        offer(c.targets);
        EXPECT_EQ(readAll(*board), c.expected);
    }

    // Written back, each browser finds the address in its own form.
    ASSERT_TRUE(board->write(
        { { { rep("public.utf8-plain-text", "x"), rep("org.chromium.source-url", page.toUtf8()) }, {}, {} } }, nullptr,
        {}));
    // One stored type is offered under two targets: unchanged for Chromium, and as UTF-16 without
    // a mark or a closing NUL for Firefox.
    EXPECT_EQ(XClients::paste("chromium/x-source-url").data, page.toUtf8());
    EXPECT_EQ(XClients::paste("text/x-moz-url-priv").data, utf16(page));
}

// Our writes racing a foreign owner that keeps taking the selection: whoever is left owning it answers.
TEST_F(X11PasteboardTest, AWriteRacingAForeignCopyNeverLeavesARefusingSelection)
{
    for (int round = 0; round < 15; ++round) {
        SCOPED_TRACE(round);
        QProcess* flapper = clients.flap(200);
        QByteArray said = flapper->readAll();
        int writes = 0;
        // The writes go on for as long as the other process is taking the selection. The limit of
        // 5000 ends the loop even if that process never reports that it is done.
        while (!said.contains("done") && writes < 5000) {
            const QByteArray text = "ours " + QByteArray::number(++writes);
            // The result is not checked, since either side may win at any moment; what counts is
            // who answers at the end. The number makes each text different.
            board->write({ { { rep("public.utf8-plain-text", text) }, {}, {} } }, nullptr, {});
            QCoreApplication::processEvents();
            // A wait of zero only picks up output that is already there, so the race is not slowed
            // down.
            flapper->waitForReadyRead(0);
            said += flapper->readAll();
        }
        // The loop may have ended at its limit, so the other process gets time to finish before
        // the selection is judged.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                said += flapper->readAll();
                return said.contains("done");
            },
            20000));
        // Either side may be left as the owner. An exit code of 0 with one of the two known texts
        // shows that this owner really answers.
        const auto paste = XClients::paste("UTF8_STRING");
        EXPECT_EQ(paste.exitCode, 0);
        EXPECT_TRUE(paste.data == "foreign" || paste.data.startsWith("ours ")) << paste.data.constData();
        flapper->kill();
        flapper->waitForFinished(5000);
    }
}

// A read handle that met a newer owner's copy tells the newer count when asked after the read: the copy can
// never pass for the owner change before it (which the monitor would then capture, and the newer change again).
TEST_F(X11PasteboardTest, ACopyReadFromANewerOwnerNeverPassesForTheChangeBefore)
{
    const QString plain = QStringLiteral("public.utf8-plain-text");
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        // The text differs in each round, so data left from the round before cannot pass for the
        // new copy.
        const QByteArray text = "round " + QByteArray::number(round);
        auto contents = board->open();
        // The handle and its count are taken before the foreign copy starts, so they belong to the
        // earlier owner.
        const qint64 opened = contents->changeCount();
        clients.copy("UTF8_STRING", text);
        // Read as soon as the new owner answers, before the pasteboard could have been told of it.
        std::optional<QByteArray> got;
        // An empty result also differs from the text, so the loop goes on until the new copy is
        // read, the handle fails or the tries run out. The assertion after it tells the first
        // ending from the others.
        for (int i = 0; i < 20000 && got != text && !contents->failed(); ++i)
            got = contents->data(0, plain);
        ASSERT_EQ(got, text);
        EXPECT_NE(contents->changeCount(), opened);
    }
}

TEST_F(X11PasteboardTest, OurWritesPasteInEveryTargetAndReportTheReader)
{
    QList<PasteboardRead> reads;
    QObject receiver;
    const QByteArray png = pngBytes(16);
    // The first item promises all three types and supplies them when asked; the second has its
    // file set at once and is not watched. A paste of the file list therefore needs both items but
    // reports only the first one's promise.
    PasteboardItem first { {},
        { QStringLiteral("public.utf8-plain-text"), QStringLiteral("public.png"), QStringLiteral("public.file-url") },
        [png](const QString& type) {
            if (type == QLatin1String("public.png"))
                return png;
            if (type == QLatin1String("public.file-url"))
                return QByteArray("file:///tmp/one.txt");
            return QByteArray("naïve");
        } };
    PasteboardItem second { { rep("public.file-url", "file:///tmp/two.txt") }, {}, {} };
    ASSERT_TRUE(board->write({ first, second }, &receiver, [&](const PasteboardRead& r) { reads.append(r); }));

    // Several targets draw on one stored type: both text targets report the same type, though
    // STRING gets Latin-1, and the three file lists join the files of both items, each in its own
    // layout.
    struct Case {
        QByteArray target;
        QByteArray expected;
        const char* reportedType; // nullptr: nothing promised was read
    } cases[] = {
        { "UTF8_STRING", "naïve", "public.utf8-plain-text" },
        { "STRING", "na\xefve", "public.utf8-plain-text" },
        { "image/png", png, "public.png" },
        { "text/uri-list", "file:///tmp/one.txt\r\nfile:///tmp/two.txt", "public.file-url" },
        // The file managers' own lists: Nautilus and Nemo read GNOME's, Caja reads only MATE's.
        { "x-special/gnome-copied-files", "copy\nfile:///tmp/one.txt\nfile:///tmp/two.txt", "public.file-url" },
        { "x-special/mate-copied-files", "copy\nfile:///tmp/one.txt\nfile:///tmp/two.txt", "public.file-url" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.constData());
        // Cleared before each paste, so the first report found afterwards belongs to this target.
        reads.clear();
        const auto paste = XClients::paste(c.target);
        EXPECT_EQ(paste.exitCode, 0);
        EXPECT_EQ(paste.data, c.expected);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !reads.isEmpty(); }, 10000));
        EXPECT_EQ(reads[0].type, c.reportedType);
        // The reader is the pasting process, not this one, so the process id has to come from the
        // requesting client.
        EXPECT_EQ(reads[0].readerPid, paste.pid);
    }
    const auto targets = XClients::paste("TARGETS");
    // The comparison yields false for text/html alone, so that target has to be absent and the
    // other five present.
    for (const char* t : { "UTF8_STRING", "text/html", "image/png", "text/uri-list", "TIMESTAMP", "TARGETS" })
        EXPECT_EQ(targets.data.contains(t), std::strcmp(t, "text/html") != 0) << t;
}

TEST_F(X11PasteboardTest, OnlyContentHandedOverIsAReportedRead)
{
    // Data set at once and watched: a picture with a promised text, then two files.
    QList<PasteboardRead> reads;
    QObject receiver;
    const QByteArray png = pngBytes(12);
    // The picture is set at once and watched, the text is promised, and the transient marker is
    // neither. Only the first two can lead to a report.
    PasteboardItem picture { { rep("public.png", png), rep("org.nspasteboard.TransientType", "") },
        { QStringLiteral("public.utf8-plain-text") }, [](const QString&) { return QByteArray(); },
        { QStringLiteral("public.png") } };
    ASSERT_TRUE(board->write({ picture }, &receiver, [&](const PasteboardRead& r) { reads.append(r); }));
    // The selection's own questions, a target not offered and the transient marker are no reads of the
    // content; the picture's read that follows them is the first report.
    for (const QByteArray target :
        { "TARGETS", "TIMESTAMP", "MULTIPLE", "text/html", "application/pdf", "org.nspasteboard.TransientType" })
        XClients::paste(target);
    const auto pasted = XClients::paste("image/png");
    EXPECT_EQ(pasted.data, png);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reads.isEmpty(); }, 10000));
    EXPECT_EQ(reads[0].type, "public.png");
    // Each question before this came from another pasting process, so the process id shows that
    // the first report is not a late one from them.
    EXPECT_EQ(reads[0].readerPid, pasted.pid);

    reads.clear();
    // Both items watch the same type. A single paste of the list hands over both files and so
    // gives two reports, told apart by the item's index.
    PasteboardItem one { { rep("public.file-url", "file:///tmp/one.png") }, {}, {}, { "public.file-url" } };
    PasteboardItem two { { rep("public.file-url", "file:///tmp/two.png") }, {}, {}, { "public.file-url" } };
    ASSERT_TRUE(board->write({ one, two }, &receiver, [&](const PasteboardRead& r) { reads.append(r); }));
    const auto files = XClients::paste("text/uri-list");
    EXPECT_EQ(files.data, "file:///tmp/one.png\r\nfile:///tmp/two.png");
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads.size() >= 2; }, 10000));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(reads[i].item, i);
        EXPECT_EQ(reads[i].type, "public.file-url");
        EXPECT_EQ(reads[i].readerPid, files.pid);
    }
}

TEST_F(X11PasteboardTest, LargeDataCrossesInPiecesBothWays)
{
    // Five times 2^20 is 5,242,880 bytes of z, with a small picture behind them. The whole is no
    // valid PNG and need not be, since only bytes are compared; the varied end helps to show a
    // last piece that is lost or misplaced.
    const QByteArray big = QByteArray(5 << 20, '\0').replace('\0', 'z') + pngBytes(64);
    // Ours to xclip.
    ASSERT_TRUE(board->write({ { { rep("public.png", big) }, {}, {} } }));
    EXPECT_EQ(XClients::paste("image/png").data, big);
    // xclip's to ours.
    const qint64 before = board->changeCount();
    clients.copy("image/png", big);
    waitForNewOwner(before);
    auto contents = board->open();
    EXPECT_EQ(contents->data(0, QStringLiteral("public.png")), big);
    // Data that arrives in pieces must not leave the handle marked as failed.
    EXPECT_FALSE(contents->failed());
}

// Each request that does not come in time costs that request's data: it is named in lost(), and asked no more.
TEST_F(X11PasteboardTest, MisbehavingOwnersCostOneTimeOutAndNothingMore)
{
    // With hang the list of types itself does not come, so there are no items and the lost request
    // is TARGETS. The next two deliver the list but not the picture. The last one's list is read,
    // and although its first type gives no data, nothing counts as lost.
    struct Case {
        const char* mode;
        bool itemsRead;
        QStringList lost;
    } cases[] = {
        { "hang", false, { QStringLiteral("TARGETS") } },
        { "die-mid-incr", true, { QStringLiteral("image/png") } },
        { "dribble", true, { QStringLiteral("image/png") } }, // each piece inside the time-out, the whole read not
        { "many-targets", true, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const qint64 before = board->changeCount();
        clients.misbehavingOwner(QString::fromLatin1(c.mode));
        waitForNewOwner(before);
        auto contents = board->open();
        const auto items = contents->items();
        // The items are looked at only when the list came, so the optional is not read while
        // empty.
        ASSERT_EQ(items.has_value(), c.itemsRead);
        if (items) {
            ASSERT_EQ(items->size(), 1);
            // An owner may list any number of targets; the item holds at most 1024 types.
            EXPECT_LE((*items)[0].size(), 1024);
            const QString type = (*items)[0].first();
            EXPECT_FALSE(contents->data(0, type).has_value());
            EXPECT_FALSE(contents->data(0, type).has_value()); // not asked again: lost() names it once
        }
        EXPECT_EQ(contents->lost(), c.lost);
        // Losing single requests is not a failure of the handle: lost() and failed() tell
        // different things, and a caller has to ask for both.
        EXPECT_FALSE(contents->failed());

        // The next copy reads normally.
        const qint64 again = board->changeCount();
        clients.copy("UTF8_STRING", "after");
        waitForNewOwner(again);
        EXPECT_EQ(readAll(*board), (QList<QList<Representation>> { { rep("public.utf8-plain-text", "after") } }));
    }
}

// A file manager that offers the desktop portal's transfer targets hands out a new key at each request: the
// key is not read into the copy, so the same files copied twice read the same; and what the program writes back
// is offered under X targets only, never under its own dotted type names or a session's key.
TEST_F(X11PasteboardTest, SessionBoundKeysAreNotReadAndDottedNamesAreNeverOffered)
{
    // The two portal targets are marked to give a new key at each request, while the file list
    // stays the same.
    const QList<std::pair<QByteArray, QByteArray>> copy { { "text/uri-list", "file:///tmp/a.txt\r\n" },
        { "application/vnd.portal.filetransfer", XClients::oneTimeKey },
        { "application/vnd.portal.files", XClients::oneTimeKey } };
    offer(copy);
    // Read before any client asks for the key. The paste below still gets key-1, which it could
    // not if this read had already used one up.
    const auto first = readAll(*board);
    // The owner does hand out a new key each time it is asked.
    EXPECT_EQ(XClients::paste("application/vnd.portal.filetransfer").data, "key-1");
    EXPECT_EQ(XClients::paste("application/vnd.portal.filetransfer").data, "key-2");
    offer(copy);
    const auto second = readAll(*board);
    const QList<QList<Representation>> files { { rep("public.file-url", "file:///tmp/a.txt") } };
    EXPECT_EQ(first, files);
    EXPECT_EQ(second, files);

    // Written back: an item as stored before the key was left out, a picture with its HTML, a concealed text.
    QObject receiver;
    const QByteArray png = pngBytes(8);
    // The six types take different ways out: the picture and the HTML go under their X targets,
    // the application's own format keeps its name, the key and the transient marker are left out,
    // and the concealed marker becomes the password manager's hint.
    PasteboardItem stored { { rep("public.png", png), rep("public.html", "<img>"),
                                rep("application/vnd.portal.filetransfer", "key-9"),
                                rep("application/x-app-format", "own"), rep("org.nspasteboard.ConcealedType", ""),
                                rep("org.nspasteboard.TransientType", "") },
        {}, {} };
    ASSERT_TRUE(board->write({ stored }, &receiver, [](const PasteboardRead&) {}));
    // Split into whole names, so the checks below compare complete targets; searching the raw text
    // would also find a name inside a longer one.
    const QList<QByteArray> targets = XClients::paste("TARGETS").data.split('\n');
    for (const QByteArray& target : targets)
        EXPECT_FALSE(target.startsWith("public.") || target.startsWith("org.nspasteboard.")) << target.constData();
    for (const char* wanted : { "image/png", "text/html", "application/x-app-format", "x-kde-passwordManagerHint" })
        EXPECT_TRUE(targets.contains(wanted)) << wanted;
    for (const char* unwanted : { "public.png", "public.html", "application/vnd.portal.filetransfer",
             "org.nspasteboard.ConcealedType", "org.nspasteboard.TransientType" })
        EXPECT_FALSE(targets.contains(unwanted)) << unwanted;
    EXPECT_EQ(XClients::paste("image/png").data, png);
    // The reverse of reading a foreign copy: the hint that gave the concealed marker there is made
    // from the marker here, with the value secret although the marker was stored empty.
    EXPECT_EQ(XClients::paste("x-kde-passwordManagerHint").data, "secret");
}

} // namespace
