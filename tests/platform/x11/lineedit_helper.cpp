// A small X client for the tests: one line edit that takes the focus, reports its window once shown
// ("ready <window id>") and its text after every change ("text:<text>"), one line each on stdout.
#include <QApplication>
#include <QExposeEvent>
#include <QLineEdit>
#include <QWindow>
#include <cstdio>

namespace {

// Takes the focus and reports the window once it is first exposed (mapped, and taken on by a window manager
// where one runs), not after a guessed delay.
class LineEditHelperReady final : public QObject {
public:
    explicit LineEditHelperReady(QLineEdit& edit)
        : m_edit(edit)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_reported && event->type() == QEvent::Expose && m_edit.windowHandle()
            && m_edit.windowHandle()->isExposed()) {
            m_reported = true;
            m_edit.activateWindow();
            m_edit.setFocus();
            std::printf("ready %llu\n", static_cast<unsigned long long>(m_edit.winId()));
            std::fflush(stdout);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit& m_edit;
    bool m_reported = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLineEdit edit;
    edit.setWindowTitle(QStringLiteral("velmo line edit helper"));
    edit.resize(400, 40);
    QObject::connect(&edit, &QLineEdit::textChanged, [](const QString& text) {
        std::printf("text:%s\n", text.toUtf8().constData());
        std::fflush(stdout);
    });
    LineEditHelperReady ready(edit);
    edit.winId(); // the native window exists before it is shown, so that its first exposure is seen
    edit.windowHandle()->installEventFilter(&ready);
    edit.show();
    return app.exec();
}
