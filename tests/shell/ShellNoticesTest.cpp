// The notices' texts, pictures and durations, and the application menu's entries.
#include "shell/ShellNotices.h"
#include "shell/AppMenu.h"
#include "support/PeakMemory.h"
#include "support/TestImages.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

// The outer list holds the clipboard's items and each inner list one item's representations as
// type and data pairs, both kept in the order given. Three files are therefore three items of one
// representation each, not one item with three.
ClipboardPayload payloadOf(const QList<QList<std::pair<const char*, QByteArray>>>& items)
{
    QList<ClipboardPayload::Item> list;
    for (const auto& item : items) {
        ClipboardPayload::Item reps;
        for (const auto& [type, data] : item)
            reps.append(Representation { QString::fromLatin1(type), data });
        list.append(reps);
    }
    return ClipboardPayload(list);
}

// The CRC-32 that PNG chunks carry, worked out bit by bit without a table. The register starts
// with all bits set and is inverted at the end, so empty input gives 0.
quint32 crc32Of(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        // The cast to quint8 matters where char is signed: a byte such as 0x89 would otherwise be
        // sign-extended and flip the upper 24 bits of the register too.
        crc ^= quint8(byte);
        // Subtracting the lowest bit from zero gives a mask of all ones or all zeros, so the
        // polynomial is mixed in only when the bit shifted out was 1.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Builds one PNG chunk: length, type, data, checksum. The length counts the data alone while the
// checksum covers type and data, so an empty IEND is still 12 bytes with a length of 0. The type
// must have at least four characters, as exactly four are read.
QByteArray pngChunk(const char* type, const QByteArray& data)
{
    QByteArray out;
    const quint32 length = quint32(data.size());
    // PNG numbers are big-endian, so the highest byte goes first; a length of 13 becomes 00 00 00
    // 0d. Each cast to char keeps just the lowest eight bits of the shifted value.
    out.append(char(length >> 24)).append(char(length >> 16)).append(char(length >> 8)).append(char(length));
    QByteArray body = QByteArray(type, 4) + data;
    const quint32 crc = crc32Of(body);
    out.append(body);
    out.append(char(crc >> 24)).append(char(crc >> 16)).append(char(crc >> 8)).append(char(crc));
    return out;
}

// Returns the signature and the IHDR chunk, the start of every picture built here. The colour type
// is 2 for RGB or 6 for RGBA, and interlace is 0 for none or 1 for the seven passes.
QByteArray pngHeader(quint32 width, quint32 height, char colourType, char interlace)
{
    QByteArray ihdr;
    for (const quint32 v : { width, height })
        ihdr.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
    // The order is fixed by the format: bit depth, colour type, compression, filter method,
    // interlace. With the two four-byte sizes that makes the 13 bytes an IHDR must have.
    ihdr.append(char(8)).append(colourType).append(char(0)).append(char(0)).append(interlace);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr);
}

// A PNG whose header claims a size; its pixels are never there.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    // The lengths and checksums of the chunks are right, so a reader is not turned away by a
    // damaged chunk before it sees the claimed size. The sixteen zero bytes are not a valid zlib
    // stream.
    return pngHeader(width, height, 2, 0) + pngChunk("IDAT", QByteArray(16, '\0')) + pngChunk("IEND", {});
}

