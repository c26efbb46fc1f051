#include "platform/x11/X11Pasteboard.h"
#include "support/XClients.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

// A bounded read learns the size from the owner before the bytes move: from a plain reply's length, or from
// the size an incremental transfer (xclip's, above its chunk size) announces. A refused transfer is left
// where it stands and costs the handle nothing: later reads on it work.
TEST(BoundedReadX11, SizesAreLearntBeforeTheBytesMove)
{
    auto board = X11Pasteboard::create({ {}, std::chrono::milliseconds(1000) });
    ASSERT_TRUE(board);
    XClients clients;
    struct Case {
        const char* name;
        qsizetype size;
    } cases[] = { { "plain reply", 3000 }, { "incremental transfer", 6 << 20 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray data = QByteArray(c.size, 'q');
        const qint64 before = (*board)->changeCount();
        clients.copy("UTF8_STRING", data);
        ASSERT_TRUE(QTest::qWaitFor([&] { return (*board)->changeCount() != before; }, 10000));
        auto contents = (*board)->open();
        const QString type = QStringLiteral("public.utf8-plain-text");

        auto refused = contents->dataWithin(0, type, c.size - 1);
        EXPECT_TRUE(refused.tooLarge);
        EXPECT_FALSE(refused.bytes.has_value());
        EXPECT_FALSE(contents->failed());

        const auto exact = contents->dataWithin(0, type, c.size);
        EXPECT_FALSE(exact.tooLarge);
        EXPECT_EQ(exact.bytes, data);
        EXPECT_FALSE(contents->failed());
    }
}

// An owner keeps a transfer the reader refused, waiting for the deletion of the reader's property to send its next
// piece, and the server hands a closed connection's window id to the next client. A later handle must never
// take those pieces for its own answer.
TEST(BoundedReadX11, PiecesOfARefusedTransferNeverReachALaterHandle)
{
    auto board = X11Pasteboard::create({ {}, std::chrono::milliseconds(2000) });
    ASSERT_TRUE(board);
    QTemporaryDir folder;
    XClients clients;
    const QByteArray big(2 << 20, 'B');
    QByteArray wanted(600 * 1024, 'w');
    for (qsizetype i = 0; i < wanted.size(); i += 4096)
        wanted[i] = char('a' + (i / 4096) % 26);
    const qint64 before = (*board)->changeCount();
    clients.slowOffer(
        folder.filePath(QStringLiteral("requests.log")), 0, { { "image/bmp", big }, { "image/jpeg", wanted } });
    ASSERT_TRUE(QTest::qWaitFor([&] { return (*board)->changeCount() != before; }, 10000));
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        {
            auto refusing = (*board)->open();
            EXPECT_TRUE(refusing->dataWithin(0, QStringLiteral("com.microsoft.bmp"), 1 << 20).tooLarge);
        }
        auto later = (*board)->open();
        const auto got = later->dataWithin(0, QStringLiteral("public.jpeg"), 16 << 20);
        EXPECT_FALSE(got.tooLarge);
        EXPECT_EQ(got.bytes, wanted);
    }
}

} // namespace
