#include "platform/freedesktop/QtSaveFileChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QPromise>
#include <memory>

namespace velmo {

QtSaveFileChooser::~QtSaveFileChooser()
{
    if (m_dialog)
        m_dialog->deleteLater();
}

QFuture<std::optional<QString>> QtSaveFileChooser::chooseFile(
    const QString& startFolder, const QString& suggestedName, const QString& extension)
{
    if (m_dialog)
        m_dialog->reject(); // one chooser at a time; the earlier one answers "cancelled"
    auto* dialog = new QFileDialog(nullptr, QString(), startFolder);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // The dialog asks before an existing file is chosen; only then does the answer name it.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    if (!extension.isEmpty()) {
        dialog->setNameFilter(QStringLiteral("%1 (*.%2)").arg(extension.toUpper(), extension));
        dialog->setDefaultSuffix(extension);
    }
    dialog->selectFile(QDir(startFolder).filePath(suggestedName));
    // Goes with the dialog: a dialog destroyed without an answer leaves the answer cancelled.
    auto answer = std::make_shared<QPromise<std::optional<QString>>>();
    answer->start();
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, answer](int result) {
        if (answer->future().isFinished())
            return;
        const QStringList files = dialog->selectedFiles();
        answer->addResult(
            result == QDialog::Accepted && !files.isEmpty() ? std::optional(files.first()) : std::nullopt);
        answer->finish();
    });
    m_dialog = dialog;
    dialog->open();
    dialog->raise();
    dialog->activateWindow();
    return answer->future();
}

} // namespace velmo
