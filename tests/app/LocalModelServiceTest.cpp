#include "app/AIAssistant.h"
#include "platform/PlatformTexts.h"
#include "platform/x11/OllamaLanguageModel.h"
#include "support/FutureWaits.h"
#include "support/ScriptedModelService.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

namespace velmo::test {

namespace {
    struct LocalModelRunEnd {
        QString answer;
        bool finished = false;
        std::optional<LanguageModelRun::Error> error;
    };

    LocalModelRunEnd localModelFollow(LanguageModelRun* run)
    {
        LocalModelRunEnd end;
        QObject::connect(run, &LanguageModelRun::progressed, run, [&](const QString& text) { end.answer = text; });
        QObject::connect(run, &LanguageModelRun::finished, run, [&] { end.finished = true; });
        QObject::connect(run, &LanguageModelRun::failed, run, [&](LanguageModelRun::Error e) { end.error = e; });
        // Some runs stream 64 MiB, which takes a while under ThreadSanitizer; a run that never ends still fails.
        EXPECT_TRUE(QTest::qWaitFor([&] { return end.finished || end.error; }, 90'000));
        delete run;
        return end;
    }
} // namespace

TEST(LocalModelServiceAddress, OnlyLoopbackAddressesAreTaken)
{
    struct Case {
        const char* address;
        std::optional<QString> host;
        quint16 port;
    };
    const QList<Case> cases {
        { "127.0.0.1:11434", QStringLiteral("127.0.0.1"), 11434 },
        { "127.0.0.1", QStringLiteral("127.0.0.1"), 11434 },
        { " 127.8.9.10:80 ", QStringLiteral("127.8.9.10"), 80 },
        { "localhost:3000", QStringLiteral("127.0.0.1"), 3000 },
        { "http://127.0.0.1:11500", QStringLiteral("127.0.0.1"), 11500 },
        { "http://[::1]:8080/", QStringLiteral("::1"), 8080 },
        { "[::1]:11434", QStringLiteral("::1"), 11434 },
        { "::1", QStringLiteral("::1"), 11434 },
        { "::ffff:127.0.0.1", QStringLiteral("127.0.0.1"), 11434 },
        { "10.0.0.5:11434", std::nullopt, 0 },
        { "0.0.0.0:11434", std::nullopt, 0 },
        { "192.168.1.20", std::nullopt, 0 },
        { "::ffff:10.0.0.1", std::nullopt, 0 },
        { "[fe80::1]:11434", std::nullopt, 0 },
        { "::", std::nullopt, 0 },
        { "example.com:11434", std::nullopt, 0 },
        { "models.local", std::nullopt, 0 },
        { "http://127.0.0.1.nip.io:11434", std::nullopt, 0 },
        { "https://127.0.0.1:11434", std::nullopt, 0 },
        { "http://user@127.0.0.1:11434", std::nullopt, 0 },
        { "http://127.0.0.1:11434/api", std::nullopt, 0 },
        { "127.0.0.1:99999", std::nullopt, 0 },
        { "", std::nullopt, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const auto address = OllamaLanguageModel::loopbackAddress(QString::fromUtf8(c.address));
        ASSERT_EQ(address.has_value(), c.host.has_value());
        if (!address)
            continue;
        EXPECT_EQ(address->host, QHostAddress(*c.host));
        EXPECT_EQ(address->port, c.port);
    }
}

TEST(LocalModelServiceAddress, TheConfiguredAddressIsUsedAndAnotherMachineIsRefusedWithoutAConnection)
{
    ScriptedModelService service;
    qputenv("VELMO_AI_ADDRESS", QStringLiteral("localhost:%1").arg(service.port()).toUtf8());
    EXPECT_EQ(OllamaLanguageModel::configuredAddress(), QStringLiteral("localhost:%1").arg(service.port()));
    OllamaLanguageModel configured(OllamaLanguageModel::configuredAddress());
    EXPECT_EQ(waitForResult(configured.availability(), 10'000).state, LanguageModel::State::available);
    qunsetenv("VELMO_AI_ADDRESS");
    EXPECT_EQ(OllamaLanguageModel::configuredAddress(), QStringLiteral("127.0.0.1:11434"));

    // 0.0.0.0 would reach a server listening on every address of this machine: it is refused before that.
    QTcpServer everywhere;
    ASSERT_TRUE(everywhere.listen(QHostAddress::AnyIPv4));
    OllamaLanguageModel refused(QStringLiteral("0.0.0.0:%1").arg(everywhere.serverPort()));
    EXPECT_TRUE(refused.refused());
    AIAssistant assistant(refused, QStringLiteral("en"));
    const AIAssistant::Status status = waitForResult(assistant.status(), 10'000);
    EXPECT_EQ(status.state, LanguageModel::State::unavailable);
    EXPECT_EQ(status.sentence, PlatformTexts::aiNotLoopback());
    const LocalModelRunEnd end = localModelFollow(assistant.run(AIAction::summarize, QStringLiteral("text")));
    ASSERT_TRUE(end.error);
    EXPECT_EQ(AIAssistant::message(*end.error), AIAssistant::genericFailure);
    // A connection of our own after the run's end: once the server holds it, one the run made would be there too.
    QTcpSocket marker;
    marker.connectToHost(QHostAddress::LocalHost, everywhere.serverPort());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return everywhere.hasPendingConnections() && marker.state() == QAbstractSocket::ConnectedState; },
        10'000));
    QTcpSocket* first = everywhere.nextPendingConnection();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->peerPort(), marker.localPort()) << "the refused address was connected to";
    EXPECT_FALSE(everywhere.hasPendingConnections());
}

// What the model is given is cut at 6000 user-perceived characters, found without reading all of a long text.
TEST(LocalModelServiceInput, ALongTextIsCutAtItsGraphemes)
{
    const QString huge(16 << 20, QLatin1Char('a'));
    EXPECT_EQ(AIAssistant::prefixLength(huge), 6000);
    EXPECT_FALSE(AIAssistant::withinInputLimit(huge));

    // One character with 30,000 combining accents, then more: the window grows until the cluster has ended.
    const QString accented = QStringLiteral("e") + QString(30'000, QChar(0x0301)) + QStringLiteral("xyz");
    EXPECT_EQ(AIAssistant::prefixLength(accented, 1), 30'001);
    EXPECT_EQ(AIAssistant::prefixLength(accented, 2), 30'002);
    EXPECT_EQ(AIAssistant::prefixLength(accented, 4), accented.size());
    EXPECT_EQ(AIAssistant::prefixLength(accented, 0), 0);

    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
    EXPECT_TRUE(AIAssistant::withinInputLimit(flag.repeated(6000)));
    EXPECT_FALSE(AIAssistant::withinInputLimit(flag.repeated(6001)));
    EXPECT_TRUE(AIAssistant::withinInputLimit(QString(6000, QLatin1Char('b'))));
    EXPECT_FALSE(AIAssistant::withinInputLimit(QString(6001, QLatin1Char('b'))));

    ScriptedModelService service;
    OllamaLanguageModel model(service.port());
    AIAssistant assistant(model, QStringLiteral("en"));
    const LocalModelRunEnd end = localModelFollow(assistant.run(AIAction::summarize, flag.repeated(8000)));
    EXPECT_TRUE(end.finished);
    EXPECT_EQ(service.lastGenerate.value(QStringLiteral("prompt")).toString(), flag.repeated(6000));
    localModelFollow(assistant.run(AIAction::summarize, huge));
    EXPECT_EQ(service.lastGenerate.value(QStringLiteral("prompt")).toString(), huge.left(6000));
}

// A service that keeps sending blank lines is cut off once the stream passes its cap.
TEST(LocalModelServiceInput, AnEndlessStreamOfNothingEnds)
{
    ScriptedModelService service;
    const QByteArray blanks(1 << 20, '\n');
    service.script.clear();
    for (int i = 0; i < OllamaLanguageModel::maxStreamBytes / blanks.size() + 2; ++i)
        service.script.append({ blanks, 0 });
    service.script.prepend({ ScriptedModelService::piece(QStringLiteral("Start")), 0 });
    service.hang = true;
    OllamaLanguageModel model(service.port());
    AIAssistant assistant(model, QStringLiteral("en"));
    const LocalModelRunEnd end = localModelFollow(assistant.run(AIAction::summarize, QStringLiteral("text")));
    EXPECT_FALSE(end.finished);
    ASSERT_TRUE(end.error);
    EXPECT_EQ(*end.error, LanguageModelRun::Error::other);
    EXPECT_EQ(end.answer, QStringLiteral("Start"));
}

// A run closed before the service has listed its models (the bubble went at once) asks nothing afterwards.
TEST(LocalModelServiceInput, ARunDestroyedBeforeTheModelListArrivesAsksNothing)
{
    ScriptedModelService service;
    OllamaLanguageModel model(service.port());
    delete model.generate(QStringLiteral("Be brief."), QStringLiteral("text"));
    const QFuture<LanguageModel::Availability> later = model.availability();
    ASSERT_TRUE(QTest::qWaitFor([&] { return later.isFinished(); }, 10'000));
    EXPECT_EQ(later.result().state, LanguageModel::State::available);
    // A run of our own, followed to its end, asks after the closed one would have: only its request arrives.
    EXPECT_TRUE(localModelFollow(model.generate(QStringLiteral("Be brief."), QStringLiteral("marker"))).finished);
    EXPECT_EQ(service.generateCount, 1);
    EXPECT_EQ(service.lastGenerate.value(QStringLiteral("prompt")).toString(), QStringLiteral("marker"));
}

} // namespace velmo::test
