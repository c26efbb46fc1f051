#include "app/services/AIAssistant.h"
#include "platform/PlatformTexts.h"
#include "platform/ai/OllamaLanguageModel.h"
#include "support/FutureWaits.h"
#include "support/ScriptedModelService.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace velmo::test {

namespace {
    struct LocalModelRunEnd {
        QString answer;
        bool finished = false;
        std::optional<LanguageModelRun::Error> error;
    };

    // Records how a run ends from the moment it is made.
    struct LocalModelWatch {
        explicit LocalModelWatch(LanguageModelRun* watched)
            : run(watched)
        {
            QObject::connect(
                run, &LanguageModelRun::progressed, run, [this](const QString& text) { end.answer = text; });
            QObject::connect(run, &LanguageModelRun::finished, run, [this] { end.finished = true; });
            QObject::connect(run, &LanguageModelRun::failed, run, [this](LanguageModelRun::Error e) { end.error = e; });
        }
        LocalModelRunEnd wait()
        {
            // Some runs stream 64 MiB, which takes a while under ThreadSanitizer; a run that never ends still fails.
            EXPECT_TRUE(QTest::qWaitFor([&] { return end.finished || end.error; }, 90'000));
            delete run;
            return end;
        }
        LanguageModelRun* run;
        LocalModelRunEnd end;
    };

    LocalModelRunEnd localModelFollow(LanguageModelRun* run) { return LocalModelWatch(run).wait(); }

    // A service on its own thread that answers the model list and then, flooding, streams one line without end as
    // fast as loopback carries it (up to 1 GiB), whether or not the client keeps up; or, lying, announces a
    // chunked body and sends plain lines, then waits with the connection open; or sends a chunked answer whose
    // last chunk is followed by trailer lines without end, or whose chunks of one byte each carry an extension of
    // 8 KiB. It counts the bytes it got sent.
    class FloodingModelService {
    public:
        enum class Mode { flooding, lying, endlessTrailers, longExtensions };
        explicit FloodingModelService(Mode mode = Mode::flooding)
            : m_mode(mode)
        {
            m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address {};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof address;
            if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(m_listener, 4) != 0
                || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
                ADD_FAILURE() << "no listening socket";
            m_port = ntohs(address.sin_port);
            m_thread = std::thread([this] { serve(); });
        }
        ~FloodingModelService()
        {
            m_stop = true;
            ::shutdown(m_listener, SHUT_RDWR);
            m_thread.join();
            ::close(m_listener);
        }
        quint16 port() const { return m_port; }
        bool flooding() const { return m_flooding; }
        qint64 sentBytes() const { return m_sent; }

    private:
        void serve()
        {
            while (!m_stop) {
                const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0)
                    return;
                std::string request;
                char chunk[4096];
                while (request.find("\r\n\r\n") == std::string::npos) {
                    const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
                    if (n <= 0)
                        break;
                    request.append(chunk, size_t(n));
                }
                if (request.find("/api/tags") != std::string::npos) {
                    const std::string body = R"({"models":[{"name":"tiny:latest"}]})";
                    send(client,
                        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                            + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                } else if (m_mode == Mode::endlessTrailers || m_mode == Mode::longExtensions) {
                    const std::string head
                        = "HTTP/1.1 200 OK\r\nContent-Type: application/x-ndjson\r\nTransfer-Encoding: chunked\r\n\r\n";
                    const std::string line = "{\"response\":\"Hi\",\"done\":false}\n";
                    char size[16];
                    std::snprintf(size, sizeof size, "%zx\r\n", line.size());
                    const std::string first = head + size + line + "\r\n";
                    const std::string repeated = m_mode == Mode::endlessTrailers
                        ? std::string("X-Trailer: ") + std::string(100, 'y') + "\r\n"
                        : std::string("1;e=") + std::string(8 * 1024, 'x') + "\r\n \r\n";
                    // A small send buffer of our own: what was sent is close to what the client took.
                    const int small = 64 * 1024;
                    ::setsockopt(client, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
                    send(client, m_mode == Mode::endlessTrailers ? first + "0\r\n" : first);
                    m_flooding = true;
                    while (!m_stop && send(client, repeated)) { }
                } else if (m_mode == Mode::lying) {
                    send(client,
                        "HTTP/1.1 200 OK\r\nContent-Type: application/x-ndjson\r\nTransfer-Encoding: chunked\r\n\r\n"
                        "{\"response\":\"Hi\",\"done\":false}\n");
                    m_flooding = true;
                    while (!m_stop)
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                } else {
                    send(client, "HTTP/1.1 200 OK\r\nContent-Type: application/x-ndjson\r\nConnection: close\r\n\r\n");
                    m_flooding = true;
                    const std::string line(1 << 20, 'x');
                    for (int i = 0; i < 1024 && !m_stop && send(client, line); ++i) { }
                }
                ::close(client);
            }
        }
        bool send(int socket, const std::string& bytes)
        {
            size_t sent = 0;
            while (sent < bytes.size()) {
                const ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    return false;
                sent += size_t(n);
                m_sent += n;
            }
            return true;
        }

        Mode m_mode;
        int m_listener = -1;
        quint16 m_port = 0;
        std::atomic<bool> m_stop { false };
        std::atomic<bool> m_flooding { false };
        std::atomic<qint64> m_sent { 0 };
        std::thread m_thread;
    };

    // The peak resident memory of this process in KiB, from the point where it was last reset.
    long localModelPeakKiB()
    {
        std::ifstream status("/proc/self/status");
        std::string key;
        while (status >> key) {
            if (key == "VmHWM:") {
                long kib = 0;
                status >> kib;
                return kib;
            }
        }
        return 0;
    }
    void localModelResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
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

// A service that sends faster than a busy GUI thread reads waits in the network layer, not in memory: the run
// holds at most its read buffer and one line, and ends at the line's cap.
TEST(LocalModelServiceInput, AServiceFasterThanTheReaderIsHeldInABoundedBuffer)
{
    FloodingModelService service;
    OllamaLanguageModel model(service.port());
    AIAssistant assistant(model, QStringLiteral("en"));
    localModelResetPeak();
    const long before = localModelPeakKiB();
    LocalModelWatch watch(assistant.run(AIAction::summarize, QStringLiteral("text")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.flooding(); }, 10'000));
    // The GUI thread is busy elsewhere for a while: what arrives meanwhile must wait in the socket.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const LocalModelRunEnd end = watch.wait();
    ASSERT_TRUE(end.error);
    EXPECT_EQ(*end.error, LanguageModelRun::Error::other);
    EXPECT_LT(localModelPeakKiB() - before, 48 * 1024) << "KiB held while the service flooded";
}

// A service that announces a chunked body and breaks its form is done with at its first line, not at the idle
// limit.
TEST(LocalModelServiceInput, AChunkedBodyThatBreaksItsFormEndsTheRunAtOnce)
{
    FloodingModelService service(FloodingModelService::Mode::lying);
    OllamaLanguageModel model(service.port(), std::chrono::seconds(2), std::chrono::minutes(10));
    AIAssistant assistant(model, QStringLiteral("en"));
    const LocalModelRunEnd end = localModelFollow(assistant.run(AIAction::summarize, QStringLiteral("text")));
    ASSERT_TRUE(end.error);
    EXPECT_EQ(*end.error, LanguageModelRun::Error::other);
    EXPECT_TRUE(end.answer.isEmpty());
}

// Every byte of the answer counts, not only its body: trailer lines without end, or chunks of one byte that each
// carry a long extension, end the run after a few kilobytes, not at the idle limit.
TEST(LocalModelServiceInput, AChunkedBodysFramingIsBounded)
{
    for (const auto mode :
        { FloodingModelService::Mode::endlessTrailers, FloodingModelService::Mode::longExtensions }) {
        SCOPED_TRACE(mode == FloodingModelService::Mode::endlessTrailers ? "endless trailers" : "long extensions");
        FloodingModelService service(mode);
        OllamaLanguageModel model(service.port(), std::chrono::seconds(2), std::chrono::minutes(10));
        AIAssistant assistant(model, QStringLiteral("en"));
        const LocalModelRunEnd end = localModelFollow(assistant.run(AIAction::summarize, QStringLiteral("text")));
        ASSERT_TRUE(end.error);
        EXPECT_EQ(*end.error, LanguageModelRun::Error::other);
        EXPECT_EQ(end.answer, QStringLiteral("Hi"));
        // What the service got sent: what the run read, and what the system's socket buffers held when it closed
        // (the receiving side's grows to a few megabytes); the run used to read gigabytes.
        EXPECT_LT(service.sentBytes(), 16 << 20);
    }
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
