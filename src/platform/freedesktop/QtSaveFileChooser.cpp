#include "platform/freedesktop/QtSaveFileChooser.h"

#include <QDir>
#include <QFileDialog>

namespace velmo {

QtSaveFileChooser::~QtSaveFileChooser()
{
    if (m_dialog)
        m_dialog->deleteLater();
}

void QtSaveFileChooser::chooseFile(const QString& startFolder, const QString& suggestedName, const QString& extension,
    std::function<void(std::optional<QString>)> done)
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
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done, answered](int result) {
        if (*answered)
            return;
        *answered = true;
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty())
            done(files.first());
        else
            done(std::nullopt);
    });
    m_dialog = dialog;
    dialog->open();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace velmo
