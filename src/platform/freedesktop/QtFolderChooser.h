#pragma once

#include "platform/FolderChooser.h"

#include <QFileDialog>
#include <QPointer>

namespace velmo {

// The folder chooser as a non-modal Qt file dialog (the desktop's own dialog where the platform theme
// provides one). GUI thread.
class QtFolderChooser : public FolderChooser {
public:
    ~QtFolderChooser() override;
    QFuture<std::optional<QString>> chooseFolder(
        const QString& startFolder, const QString& prompt, const QString& message) override;
    bool raise() override;

    // The dialog being shown, if any (tests drive it).
    QFileDialog* dialog() const { return m_dialog; }

private:
    QPointer<QFileDialog> m_dialog;
};

} // namespace velmo