// A real interlaced RGBA PNG of one colour (as some programs write their pictures): its rows arrive in seven
// passes, and Qt's own reader decodes it whole before it scales it.
QByteArray interlacedPng(int width, int height)
{
    // The first pixel a pass takes and its steps across and down.
    struct Pass {
        int x0, y0, dx, dy;
    };
    // The passes must stay in this order, since the decoder takes the rows in sequence with
    // nothing to mark where a pass begins. Together they cover each pixel exactly once; the first
    // takes every eighth pixel of every eighth row.
    const Pass passes[] { { 0, 0, 8, 8 }, { 4, 0, 8, 8 }, { 0, 4, 4, 8 }, { 2, 0, 4, 4 }, { 0, 2, 2, 4 },
        { 1, 0, 2, 2 }, { 0, 1, 1, 2 } };
    QByteArray raw;
    for (const Pass& pass : passes) {
        // Rounds up, so that a last, partial step still counts its pixel. For a width of 30 the
        // second pass gets (30 - 4 + 7) / 8 = 4 columns, at x = 4, 12, 20 and 28.
        const int columns = (width - pass.x0 + pass.dx - 1) / pass.dx;
        const int rows = (height - pass.y0 + pass.dy - 1) / pass.dy;
        // A pass without pixels adds nothing to the stream, not even filter bytes. A picture 4
        // pixels wide has no second pass, as (4 - 4 + 7) / 8 is 0.
        if (columns <= 0 || rows <= 0)
            continue;
        // Each row opens with its filter byte, 0 for unfiltered, followed by four bytes per pixel.
        // That leading byte is why the offsets below start at 1.
        QByteArray row(1 + columns * 4, '\0');
        for (int x = 0; x < columns; ++x) {
            row[1 + x * 4] = char(200);
            row[2 + x * 4] = char(60);
            row[3 + x * 4] = char(30);
            // Opaque alpha, so that the decoded pixel equals a QColor made from red, green and
            // blue alone, whose alpha is 255.
            row[4 + x * 4] = char(255);
        }
        // With one colour all rows of a pass are alike, so the same buffer is appended for each.
        for (int y = 0; y < rows; ++y)
            raw += row;
    }
    // qCompress puts the length before the zlib stream.
    const QByteArray idat = qCompress(raw, 6).mid(4);
    return pngHeader(quint32(width), quint32(height), 6, 1) + pngChunk("IDAT", idat) + pngChunk("IEND", {});
}

