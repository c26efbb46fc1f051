#pragma once

#include "platform/PdfPages.h"
#include "platform/PictureThumbnails.h"
#include "platform/VideoFrameReader.h"

#include <QHash>
#include <QObject>
#include <QPromise>
#include <QString>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>

class QProcess;

namespace velmo {

// First pages of PDF files and first frames of videos the user merely copied, and the thumbnails of copied
// pictures, drawn by the picture helper program: one process per file, limited in memory and CPU time, killed
// when it overruns its time, and answering with a picture on its output. A few run at once; the rest wait their turn.
// Shutting down (quitting) kills whatever still runs and waits for none of it. GUI thread.
class PictureHelper final : public QObject, public VideoFrameReader, public PdfPages, public PictureThumbnails {
    Q_OBJECT
public:
    struct Limits {
        // A document larger than this is not drawn at all (videos are streamed, not read whole).
        qint64 inputBytes = qint64(32) << 20;
        // What the helper may answer; more is a fault and ends it.
        qint64 outputBytes = qint64(32) << 20;
        // The helper's address space and CPU time (setrlimit). The address space is left unlimited under the
        // sanitizers, which reserve terabytes of shadow memory.
        qint64 memoryBytes = qint64(1) << 30;
        int cpuSeconds = 10;
        // Past this a helper is ended: a copied picture's item then goes without its thumbnail.
        std::chrono::milliseconds timeout { 10'000 };
        int parallel = 2;
    };

    explicit PictureHelper(QString program, QObject* parent = nullptr);
    PictureHelper(QString program, Limits limits, QObject* parent = nullptr);
    ~PictureHelper() override;

    // The helper program beside the program (the build tree and the install alike).
    static QString defaultProgram(const QString& programFolder);

    // Kills every helper and answers every request with none; later requests get none at once. Called when
    // the program quits, while those waiting for pictures are still there to hear it (and by the destructor).
    void shutDown();

    QFuture<std::optional<QByteArray>> firstFrame(const QString& path, int maxSide) override;
    QFuture<std::optional<QImage>> firstPage(const QString& path, int pixelSide) override;
    QFuture<std::optional<QByteArray>> pictureThumbnail(const QString& path) override;

    // Helpers running now, and requests waiting for one.
    int running() const { return m_running; }
    qsizetype waiting() const { return qsizetype(m_queue.size()); }

private:
    struct Request {
        QString mode;
        QString path;
        int side = 0;
        std::shared_ptr<QPromise<std::optional<QByteArray>>> answer;
    };

    QFuture<std::optional<QByteArray>> ask(const QString& mode, const QString& path, int side);
    void startNext();
    void start(Request request);

    QString m_program;
    Limits m_limits;
    std::deque<Request> m_queue;
    // How to answer each running helper's request.
    QHash<QProcess*, std::function<void(std::optional<QByteArray>)>> m_answers;
    int m_running = 0;
    bool m_stopped = false;
};

} // namespace velmo
