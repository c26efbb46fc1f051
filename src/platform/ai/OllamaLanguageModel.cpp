/*
 * Answers prompts through a model service on this computer. A probe reads the service's list of
 * models and chooses a name; model() and availability() are two readings of that one result.
 * generate() creates a run, which waits for the name, posts the prompt through a
 * LoopbackHttpStream and takes the answer as lines of JSON, each adding text until one says it is
 * done. A run's own endings pass through finish() or end(), which both call cancel() before they
 * emit. An address that is not loopback leaves m_address empty, and then no request is made at
 * all.
 */
#include "platform/ai/OllamaLanguageModel.h"

#include "platform/FutureReply.h"
#include "platform/ai/LoopbackHttpStream.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPromise>
#include <QTimer>
#include <memory>

namespace velmo {

namespace {

    Q_LOGGING_CATEGORY(lcLanguageModel, "app.velmo.platform.ai")

    QNetworkRequest loopbackRequest(const QUrl& url, std::chrono::milliseconds timeout)
    {
        QNetworkRequest request(url);
        // A redirect could name a host off this computer, so none is followed.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setTransferTimeout(static_cast<int>(timeout.count()));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        return request;
    }

    // The status and the words of the message are weighed together, and busy is tested first.
    // Status 500 with "context too long" gives contextSizeExceeded, 503 with no text gives
    // rateLimited, and status 0 with no text gives other.
    LanguageModelRun::Error errorFor(int status, const QString& message)
    {
        const QString text = message.toLower();
        if (status == 429 || status == 503 || text.contains(QLatin1String("busy")))
            return LanguageModelRun::Error::rateLimited;
        if (text.contains(QLatin1String("context")) || status == 413)
            return LanguageModelRun::Error::contextSizeExceeded;
        return LanguageModelRun::Error::other;
    }

    // One generation. It owns its stream and its timer, and m_ended is set once it is over,
    // whether it finished, failed or was cancelled.
    class OllamaRun final : public LanguageModelRun {
    public:
        OllamaRun(
            OllamaLanguageModel& model, QString instructions, QString prompt, std::chrono::milliseconds idleTimeout)
        {
            // Measures silence, not the length of the whole run: read() restarts it with every
            // piece of the body.
            m_idle.setSingleShot(true);
            m_idle.setInterval(idleTimeout);
            connect(&m_idle, &QTimer::timeout, this, [this]() { end(Error::timedOut); });
            // Started on the next turn, so that the caller can connect first.
            if (model.refused()) {
                QTimer::singleShot(0, this, [this]() { end(Error::other); });
                return;
            }
            // The name comes from a fresh probe. The lambda holds the model by reference, so the
            // model must still exist when the name arrives.
            whenReady(model.model(), this, [this, &model, instructions, prompt](const QString& name) {
                // The run may have been cancelled during the probe; without this check a request
                // would go out for a run that is already over.
                if (m_ended)
                    return;
                if (name.isEmpty())
                    return end(Error::other);
                const QJsonObject body { { QStringLiteral("model"), name }, { QStringLiteral("system"), instructions },
                    { QStringLiteral("prompt"), prompt }, { QStringLiteral("stream"), true } };
                const QUrl endpoint = model.endpoint(QStringLiteral("/api/generate"));
                // The endpoint cannot be empty here, since a refused address returned above. At
                // most 256 KiB may wait unread in the stream, and 64 MiB may be read in all.
                m_stream = new LoopbackHttpStream(QHostAddress(endpoint.host()), quint16(endpoint.port()), "POST",
                    endpoint.path(QUrl::FullyEncoded).toLatin1(), QJsonDocument(body).toJson(QJsonDocument::Compact),
                    OllamaLanguageModel::readBufferBytes, OllamaLanguageModel::maxStreamBytes, this);
                connect(m_stream, &LoopbackHttpStream::bodyRead, this, &OllamaRun::read);
                connect(m_stream, &LoopbackHttpStream::ended, this, &OllamaRun::complete);
                // Silence counts from the request on, so the wait for the first piece of the
                // answer falls under the limit too. The probe before it has its own time limit.
                m_idle.start();
            });
        }
        ~OllamaRun() override { cancel(); }

