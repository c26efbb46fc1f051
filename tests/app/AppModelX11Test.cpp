// The capture road on a real X server: xclip copies as another application, the real clipboard monitor and
// X11 pasteboard, the real rules and detectors, and a real history file.
#include "app/model/AppModel.h"
#include "app/prefs/Preferences.h"
#include "capture/ClipboardMonitor.h"
#include "capture/DirectPaste.h"
#include "platform/QtScheduler.h"
#include "platform/x11/X11Pasteboard.h"
#include "store/HistoryStore.h"
#include "support/FakeAccessibility.h"
#include "support/FakeApplicationInfo.h"
#include "support/FakeFrontApplication.h"
#include "support/FakeKeyPoster.h"
#include "support/FakeKeyStream.h"
#include "support/FakeNotices.h"
#include "support/FakeSessionMonitor.h"
#include "support/FakeSettingsStore.h"
#include "support/FakeSoundPlayer.h"
#include "support/TempDir.h"
#include "support/XClients.h"

#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

// Passes everything to the real pasteboard and counts the reads of data, to show what was never read.
class CountingPasteboard final : public Pasteboard {
public:
    explicit CountingPasteboard(Pasteboard& real)
        : m_real(real)
    {
        connect(&real, &Pasteboard::changeCountChanged, this, &Pasteboard::changeCountChanged);
    }
    qint64 changeCount() const override { return m_real.changeCount(); }
    std::unique_ptr<PasteboardContents> open(std::stop_token stop) override
    {
        ++opened;
        return std::make_unique<Contents>(m_real.open(std::move(stop)), dataReads);
    }
    using Pasteboard::open;
    bool write(const QList<PasteboardItem>& items, QObject* context, ReadHandler onRead) override
    {
        return m_real.write(items, context, std::move(onRead));
    }

    std::atomic<int> opened { 0 };
    std::atomic<int> dataReads { 0 };

private:
    class Contents final : public PasteboardContents {
    public:
        Contents(std::unique_ptr<PasteboardContents> real, std::atomic<int>& reads)
            : m_real(std::move(real))
            , m_reads(reads)
        {
        }
        qint64 changeCount() override { return m_real->changeCount(); }
        std::optional<QList<QStringList>> items() override { return m_real->items(); }
        std::optional<QByteArray> data(int item, const QString& type) override
        {
            ++m_reads;
            return m_real->data(item, type);
        }
        bool failed() const override { return m_real->failed(); }
        bool expired() const override { return m_real->expired(); }
        QStringList lost() const override { return m_real->lost(); }

    private:
        std::unique_ptr<PasteboardContents> m_real;
        std::atomic<int>& m_reads;
    };
    Pasteboard& m_real;
};

class AppModelX11Test : public ::testing::Test {
protected:
    AppModelX11Test()
    {
        x11 = std::move(*X11Pasteboard::create({ {}, std::chrono::milliseconds(2000) }));
        board = std::make_unique<CountingPasteboard>(*x11);
        store = std::move(
            *HistoryStore::open(dir.filePath(QStringLiteral("history.sqlite")), StorePolicy(2000, 1 << 28, 30))
                 .takeResult());
        direct = std::make_unique<DirectPaste>(scheduler, front, trust, poster, info);
        defaults.setValue(QStringLiteral("captureEnabled"), true);
        prefs = std::make_unique<Preferences>(defaults, sounds);
        CaptureRules rules;
        rules.cleanLinks = true;
        rules.skipPatterns = { QStringLiteral("do-not-keep") };
        prefs->capture().setRules(rules);
        front.front = editor;
        model = std::make_unique<AppModel>(AppModel::Services { store.get(), *prefs, defaults, scheduler, *board, front,
                                               session, trust, keys, poster, *direct, hud },
            false);
        QObject::connect(&model->capture(), &CaptureRoad::captured, [this] { ++captured; });
        QObject::connect(
            &model->capture(), &CaptureRoad::skipped, [this](const QString& notice) { notices.append(notice); });
        QObject::connect(model.get(), &AppModel::changed, [this] { ++changes; });
        EXPECT_TRUE(QTest::qWaitFor(
            [this] { return !model->maintenance().isRepairingSearch() && !model->history().isRefreshing(); }, 10000));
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

    QStringList listed() const
    {
        QStringList texts;
        for (const Clip& clip : model->history().clips())
            texts.append(clip.preview);
        return texts;
    }

    const RunningApplication editor { QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), 901 };
    TempDir dir;
    XClients clients;
    QtScheduler scheduler;
    FakeSettingsStore defaults;
    FakeSoundPlayer sounds;
    FakeFrontApplication front;
    FakeSessionMonitor session;
    FakeAccessibility trust;
    FakeKeyStream keys;
    FakeKeyPoster poster;
    FakeApplicationInfo info;
    FakeNotices hud;
    std::unique_ptr<X11Pasteboard> x11;
    std::unique_ptr<CountingPasteboard> board;
    std::unique_ptr<HistoryStore> store;
    std::unique_ptr<DirectPaste> direct;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<AppModel> model;
    int captured = 0;
    int changes = 0;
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
    const int reads = this->board->dataReads;
    const int opened = this->board->opened;
    const qint64 before = this->board->changeCount();
    clients.copy("UTF8_STRING", "hunter2 from the vault");
    ASSERT_TRUE(QTest::qWaitFor([&] { return this->board->changeCount() != before; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return this->board->opened > opened && !model->capture().monitor().isReading(); }, 10000));
    EXPECT_EQ(this->board->dataReads, reads) << "nothing of the excluded copy was read";

    front.front = editor;
    copyStored("back in the editor");
    EXPECT_EQ(listed(), QStringList({ QStringLiteral("back in the editor"), QStringLiteral("pinned on arrival") }));
}

} // namespace
