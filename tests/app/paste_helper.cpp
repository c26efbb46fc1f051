// A small Qt X client for the tests that pastes on command. Reads one command per line on stdin and answers
// one line on stdout: "formats" gives the clipboard's MIME types separated by spaces; "get <mime>" gives that
// type's data in Base64; "image" gives the pasted picture's size as "<w>x<h>" (or "none"). Prints "ready"
// once it runs.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTextStream>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, n);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
            QByteArray answer;
            if (line == QLatin1String("formats")) {
                answer = data ? data->formats().join(u' ').toUtf8() : QByteArray();
            } else if (line.startsWith(QLatin1String("get "))) {
                answer = data ? data->data(line.mid(4)).toBase64() : QByteArray();
            } else if (line == QLatin1String("image")) {
                const QImage image = QGuiApplication::clipboard()->image();
                answer = image.isNull() ? QByteArrayLiteral("none")
                                        : QByteArray::number(image.width()) + 'x' + QByteArray::number(image.height());
            }
            std::printf("%s\n", answer.constData());
            std::fflush(stdout);
        }
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
