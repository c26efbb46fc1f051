// A foreign X client for the tests: one line edit in a window titled "velmo-line-edit", which prints its
// text on a line of its own after every change and "ready" once it is shown.
#include <QApplication>
#include <QLineEdit>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLineEdit edit;
    edit.setWindowTitle(QStringLiteral("velmo-line-edit"));
    QObject::connect(&edit, &QLineEdit::textChanged, [](const QString& text) {
        std::printf("text:%s\n", text.toUtf8().constData());
        std::fflush(stdout);
    });
    edit.resize(400, 40);
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
