#pragma once

#include "model/ClipboardPayload.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmo {

// The user's capture rules: which copies are not kept, how a kept text is cleaned, how long copies from
// given applications live and which pinboards they are pinned to. A plain value; its operations are pure
// and may run on any thread.
struct CaptureRules {
    // How long items copied from one application are kept.
    struct AppRetention {
        QString sourceID;
        QString name;
        qint64 minutes = 0;

        QString id() const { return sourceID; }
        bool operator==(const AppRetention&) const = default;
    };

    // A pinboard that items copied from one application are pinned to.
    struct AutoPin {
        QString sourceID;
        QString name;
        QString boardID;

        QString id() const { return sourceID + QStringLiteral("\u2192") + boardID; }
        bool operator==(const AutoPin&) const = default;
    };

    // What becomes of one copy: kept (the given payload, or a cleaned copy of it) or skipped with the
    // phrase that completes "Not saved · ".
    class Outcome {
    public:
        static Outcome keep(ClipboardPayload payload) { return Outcome(std::move(payload), {}, true); }
        static Outcome skip(QString reason) { return Outcome({}, std::move(reason), false); }

        bool isKeep() const { return m_keep; }
        bool isSkip() const { return !m_keep; }
        // The payload to store; empty for a skip.
        const ClipboardPayload& payload() const { return m_payload; }
        // The reason of a skip; empty for a keep.
        const QString& reason() const { return m_reason; }

        bool operator==(const Outcome&) const = default;

    private:
        Outcome(ClipboardPayload payload, QString reason, bool keep)
            : m_payload(std::move(payload))
            , m_reason(std::move(reason))
            , m_keep(keep)
        {
        }
        ClipboardPayload m_payload;
        QString m_reason;
        bool m_keep;
    };

    bool cleanLinks = false;
    bool trimWhitespace = false;
    bool skipOneTimeCodes = false;
    QStringList skipPatterns;
    QList<AppRetention> appRetention;
    QList<AutoPin> autoPin;

    bool operator==(const CaptureRules&) const = default;

    Outcome apply(const ClipboardPayload& payload) const;
    // A skip pattern as the rules read it: trimmed of spaces and tabs at both ends.
    static QString trimmedPattern(const QString& entry);
    // The regular expression of a "/regex/" pattern (one of more than two characters between its slashes'
    // ends); none for a pattern matched as plain text.
    static std::optional<QString> patternExpression(const QString& entry);
    // Whether the pattern can take effect: plain text always, a regular expression when it compiles as the
    // rules compile it.
    static bool patternIsValid(const QString& entry);
    // Source identifier -> seconds its items are kept; the smaller lifetime wins for a repeated identifier.
    QHash<QString, double> retentionPolicy() const;
    // The pinboard ids of the auto-pin rules for the source, in list order.
    QStringList pinboards(const QString& sourceID) const;

    // The stored form: a JSON object with every key always written.
    QByteArray encode() const;
    // Nothing when a key is missing anywhere or a value has another type; unknown keys are ignored.
    static std::optional<CaptureRules> decode(const QByteArray& json);

    // The link without its tracking parameters; the very text when nothing was removed; nothing when the
    // text is not a link with a query.
    static std::optional<QString> cleanURL(const QString& text);
    static const QSet<QString>& trackingParameters();

    // Limits on how much work one skip pattern may do over one text (a pattern that reaches them counts
    // as no match).
    static constexpr quint32 kPatternMatchLimit = 1'000'000;
    static constexpr quint32 kPatternDepthLimit = 10'000;
    static constexpr quint64 kPatternWorkBudget = 20'000'000;
    static constexpr qsizetype kPatternTextLimit = 65'536;
};

} // namespace velmo
