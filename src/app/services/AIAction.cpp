/*
 * Turns an AI action into its stored name, its title and the instruction for the model, and a
 * stored name back into its action. A constant table holds the fixed texts, while the two texts
 * that name the local language are put together on each call through languageName(). No state is
 * kept between calls.
 */
#include "app/services/AIAction.h"

#include <QLocale>

namespace velmo {

namespace {
    struct Row {
        AIAction action;
        const char* id;
        const char* title;
        const char* instruction;
    };
    // The rows stand in the order of the enum because row() uses the enum value as the index, so a
    // new action needs its row at the same position. The translateLocal row has null texts:
    // title() and instruction() must deal with that action before they reach the table.
    const Row rows[] = {
        { AIAction::summarize, "summarize", "Summarize",
            "Summarize the text in two to four sentences, keeping names, numbers and dates." },
        { AIAction::shorter, "shorter", "Make Shorter",
            "Rewrite the text to be about half as long while keeping its meaning and tone." },
        { AIAction::friendlier, "friendlier", "Make Friendlier",
            "Rewrite the text in a warmer, friendlier tone. Keep the meaning and length." },
        { AIAction::formal, "formal", "Make More Formal",
            "Rewrite the text in a clear, professional tone. Keep the meaning and length." },
        { AIAction::fixGrammar, "fixGrammar", "Fix Spelling & Grammar",
            "Correct spelling, grammar and punctuation. Change nothing else, and keep the original language." },
        { AIAction::bulletPoints, "bulletPoints", "Turn into Bullet Points",
            "Turn the text into a concise bulleted list using \"\u2022 \" bullets." },
        { AIAction::translateEnglish, "translateEnglish", "Translate to English", "Translate the text into English." },
        { AIAction::translateLocal, "translateLocal", nullptr, nullptr },
        { AIAction::explainCode, "explainCode", "Explain This Code",
            "Explain what this code does in plain language, in a short paragraph followed by key points." },
    };
    const Row& row(AIAction action) { return rows[static_cast<int>(action)]; }
} // namespace

QString AIActions::id(AIAction action) { return QString::fromLatin1(row(action).id); }

std::optional<AIAction> AIActions::fromId(const QString& id)
{
    // The match is exact, case included: "summarize" is found, "Summarize" is not.
    for (const Row& r : rows)
        if (id == QLatin1String(r.id))
            return r.action;
    return std::nullopt;
}

QString AIActions::languageName(const QString& code)
{
    const QLocale locale(code);
    // QLocale turns a code it does not know into the C locale, which has no language to name. Of
    // the English codes only the bare "en" passes; "en_GB" gets the placeholder.
    if (code.isEmpty() || locale.language() == QLocale::C
        || (locale.language() == QLocale::English && code != QLatin1String("en")))
        return QStringLiteral("Your Language");
    QString name = locale.nativeLanguageName();
    if (name.isEmpty())
        return QStringLiteral("Your Language");
    // Many languages write their own name in lower case: "fr" yields "français", returned as
    // "Français". The check above guarantees that index 0 exists.
    name[0] = name[0].toUpper();
    return name;
}

QString AIActions::title(AIAction action, const QString& localLanguageCode)
{
    if (action == AIAction::translateLocal)
        return QStringLiteral("Translate to ") + languageName(localLanguageCode);
    return QString::fromUtf8(row(action).title);
}

QString AIActions::instruction(AIAction action, const QString& localLanguageCode)
{
    if (action == AIAction::translateLocal)
        return QStringLiteral("Translate the text into ") + languageName(localLanguageCode) + QLatin1Char('.');
    return QString::fromUtf8(row(action).instruction);
}

QList<AIAction> AIActions::actions(bool forCode, const QString& localLanguageCode)
{
    if (forCode)
        return { AIAction::explainCode, AIAction::summarize };
    QList<AIAction> list { AIAction::summarize, AIAction::shorter, AIAction::friendlier, AIAction::formal,
        AIAction::fixGrammar, AIAction::bulletPoints, AIAction::translateEnglish };
    // Expects a bare language code: "de" gives eight entries and "en" seven, but "en_US" would add
    // a "Translate to Your Language".
    if (localLanguageCode != QLatin1String("en"))
        list.append(AIAction::translateLocal);
    return list;
}

} // namespace velmo
