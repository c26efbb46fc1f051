// A small X client for the tests: one line edit that takes the focus, reports its window once shown
// ("ready <window id>") and its text after every change ("text:<text>"), one line each on stdout.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>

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
    edit.show();
    QTimer::singleShot(200, &edit, [&edit] {
        edit.activateWindow();
        edit.setFocus();
        std::printf("ready %llu\n", static_cast<unsigned long long>(edit.winId()));
        std::fflush(stdout);
    });
    return app.exec();
}
