#pragma once

#include "platform/FolderChooser.h"
#include "platform/SaveFileChooser.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <optional>

namespace velmo::test {

// Both choosers at once: each request is recorded and waits until the test answers it.
class FakeFileChoosers final : public FolderChooser, public SaveFileChooser {
public:
    struct Request {
        bool folder = false;
        QString startFolder, suggestedName, extension, prompt, message;
        std::shared_ptr<QPromise<std::optional<QString>>> answer;
    };
    QList<Request> requests;

    QFuture<std::optional<QString>> chooseFolder(
        const QString& startFolder, const QString& prompt, const QString& message) override
    {
        requests.append({ true, startFolder, {}, {}, prompt, message, waiting() });
        return requests.last().answer->future();
    }
    QFuture<std::optional<QString>> chooseFile(
        const QString& startFolder, const QString& suggestedName, const QString& extension) override
    {
        requests.append({ false, startFolder, suggestedName, extension, {}, {}, waiting() });
        return requests.last().answer->future();
    }
    // A chooser is shown while a folder request waits.
    bool raise() override
    {
        const bool shown = std::any_of(requests.begin(), requests.end(), [](const Request& r) { return r.folder; });
        raises += shown ? 1 : 0;
        return shown;
    }
    int raises = 0;
    // Answers the oldest waiting request; what waits on the answer hears it at once (the answer's delivery is
    // not left for a later turn).
    void answer(const std::optional<QString>& path)
    {
        Request request = requests.takeFirst();
        request.answer->addResult(path);
        request.answer->finish();
        QCoreApplication::sendPostedEvents();
    }

private:
    static std::shared_ptr<QPromise<std::optional<QString>>> waiting()
    {
        auto answer = std::make_shared<QPromise<std::optional<QString>>>();
        answer->start();
        return answer;
    }
};

} // namespace velmo::test
