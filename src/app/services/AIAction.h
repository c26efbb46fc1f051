#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace velmo {

// The AI text actions, in menu order; the stored value of each is its name.
enum class AIAction {
    summarize,
    shorter,
    friendlier,
    formal,
    fixGrammar,
    bulletPoints,
    translateEnglish,
    translateLocal,
    explainCode
};

namespace AIActions {
    QString id(AIAction action);
    // Exactly the nine names; anything else gives none.
    std::optional<AIAction> fromId(const QString& id);
    // `localLanguageCode` names the language of translateLocal.
    QString title(AIAction action, const QString& localLanguageCode);
    QString instruction(AIAction action, const QString& localLanguageCode);
    // For code: explain, then summarise. Otherwise the seven text actions, and translation into the local
    // language unless that is English.
    QList<AIAction> actions(bool forCode, const QString& localLanguageCode);
    // The capitalised name of the language in its own tongue; "Your Language" when there is none.
    QString languageName(const QString& code);
} // namespace AIActions

} // namespace velmo
