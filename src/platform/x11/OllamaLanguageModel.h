#pragma once

#include "platform/LanguageModel.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <chrono>

namespace velmo {

// The language model of a local model service with the Ollama HTTP API, reached on the loopback address
// only (127.0.0.1, port 11434 unless told). The model is VELMO_AI_MODEL, else the first one the service
// lists; with no service answering, the model is unavailable. GUI thread.
class OllamaLanguageModel final : public LanguageModel {
public:
    static constexpr quint16 defaultPort = 11434;

    explicit OllamaLanguageModel(quint16 port = defaultPort,
        std::chrono::milliseconds probeTimeout = std::chrono::seconds(2),
        std::chrono::milliseconds idleTimeout = std::chrono::seconds(60));

    QFuture<Availability> availability() override;
    LanguageModelRun* generate(const QString& instructions, const QString& prompt) override;

    // The model a run will use: VELMO_AI_MODEL or the first the service lists; empty when none.
    QFuture<QString> model();
    QUrl endpoint(const QString& path) const;

private:
    quint16 m_port;
    std::chrono::milliseconds m_probeTimeout;
    std::chrono::milliseconds m_idleTimeout;
    QNetworkAccessManager m_network;
};

} // namespace velmo
