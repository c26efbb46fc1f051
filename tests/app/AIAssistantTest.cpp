/*
 * Checks the action lists, the input cut and the failure sentences directly, then drives
 * AIAssistant through OllamaLanguageModel against a scripted local service.
 * aiAssistantTestAnswers() sets what that service replies, and follow() spins the event loop until
 * a run ends and returns what it reported as an Outcome. Tests then compare the outcome, and where
 * the request matters, the last one the service received. The chosen model also depends on an
 * environment variable, which is shared by the whole process.
 */
#include "app/services/AIAssistant.h"
#include "platform/PlatformTexts.h"
#include "platform/ai/OllamaLanguageModel.h"
#include "support/FutureWaits.h"
#include "support/ScriptedModelService.h"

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

// The service's answers for the tests below.
enum class AIAssistantTestAnswer { answer, slow, failing, busy, endless };

// Puts the service into one of the modes, and may be called again on the same service between
// runs.
void aiAssistantTestAnswers(ScriptedModelService& service, AIAssistantTestAnswer answer)
{
    // Back to a good answer first, since a mode sets only what differs: after slow, a busy service
    // would otherwise stay silent and never send its 503.
    service.status = 200;
    service.silent = false;
    service.script = ScriptedModelService::answer({ "Short", " answer." });
    switch (answer) {
    case AIAssistantTestAnswer::answer:
        return;
    case AIAssistantTestAnswer::slow:
        service.silent = true; // never answers
        return;
    case AIAssistantTestAnswer::failing:
        service.status = 500;
        service.script = { { "{\"error\":\"model runner crashed\"}", 0 } };
        return;
    case AIAssistantTestAnswer::busy:
        service.status = 503;
        service.script = { { "{\"error\":\"server busy, please try again\"}", 0 } };
        return;
    case AIAssistantTestAnswer::endless: {
        // Over 4 MiB of answer in small pieces, 100 lines of 4 KiB every 10 ms: no read is large on its own.
        const QByteArray line = ScriptedModelService::piece(QString(4096, QLatin1Char('y')));
        // 11 chunks of 100 lines of 4096 characters make 4,505,600 characters, just over the cap
        // of 4,194,304; ten chunks would give 4,096,000 and stay under it.
        service.script.clear();
        for (int i = 0; i < 11; ++i)
            service.script.append({ line.repeated(100), 10 });
        // With this closing line a run that ignored the cap would finish normally, and the test
        // would fail on that rather than wait for the timeout.
        service.script.append({ ScriptedModelService::done(), 10 });
        return;
    }
    }
}

// What one run reported. If neither finished nor error is set, the run did not end within
// follow()'s wait.
struct Outcome {
    // The first few progress texts, their count and the latest: each text is the whole answer so far, so keeping
    // every one of a long answer would cost the square of its length.
    static constexpr qsizetype keptProgress = 8;
    QStringList progress;
    qsizetype progressCount = 0;
    qsizetype lastProgressLength = 0; // the answer so far, in characters (the answers here are ASCII)
    bool finished = false;
    std::optional<LanguageModelRun::Error> error;
};

