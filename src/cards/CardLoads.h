#pragma once

#include "model/Board.h"
#include "model/Clip.h"
#include "model/LinkMeta.h"

#include <QDateTime>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QString>
#include <optional>

namespace velmo {

// What a card's collection item asks of the application model: the late loads of a thumbnail and of a link's
// page data, and the icon of the application an item came from. The futures finish on the GUI thread or
// hand their result to it; a cancelled future may still finish, and its result is then dropped.
class CardLoads {
public:
    virtual ~CardLoads() = default;
    // The picture of an image, video or file-group item; a null image when there is none.
    virtual QFuture<QImage> thumbnail(const Clip& clip) = 0;
    // The page data of a link item; none when nothing could be fetched.
    virtual QFuture<std::optional<LinkMeta>> linkMeta(const Clip& clip) = 0;
    // The icon of an installed application by its desktop-file ID; a null image when none is installed.
    virtual QImage applicationIcon(const QString& applicationId) = 0;
};

// The model's values a card is filled from, read when the item is configured.
struct CardEnvironment {
    QList<Board> boards;
    bool demo = false;
    QDateTime freshCutoff;
    QDateTime now; // the current time when invalid
    // How the copy, preview and save bindings are shown.
    QString copyKey = QStringLiteral("↵");
    QString previewKey = QStringLiteral("Space");
    QString saveKey = QStringLiteral("Ctrl+S");
};

} // namespace velmo
