#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

namespace velmo {

// One generation of a language model. Each `progressed` carries the whole answer so far; the run ends with
// exactly one of `finished` and `failed`. cancel() stops it without either signal. Lives on the GUI thread.
class LanguageModelRun : public QObject {
    Q_OBJECT
public:
    enum class Error {
        contextSizeExceeded,
        rateLimited,
        guardrailViolation,
        refusal,
        unsupportedLanguage,
        timedOut,
        other
    };

    using QObject::QObject;
    virtual void cancel() = 0;

Q_SIGNALS:
    void progressed(const QString& answerSoFar);
    void finished();
    void failed(velmo::LanguageModelRun::Error error);
};

// The on-device language model the AI actions use. GUI thread.
class LanguageModel {
public:
    enum class State { available, unavailable, unsupported };
    enum class Reason { none, noService, noModel, notReady, notLoopback, other };
    struct Availability {
        State state = State::unsupported;
        Reason reason = Reason::none;
    };

    virtual ~LanguageModel() = default;
    virtual QFuture<Availability> availability() = 0;
    // A run that the caller owns (parented to nothing); it has not started emitting when returned.
    virtual LanguageModelRun* generate(const QString& instructions, const QString& prompt) = 0;
};

} // namespace velmo
