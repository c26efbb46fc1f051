/*
 * Turns a symbol name into a one-colour image at a wanted size. A fixed table maps the name to a
 * themed icon or to one of two built-in SVG pictures, and the prefix of the mapped name decides
 * which way the image is made. Both ways end in the same tinting step, which keeps only the
 * picture's alpha and replaces its colours. The icon theme settings are completed once, before the
 * first themed lookup, and apply to the whole program. Failures come back as a null image.
 */
#include "theme/SymbolImages.h"

#include <QDir>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QPixmapCache>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <cmath>

namespace velmo::SymbolImages {

namespace {
    // Our own pictures, for the few symbols no themed icon fits. Drawn in black; tinted like the others.
    const char kPinSlash[] = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
<path d="M6 1h4v1.2l-.6.6v3.4l2.6 2.6V10H8.8v4.6L8 15.5l-.8-.9V10H4V8.8l2.6-2.6V2.8L6 2.2z" fill="#000"/>
<path d="M2.2 1.4l12.4 12.4-1 1L1.2 2.4z" fill="#000"/></svg>)";
    // Bin and slash are filled alike, so after tinting only their joint silhouette shows; nothing
    // parts them where they cross.
    const char kTrashSlash[] = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
<path d="M6 1h4v1h4v2H2V2h4zM3 5h10l-.8 10H3.8z" fill="#000"/>
<path d="M1.6 1.2l13.2 13.2-1.1 1.1L.5 2.3z" fill="#000"/></svg>)";

    // Built on the first call and shared by reference afterwards. Several symbols may share one
    // icon, as "bell" and "bell.fill" do, but each symbol may stand here only once. A new "velmo:"
    // name also needs its case in ownPicture, or the symbol yields a null image.
    const QHash<QString, QString>& table()
    {
        // Symbol name -> freedesktop icon name (symbolic where one exists); "velmo:" names are our own.
        static const QHash<QString, QString> t {
            { "app.dashed", "application-x-executable-symbolic" },
            { "exclamationmark.circle.fill", "dialog-warning-symbolic" },
            { "minus.circle.fill", "list-remove-symbolic" },
            { "arrow.up.right", "go-jump-symbolic" },
            { "arrow.down.right.and.arrow.up.left", "view-restore-symbolic" },
            { "arrow.down.circle", "folder-download-symbolic" },
            { "arrow.right", "go-next-symbolic" },
            { "arrow.triangle.2.circlepath", "view-refresh-symbolic" },
            { "arrow.up.forward.app", "go-jump-symbolic" },
            { "bell", "preferences-system-notifications-symbolic" },
            { "bell.fill", "preferences-system-notifications-symbolic" },
            { "bell.slash", "notifications-disabled-symbolic" },
            { "bookmark", "user-bookmarks-symbolic" },
            { "bookmark.fill", "starred-symbolic" },
            { "bookmark.slash", "non-starred-symbolic" },
            { "briefcase", "x-office-presentation-symbolic" },
            { "calendar", "x-office-calendar-symbolic" },
            { "camera.viewfinder", "applets-screenshooter-symbolic" },
            { "character.bubble", "preferences-desktop-locale-symbolic" },
            { "checkmark", "object-select-symbolic" },
            { "checkmark.circle", "emblem-ok-symbolic" },
            { "checkmark.circle.fill", "emblem-ok-symbolic" },
            { "checkmark.seal", "tools-check-spelling-symbolic" },
            { "chevron.down", "pan-down-symbolic" },
            { "chevron.left", "pan-start-symbolic" },
            { "chevron.right", "pan-end-symbolic" },
            { "chevron.left.forwardslash.chevron.right", "utilities-terminal-symbolic" },
            { "clock", "document-open-recent-symbolic" },
            { "command", "preferences-desktop-keyboard-shortcuts-symbolic" },
            { "doc", "text-x-generic-symbolic" },
            { "doc.on.clipboard", "edit-paste-symbolic" },
            { "doc.on.doc", "edit-copy-symbolic" },
            { "doc.text", "x-office-document-symbolic" },
            { "drop", "preferences-color-symbolic" },
            { "ellipsis", "view-more-horizontal-symbolic" },
            { "eraser", "edit-clear-all-symbolic" },
            { "exclamationmark.triangle.fill", "dialog-warning-symbolic" },
            { "eye", "view-reveal-symbolic" },
            { "eyedropper", "color-select-symbolic" },
            { "face.smiling", "face-smile-symbolic" },
            { "folder", "folder-symbolic" },
            { "folder.fill", "folder-symbolic" },
            { "gearshape", "emblem-system-symbolic" },
            { "hand.raised", "action-unavailable-symbolic" },
            { "hand.raised.fill", "action-unavailable-symbolic" },
            { "info.circle", "help-about-symbolic" },
            { "keyboard", "input-keyboard-symbolic" },
            { "keyboard.badge.ellipsis", "preferences-desktop-keyboard-shortcuts-symbolic" },
            { "line.3.horizontal.decrease", "view-sort-descending-symbolic" },
            { "line.3.horizontal.decrease.circle.fill", "view-sort-descending-symbolic" },
            { "link", "insert-link-symbolic" },
            { "list.bullet", "view-list-bullet-symbolic" },
            { "lock.fill", "changes-prevent-symbolic" },
            { "lock.open", "changes-allow-symbolic" },
            { "magnifyingglass", "system-search-symbolic" },
            { "moon", "weather-clear-night-symbolic" },
            { "pause.circle", "media-playback-pause-symbolic" },
            { "pause.fill", "media-playback-pause-symbolic" },
            { "pencil", "document-edit-symbolic" },
            { "photo", "image-x-generic-symbolic" },
            { "pin", "view-pin-symbolic" },
            { "pin.slash", "velmo:pin.slash" },
            { "play.circle", "media-playback-start-symbolic" },
            { "play.fill", "media-playback-start-symbolic" },
            { "play.rectangle", "video-x-generic-symbolic" },
            { "plus", "list-add-symbolic" },
            { "power", "system-shutdown-symbolic" },
            { "rectangle.bottomthird.inset.filled", "view-continuous-symbolic" },
            { "safari", "web-browser-symbolic" },
            { "slider.horizontal.3", "preferences-system-symbolic" },
            { "sparkles", "starred-symbolic" },
            { "speaker.fill", "audio-volume-low-symbolic" },
            { "speaker.wave.3.fill", "audio-volume-high-symbolic" },
            { "square.and.arrow.down", "document-save-symbolic" },
            { "square.grid.2x2", "view-app-grid-symbolic" },
            { "square.grid.3x2", "view-grid-symbolic" },
            { "square.stack", "view-paged-symbolic" },
            { "square.stack.3d.up", "emblem-documents-symbolic" },
            { "square.stack.3d.up.fill", "emblem-documents-symbolic" },
            { "stop.circle", "media-playback-stop-symbolic" },
            { "swatchpalette", "applications-graphics-symbolic" },
            { "text.below.photo", "insert-image-symbolic" },
            { "text.redaction", "format-justify-left-symbolic" },
            { "textformat", "format-text-rich-symbolic" },
            { "trash", "user-trash-symbolic" },
            { "trash.slash", "velmo:trash.slash" },
            { "tray.full", "mail-unread-symbolic" },
            { "wand.and.stars", "edit-find-replace-symbolic" },
            { "xmark", "window-close-symbolic" },
            { "xmark.circle.fill", "edit-clear-symbolic" },
        };
        return t;
    }

    // Renders a built-in picture into a square of the given pixels, or answers a null image for a
    // name it has no SVG for.
    QImage ownPicture(const QString& name, QSize pixels)
    {
        const char* svg = name == QLatin1String("velmo:pin.slash") ? kPinSlash
            : name == QLatin1String("velmo:trash.slash")           ? kTrashSlash
                                                                   : nullptr;
        if (!svg)
            return {};
        QSvgRenderer renderer { QByteArray(svg) };
        if (!renderer.isValid())
            return {};
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined memory. Without this fill, stray alpha would survive around
        // the shape and be tinted with it.
        image.fill(Qt::transparent);
        QPainter p(&image);
        // The picture is stretched to the whole image: at 32 pixels each of the 16 view box units
        // covers 2 pixels.
        renderer.render(&p);
        return image;
    }

    // Completes Qt's icon theme settings where the platform left them empty; themes already chosen
    // are kept.
    void ensureFallbackTheme()
    {
        // The static's initialiser runs once per process, so settings changed later are not looked
        // at again.
        static const bool done = [] {
            // Platforms without a desktop theme (offscreen, bare X) search no system folders at all.
            QStringList paths = QIcon::themeSearchPaths();
            QStringList dataDirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
            // The home folder goes first so that its icons are searched before those of the other
            // data folders. The list may now name it twice; the check in the loop drops the
            // repeat.
            dataDirs.prepend(QDir::homePath() + QStringLiteral("/.local/share"));
            for (const QString& dir : dataDirs) {
                const QString icons = dir + QStringLiteral("/icons");
                // New folders go behind the paths Qt already had, which keep precedence. Folders
                // that do not exist are left out.
                if (!paths.contains(icons) && QDir(icons).exists())
                    paths.append(icons);
            }
            QIcon::setThemeSearchPaths(paths);
            // "hicolor" counts as no fallback, since it is the base theme that applications
            // install their own icons into and seldom has general symbols. Any other fallback
            // stays.
            if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
                QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
            if (QIcon::themeName().isEmpty())
                QIcon::setThemeName(QStringLiteral("Adwaita"));
            return true;
        }();
        (void)done;
    }
} // namespace

