/*
 * Builds the prompt for an AI action, cuts the text to the input limit and hands both to the
 * language model, which returns the run. Model states and run errors are turned into sentences for
 * the user, with a general sentence for causes that have none of their own. The limit counts
 * grapheme clusters, and prefixLength() is the one place that counts them, so run() and
 * withinInputLimit() agree on what fits.
 */
#include "app/services/AIAssistant.h"

#include "platform/PlatformTexts.h"

#include <QLocale>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace velmo {

AIAssistant::AIAssistant(LanguageModel& model, QString localLanguageCode)
    : m_model(model)
    , m_localLanguageCode(std::move(localLanguageCode))
{
}

QString AIAssistant::systemLanguageCode()
{
    const QStringList languages = QLocale::system().uiLanguages();
    if (languages.isEmpty())
        return QStringLiteral("en");
    // QLocale brings the tag into the form language_TERRITORY first, so "de-DE" becomes "de_DE"
    // and then "de". The territory has to go because AIActions::actions() compares the code with a
    // bare "en".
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
    case LanguageModel::Reason::notLoopback:
        return PlatformTexts::aiNotLoopback();
    case LanguageModel::Reason::none:
    case LanguageModel::Reason::other:
        break;
    }
    return PlatformTexts::aiUnavailable();
}

QFuture<AIAssistant::Status> AIAssistant::status()
{
    // The continuation captures nothing and calls only a static method, so it stays valid even if
    // the assistant is gone when the model answers.
    return m_model.availability().then([](const LanguageModel::Availability& availability) {
        Status answer { availability.state, {} };
        if (availability.state == LanguageModel::State::unavailable)
            answer.sentence = sentence(availability.reason);
        return answer;
    });
}

qsizetype AIAssistant::prefixLength(const QString& text, int limit)
{
    if (limit <= 0)
        return 0;
    if (text.size() <= limit)
        return text.size(); // never more clusters than UTF-16 units
    // Boundaries are found in a window from the start that grows until it holds `limit` clusters, so that a
    // long text is not scanned whole. A boundary before the window's end is a true one: it depends only on
    // the text before it and the character after it; the window's own end is not one until it is the text's.
    qsizetype window = qsizetype(limit) * 4 + 64;
    // Each pass counts again from the start of the text. With a limit of 6000 the first window is
    // 24064 units; it doubles until it holds enough clusters or covers the whole text.
    while (true) {
        window = std::min(window, text.size());
        const bool whole = window == text.size();
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text.constData(), window);
        int count = 0;
        qsizetype next;
        while ((next = graphemes.toNextBoundary()) >= 0) {
            // The window may cut a cluster in two, for example between an emoji and its modifier.
            // Counting this end could return a length that splits the cluster, so a larger window
            // is tried instead.
            if (next == window && !whole)
                break;
            if (++count == limit)
                return next;
        }
        if (whole)
            return text.size();
        window *= 2;
    }
}

QString AIAssistant::prefix(const QString& text, int limit) { return text.left(prefixLength(text, limit)); }

// Compares lengths in UTF-16 units, not clusters: 6000 emoji of two units each give 12000 on both
// sides and fit, while 6001 plain letters give 6000 against 6001 and do not.
bool AIAssistant::withinInputLimit(const QString& text) { return prefixLength(text, inputLimit) == text.size(); }

QString AIAssistant::instructions(AIAction action) const
{
    return instructionsPrefix + AIActions::instruction(action, m_localLanguageCode) + instructionsSuffix;
}

LanguageModelRun* AIAssistant::run(AIAction action, const QString& text)
{
    // Longer text is cut without notice here; a caller that wants to tell the user asks
    // withinInputLimit() first.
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
