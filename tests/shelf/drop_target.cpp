// A small X client that stands for another application under a drag out of the shelf: one window of the
// given class at the given place that accepts or declines drops. It prints one line per event on stdout:
// "ready" once shown, "enter <MIME types>" when a drag comes over it, "drop <text>|<URI count>" for an
// accepted drop, and "paste <clipboard text>" when it receives Ctrl+V. In the drag mode it is the source of a
// drag instead: the pointer moved with the button down drags the given data under the given MIME type, and
// "dragged <accepted|refused>" tells the outcome.
// Usage: drop_target <window class> accept|decline <x> <y> <width> <height>
//        drop_target <window class> drag <x> <y> <width> <height> <MIME type> <data>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QWidget>
#include <cstdio>
#include <utility>

namespace {

void say(const QString& line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class Target final : public QWidget {
public:
    explicit Target(bool accepting, QByteArray mime = {}, QByteArray payload = {})
        : m_accepting(accepting)
        , m_mime(std::move(mime))
        , m_data(std::move(payload))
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
        if (m_accepting)
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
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
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (m_mime.isEmpty() || m_dragging || !(event->buttons() & Qt::LeftButton))
            return;
        m_dragging = true;
        auto* drag = new QDrag(this);
        auto* carried = new QMimeData;
        carried->setData(QString::fromLatin1(m_mime), m_data);
        drag->setMimeData(carried);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        say(action == Qt::IgnoreAction ? QStringLiteral("dragged refused") : QStringLiteral("dragged accepted"));
        m_dragging = false;
    }
    void showEvent(QShowEvent*) override { say(QStringLiteral("ready")); }

private:
    bool m_accepting;
    QByteArray m_mime;
    QByteArray m_data;
    bool m_dragging = false;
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
    const bool dragging = qstrcmp(argv[2], "drag") == 0;
    if (dragging && argc < 9)
        return 2;
    Target target(qstrcmp(argv[2], "accept") == 0, dragging ? QByteArray(argv[7]) : QByteArray(),
        dragging ? QByteArray(argv[8]) : QByteArray());
    target.setWindowTitle(QString::fromLocal8Bit(argv[1]));
    // A source of a drag takes no focus, so that the window it drags onto stays active.
    if (dragging)
        target.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    target.setGeometry(atoi(argv[3]), atoi(argv[4]), atoi(argv[5]), atoi(argv[6]));
    target.show();
    return app.exec();
}