// An unknown symbol gives an empty string, and the lookup adds no entry to the table.
QString iconName(const QString& symbol) { return table().value(symbol); }

QStringList knownSymbols()
{
    QStringList names = table().keys();
    // QHash returns its keys in no fixed order; sorting makes the list the same on every run.
    names.sort();
    return names;
}

// Looks up the name, obtains a square picture in device pixels, tints it and finally marks it with
// its pixel ratio. Must run on the GUI thread, because the themed way uses QPixmap and its cache.
QImage symbolImage(const QString& symbol, qreal pointSize, const QColor& color, qreal devicePixelRatio)
{
    const QString name = iconName(symbol);
    // Writing the test as !(pointSize > 0) also rejects NaN, which a plain <= 0 would let through.
    // Infinity is caught separately, as converting it to int is undefined.
    if (name.isEmpty() || !(pointSize > 0) || !std::isfinite(pointSize))
        return {};
    // Rounds up so that the picture is not short of pixels: 13 points at a ratio of 1.5 make 19.5,
    // hence 20 pixels. Ratios below 1 count as 1.
    const int px = std::max(1, int(std::ceil(pointSize * std::max<qreal>(devicePixelRatio, 1.0))));
    const QSize pixels(px, px);
    QImage image;
    if (name.startsWith(QLatin1String("velmo:"))) {
        image = ownPicture(name, pixels);
    } else {
        // Has to come before fromTheme, which searches the paths and themes set there. Built-in
        // pictures need none of this.
        ensureFallbackTheme();
        const QIcon icon = QIcon::fromTheme(name);
        if (icon.isNull())
            return {};
        // Callers keep the images they ask for. Qt's pixmap cache would hold a second copy, and a cache with
        // anything in it wakes the program every 30 seconds to shrink it: the icon is drawn past it.
        const int cacheLimit = QPixmapCache::cacheLimit();
        // This empties the cache for the whole program, so pixmaps that others had cached must be
        // made again when next needed.
        QPixmapCache::clear();
        // With a limit of 0 the cache takes nothing in while the icon is drawn. No return may be
        // put between here and the line restoring the limit, or caching would stay off everywhere.
        QPixmapCache::setCacheLimit(0);
        image = icon.pixmap(pixels).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPixmapCache::setCacheLimit(cacheLimit);
    }
    // Catches a built-in picture that could not be made as well as an icon that gave no pixels; a
    // painter cannot work on a null image.
    if (image.isNull())
        return {};
    // One colour: keep the icon's coverage, paint the colour through it.
    QPainter p(&image);
    // SourceIn multiplies the new colour by the alpha already there. A pixel half covered by the
    // icon, filled with a colour of alpha 0.8, ends at 0.4, so edges stay smooth and empty pixels
    // stay empty.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), color);
    p.end();
    // Set after the fill, because a painter opened on an image with a ratio measures in points
    // instead of pixels. The 20 pixels from above then show as about 13.3 points at 1.5.
    image.setDevicePixelRatio(std::max<qreal>(devicePixelRatio, 1.0));
    return image;
}

} // namespace velmo::SymbolImages