        // May be called more than once, and emits nothing itself.
        void cancel() override
        {
            m_ended = true;
            m_idle.stop();
            if (m_stream) {
                // This can run inside the stream's own bodyRead signal, by way of read(), parse()
                // and finish(). So the stream is disconnected first and deleted later, not under
                // the code that is still emitting.
                m_stream->disconnect(this);
                m_stream->abort();
                m_stream->deleteLater();
                m_stream = nullptr;
            }
        }

    private:
        void read(const QByteArray& bytes)
        {
            m_idle.start();
            // Pieces end anywhere, even inside a UTF-8 character, so bytes are gathered and
            // decoded only as whole lines.
            m_buffer += bytes;
            // The lines are taken in place and the buffer shortened once, not once a line.
            qsizetype start = 0;
            qsizetype newline;
            // With "A\nB\nC" in the buffer, start moves from 0 to 2 to 4, "A" and "B" are parsed,
            // and the removal below leaves "C" for the next piece. A line that ends the run stops
            // the loop.
            while (!m_ended && (newline = m_buffer.indexOf('\n', start)) >= 0) {
                const QByteArray line = QByteArrayView(m_buffer).sliced(start, newline - start).trimmed().toByteArray();
                start = newline + 1;
                if (!line.isEmpty())
                    parse(line);
            }
            if (m_ended)
                return;
            m_buffer.remove(0, start);
            // The service sends one small object a line: a line without end is not its answer.
            if (!m_ended && m_buffer.size() > OllamaLanguageModel::maxLineBytes)
                end(Error::other);
        }
        void parse(const QByteArray& line)
        {
            // The check in read() sees only the unfinished rest. This one catches a long line
            // whose newline came in the same piece, and the last line handed over by complete().
            if (line.size() > OllamaLanguageModel::maxLineBytes)
                return end(Error::other);
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(line, &error);
            if (error.error != QJsonParseError::NoError || !document.isObject()) {
                // Not the service's answer: a failed request says why by its status, anything else ends here.
                const int code = status();
                return end(code == 200 ? Error::other : errorFor(code, QString::fromUtf8(line.left(4096))));
            }
            const QJsonObject object = document.object();
            // An error can also come in the middle of a stream with status 200; then the message
            // alone decides the kind.
            if (object.contains(QLatin1String("error")))
                return end(errorFor(status(), object.value(QLatin1String("error")).toString()));
            const QString fragment = object.value(QLatin1String("response")).toString();
            // An object without text is passed over, but may still carry "done" below.
            if (!fragment.isEmpty()) {
                // The answer is bounded as its pieces are: a service that streams without end is cut off.
                m_answerBytes += fragment.toUtf8().size();
                // Tested before the text is added, so the fragment that crosses the limit is never
                // shown.
                if (m_answerBytes > maxAnswerBytes)
                    return end(Error::contextSizeExceeded);
                m_answer += fragment;
                // Receivers get the whole answer so far, not just the new fragment.
                Q_EMIT progressed(m_answer);
            }
            // Looked at after the text, so that words in the last object reach the receivers
            // before finished().
            if (object.value(QLatin1String("done")).toBool()) {
                m_done = true;
                finish();
            }
        }
        // Gives 0 once cancel() has let the stream go, so the status must be read before end() is
        // called.
        int status() const { return m_stream ? m_stream->status() : 0; }
        // Reached with m_ended unset only if no line has said "done" yet. The last line may lack
        // its newline and is still in m_buffer, so it is parsed here and may yet finish the run.
        void complete(LoopbackHttpStream::End how)
        {
            if (m_ended)
                return;
            const int code = status();
            if (!m_buffer.trimmed().isEmpty())
                parse(m_buffer.trimmed());
            if (m_ended)
                return;
            // The buffer still holds the unfinished line, whose words can help to name the error.
            if (code != 200 || how != LoopbackHttpStream::End::complete)
                return end(errorFor(code, QString::fromUtf8(m_buffer.left(4096))));
            if (!m_done)
                return end(Error::other); // the stream broke off before its end
        }
        void finish()
        {
            cancel();
            Q_EMIT finished();
        }
        // Only the first failure is reported, and none after the run has finished or been
        // cancelled.
        void end(Error error)
        {
            if (m_ended)
                return;
            cancel();
            Q_EMIT failed(error);
        }

