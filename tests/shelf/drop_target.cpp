// A small X client that stands for another application under a drag out of the shelf: one window of the
// given class at the given place that accepts or declines drops. It prints one line per event on stdout:
// "ready" once shown, "enter <MIME types>" when a drag comes over it, "over" for each move of a drag over it,
// "drop <text>|<URI count>" for an accepted drop, and "paste <clipboard text>" when it receives Ctrl+V.
// Usage: drop_target <window class> accept|decline <x> <y> <width> <height>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QWidget>
#include <cstdio>

namespace {

void say(const QString& line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class Target final : public QWidget {
public:
    explicit Target(bool accepting)
        : m_accepting(accepting)
    {
        setAcceptDrops(true);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        QStringList formats = event->mimeData()->formats();
        formats.sort();
        say(QStringLiteral("enter ") + formats.join(u' '));
        // Taken either way, so that every move over the window is heard of; a declining window refuses each
        // move, which refuses the drop.
        event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        say(QStringLiteral("over"));
        if (m_accepting)
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dropEvent(QDropEvent* event) override
    {
        if (!m_accepting) {
            event->ignore();
            return;
        }
        const QMimeData* dropped = event->mimeData();
        say(QStringLiteral("drop %1|%2").arg(dropped->text().replace(u'\n', u' ')).arg(dropped->urls().size()));
        event->acceptProposedAction();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_V && (event->modifiers() & Qt::ControlModifier))
            say(QStringLiteral("paste ") + QGuiApplication::clipboard()->text().replace(u'\n', u' '));
    }
    // Ready once the window is on the screen: its first paint comes after the server mapped and exposed it, so a
    // drag started at once finds it (a shown widget may not be mapped yet).
    void paintEvent(QPaintEvent* event) override
    {
        QWidget::paintEvent(event);
        if (!m_saidReady) {
            m_saidReady = true;
            say(QStringLiteral("ready"));
        }
    }

private:
    bool m_accepting;
    bool m_saidReady = false;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 7)
        return 2;
    // The class half of WM_CLASS is the application's name; the instance half comes from RESOURCE_NAME.
    qputenv("RESOURCE_NAME", argv[1]);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLocal8Bit(argv[1]));
    Target target(qstrcmp(argv[2], "accept") == 0);
    target.setWindowTitle(QString::fromLocal8Bit(argv[1]));
    target.setGeometry(atoi(argv[3]), atoi(argv[4]), atoi(argv[5]), atoi(argv[6]));
    target.show();
    return app.exec();
}
