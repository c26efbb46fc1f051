/*
 * Asks a language model service on this machine for its models and streams generated text from it
 * over HTTP. A run first looks up a model name, then posts the prompt and cuts the reply into
 * lines of JSON, reporting the text gathered so far after each piece. Success, failure and
 * cancellation all go through the same teardown, which marks the run as ended and lets go of the
 * reply; later steps test that mark before they touch the reply. The model lookup and the
 * availability check apply the same rule for choosing a model, so they must be changed together.
 */
#include "platform/x11/OllamaLanguageModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPromise>
#include <QTimer>
#include <memory>

namespace velmo {

namespace {

    // Redirects are not followed, so a request cannot be led away from this machine. The transfer
    // time-out aborts the reply when no bytes move for that long.
    QNetworkRequest loopbackRequest(const QUrl& url, std::chrono::milliseconds timeout)
    {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setTransferTimeout(static_cast<int>(timeout.count()));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        return request;
    }

    // The order matters: a 503 whose text mentions "context" is still rateLimited. The text counts
    // even with status 200, because an error can arrive in the middle of a stream that began well.
    LanguageModelRun::Error errorFor(int status, const QString& message)
    {
        const QString text = message.toLower();
        if (status == 429 || status == 503 || text.contains(QLatin1String("busy")))
            return LanguageModelRun::Error::rateLimited;
        if (text.contains(QLatin1String("context")) || status == 413)
            return LanguageModelRun::Error::contextSizeExceeded;
        return LanguageModelRun::Error::other;
    }

    // One generation, from model lookup to the last line. m_ended is set once and never cleared,
    // so a run cannot be restarted.
    class OllamaRun final : public LanguageModelRun {
    public:
        OllamaRun(OllamaLanguageModel& model, QNetworkAccessManager& network, QString instructions, QString prompt,
            std::chrono::milliseconds idleTimeout)
            : m_network(network)
            , m_idleTimeout(idleTimeout)
        {
            // The idle timer is only prepared here. Until the prompt is posted, the lookup's own
            // probe time-out limits the wait.
            m_idle.setSingleShot(true);
            m_idle.setInterval(idleTimeout);
            connect(&m_idle, &QTimer::timeout, this, [this]() { end(Error::timedOut); });
            // Started on the next turn, so that the caller can connect first.
            model.model().then(this, [this, &model, instructions, prompt](const QString& name) {
                // The run may have been cancelled while the lookup was under way; nothing must be
                // posted then.
                if (m_ended)
                    return;
                // An empty name means that the list could not be fetched or held no suitable
                // model.
                if (name.isEmpty())
                    return end(Error::other);
                // Streaming makes the service answer with one JSON object per line, which read()
                // relies on.
                const QJsonObject body { { QStringLiteral("model"), name }, { QStringLiteral("system"), instructions },
                    { QStringLiteral("prompt"), prompt }, { QStringLiteral("stream"), true } };
                m_reply
                    = m_network.post(loopbackRequest(model.endpoint(QStringLiteral("/api/generate")), m_idleTimeout),
                        QJsonDocument(body).toJson(QJsonDocument::Compact));
                connect(m_reply, &QIODevice::readyRead, this, &OllamaRun::read);
                connect(m_reply, &QNetworkReply::finished, this, &OllamaRun::complete);
                m_idle.start();
            });
        }
        ~OllamaRun() override { cancel(); }

        // Emits nothing itself, and a repeated call finds no reply left to stop.
        void cancel() override
        {
            m_ended = true;
            m_idle.stop();
            if (m_reply) {
                // Disconnect comes before abort, because abort() emits finished and would lead
                // into complete(). Deletion is deferred since this can run inside one of the
                // reply's own signals.
                m_reply->disconnect(this);
                m_reply->abort();
                m_reply->deleteLater();
                m_reply = nullptr;
            }
        }

    private:
        void read()
        {
            // Each arrival restarts the timer, so it limits the silence between pieces and not the
            // length of the whole answer.
            m_idle.start();
            m_buffer += m_reply->readAll();
            if (m_buffer.size() > maxAnswerBytes)
                return end(Error::contextSizeExceeded);
            qsizetype newline;
            // A piece may end in the middle of a line. After {"response":"Hi"}, a newline and
            // {"resp, the first line is parsed and the last six bytes wait for more. parse() can
            // end the run, hence the test on every round.
            while (!m_ended && (newline = m_buffer.indexOf('\n')) >= 0) {
                const QByteArray line = m_buffer.left(newline).trimmed();
                m_buffer.remove(0, newline + 1);
                if (!line.isEmpty())
                    parse(line);
            }
        }
        // A line that is not a JSON object reads as an empty one and passes without effect.
        void parse(const QByteArray& line)
        {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (object.contains(QLatin1String("error")))
                return end(errorFor(status(), object.value(QLatin1String("error")).toString()));
            const QString fragment = object.value(QLatin1String("response")).toString();
            if (!fragment.isEmpty()) {
                // The answer is bounded as its pieces are: a service that streams without end is cut off.
                m_answerBytes += fragment.toUtf8().size();
                if (m_answerBytes > maxAnswerBytes)
                    return end(Error::contextSizeExceeded);
                m_answer += fragment;
                // Listeners get the whole text so far, not the piece: "Hel" and "lo" are reported
                // as "Hel" and then "Hello".
                Q_EMIT progressed(m_answer);
            }
            // Checked after the text, since the closing line may carry a last piece.
            if (object.value(QLatin1String("done")).toBool()) {
                m_done = true;
                finish();
            }
        }
        // Gives 0 when the reply is gone or no HTTP status was received.
        int status() const
        {
            return m_reply ? m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
        }
        void complete()
        {
            if (m_ended)
                return;
            // The last line may lack its newline, so read() has left it in the buffer. The buffer
            // is not cleared here, because a plain-text error body is needed again below.
            if (!m_buffer.trimmed().isEmpty())
                parse(m_buffer.trimmed());
            // parse() may have ended the run, and m_reply is null from then on.
            if (m_ended)
                return;
            const int code = status();
            // cancel() disconnects before it aborts, so a cancelled reply seen here comes from the
            // transfer time-out.
            if (m_reply->error() == QNetworkReply::OperationCanceledError
                || m_reply->error() == QNetworkReply::TimeoutError)
                return end(Error::timedOut);
            // A redirect, left unfollowed, also ends up here: it carries no network error but its
            // code is not 200.
            if (code != 200 || m_reply->error() != QNetworkReply::NoError)
                return end(errorFor(code, QString::fromUtf8(m_buffer)));
            if (!m_done)
                return end(Error::other); // the stream broke off before its end
        }
        void finish()
        {
            // Teardown comes before the signal, so that listeners meet a run that is already over.
            // end() keeps the same order.
            cancel();
            Q_EMIT finished();
        }
        void end(Error error)
        {
            // The first outcome stands; a later error is dropped.
            if (m_ended)
                return;
            cancel();
            Q_EMIT failed(error);
        }

