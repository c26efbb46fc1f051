// The program's side of the web helper with stand-in helpers (small scripts on the same private line): a
// helper that sends a frame past the limit or dies is stopped, whatever it was asked answers with no picture at
// once, and the next request starts a new helper; a missing helper answers with no picture.
#include "web/WebHelperClient.h"
#include "web/AddressPolicy.h"
#include "web/PageSnapshot.h"

#include "support/TimerMarker.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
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
    helper.render(QUrl(QStringLiteral("https://example.com/")), [&](std::optional<QByteArray>) { answered = true; });
    // The idle limit has passed (its timer started at the request has fired) while the page was being drawn.
    ASSERT_TRUE(test::waitPastTimersOf(300));
    EXPECT_TRUE(helper.running()) << "a helper with a page to draw is not idle";
    helper.abandon();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !helper.running(); }, 5'000)) << "an idle helper is stopped";
    EXPECT_FALSE(answered);
}
