#include "app/AIAssistant.h"
#include "platform/PlatformTexts.h"
#include "platform/x11/OllamaLanguageModel.h"
#include "support/FutureWaits.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

// A model service on the loopback address that speaks just enough of the Ollama API for the tests.
class FakeModelService {
public:
    enum class Mode { answer, slow, failing, busy, endless };

    FakeModelService()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this]() {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket]() { serve(socket); });
        });
    }
    quint16 port() const { return m_server.serverPort(); }

    Mode mode = Mode::answer;
    QStringList models { "tiny:latest", "other:latest" };
    QJsonObject lastGenerate;

private:
    void serve(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QByteArray head = buffer.left(headerEnd);
        qsizetype length = 0;
        for (const QByteArray& line : head.split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (buffer.size() < headerEnd + 4 + length)
            return;
        const QByteArray body = buffer.mid(headerEnd + 4, length);
        buffer.clear();
        if (head.startsWith("GET /api/tags")) {
            QJsonArray list;
            for (const QString& name : models)
                list.append(QJsonObject { { "name", name } });
            reply(socket, 200, QJsonDocument(QJsonObject { { "models", list } }).toJson(QJsonDocument::Compact));
            return;
        }
        lastGenerate = QJsonDocument::fromJson(body).object();
        switch (mode) {
        case Mode::answer:
            reply(socket, 200,
                "{\"response\":\"Short\",\"done\":false}\n{\"response\":\" answer.\",\"done\":false}\n"
                "{\"response\":\"\",\"done\":true}\n");
            return;
        case Mode::slow:
            return; // never answers
        case Mode::failing:
            reply(socket, 500, "{\"error\":\"model runner crashed\"}");
            return;
        case Mode::busy:
            reply(socket, 503, "{\"error\":\"server busy, please try again\"}");
            return;
        case Mode::endless: {
            // Over 4 MiB of answer in small pieces, 100 lines of 4 KiB every 10 ms: no read is large on its own.
            const QByteArray line = "{\"response\":\"" + QByteArray(4096, 'y') + "\",\"done\":false}\n";
            const QByteArray last = "{\"response\":\"\",\"done\":true}\n";
            constexpr int batches = 11;
            const QByteArray batch = line.repeated(100);
            socket->write("HTTP/1.1 200 X\r\nContent-Type: application/x-ndjson\r\nContent-Length: "
                + QByteArray::number(batch.size() * batches + last.size()) + "\r\nConnection: close\r\n\r\n");
            for (int i = 0; i <= batches; ++i)
                QTimer::singleShot(10 * (i + 1), socket, [socket, batch, last, i]() {
                    if (i < batches) {
                        socket->write(batch);
                        return;
                    }
                    socket->write(last);
                    socket->disconnectFromHost();
                });
            return;
        }
        }
    }
    static void reply(QTcpSocket* socket, int status, const QByteArray& body)
    {
        socket->write("HTTP/1.1 " + QByteArray::number(status)
            + " X\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
            + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

struct Outcome {
    QStringList progress;
    bool finished = false;
    std::optional<LanguageModelRun::Error> error;
};

Outcome follow(LanguageModelRun* run)
{
    Outcome outcome;
    QObject::connect(
        run, &LanguageModelRun::progressed, run, [&](const QString& text) { outcome.progress.append(text); });
    QObject::connect(run, &LanguageModelRun::finished, run, [&]() { outcome.finished = true; });
    QObject::connect(run, &LanguageModelRun::failed, run, [&](LanguageModelRun::Error e) { outcome.error = e; });
    EXPECT_TRUE(QTest::qWaitFor([&]() { return outcome.finished || outcome.error; }, 15'000));
    delete run;
    return outcome;
}

} // namespace

TEST(AIActionsTest, ListsPerLanguageAndForCode)
{
    EXPECT_EQ(AIActions::actions(false, "en").size(), 7);
    const auto german = AIActions::actions(false, "de");
    ASSERT_EQ(german.size(), 8);
    EXPECT_EQ(german.last(), AIAction::translateLocal);
    EXPECT_EQ(AIActions::title(german.last(), "de"), "Translate to Deutsch");
    EXPECT_EQ(AIActions::instruction(german.last(), "de"), "Translate the text into Deutsch.");
    EXPECT_EQ(AIActions::title(AIAction::translateLocal, "zz"), "Translate to Your Language");
    EXPECT_EQ(AIActions::actions(true, "de"), (QList<AIAction> { AIAction::explainCode, AIAction::summarize }));
    EXPECT_EQ(AIActions::fromId("friendlier"), AIAction::friendlier);
    EXPECT_FALSE(AIActions::fromId("Friendlier"));
    for (int i = 0; i <= static_cast<int>(AIAction::explainCode); ++i)
        EXPECT_EQ(AIActions::fromId(AIActions::id(static_cast<AIAction>(i))), static_cast<AIAction>(i));
}

TEST(AIActionsTest, InputIsCutTo6000UserPerceivedCharacters)
{
    EXPECT_EQ(AIAssistant::prefix(QString(10'000, 'a')).size(), 6000);
    // A flag is two code points in four UTF-16 units, and counts as one character.
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
    QString flags;
    for (int i = 0; i < 6100; ++i)
        flags += flag;
    EXPECT_EQ(AIAssistant::prefix(flags), flags.left(6000 * 4));
    EXPECT_EQ(AIAssistant::prefix("short"), "short");
}

TEST(AIActionsTest, EveryFailureHasItsSentence)
{
    using E = LanguageModelRun::Error;
    EXPECT_EQ(AIAssistant::message(E::contextSizeExceeded), PlatformTexts::aiTooLong());
    EXPECT_EQ(AIAssistant::message(E::rateLimited), PlatformTexts::aiBusy());
    EXPECT_EQ(AIAssistant::message(E::timedOut), PlatformTexts::aiBusy());
    EXPECT_EQ(AIAssistant::message(E::guardrailViolation), PlatformTexts::aiGuardrail());
    EXPECT_EQ(AIAssistant::message(E::refusal), PlatformTexts::aiRefusal());
    EXPECT_EQ(AIAssistant::message(E::unsupportedLanguage), PlatformTexts::aiUnsupportedLanguage());
    EXPECT_EQ(AIAssistant::message(E::other), "Something went wrong. Try again.");
    EXPECT_EQ(AIAssistant::sentence(LanguageModel::Reason::noService), PlatformTexts::aiNoService());
    EXPECT_EQ(AIAssistant::sentence(LanguageModel::Reason::noModel), PlatformTexts::aiNoModel());
    EXPECT_EQ(AIAssistant::sentence(LanguageModel::Reason::notReady), PlatformTexts::aiNotReady());
    EXPECT_EQ(AIAssistant::sentence(LanguageModel::Reason::other), PlatformTexts::aiUnavailable());
}

TEST(AIAssistantService, ARunAgainstTheLocalServiceStreamsItsText)
{
    FakeModelService service;
    OllamaLanguageModel model(service.port());
    AIAssistant assistant(model, "en");
    EXPECT_EQ(waitForResult(assistant.status(), 10'000).state, LanguageModel::State::available);
    const Outcome outcome = follow(assistant.run(AIAction::summarize, QString(7000, 'x')));
    EXPECT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.progress, (QStringList { "Short", "Short answer." }));
    EXPECT_EQ(service.lastGenerate.value("model").toString(), "tiny:latest");
    EXPECT_EQ(service.lastGenerate.value("prompt").toString().size(), 6000);
    EXPECT_EQ(service.lastGenerate.value("system").toString(), assistant.instructions(AIAction::summarize));
    EXPECT_TRUE(service.lastGenerate.value("system").toString().startsWith(AIAssistant::instructionsPrefix));

    qputenv("VELMO_AI_MODEL", "other");
    follow(assistant.run(AIAction::shorter, "text"));
    EXPECT_EQ(service.lastGenerate.value("model").toString(), "other:latest");
    qputenv("VELMO_AI_MODEL", "missing");
    const auto status = waitForResult(assistant.status(), 10'000);
    EXPECT_EQ(status.state, LanguageModel::State::unavailable);
    EXPECT_EQ(status.sentence, PlatformTexts::aiNoModel());
    qunsetenv("VELMO_AI_MODEL");
}

TEST(AIAssistantService, ASlowOrFailingServiceGivesItsSentence)
{
    FakeModelService service;
    OllamaLanguageModel model(service.port(), std::chrono::seconds(2), std::chrono::milliseconds(300));
    AIAssistant assistant(model, "en");
    struct Case {
        FakeModelService::Mode mode;
        QString sentence;
    };
    for (const Case& c : { Case { FakeModelService::Mode::slow, PlatformTexts::aiBusy() },
             Case { FakeModelService::Mode::busy, PlatformTexts::aiBusy() },
             Case { FakeModelService::Mode::failing, AIAssistant::genericFailure } }) {
        service.mode = c.mode;
        const Outcome outcome = follow(assistant.run(AIAction::formal, "Dear team"));
        EXPECT_FALSE(outcome.finished);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(AIAssistant::message(*outcome.error), c.sentence);
    }
}

// A service whose answer never ends is cut off at the answer's cap, as one long piece is.
TEST(AIAssistantService, AnAnswerBeyondTheCapEndsTheRun)
{
    FakeModelService service;
    service.mode = FakeModelService::Mode::endless;
    OllamaLanguageModel model(service.port());
    AIAssistant assistant(model, "en");
    const Outcome outcome = follow(assistant.run(AIAction::summarize, "text"));
    EXPECT_FALSE(outcome.finished);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(*outcome.error, LanguageModelRun::Error::contextSizeExceeded);
    ASSERT_FALSE(outcome.progress.isEmpty());
    EXPECT_LE(outcome.progress.last().toUtf8().size(), 4 << 20);
}

TEST(AIAssistantService, WithNoServiceTheModelIsUnavailable)
{
    quint16 port;
    {
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        port = closed.serverPort();
    }
    OllamaLanguageModel model(port);
    AIAssistant assistant(model, "en");
    const auto status = waitForResult(assistant.status(), 10'000);
    EXPECT_EQ(status.state, LanguageModel::State::unavailable);
    EXPECT_EQ(status.sentence, PlatformTexts::aiNoService());
    const Outcome outcome = follow(assistant.run(AIAction::summarize, "text"));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(AIAssistant::message(*outcome.error), AIAssistant::genericFailure);
    EXPECT_TRUE(model.endpoint("/api/tags").host() == "127.0.0.1");
}
