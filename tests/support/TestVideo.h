#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace velmo::test {

// Makes a short VP8/WebM test video (`frames` frames at 10 a second) with GStreamer's command-line tools; false
// when they are missing.
inline bool makeTestVideo(const QString& path, int width, int height, int frames = 10)
{
    QProcess gst;
    gst.start(QStringLiteral("gst-launch-1.0"),
        { QStringLiteral("-q"), QStringLiteral("videotestsrc"), QStringLiteral("num-buffers=%1").arg(frames),
            QStringLiteral("!"), QStringLiteral("video/x-raw,width=%1,height=%2,framerate=10/1").arg(width).arg(height),
            QStringLiteral("!"), QStringLiteral("vp8enc"), QStringLiteral("!"), QStringLiteral("webmmux"),
            QStringLiteral("!"), QStringLiteral("filesink"), QStringLiteral("location=") + path });
    return gst.waitForFinished(60'000) && gst.exitStatus() == QProcess::NormalExit && gst.exitCode() == 0;
}

} // namespace velmo::test