        // Counts the text alone, while maxStreamBytes also counts the JSON and the framing around
        // it.
        static constexpr qsizetype maxAnswerBytes = 4 << 20;
        QPointer<LoopbackHttpStream> m_stream;
        QTimer m_idle;
        // Between calls, the bytes after the last newline.
        QByteArray m_buffer;
        QString m_answer;
        qsizetype m_answerBytes = 0; // the answer's size in UTF-8, as it arrived
        bool m_done = false;
        bool m_ended = false;
    };

} // namespace

OllamaLanguageModel::OllamaLanguageModel(
    quint16 port, std::chrono::milliseconds probeTimeout, std::chrono::milliseconds idleTimeout)
    : m_address(Address { QHostAddress(QHostAddress::LocalHost), port })
    , m_probeTimeout(probeTimeout)
    , m_idleTimeout(idleTimeout)
{
    // The service is on this machine: never through a proxy.
    m_network.setProxy(QNetworkProxy::NoProxy);
}

OllamaLanguageModel::OllamaLanguageModel(
    const QString& address, std::chrono::milliseconds probeTimeout, std::chrono::milliseconds idleTimeout)
    : m_address(loopbackAddress(address))
    , m_probeTimeout(probeTimeout)
    , m_idleTimeout(idleTimeout)
{
    m_network.setProxy(QNetworkProxy::NoProxy);
    // The object stays usable after a refusal: probes answer at once with nothing found, and runs
    // fail with Error::other.
    if (!m_address)
        qCWarning(lcLanguageModel) << "Refusing the language model service address" << address
                                   << "- only a loopback address (127.0.0.0/8 or ::1) is used";
}

QString OllamaLanguageModel::configuredAddress()
{
    // A variable holding only spaces counts as unset. The text is not checked here.
    const QString configured = qEnvironmentVariable("VELMO_AI_ADDRESS").trimmed();
    return configured.isEmpty() ? QStringLiteral("127.0.0.1:%1").arg(defaultPort) : configured;
}

std::optional<OllamaLanguageModel::Address> OllamaLanguageModel::loopbackAddress(const QString& address)
{
    const QString text = address.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    QString host;
    int port = defaultPort;
    // Tried before the URL form, because "::1" without brackets does not make a valid URL host.
    if (QHostAddress whole; whole.setAddress(text)) {
        host = text; // a bare address, IPv6 ones included
    } else {
        const QUrl url
            = QUrl(text.contains(QLatin1String("://")) ? text : QStringLiteral("http://") + text, QUrl::StrictMode);
        if (!url.isValid() || url.scheme() != QLatin1String("http") || !url.userInfo().isEmpty() || url.hasQuery()
            || url.hasFragment() || (!url.path().isEmpty() && url.path() != QLatin1String("/")))
            return std::nullopt;
        host = url.host();
        port = url.port(defaultPort);
    }
    // Keeps the cast to quint16 at the end from cutting the number.
    if (port <= 0 || port > 65535)
        return std::nullopt;
    // "localhost" is taken as 127.0.0.1 and never looked up; any other name is refused, since what it resolves
    // to can change.
    QHostAddress ip(
        host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ? QStringLiteral("127.0.0.1") : host);
    if (ip.isNull())
        return std::nullopt;
    bool mapped = false;
    const quint32 v4 = ip.toIPv4Address(&mapped);
    if (mapped && ip.protocol() == QAbstractSocket::IPv6Protocol)
        ip = QHostAddress(v4); // ::ffff:127.0.0.1 is 127.0.0.1
    if (!ip.isLoopback())
        return std::nullopt;
    return Address { ip, quint16(port) };
}

QUrl OllamaLanguageModel::endpoint(const QString& path) const
{
    if (!m_address)
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(m_address->host.toString());
    url.setPort(m_address->port);
    url.setPath(path);
    return url;
}

QFuture<OllamaLanguageModel::Probe> OllamaLanguageModel::probe()
{
    // Shared because QPromise cannot be copied, while the lambda below and this function both need
    // it.
    auto promise = std::make_shared<QPromise<Probe>>();
    promise->start();
    if (!m_address) {
        promise->addResult(Probe {});
        promise->finish();
        return promise->future();
    }
    QNetworkReply* reply = m_network.get(loopbackRequest(endpoint(QStringLiteral("/api/tags")), m_probeTimeout));
    // The list is small: a service that sends more, or keeps sending, is cut off.
    constexpr qint64 maxListBytes = 1 << 20;
    // One byte over the limit, so that a list that is too long can be seen as such before reading
    // pauses.
    reply->setReadBufferSize(maxListBytes + 1);
    QObject::connect(reply, &QIODevice::readyRead, reply, [reply]() {
        if (reply->bytesAvailable() > maxListBytes)
            reply->abort();
    });
    // The transfer timeout starts again whenever data moves, so a slow trickle could outlast it;
    // this timer bounds the whole exchange. An abort still emits finished, so the future gets its
    // result.
    QTimer::singleShot(m_probeTimeout, reply, [reply]() { reply->abort(); });
    const QString wanted = qEnvironmentVariable("VELMO_AI_MODEL");
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, promise, wanted]() {
        reply->deleteLater();
        Probe answer;
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // An HTTP error such as 503 also counts as an error here: answered stays false, but the
        // status is kept for availability().
        if (reply->error() == QNetworkReply::NoError) {
            answer.answered = true;
            const QJsonArray models
                = QJsonDocument::fromJson(reply->read(maxListBytes)).object().value(QLatin1String("models")).toArray();
            for (const QJsonValue& entry : models) {
                const QString name = entry.toObject().value(QLatin1String("name")).toString();
                // If "abc" is wanted, "abc" and "abc:latest" match but "abc:small" does not. The
                // first match in the service's order wins.
                if (!name.isEmpty()
                    && (wanted.isEmpty() || name == wanted || name == wanted + QLatin1String(":latest"))) {
                    answer.chosen = name;
                    break;
                }
            }
        }
        promise->addResult(answer);
        promise->finish();
    });
    return promise->future();
}

QFuture<QString> OllamaLanguageModel::model()
{
    return probe().then([](const Probe& found) { return found.chosen; });
}

QFuture<LanguageModel::Availability> OllamaLanguageModel::availability()
{
    // Read now, so that the continuation does not need this object.
    const bool refusedAddress = refused();
    return probe().then([refusedAddress](const Probe& found) {
        // Must come first: the empty probe of a refused address would otherwise read as noService.
        if (refusedAddress)
            return Availability { State::unavailable, Reason::notLoopback };
        if (!found.chosen.isEmpty())
            return Availability { State::available, Reason::none };
        if (found.answered)
            return Availability { State::unavailable, Reason::noModel };
        return Availability { State::unavailable, found.status == 503 ? Reason::notReady : Reason::noService };
    });
}

LanguageModelRun* OllamaLanguageModel::generate(const QString& instructions, const QString& prompt)
{
    // Each run probes for itself and has its own stream, so several can go on side by side.
    return new OllamaRun(*this, instructions, prompt, m_idleTimeout);
}

} // namespace velmo
