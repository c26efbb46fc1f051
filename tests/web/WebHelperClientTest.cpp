// The program's side of the web helper with stand-in helpers (small scripts on the same private line): a
// helper that sends a frame past the limit or dies is stopped, whatever it was asked answers with no picture at
// once, and the next request starts a new helper; a missing helper answers with no picture.
#include "web/WebHelperClient.h"
#include "WebTestSupport.h"
#include "web/AddressPolicy.h"
#include "web/PageSnapshot.h"

#include "support/TimerMarker.h"

#include "platform/ProcessTree.h"

#include <QCborValue>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <csignal>
#include <gtest/gtest.h>

using namespace velmo;

namespace {

QString webHelperClientScript(const QTemporaryDir& dir, const QByteArray& body)
{
    const QString path = dir.filePath(QStringLiteral("stand-in-helper"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

std::optional<PageSnapshot::Outcome> webHelperClientWait(const QFuture<PageSnapshot::Outcome>& future, int ms)
{
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, ms))
        return std::nullopt;
    return future.result();
}

// Gone, or a zombie nobody has collected yet (orphans are collected by whoever adopted them).
bool webHelperProcessGone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 1).simplified().startsWith('Z');
}

// Messages of the helper as they travel on the line, written to a file that a stand-in sends.
QString webHelperFrameFile(const QTemporaryDir& dir, const QList<QCborMap>& messages)
{
    QByteArray frames;
    for (const QCborMap& message : messages) {
        const QByteArray body = message.toCborValue().toCbor();
        QByteArray length(4, '\0');
        qToBigEndian(quint32(body.size()), length.data());
        frames += length + body;
    }
    const QString path = dir.filePath(QStringLiteral("frame"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(frames);
    return path;
}

QString webHelperFrameFile(const QTemporaryDir& dir, const QCborMap& message)
{
    return webHelperFrameFile(dir, QList<QCborMap> { message });
}

} // namespace

TEST(WebHelperClientTest, AHelperThatMisbehavesOrDiesIsStoppedAndAnswersAtOnce)
{
    QTemporaryDir dir;
    struct Case {
        const char* what;
        QByteArray script;
    };
    const Case cases[] = {
        // A frame that claims 4 GiB.
        { "an oversized frame", "printf '\\377\\377\\377\\377junk' >&3; exec sleep 30" },
        // A frame whose body is no CBOR map.
        { "a frame that is no map", "printf '\\000\\000\\000\\001\\001' >&3; exec sleep 30" },
        { "a helper that dies", "exit 3" },
    };
    auto policy = std::make_shared<const AddressPolicy>();
    for (const Case& c : cases) {
        WebHelperClient helper({ webHelperClientScript(dir, c.script) }, policy);
        PageSnapshot queue(*policy, helper);
        const auto first
            = webHelperClientWait(queue.enqueue(QUrl(QStringLiteral("https://example.com/")), false), 5'000);
        ASSERT_TRUE(first) << c.what << ": answered long before the budget";
        EXPECT_FALSE(first->picture) << c.what;
        EXPECT_FALSE(helper.running()) << c.what;
        const auto second
            = webHelperClientWait(queue.enqueue(QUrl(QStringLiteral("https://example.org/")), false), 5'000);
        ASSERT_TRUE(second) << c.what;
        EXPECT_EQ(helper.starts(), 2) << c.what << ": the next request starts a new helper";
    }
    WebHelperClient missing({ dir.filePath(QStringLiteral("not-there")) }, policy);
    PageSnapshot queue(*policy, missing);
    const auto none = webHelperClientWait(queue.enqueue(QUrl(QStringLiteral("https://example.com/")), false), 5'000);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->picture);
    EXPECT_EQ(missing.starts(), 0);
}

TEST(WebHelperClientTest, AnIdleHelperIsStoppedAndABusyOneIsNot)
{
    QTemporaryDir dir;
    // Answers nothing and waits: a helper that is busy with the page, or idle once the page is abandoned.
    WebHelperClient helper({ webHelperClientScript(dir, "exec sleep 30") }, std::make_shared<const AddressPolicy>());
    helper.setIdleLimit(std::chrono::milliseconds(300));
    bool answered = false;
    QFuture<SnapshotRenderer::Picture> answer = helper.render(QUrl(QStringLiteral("https://example.com/")));
    answer.then(QtFuture::Launch::Sync, [&](SnapshotRenderer::Picture) { answered = true; });
    // The idle limit has passed (its timer started at the request has fired) while the page was being drawn.
    ASSERT_TRUE(test::waitPastTimersOf(300));
    EXPECT_TRUE(helper.running()) << "a helper with a page to draw is not idle";
    helper.abandon();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !helper.running(); }, 5'000)) << "an idle helper is stopped";
    EXPECT_FALSE(answered);
}

// A helper stopped (SIGSTOP) in the middle of a request answers nothing: once the request outlives its limit,
// the live page fails (it falls back to its stored picture) or the snapshot answers with none, the helper is
// killed, and the next request starts a new one. A live page that has shown itself is left alone.
TEST(WebHelperClientTest, ARequestThatOutlivesItsLimitEndsAndReplacesAStoppedHelper)
{
    QTemporaryDir dir;
    auto policy = std::make_shared<const AddressPolicy>();
    WebHelperClient::Limits limits;
    limits.liveLoad = std::chrono::milliseconds(400);
    for (const bool live : { true, false }) {
        SCOPED_TRACE(live ? "a live page" : "a snapshot");
        WebHelperClient helper({ webHelperClientScript(dir, "exec sleep 60") }, policy);
        helper.setLimits(limits);
        PageSnapshot queue(*policy, helper, std::chrono::milliseconds(400));
        QStringList events;
        QObject::connect(&helper, &WebHelperClient::liveEvent, &helper, [&events](qint64 id, const QCborMap& event) {
            events.append(QString::number(id) + QLatin1Char(' ') + event.value(QStringLiteral("op")).toString());
        });
        std::optional<QFuture<PageSnapshot::Outcome>> snapshot;
        qint64 id = 0;
        if (live)
            id = helper.startLive(QUrl(QStringLiteral("https://example.com/")), QSize(640, 400), 0);
        else
            snapshot = queue.enqueue(QUrl(QStringLiteral("https://example.com/")), false);
        const qint64 pid = helper.helperPid();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid_t(pid), SIGSTOP), 0);
        if (live) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !events.isEmpty(); }, 10'000)) << "still loading";
            EXPECT_EQ(events, QStringList { QString::number(id) + QStringLiteral(" liveFail") });
        } else {
            const auto outcome = webHelperClientWait(*snapshot, 10'000);
            ASSERT_TRUE(outcome);
            EXPECT_FALSE(outcome->picture);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return webHelperProcessGone(pid); }, 5'000)) << "the stopped helper lives";
        EXPECT_FALSE(helper.running());
        helper.startLive(QUrl(QStringLiteral("https://example.org/")), QSize(640, 400), 0);
        EXPECT_EQ(helper.starts(), 2);
    }

    // A page that has shown itself (its first content came) stays past the limit, and so does its helper.
    const QString committed = webHelperFrameFile(
        dir, QCborMap { { QStringLiteral("op"), QStringLiteral("liveCommit") }, { QStringLiteral("id"), 1 } });
    WebHelperClient helper(
        { webHelperClientScript(dir, "cat '" + committed.toUtf8() + "' >&3; exec sleep 60") }, policy);
    helper.setLimits(limits);
    QStringList ops;
    QObject::connect(&helper, &WebHelperClient::liveEvent, &helper,
        [&ops](qint64, const QCborMap& event) { ops.append(event.value(QStringLiteral("op")).toString()); });
    ASSERT_EQ(helper.startLive(QUrl(QStringLiteral("https://example.com/")), QSize(640, 400), 0), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ops.isEmpty(); }, 10'000));
    ASSERT_TRUE(test::waitPastTimersOf(400));
    EXPECT_EQ(ops, QStringList { QStringLiteral("liveCommit") });
    EXPECT_TRUE(helper.running());
}

