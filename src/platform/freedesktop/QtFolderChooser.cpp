#include "platform/freedesktop/QtFolderChooser.h"

#include <QFileDialog>
#include <QPromise>
#include <memory>

namespace velmo {

QtFolderChooser::~QtFolderChooser()
{
    if (m_dialog)
        m_dialog->deleteLater();
}

QFuture<std::optional<QString>> QtFolderChooser::chooseFolder(
    const QString& startFolder, const QString& prompt, const QString& message)
{
    if (m_dialog)
        m_dialog->reject(); // one chooser at a time; the earlier one answers "cancelled"
    auto* dialog = new QFileDialog(nullptr, message, startFolder);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, prompt);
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
    return answer->future();
}

bool QtFolderChooser::raise()
{
    if (!m_dialog || !m_dialog->isVisible())
        return false;
    m_dialog->raise();
    m_dialog->activateWindow();
    return true;
}

} // namespace velmo
