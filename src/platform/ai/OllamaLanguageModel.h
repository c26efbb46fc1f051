#pragma once

#include "platform/LanguageModel.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QPointer>
#include <chrono>
#include <optional>

namespace velmo {

// The language model of a local model service with the Ollama HTTP API, reached on the loopback address
// only (127.0.0.1, port 11434 unless told). VELMO_AI_ADDRESS may name another loopback address or port; an
// address off this computer is refused, and the model is then unavailable without any connection being made.
// The model is VELMO_AI_MODEL, else the first one the service lists; with no service answering, the model is
// unavailable. GUI thread.
class OllamaLanguageModel final : public LanguageModel {
public:
    static constexpr quint16 defaultPort = 11434;
    // A line of the answer stream, and the whole stream (every byte read, framing included), beyond which the
    // service is not believed.
    static constexpr qsizetype maxLineBytes = 1 << 20;
    static constexpr qsizetype maxStreamBytes = 64 << 20;
    // What the network may hold for a run before the run has read it.
    static constexpr qint64 readBufferBytes = 256 << 10;

    struct Address {
        QHostAddress host;
        quint16 port = defaultPort;
    };

    // The service on 127.0.0.1 at `port`.
    explicit OllamaLanguageModel(quint16 port = defaultPort,
        std::chrono::milliseconds probeTimeout = std::chrono::seconds(2),
        std::chrono::milliseconds idleTimeout = std::chrono::seconds(60));
    // The service at a configured address ("host:port", "host", "[::1]:port" or "http://host:port"); refused
    // unless it is a loopback address.
    explicit OllamaLanguageModel(const QString& address,
        std::chrono::milliseconds probeTimeout = std::chrono::seconds(2),
        std::chrono::milliseconds idleTimeout = std::chrono::seconds(60));

    // VELMO_AI_ADDRESS, else "127.0.0.1:11434".
    static QString configuredAddress();
    // The address when it is a loopback one (127.0.0.0/8, ::1, "localhost" as 127.0.0.1); none for any other
    // host, a host name, a port out of range or a URL with more than scheme, host and port.
    static std::optional<Address> loopbackAddress(const QString& address);

    QFuture<Availability> availability() override;
    LanguageModelRun* generate(const QString& instructions, const QString& prompt) override;

    // The model a run will use: VELMO_AI_MODEL or the first the service lists; empty when none.
    QFuture<QString> model();
    // The address was refused: nothing is ever sent.
    bool refused() const { return !m_address.has_value(); }
    QUrl endpoint(const QString& path) const;

private:
    struct Probe {
        bool answered = false;
        int status = 0;
        QString chosen;
    };
    QFuture<Probe> probe();

    std::optional<Address> m_address;
    std::chrono::milliseconds m_probeTimeout;
    std::chrono::milliseconds m_idleTimeout;
    QNetworkAccessManager m_network;
};

} // namespace velmo
