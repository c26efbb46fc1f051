// The capture road on a real X server: xclip copies as another application, the real clipboard monitor and
// X11 pasteboard, the real rules and detectors, and a real history file.
#include "AppModelX11Fixture.h"
#include "support/XClients.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

class AppModelX11Test : public AppModelX11Fixture {
protected:
    void SetUp() override
    {
        defaults.setValue(QStringLiteral("captureEnabled"), true);
        make();
        CaptureRules rules;
        rules.cleanLinks = true;
        rules.skipPatterns = { QStringLiteral("do-not-keep") };
        prefs->capture().setRules(rules);
        QObject::connect(&model->capture(), &CaptureRoad::captured, [this] { ++captured; });
        QObject::connect(
            &model->capture(), &CaptureRoad::skipped, [this](const QString& notice) { notices.append(notice); });
    }

    // Another application copies the text; waits until the road has ended in `done`.
    void copy(const QByteArray& text, const std::function<bool()>& done)
    {
        const qint64 before = board->changeCount();
        clients.copy("UTF8_STRING", text);
        ASSERT_TRUE(QTest::qWaitFor([&] { return board->changeCount() != before; }, 10000));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return done() && model->capture().pendingCaptures() == 0 && !model->history().isRefreshing(); },
            10000));
    }
    void copyStored(const QByteArray& text)
    {
        const int before = captured;
        copy(text, [&] { return captured > before; });
    }
    void copySkipped(const QByteArray& text)
    {
        const qsizetype before = notices.size();
        copy(text, [&] { return notices.size() > before; });
    }

    XClients clients;
    int captured = 0;
    QStringList notices;
};

TEST_F(AppModelX11Test, CopiesFromOtherApplicationsTakeTheWholeRoad)
{
    copyStored("first copy");
    copyStored("second copy");
    EXPECT_EQ(listed(), QStringList({ QStringLiteral("second copy"), QStringLiteral("first copy") }));
    EXPECT_EQ(model->history().clips().first().sourceID, editor.identifier);

    copySkipped("4111 1111 1111 1111");
    copySkipped("token ghp_abcdefghijklmnopqrstuvwxyz0123456789AB");
    copySkipped("please do-not-keep this");
    EXPECT_EQ(notices,
        QStringList({ QStringLiteral("Not saved \u00b7 looks like a card number"),
            QStringLiteral("Not saved \u00b7 looks like an access token"),
            QStringLiteral("Not saved \u00b7 matches \u201Cdo-not-keep\u201D") }));
    EXPECT_EQ(model->history().clips().size(), 2);
    EXPECT_EQ(captured, 2);
}

TEST_F(AppModelX11Test, ATrackedLinkIsStoredCleanAndPutBackOnTheClipboardOnce)
{
    copyStored("https://example.com/article?id=42&utm_source=news&fbclid=abc");
    EXPECT_EQ(listed(), QStringList { QStringLiteral("https://example.com/article?id=42") });
    EXPECT_EQ(XClients::paste("UTF8_STRING").data, "https://example.com/article?id=42");

    // Our own write is never taken as a copy: the next foreign copy is the only new capture.
    copyStored("after the link");
    EXPECT_EQ(captured, 2);
    EXPECT_EQ(listed(),
        QStringList({ QStringLiteral("after the link"), QStringLiteral("https://example.com/article?id=42") }));
}

TEST_F(AppModelX11Test, AutoPinAndExcludedApplications)
{
    const Board pinboard = store->createBoard(QStringLiteral("From the editor"), 4).result().value();
    CaptureRules rules = prefs->capture().rules();
    rules.autoPin = { { editor.identifier, editor.name, pinboard.id } };
    prefs->capture().setRules(rules);
    copyStored("pinned on arrival");
    ASSERT_EQ(model->history().clips().size(), 1);
    EXPECT_EQ(model->history().clips().first().boardIDs, QStringList { pinboard.id });

    model->captureSwitch().setExcludedText(QStringLiteral("org.example.Vault"));
    front.front = RunningApplication { QStringLiteral("org.example.Vault"), QStringLiteral("Vault"), 902 };
    const int reads = board->dataReads;
    const int opened = board->opened;
    const qint64 before = board->changeCount();
    clients.copy("UTF8_STRING", "hunter2 from the vault");
    ASSERT_TRUE(QTest::qWaitFor([&] { return board->changeCount() != before; }, 10000));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return board->opened > opened && !model->capture().monitor().isReading(); }, 10000));
    EXPECT_EQ(board->dataReads, reads) << "nothing of the excluded copy was read";

    front.front = editor;
    copyStored("back in the editor");
    EXPECT_EQ(listed(), QStringList({ QStringLiteral("back in the editor"), QStringLiteral("pinned on arrival") }));
}

} // namespace
