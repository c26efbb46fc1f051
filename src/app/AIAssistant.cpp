/*
 * Turns an AI action and a text into a request to a language model, and the model's states and
 * errors into sentences to show. A request pairs instructions, built for the language code given
 * at construction, with the text cut to a limit. Availability is answered through a future, while
 * a run goes back to the caller just as the model returns it.
 */
#include "app/AIAssistant.h"

#include "platform/PlatformTexts.h"

#include <QLocale>
#include <QTextBoundaryFinder>

namespace velmo {

AIAssistant::AIAssistant(LanguageModel& model, QString localLanguageCode)
    : m_model(model)
    , m_localLanguageCode(std::move(localLanguageCode))
{
}

QString AIAssistant::systemLanguageCode()
{
    // Keeps only the language part of the first interface language: pt_BR gives pt. An empty list
    // or the C locale falls back to en.
    const QStringList languages = QLocale::system().uiLanguages();
    if (languages.isEmpty())
        return QStringLiteral("en");
    const QString code = QLocale(languages.first()).name().section(QLatin1Char('_'), 0, 0);
    return code.isEmpty() || code == QLatin1String("C") ? QStringLiteral("en") : code;
}

QString AIAssistant::sentence(LanguageModel::Reason reason)
{
    switch (reason) {
    case LanguageModel::Reason::noService:
        return PlatformTexts::aiNoService();
    case LanguageModel::Reason::noModel:
        return PlatformTexts::aiNoModel();
    case LanguageModel::Reason::notReady:
        return PlatformTexts::aiNotReady();
    case LanguageModel::Reason::none:
    case LanguageModel::Reason::other:
        break;
    }
    return PlatformTexts::aiUnavailable();
}

QFuture<AIAssistant::Status> AIAssistant::status()
{
    // The continuation captures nothing, so it does not need this object when the answer arrives.
    // The sentence stays empty unless the model is unavailable.
    return m_model.availability().then([](const LanguageModel::Availability& availability) {
        Status answer { availability.state, {} };
        if (availability.state == LanguageModel::State::unavailable)
            answer.sentence = sentence(availability.reason);
        return answer;
    });
}

// Counts user-perceived characters, not UTF-16 units, so the cut never splits one: with a limit of
// 1, an e followed by a combining accent is kept whole, two units long. A text that ends before
// the limit comes back unchanged.
QString AIAssistant::prefix(const QString& text, int limit)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype end = 0;
    while (count < limit) {
        const qsizetype next = graphemes.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
        ++count;
    }
    return text.left(end);
}

QString AIAssistant::instructions(AIAction action) const
{
    return instructionsPrefix + AIActions::instruction(action, m_localLanguageCode) + instructionsSuffix;
}

LanguageModelRun* AIAssistant::run(AIAction action, const QString& text)
{
    return m_model.generate(instructions(action), prefix(text));
}

QString AIAssistant::message(LanguageModelRun::Error error)
{
    switch (error) {
    case LanguageModelRun::Error::contextSizeExceeded:
        return PlatformTexts::aiTooLong();
    case LanguageModelRun::Error::rateLimited:
    case LanguageModelRun::Error::timedOut:
        return PlatformTexts::aiBusy();
    case LanguageModelRun::Error::guardrailViolation:
        return PlatformTexts::aiGuardrail();
    case LanguageModelRun::Error::refusal:
        return PlatformTexts::aiRefusal();
    case LanguageModelRun::Error::unsupportedLanguage:
        return PlatformTexts::aiUnsupportedLanguage();
    case LanguageModelRun::Error::other:
        break;
    }
    return genericFailure;
}

} // namespace velmo
