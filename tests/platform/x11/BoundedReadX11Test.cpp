#include "platform/x11/X11Pasteboard.h"
#include "support/XClients.h"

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

} // namespace