TEST(ShellNoticesTest, CaptureNoticeNamesTheSourceAndSumsUpTheKind)
{
    struct Case {
        const char* name;
        ClipboardPayload payload;
        QString source;
        QString title;
        QString subtitle;
    };
    // The image must stay at index 5, where it is picked out again after the loop. The text rows
    // also fix that leading spaces are kept, that Unicode and control line breaks count as breaks,
    // and that an empty source leaves the title at "Copied".
    const Case cases[] = {
        { "text, first non-empty line", payloadOf({ { { "public.utf8-plain-text", "\n\r\n  first\nsecond" } } }),
            QStringLiteral("Editor"), QStringLiteral("Copied from Editor"), QStringLiteral("  first") },
        { "other line breaks", payloadOf({ { { "public.utf8-plain-text", "\u2028\u2029\x0b\x0chead\u0085tail" } } }),
            QString(), QStringLiteral("Copied"), QStringLiteral("head") },
        { "link", payloadOf({ { { "public.utf8-plain-text", "https://example.com/a" } } }), QStringLiteral("Browser"),
            QStringLiteral("Copied from Browser"), QStringLiteral("https://example.com/a") },
        { "three files",
            payloadOf({ { { "public.file-url", "file:///tmp/a.txt" } }, { { "public.file-url", "file:///tmp/b.txt" } },
                { { "public.file-url", "file:///tmp/c.txt" } } }),
            QStringLiteral("Files"), QStringLiteral("Copied from Files"), QStringLiteral("3 files") },
        { "one file", payloadOf({ { { "public.file-url", "file:///tmp/Report%20Q3.pdf" } } }), QStringLiteral("Files"),
            QStringLiteral("Copied from Files"), QStringLiteral("Report Q3.pdf") },
        { "image", payloadOf({ { { "public.png", pngOf(300, 150) } } }), QStringLiteral("Paint"),
            QStringLiteral("Copied from Paint"), QStringLiteral("Image") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto notice = ShellNotices::capture(c.payload, c.source);
        EXPECT_EQ(notice.content.title, c.title);
        EXPECT_EQ(notice.content.subtitle, c.subtitle);
        EXPECT_EQ(notice.content.symbol, QStringLiteral("doc.on.clipboard"));
        EXPECT_EQ(notice.content.mascotState, MascotState::captured);
        EXPECT_DOUBLE_EQ(notice.seconds, 1.9);
        // The picture is not decoded while the notice is made: the caller runs its maker off the GUI thread.
        EXPECT_TRUE(notice.content.thumbnail.isNull());
        // Only an image's notice brings a maker for its picture; for the other kinds it is empty.
        EXPECT_EQ(bool(notice.picture), c.payload.kind() == ClipKind::image);
    }
    const auto image = ShellNotices::capture(cases[5].payload, QStringLiteral("Paint"));
    ASSERT_TRUE(image.picture);
    // The longer side is brought to 120 and the shape kept: 300 × 150 scaled by 0.4 gives 120 ×
    // 60.
    EXPECT_EQ(image.picture().size(), QSize(120, 60));
}

TEST(ShellNoticesTest, EveryNoticeHasItsTextsAndDuration)
{
    struct Case {
        const char* name;
        ShellNotices::Notice notice;
        QString title;
        QString subtitle;
        // Empty where the notice is expected to carry no symbol.
        std::optional<QString> symbol;
        double seconds;
    };
    const QList<QUrl> four { QUrl::fromLocalFile("/home/u/Desktop/a.txt"), QUrl::fromLocalFile("/home/u/Desktop/b.txt"),
        QUrl::fromLocalFile("/home/u/Desktop/c.txt"), QUrl::fromLocalFile("/home/u/Desktop/d.txt") };
    // In the five-line drop the blank line is not counted and "\r\n" is one break, which leaves a,
    // b, c, d and e.
    const Case cases[] = {
        { "skip", ShellNotices::skip(QStringLiteral("Not saved · looks like a password")),
            QStringLiteral("Kept private"), QStringLiteral("Not saved · looks like a password"),
            QStringLiteral("lock.fill"), 1.9 },
        { "pasting", ShellNotices::restoreFeedback(MascotState::pasting), QStringLiteral("Paste requested"),
            QStringLiteral("Clipboard restored"), std::nullopt, 1.2 },
        { "copied", ShellNotices::restoreFeedback(MascotState::copied), QStringLiteral("Clipboard ready"),
            QStringLiteral("Ready to paste into your app"), std::nullopt, 1.2 },
        { "dropped one line", ShellNotices::droppedText(QStringLiteral("\n\none line\n")),
            QStringLiteral("Text copied · press Ctrl+V to add it"),
            QStringLiteral("The drop carried the files; the text is ready to paste"),
            QStringLiteral("doc.on.clipboard"), 3.5 },
        { "dropped five lines", ShellNotices::droppedText(QStringLiteral("a\nb\n\nc\r\nd\u2029e")),
            QStringLiteral("Text copied · press Ctrl+V to add it"),
            QStringLiteral("The drop carried the files; 5 lines of text are ready to paste"),
            QStringLiteral("doc.on.clipboard"), 3.5 },
        { "saved one", *ShellNotices::savedFiles({ four[0] }), QStringLiteral("Saved to Desktop"),
            QStringLiteral("a.txt"), QStringLiteral("square.and.arrow.down"), 2.5 },
        { "saved four", *ShellNotices::savedFiles(four), QStringLiteral("Saved 4 files to Desktop"),
            QStringLiteral("Nothing there was replaced"), QStringLiteral("square.and.arrow.down"), 2.5 },
        { "reminder", ShellNotices::reminder(QStringLiteral("Call back")), QStringLiteral("Reminder"),
            QStringLiteral("Call back"), QStringLiteral("bell.fill"), 4.0 },
        { "screenshot copied", ShellNotices::screenshot(QUrl::fromLocalFile("/s/Shot 1.png"), true, QByteArray()),
            QStringLiteral("Screenshot copied"), QStringLiteral("Shot 1.png"), QStringLiteral("camera.viewfinder"),
            1.9 },
        { "screenshot saved", ShellNotices::screenshot(QUrl::fromLocalFile("/s/Shot 1.png"), false, QByteArray()),
            QStringLiteral("Screenshot saved"), QStringLiteral("Shot 1.png"), QStringLiteral("camera.viewfinder"),
            1.9 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.notice.content.title, c.title);
        EXPECT_EQ(c.notice.content.subtitle, c.subtitle);
        EXPECT_EQ(c.notice.content.symbol, c.symbol);
        EXPECT_DOUBLE_EQ(c.notice.seconds, c.seconds);
    }
    // The table has no column for the mascot's state, so it is checked here.
    EXPECT_EQ(ShellNotices::restoreFeedback(MascotState::pasting).content.mascotState, MascotState::pasting);
    // With no files saved there is no notice at all, which is why the rows above dereference the
    // result.
    EXPECT_FALSE(ShellNotices::savedFiles({}));
}

TEST(ShellNoticesTest, ThumbnailsAreSmallAndRefuseHugeOrBrokenPictures)
{
    EXPECT_EQ(ShellNotices::thumbnail(pngOf(40, 30)).size(), QSize(40, 30)); // never enlarged
    // The height decides here: 120 / 400 = 0.3, and 100 × 0.3 = 30.
    EXPECT_EQ(ShellNotices::thumbnail(pngOf(100, 400)).size(), QSize(30, 120));
    EXPECT_TRUE(ShellNotices::thumbnail(pngClaiming(20000, 20000)).isNull()); // 400,000,000 pixels
    EXPECT_TRUE(ShellNotices::thumbnail(pngClaiming(0, 10)).isNull());
    EXPECT_TRUE(ShellNotices::thumbnail(QByteArray("not a picture")).isNull());
    EXPECT_TRUE(ShellNotices::thumbnail({}).isNull());
    EXPECT_TRUE(ShellNotices::fileThumbnail(QUrl::fromLocalFile(QStringLiteral("/nonexistent/a.png"))).isNull());

    // A text chunk claiming 1.5 GiB the picture does not hold is refused before a decoder reserves the claim.
    const QString hostile = QStringLiteral(VELMO_FIXTURES "/pictures/text-claims-1.5GiB.png");
    QFile file(hostile);
    // Stops the test if the fixture cannot be read: empty bytes give a null thumbnail as well, so
    // the check in the child would pass for the wrong reason.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The child reports through its exit code, as a failed expectation there would not reach this
    // process's results. _exit ends it without running the exit handlers inherited from the test
    // program.
    const auto growth = peakGrowthInChildKiB([&] {
        if (!ShellNotices::thumbnail(bytes).isNull()
            || !ShellNotices::fileThumbnail(QUrl::fromLocalFile(hostile)).isNull())
            ::_exit(2);
    });
    ASSERT_TRUE(growth.has_value()) << "the child failed: a road took the picture, or it did not finish";
    EXPECT_LT(*growth, 64 * 1024) << "peak memory rose by " << *growth << " KiB";
}

// A large picture costs the notice its small result, not its full size: 4000 × 4000 RGBA pixels would take
// 61 MiB decoded. Interlaced, its first pass alone is read.
TEST(ShellNoticesTest, ALargePictureIsDecodedAtTheNoticesSize)
{
    // Encoded before the measurement, as building the picture needs the full 64,000,000 bytes of
    // pixels itself.
    const QByteArray bytes = interlacedPng(4000, 4000);
    const auto growth = peakGrowthInChildKiB([&] {
        const QImage small = ShellNotices::thumbnail(bytes);
        if (small.size() != QSize(120, 120) || small.pixelColor(60, 60) != QColor(200, 60, 30))
            ::_exit(2);
    });
    ASSERT_TRUE(growth.has_value()) << "the child failed: no picture, or not the picture's colour";
    // The first pass is 500 × 500 pixels, about 1 MB as RGBA and ample for 120 × 120. The limit
    // lies well above that and far below a full decode.
    EXPECT_LT(*growth, 16 * 1024) << "peak memory rose by " << *growth << " KiB";

    // A small interlaced picture, and one asked for more than its first pass holds, still decode.
    EXPECT_EQ(ShellNotices::thumbnail(interlacedPng(30, 20)).size(), QSize(30, 20));
    // Here the first pass holds only (500 + 7) / 8 = 63 pixels a side, fewer than the 120 wanted,
    // so later passes are needed.
    EXPECT_EQ(ShellNotices::thumbnail(interlacedPng(500, 500)).size(), QSize(120, 120));
}

// --- The application menu --------------------------------------------------------------------------------------

// The menu's actions as the tests take them: the last pause recorded, the other entries counted.
class AppMenuTestActions final : public AppMenuActions {
public:
    void showShelf() override { ++others; }
    void pause(std::optional<std::chrono::seconds> duration) override { paused = duration; }
    void resume() override { ++others; }
    void openMascotStudio() override { ++others; }
    void erase() override { ++others; }
    void openSettings() override { ++others; }
    void checkForUpdates() override { ++others; }
    void quit() override { ++others; }

    // Empty both before any pause and after a pause without an end, so a test must see a value
    // here first before an empty one proves that the open-ended pause was chosen.
    std::optional<std::chrono::seconds> paused;
    int others = 0;
};

// Flattens the groups into one list, marking disabled entries with "(off)". Empty groups leave no
// trace in it, so the number of groups has to be checked separately.
QStringList titlesOf(const QList<QList<MenuEntry>>& groups)
{
    QStringList titles;
    for (const auto& group : groups)
        for (const MenuEntry& entry : group)
            titles << entry.title + (entry.enabled ? QString() : QStringLiteral(" (off)"));
    return titles;
}

TEST(AppMenuTest, HeaderAndEntriesFollowTheState)
{
    AppMenu::State state;
    state.capturing = true;
    state.openShortcut = QStringLiteral("Alt+Shift+Space");
    AppMenuTestActions actions;
    // The clock is left empty because this test never chooses an entry.
    const auto groups = AppMenu::groups(state, actions, {});
    // Asserted rather than expected, since the lines below index into the groups.
    ASSERT_EQ(groups.size(), 6);
    EXPECT_EQ(groups[0][0].shortcut, QStringLiteral("Alt+Shift+Space"));
    EXPECT_TRUE(groups[1][0].heading);
    EXPECT_TRUE(groups[2].isEmpty()); // the mascot studio only in the demo
    EXPECT_EQ(AppMenu::detail(state), QStringLiteral("Recording in Velmo"));
    EXPECT_EQ(AppMenu::footer(), QStringLiteral("Stored only on this computer"));

    // Not capturing and without an end time, the detail names no hour; once pausedUntil is set it
    // does.
    state.capturing = false;
    EXPECT_EQ(AppMenu::detail(state), QStringLiteral("History paused"));
    state.pausedUntil = QDateTime(QDate(2026, 12, 16), QTime(14, 5));
    // Hours and minutes, also where the locale's short form carries seconds (the C locale's does).
    const std::pair<QLocale, QString> times[] = { { QLocale::c(), QStringLiteral("14:05") },
        { QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("2:05 PM") } };
    for (const auto& [locale, time] : times) {
        QLocale::setDefault(locale);
        EXPECT_EQ(AppMenu::detail(state).toStdString(), (QStringLiteral("Paused until ") + time).toStdString());
    }
    // The default locale belongs to the whole process, so the US one must not stay set for the
    // tests that follow.
    QLocale::setDefault(QLocale::c());
    state.availableVersion = QStringLiteral("2.1");
    state.demo = true;
    state.hasMascotStudio = true;
    // The demo's text wins over the pause, whose end time is still set in the state.
    EXPECT_EQ(AppMenu::detail(state), QStringLiteral("Design preview · history off"));
    const auto demo = AppMenu::groups(state, actions, {});
    EXPECT_EQ(titlesOf(demo),
        QStringList({ "Open Clipboard", "Resume History (off)", "Meet Velmo", "Erase History… (off)",
            "Install Velmo 2.1…", "Quit Velmo" }));
    EXPECT_TRUE(demo[4][0].dotColor.has_value());
}

// "Until Tomorrow" takes its time when it is chosen: a menu opened before midnight and chosen after it
// pauses until the next midnight, never for nothing or a negative time.
TEST(AppMenuTest, UntilTomorrowCountsFromTheMomentItIsChosen)
{
    const QDate day(2026, 12, 16);
    struct Case {
        QTime chosen;
        qint64 seconds;
    };
    // At 23:59:59.600 only 400 ms remain, which whole seconds would cut to 0; the result is raised
    // to 1.
    const Case cases[] = {
        { QTime(23, 59, 0), 60 }, { QTime(0, 1, 0), 86'400 - 60 }, { QTime(12, 0, 0), 43'200 },
        { QTime(23, 59, 59, 600), 1 }, // at least one second
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.toString().toStdString());
        EXPECT_EQ(AppMenu::untilTomorrow(QDateTime(day, c.chosen)).count(), c.seconds);
    }

    QDateTime now(day, QTime(23, 58, 0));
    AppMenu::State state;
    state.capturing = true;
    AppMenuTestActions actions;
    // The clock captures now by reference, so the change below is seen by entries that are already
    // built. Both now and actions are declared before the groups and so outlive them.
    const auto groups = AppMenu::groups(state, actions, [&] { return now; });
    now = QDateTime(day.addDays(1), QTime(0, 0, 30)); // the menu stayed open over midnight
    groups[1][3].action();
    ASSERT_TRUE(actions.paused);
    // Counted from 00:00:30, the next midnight is 86,370 s away. A length fixed when the menu was
    // built at 23:58 would be 120 s, and the midnight meant then has already passed.
    EXPECT_EQ(actions.paused->count(), 86'400 - 30);
    groups[1][4].action(); // until I resume
    // The value asserted above has been replaced by an empty one, so the second entry did call
    // pause, without an end.
    EXPECT_FALSE(actions.paused);
    EXPECT_EQ(actions.others, 0);
}

} // namespace
