#pragma once

#include "platform/DesktopOpener.h"

#include <QList>
#include <QStringList>
#include <QUrl>

namespace velmo {

// Records what the program asked the desktop to open or show; `accept` is the desktop's answer.
class FakeDesktopOpener final : public DesktopOpener {
public:
    bool openUrl(const QUrl& url) override
    {
        opened.append(url);
        return accept;
    }
    bool reveal(const QString& path) override
    {
        revealed.append(path);
        return accept;
    }

    bool accept = true;
    QList<QUrl> opened;
    QStringList revealed;
};

} // namespace velmo