        // 4 MiB, applied separately to the unparsed buffer and to the collected answer.
        static constexpr qsizetype maxAnswerBytes = 4 << 20;
        QNetworkAccessManager& m_network;
        std::chrono::milliseconds m_idleTimeout;
        // Turns null by itself if the reply is deleted elsewhere.
        QPointer<QNetworkReply> m_reply;
        QTimer m_idle;
        QByteArray m_buffer;
        QString m_answer;
        qsizetype m_answerBytes = 0; // the answer's size in UTF-8, as it arrived
        bool m_done = false;
        bool m_ended = false;
    };

} // namespace

OllamaLanguageModel::OllamaLanguageModel(
    quint16 port, std::chrono::milliseconds probeTimeout, std::chrono::milliseconds idleTimeout)
    : m_port(port)
    , m_probeTimeout(probeTimeout)
    , m_idleTimeout(idleTimeout)
{
    // The service is on this machine: never through a proxy.
    m_network.setProxy(QNetworkProxy::NoProxy);
}

// The numeric loopback address needs no name lookup.
QUrl OllamaLanguageModel::endpoint(const QString& path) const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_port);
    url.setPath(path);
    return url;
}

// Failure is not reported as such: the future then yields an empty name.
QFuture<QString> OllamaLanguageModel::model()
{
    // QPromise cannot be copied; sharing it keeps it alive in the handler after this function has
    // returned.
    auto promise = std::make_shared<QPromise<QString>>();
    promise->start();
    QNetworkReply* reply = m_network.get(loopbackRequest(endpoint(QStringLiteral("/api/tags")), m_probeTimeout));
    const QString wanted = qEnvironmentVariable("VELMO_AI_MODEL");
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, promise, wanted]() {
        reply->deleteLater();
        QString chosen;
        if (reply->error() == QNetworkReply::NoError) {
            // Reads at most 1 MiB. A longer list is cut off, no longer parses and counts as empty.
            const QJsonArray models
                = QJsonDocument::fromJson(reply->read(1 << 20)).object().value(QLatin1String("models")).toArray();
            for (const QJsonValue& entry : models) {
                const QString name = entry.toObject().value(QLatin1String("name")).toString();
                if (name.isEmpty())
                    continue;
                // Without a wanted name the first listed model is taken. With llama3 wanted,
                // llama3 and llama3:latest match, but llama3:8b does not.
                if (wanted.isEmpty() || name == wanted || name == wanted + QLatin1String(":latest")) {
                    chosen = name;
                    break;
                }
            }
        }
        promise->addResult(chosen);
        promise->finish();
    });
    return promise->future();
}

// Tells apart a service that does not answer properly, one that is not ready and one without a
// suitable model.
QFuture<LanguageModel::Availability> OllamaLanguageModel::availability()
{
    auto promise = std::make_shared<QPromise<Availability>>();
    promise->start();
    QNetworkReply* reply = m_network.get(loopbackRequest(endpoint(QStringLiteral("/api/tags")), m_probeTimeout));
    const QString wanted = qEnvironmentVariable("VELMO_AI_MODEL");
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, promise, wanted]() {
        reply->deleteLater();
        Availability answer { State::unavailable, Reason::noService };
        if (reply->error() == QNetworkReply::NoError) {
            const QJsonArray models
                = QJsonDocument::fromJson(reply->read(1 << 20)).object().value(QLatin1String("models")).toArray();
            // The service has answered, so from here on only a missing model can be the reason.
            answer.reason = Reason::noModel;
            for (const QJsonValue& entry : models) {
                const QString name = entry.toObject().value(QLatin1String("name")).toString();
                if (!name.isEmpty()
                    && (wanted.isEmpty() || name == wanted || name == wanted + QLatin1String(":latest"))) {
                    answer = { State::available, Reason::none };
                    break;
                }
            }
        } else if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 503) {
            // Qt reports a 503 as a reply error, so it is recognised in this branch and not among
            // the good answers.
            answer.reason = Reason::notReady;
        }
        promise->addResult(answer);
        promise->finish();
    });
    return promise->future();
}

// The run gets no parent, so the caller has to delete it; deleting it early also cancels it.
LanguageModelRun* OllamaLanguageModel::generate(const QString& instructions, const QString& prompt)
{
    return new OllamaRun(*this, m_network, instructions, prompt, m_idleTimeout);
}

} // namespace velmo
