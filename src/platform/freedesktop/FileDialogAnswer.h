#pragma once

#include <QFileDialog>
#include <QFuture>
#include <QPromise>
#include <QString>
#include <memory>
#include <optional>

namespace velmo {

// The answer of a file dialog about to open: its first chosen path once accepted, none when it is cancelled or
// rejected. The answer goes with the dialog: one destroyed without an answer leaves it cancelled. GUI thread.
inline QFuture<std::optional<QString>> fileDialogAnswer(QFileDialog* dialog)
{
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
    return answer->future();
}

} // namespace velmo