// Takes ownership of the run and deletes it. The run must not report anything before it is
// returned to the caller, because signals sent before the connections below would be missed.
Outcome follow(LanguageModelRun* run)
{
    Outcome outcome;
    QObject::connect(run, &LanguageModelRun::progressed, run, [&](const QString& text) {
        if (outcome.progress.size() < Outcome::keptProgress)
            outcome.progress.append(text);
        ++outcome.progressCount;
        outcome.lastProgressLength = text.size(); // a copy held here would make the run copy its answer each piece
    });
    QObject::connect(run, &LanguageModelRun::finished, run, [&]() { outcome.finished = true; });
    QObject::connect(run, &LanguageModelRun::failed, run, [&](LanguageModelRun::Error e) { outcome.error = e; });
    // An endless answer streams up to its cap, which takes a while under ThreadSanitizer; a run that never ends
    // still fails.
    EXPECT_TRUE(QTest::qWaitFor([&]() { return outcome.finished || outcome.error; }, 90'000));
    // The slots hold references to the local outcome, so the run and its connections go before
    // this function returns.
    delete run;
    return outcome;
}

} // namespace

TEST(AIActionsTest, ListsPerLanguageAndForCode)
{
    // English has no translateLocal entry, as there would be nothing to translate into; another
    // language gets it as an eighth action at the end.
    EXPECT_EQ(AIActions::actions(false, "en").size(), 7);
    const auto german = AIActions::actions(false, "de");
    ASSERT_EQ(german.size(), 8);
    EXPECT_EQ(german.last(), AIAction::translateLocal);
    EXPECT_EQ(AIActions::title(german.last(), "de"), "Translate to Deutsch");
    EXPECT_EQ(AIActions::instruction(german.last(), "de"), "Translate the text into Deutsch.");
    // An unknown language code still gives a usable title.
    EXPECT_EQ(AIActions::title(AIAction::translateLocal, "zz"), "Translate to Your Language");
    // Code has its own short list, with no translation even for German.
    EXPECT_EQ(AIActions::actions(true, "de"), (QList<AIAction> { AIAction::explainCode, AIAction::summarize }));
    EXPECT_EQ(AIActions::fromId("friendlier"), AIAction::friendlier);
    EXPECT_FALSE(AIActions::fromId("Friendlier"));
    // Each id must lead back to its action. The loop counts on explainCode being the last
    // enumerator and on values without gaps from 0, so an action added after it would go
    // unchecked.
    for (int i = 0; i <= static_cast<int>(AIAction::explainCode); ++i)
        EXPECT_EQ(AIActions::fromId(AIActions::id(static_cast<AIAction>(i))), static_cast<AIAction>(i));
}

TEST(AIActionsTest, InputIsCutTo6000UserPerceivedCharacters)
{
    EXPECT_EQ(AIAssistant::prefix(QString(10'000, 'a')).size(), 6000);
    // A flag is two code points in four UTF-16 units, and counts as one character.
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
    // 6100 flags are 24,400 UTF-16 units, and the cut keeps 6000 flags, or 24,000 units. A cut at
    // 6000 units would keep only 1500 flags.
    QString flags;
    for (int i = 0; i < 6100; ++i)
        flags += flag;
    EXPECT_EQ(AIAssistant::prefix(flags), flags.left(6000 * 4));
    EXPECT_EQ(AIAssistant::prefix("short"), "short");
}

// message() words the error of a run, sentence() the reason why the model is unavailable. Being
// rate limited and timing out share one sentence on purpose of the check below.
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
    ScriptedModelService service;
    service.models = QStringList { "tiny:latest", "other:latest" };
    OllamaLanguageModel model(service.port());
    AIAssistant assistant(model, "en");
    EXPECT_EQ(waitForResult(assistant.status(), 10'000).state, LanguageModel::State::available);
    // 7000 characters go in so that the prompt check below sees the cut to 6000 applied to a real
    // request.
    const Outcome outcome = follow(assistant.run(AIAction::summarize, QString(7000, 'x')));
    EXPECT_TRUE(outcome.finished);
    // Each progress text is the whole answer so far, not just the new piece.
    EXPECT_EQ(outcome.progress, (QStringList { "Short", "Short answer." }));
    EXPECT_EQ(outcome.progressCount, 2);
    // With the variable unset the first listed model is used, so this test needs an environment
    // that does not set it beforehand.
    EXPECT_EQ(service.lastGenerate.value("model").toString(), "tiny:latest");
    EXPECT_EQ(service.lastGenerate.value("prompt").toString().size(), 6000);
    EXPECT_EQ(service.lastGenerate.value("system").toString(), assistant.instructions(AIAction::summarize));
    EXPECT_TRUE(service.lastGenerate.value("system").toString().startsWith(AIAssistant::instructionsPrefix));

    // The name matches without its tag, "other" finding "other:latest". The model object already
    // exists, so the variable must be read after construction.
    qputenv("VELMO_AI_MODEL", "other");
    follow(assistant.run(AIAction::shorter, "text"));
    EXPECT_EQ(service.lastGenerate.value("model").toString(), "other:latest");
    // A named model that is not installed makes the status unavailable; it does not fall back to
    // the first one listed.
    qputenv("VELMO_AI_MODEL", "missing");
    const auto status = waitForResult(assistant.status(), 10'000);
    EXPECT_EQ(status.state, LanguageModel::State::unavailable);
    EXPECT_EQ(status.sentence, PlatformTexts::aiNoModel());
    // Left set, the variable would reach later tests in the same process.
    qunsetenv("VELMO_AI_MODEL");
}

TEST(AIAssistantService, ASlowOrFailingServiceGivesItsSentence)
{
    ScriptedModelService service;
    // A silent service sends nothing that could end a run, so the slow case rests on the short
    // limits given here.
    OllamaLanguageModel model(service.port(), std::chrono::seconds(2), std::chrono::milliseconds(300));
    AIAssistant assistant(model, "en");
    struct Case {
        AIAssistantTestAnswer mode;
        QString sentence;
    };
    // Slow and busy expect the same sentence, so this comparison does not tell a timeout from a
    // rate limit.
    for (const Case& c : { Case { AIAssistantTestAnswer::slow, PlatformTexts::aiBusy() },
             Case { AIAssistantTestAnswer::busy, PlatformTexts::aiBusy() },
             Case { AIAssistantTestAnswer::failing, AIAssistant::genericFailure } }) {
        aiAssistantTestAnswers(service, c.mode);
        const Outcome outcome = follow(assistant.run(AIAction::formal, "Dear team"));
        EXPECT_FALSE(outcome.finished);
        // An ASSERT, because the error is dereferenced next; a failure here leaves the whole test,
        // remaining cases included.
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(AIAssistant::message(*outcome.error), c.sentence);
    }
}

// A service whose answer never ends is cut off at the answer's cap, as one long piece is.
TEST(AIAssistantService, AnAnswerBeyondTheCapEndsTheRun)
{
    ScriptedModelService service;
    aiAssistantTestAnswers(service, AIAssistantTestAnswer::endless);
    OllamaLanguageModel model(service.port());
    AIAssistant assistant(model, "en");
    const Outcome outcome = follow(assistant.run(AIAction::summarize, "text"));
    EXPECT_FALSE(outcome.finished);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(*outcome.error, LanguageModelRun::Error::contextSizeExceeded);
    // Some text must have streamed before the cut. Without this check a run that failed at once
    // would leave the length at 0 and pass the limit below.
    ASSERT_GT(outcome.progressCount, 0);
    EXPECT_LE(outcome.lastProgressLength, 4 << 20);
}

TEST(AIAssistantService, WithNoServiceTheModelIsUnavailable)
{
    quint16 port;
    {
        // Listening without a port number lets the system pick a free one. The server closes at
        // the end of this block, leaving a port on which nothing listens.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        port = closed.serverPort();
    }
    OllamaLanguageModel model(port);
    AIAssistant assistant(model, "en");
    const auto status = waitForResult(assistant.status(), 10'000);
    EXPECT_EQ(status.state, LanguageModel::State::unavailable);
    EXPECT_EQ(status.sentence, PlatformTexts::aiNoService());
    // A run may be started although the status is unavailable. It then fails with the generic
    // sentence, while the status names the missing service.
    const Outcome outcome = follow(assistant.run(AIAction::summarize, "text"));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(AIAssistant::message(*outcome.error), AIAssistant::genericFailure);
    EXPECT_TRUE(model.endpoint("/api/tags").host() == "127.0.0.1");
}
