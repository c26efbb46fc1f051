#pragma once

#include "platform/SaveFileChooser.h"

#include <QFileDialog>
#include <QPointer>

namespace velmo {

// The save chooser as a non-modal Qt file dialog that asks before an existing file is replaced (the
// desktop's own dialog where the platform theme provides one). GUI thread.
class QtSaveFileChooser : public SaveFileChooser {
public:
    ~QtSaveFileChooser() override;
    QFuture<std::optional<QString>> chooseFile(
        const QString& startFolder, const QString& suggestedName, const QString& extension) override;

    // The dialog being shown, if any (tests drive it).
    QFileDialog* dialog() const { return m_dialog; }

private:
    QPointer<QFileDialog> m_dialog;
};

} // namespace velmo