// A receiver of the helper's event may end the helper from inside it: here the live page is stopped while a
// snapshot that outlived its limit waits for the page to go (the helper is then replaced), or a snapshot is
// abandoned. The line the event came on is still being read; the helper ends all the same, and the next
// request starts a new one.
TEST(WebHelperClientTest, AHelperEndedFromInsideItsOwnEventEndsSafely)
{
    QTemporaryDir dir;
    auto policy = std::make_shared<const AddressPolicy>();
    const QString go = dir.filePath(QStringLiteral("go"));
    const QString committed = webHelperFrameFile(
        dir, QCborMap { { QStringLiteral("op"), QStringLiteral("liveCommit") }, { QStringLiteral("id"), 1 } });
    // Sends its one event once the test says so, and lives on.
    const QString script = webHelperClientScript(dir,
        "while [ ! -e '" + go.toUtf8() + "' ]; do sleep 0.02; done; cat '" + committed.toUtf8()
            + "' >&3; exec sleep 60");
    enum class Ending { stopPageWhileAReplaceWaits, abandonSnapshot };
    for (const Ending ending : { Ending::stopPageWhileAReplaceWaits, Ending::abandonSnapshot }) {
        SCOPED_TRACE(ending == Ending::stopPageWhileAReplaceWaits ? "the page stopped" : "the snapshot abandoned");
        QFile::remove(go);
        WebHelperClient helper({ script }, policy);
        const qint64 id = helper.startLive(QUrl(QStringLiteral("https://example.com/")), QSize(640, 400), 0);
        ASSERT_EQ(id, 1);
        const qint64 pid = helper.helperPid();
        ASSERT_GT(pid, 0);
        (void)helper.render(QUrl(QStringLiteral("https://example.org/")));
        if (ending == Ending::stopPageWhileAReplaceWaits)
            helper.abandon(); // kept while the page shows
        ASSERT_TRUE(helper.running());
        QStringList ops;
        QObject::connect(&helper, &WebHelperClient::liveEvent, &helper, [&](qint64 page, const QCborMap& event) {
            ops.append(event.value(QStringLiteral("op")).toString());
            if (ops.size() > 1)
                return;
            helper.stopLive(page);
            if (ending == Ending::abandonSnapshot)
                helper.abandon();
        });
        QFile marker(go);
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        marker.close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ops.isEmpty(); }, 10'000));
        EXPECT_EQ(ops, QStringList { QStringLiteral("liveCommit") });
        EXPECT_TRUE(QTest::qWaitFor([&] { return webHelperProcessGone(pid); }, 5'000)) << "the helper lives on";
        EXPECT_FALSE(helper.running());
        helper.startLive(QUrl(QStringLiteral("https://example.net/")), QSize(640, 400), 0);
        EXPECT_EQ(helper.starts(), 2);
        EXPECT_TRUE(helper.running());
    }
}

// A link the helper would open in the browser goes on only when its host resolves to addresses the policy
// admits, every one of them; the helper's word and the host's text are not enough. Links are checked in the
// order they came.
TEST(WebHelperClientTest, ALinkToOpenGoesOnOnlyWhenItsHostResolvesToPublicAddresses)
{
    QTemporaryDir dir;
    auto resolver = std::make_shared<test::ScriptedResolver>();
    resolver->answer(QStringLiteral("loopback.example"), { { QStringLiteral("127.0.0.1") } });
    resolver->answer(
        QStringLiteral("mixed.example"), { { QStringLiteral("93.184.216.34"), QStringLiteral("10.0.0.7") } });
    resolver->answer(QStringLiteral("public.example"), { { QStringLiteral("93.184.216.34") } });
    const char* const links[] = {
        "https://loopback.example/a",
        "https://mixed.example/b",
        "https://unresolved.example/c",
        "http://127.0.0.1/d",
        "https://public.example/e",
    };
    QList<QCborMap> frames;
    for (const char* link : links)
        frames.append(QCborMap { { QStringLiteral("op"), QStringLiteral("linkOut") }, { QStringLiteral("id"), 1 },
            { QStringLiteral("url"), QString::fromLatin1(link) } });
    const QString sent = webHelperFrameFile(dir, frames);
    WebHelperClient helper({ webHelperClientScript(dir, "cat '" + sent.toUtf8() + "' >&3; exec sleep 60") },
        std::make_shared<const AddressPolicy>(), resolver);
    QStringList opened;
    QObject::connect(&helper, &WebHelperClient::liveEvent, &helper,
        [&opened](qint64, const QCborMap& event) { opened.append(event.value(QStringLiteral("url")).toString()); });
    ASSERT_EQ(helper.startLive(QUrl(QStringLiteral("https://example.com/")), QSize(640, 400), 0), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 20'000));
    EXPECT_EQ(opened.join(QLatin1Char(' ')).toStdString(), "https://public.example/e");
    EXPECT_EQ(resolver->calls(QStringLiteral("loopback.example")), 1) << "resolved, not read";
}

// The helper runs under the picture helper's limits: no core file, CPU seconds, first in line for the
// out-of-memory killer. Its processes together may hold no more memory than the cap: past it they are all
// killed (the engine's processes are the helper's children), and whatever was asked answers at once.
TEST(WebHelperClientTest, TheHelperRunsUnderLimitsAndItsProcessesAreKilledPastTheMemoryCap)
{
    QTemporaryDir dir;
    auto policy = std::make_shared<const AddressPolicy>();
    const QString report = dir.filePath(QStringLiteral("limits"));
    // Reports its limits, then a child of it holds more and more memory: one line of 1 GiB, never ended.
    WebHelperClient helper({ webHelperClientScript(dir,
                               "{ cat /proc/self/oom_score_adj; ulimit -c; ulimit -t; } > '" + report.toUtf8()
                                   + "'; head -c 1073741824 /dev/zero | tail -n 1; exec sleep 60") },
        policy);
    WebHelperClient::Limits limits;
    limits.residentBytes = qint64(96) << 20;
    limits.memoryCheck = std::chrono::milliseconds(100);
    limits.cpuSeconds = 77;
    helper.setLimits(limits);
    PageSnapshot queue(*policy, helper, std::chrono::seconds(60));
    const auto snapshot = queue.enqueue(QUrl(QStringLiteral("https://example.com/")), false);
    const qint64 pid = helper.helperPid();
    ASSERT_GT(pid, 0);
    QList<qint64> members;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (members = ProcessTree::members(pid)).size() >= 3; }, 10'000));
    const auto outcome = webHelperClientWait(snapshot, 30'000);
    ASSERT_TRUE(outcome) << "the helper outgrew the cap and was left running";
    EXPECT_FALSE(outcome->picture);
    for (const qint64 member : members)
        EXPECT_TRUE(QTest::qWaitFor([&] { return webHelperProcessGone(member); }, 5'000)) << member;
    EXPECT_FALSE(helper.running());

    QFile reported(report);
    ASSERT_TRUE(reported.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(reported.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
        (QStringList { QStringLiteral("500"), QStringLiteral("0"), QStringLiteral("77") }));
}

// The program killed outright (SIGKILL, no chance to stop anything) takes its helper with it.
TEST(WebHelperClientTest, TheHelperDiesWhenTheProgramIsKilled)
{
    QTemporaryDir dir;
    QProcess host;
    host.start(
        QStringLiteral(VELMO_BINARY_DIR "/tests/web/web_helper_host"), { webHelperClientScript(dir, "exec sleep 60") });
    ASSERT_TRUE(host.waitForReadyRead(30'000));
    const qint64 pid = host.readLine().trimmed().toLongLong();
    ASSERT_GT(pid, 0);
    ASSERT_FALSE(webHelperProcessGone(pid));
    host.kill();
    ASSERT_TRUE(host.waitForFinished(10'000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return webHelperProcessGone(pid); }, 5'000)) << "the helper outlived the program";
}
