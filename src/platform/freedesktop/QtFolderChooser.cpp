#include "platform/freedesktop/QtFolderChooser.h"

#include <QFileDialog>

namespace velmo {

QtFolderChooser::~QtFolderChooser()
{
    if (m_dialog)
        m_dialog->deleteLater();
}

void QtFolderChooser::chooseFolder(const QString& startFolder, const QString& prompt, const QString& message,
    std::function<void(std::optional<QString>)> done)
{
    if (m_dialog)
        m_dialog->reject(); // one chooser at a time; the earlier one answers "cancelled"
    auto* dialog = new QFileDialog(nullptr, message, startFolder);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, prompt);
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
