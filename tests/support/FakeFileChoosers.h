#pragma once

#include "platform/FolderChooser.h"
#include "platform/SaveFileChooser.h"

#include <QStringList>
#include <algorithm>

namespace velmo::test {

// Both choosers at once: each request is recorded and waits until the test answers it.
class FakeFileChoosers final : public FolderChooser, public SaveFileChooser {
public:
    struct Request {
        bool folder = false;
        QString startFolder, suggestedName, extension, prompt, message;
        std::function<void(std::optional<QString>)> done;
    };
    QList<Request> requests;

    void chooseFolder(const QString& startFolder, const QString& prompt, const QString& message,
        std::function<void(std::optional<QString>)> done) override
    {
        requests.append({ true, startFolder, {}, {}, prompt, message, std::move(done) });
    }
    void chooseFile(const QString& startFolder, const QString& suggestedName, const QString& extension,
        std::function<void(std::optional<QString>)> done) override
    {
        requests.append({ false, startFolder, suggestedName, extension, {}, {}, std::move(done) });
    }
    // A chooser is shown while a folder request waits.
    bool raise() override
    {
        const bool shown = std::any_of(requests.begin(), requests.end(), [](const Request& r) { return r.folder; });
        raises += shown ? 1 : 0;
        return shown;
    }
    int raises = 0;
    // Answers the oldest waiting request.
    void answer(const std::optional<QString>& path)
    {
        Request request = requests.takeFirst();
        request.done(path);
    }
};

} // namespace velmo::test
