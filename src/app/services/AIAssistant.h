#pragma once

#include "app/services/AIAction.h"
#include "platform/LanguageModel.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <optional>

namespace velmo {

// Runs AI text actions on the on-device language model: whether it can be used, the prompt of an action,
// the answer as it grows, and the sentence for each failure. Keeps no state between runs. GUI thread.
class AIAssistant {
public:
    static constexpr int inputLimit = 6000; // user-perceived characters
    static inline const QString instructionsPrefix = QStringLiteral("You help someone work with text they copied. ");
    static inline const QString instructionsSuffix
        = QStringLiteral(" Reply with the result only: no introduction, no quotation marks, no closing remarks.");
    static inline const QString genericFailure = QStringLiteral("Something went wrong. Try again.");

    struct Status {
        LanguageModel::State state = LanguageModel::State::unsupported;
        QString sentence; // for unavailable
    };

    AIAssistant(LanguageModel& model, QString localLanguageCode = systemLanguageCode());

    // The first preferred UI language reduced to its code; "en" when there is none.
    static QString systemLanguageCode();
    const QString& localLanguageCode() const { return m_localLanguageCode; }

    // Asked again on every call.
    QFuture<Status> status();
    static QString sentence(LanguageModel::Reason reason);

    // Starts the action on the first 6000 characters of the text. The caller owns the run: deleting or
    // cancelling it stops the generation.
    LanguageModelRun* run(AIAction action, const QString& text);
    QString instructions(AIAction action) const;
    static QString message(LanguageModelRun::Error error);
    // The first `limit` grapheme clusters of the text, and their length in UTF-16 units. A long text is read
    // only as far as needed.
    static QString prefix(const QString& text, int limit = inputLimit);
    static qsizetype prefixLength(const QString& text, int limit = inputLimit);
    // The whole text reaches the model: at most `inputLimit` grapheme clusters, counted as prefix() counts.
    static bool withinInputLimit(const QString& text);

private:
    LanguageModel& m_model;
    QString m_localLanguageCode;
};

} // namespace velmo
