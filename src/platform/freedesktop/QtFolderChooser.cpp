/*
 * Shows one folder dialog at a time and hands its outcome back as a future, with m_dialog turning
 * null by itself once the closed dialog is deleted.
 */
#include "platform/freedesktop/QtFolderChooser.h"

#include "platform/freedesktop/FileDialogAnswer.h"

namespace velmo {

QtFolderChooser::~QtFolderChooser()
{
    // The dialog has no parent to delete it, so it is handed to the event loop here.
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
    // Taken before open(), so that no choice can come before the future exists.
    QFuture<std::optional<QString>> answer = fileDialogAnswer(dialog);
    m_dialog = dialog;
    dialog->open();
    return answer;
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
