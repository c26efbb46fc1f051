#include "platform/freedesktop/QtSaveFileChooser.h"

#include "platform/freedesktop/FileDialogAnswer.h"

#include <QDir>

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
    QFuture<std::optional<QString>> answer = fileDialogAnswer(dialog);
    m_dialog = dialog;
    dialog->open();
    dialog->raise();
    dialog->activateWindow();
    return answer;
}

} // namespace velmo
