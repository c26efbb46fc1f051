/*
 * Shows files as tiles and lets them be dragged out, singly or all together. The base widget
 * remembers a left press, waits until the pointer has moved far enough, then asks the virtual
 * dragURLs and dragImage what to carry. A tile answers with its own file and current picture, the
 * handle with whatever its callback returns at that moment. The group builds tiles and footer
 * once, in its constructor.
 */
#include "cards/FileGroupView.h"

#include "cards/CardDragPicture.h"
#include "cards/FileThumbnails.h"
#include "platform/FutureReply.h"
#include "platform/PlatformTexts.h"
#include "theme/Colors.h"
#include "theme/SymbolImages.h"
#include "theme/ThemeClock.h"
#include "theme/ThemeFonts.h"
#include "theme/ThemeLabel.h"
#include "theme/ViewAppearance.h"

#include <QDesktopServices>
#include <QDrag>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QtMath>
#include <cmath>

namespace velmo {

namespace {
    constexpr qreal kTileRadius = 10;

    QString lastComponent(const QUrl& url)
    {
        // QFileInfo gives an empty name for a path that ends in a slash, so a folder's slash goes
        // first: /a/b/ gives b. A URL without any name, such as the root folder, is shown whole.
        const QString path = url.path();
        const QString name = QFileInfo(path.endsWith(u'/') ? path.chopped(1) : path).fileName();
        return name.isEmpty() ? url.toDisplayString() : name;
    }

    FileTile::Thumbnail systemThumbnail()
    {
        return [](const QUrl& url) {
            return FileThumbnails::thumbnail(url, 160, 2, std::chrono::seconds(4), ThemeClock::get());
        };
    }
} // namespace

// --- FileDragView ----------------------------------------------------------------------------------------

FileDragView::FileDragView(QWidget* parent)
    : QWidget(parent)
{
}

QRectF FileDragView::pictureFrame(int index, QPointF pointer)
{
    // Each step goes right and up, y growing downwards. Index 2 is moved by 12; index 7 is held at
    // 4 steps, 24, like index 4.
    const qreal d = std::min(index, pileSteps) * pileStep;
    return { pointer.x() - pictureSide / 2 + d, pointer.y() - pictureSide / 2 - d, pictureSide, pictureSide };
}

QImage FileDragView::pilePicture(const QImage& first, const QList<QUrl>& urls, QPointF* pointer)
{
    // Files beyond the fifth sit exactly under the fifth: drawing them would change nothing.
    const int layers = int(std::min<qsizetype>(urls.size(), pileSteps + 1));
    // The image is just large enough for the whole pile. Five files give a spread of 24, an 88 ×
    // 88 image and a held point of (32, 56): the first picture then covers (0, 24) to (64, 88) and
    // the fifth (24, 0) to (88, 64). The max keeps the spread at 0 for an empty list.
    const qreal spread = std::max(0, layers - 1) * pileStep;
    const QPointF held(pictureSide / 2, pictureSide / 2 + spread);
    QImage pile(QSize(qCeil(pictureSide + spread), qCeil(pictureSide + spread)), QImage::Format_ARGB32_Premultiplied);
    pile.fill(Qt::transparent);
    QPainter p(&pile);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Drawn from the back to the front, so that the first file ends on top. Only that one may use
    // the given picture; the others show their icons, and a file without an icon is left out.
    for (int i = layers - 1; i >= 0; --i) {
        const QImage picture = i == 0 && !first.isNull() ? first : FileThumbnails::icon(urls.at(i), 128);
        if (picture.isNull())
            continue;
        // The picture keeps its proportions inside its square.
        const QRectF frame = pictureFrame(i, held);
        QSizeF size = picture.deviceIndependentSize();
        size.scale(frame.size(), Qt::KeepAspectRatio);
        p.drawImage(QRectF(frame.center() - QPointF(size.width() / 2, size.height() / 2), size), picture);
    }
    p.end();
    if (pointer)
        *pointer = held;
    return pile;
}

void FileDragView::mousePressEvent(QMouseEvent* event)
{
    // Only the left button arms a drag, but each press is accepted, so it does not travel on to
    // the parent widget.
    if (event->button() == Qt::LeftButton)
        m_downPoint = event->position();
    event->accept();
}

void FileDragView::mouseReleaseEvent(QMouseEvent* event)
{
    m_downPoint.reset();
    event->accept();
}

void FileDragView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_downPoint || !(event->buttons() & Qt::LeftButton))
        return;
    const QPointF d = event->position() - *m_downPoint;
    // The straight distance counts: a move by (2, 2) is 2.8 and starts nothing, one by (3, 1) is
    // 3.2 and starts the drag.
    if (std::hypot(d.x(), d.y()) <= startThreshold)
        return;
    // One press starts at most one drag. The point is cleared before the drag runs, because the
    // release that ends a drag may not reach this widget, and a leftover point would let a later
    // move start another.
    m_downPoint.reset();
    const QList<QUrl> urls = dragURLs();
    if (urls.isEmpty())
        return;
    QImage first = dragImage();
    // FileDragHandle supplies no picture of its own, so its pile is topped by the first file's
    // icon.
    if (first.isNull())
        first = FileThumbnails::icon(urls.first(), 128);
    QPointF held;
    const QImage pile = pilePicture(first, urls, &held);
    auto* carried = new QMimeData;
    carried->setUrls(urls);
    auto* drag = new QDrag(this);
    drag->setMimeData(carried);
    drag->setPixmap(QPixmap::fromImage(pile));
    drag->setHotSpot(held.toPoint());
    // Only copying is offered, so a drop target cannot choose to move the files.
    if (runDrag)
        runDrag(drag);
    else
        drag->exec(Qt::CopyAction, Qt::CopyAction);
    releaseLater(drag);
}

// --- FileTile --------------------------------------------------------------------------------------------

FileTile::Opener& FileTile::opener()
{
    // One opener is shared by all tiles; assigning through the returned reference replaces it for
    // each of them.
    static Opener open = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return open;
}

FileTile::FileTile(const QUrl& url, const Thumbnail& thumbnail, QWidget* parent)
    : FileDragView(parent)
    , m_url(url)
    , m_imageView(new QLabel(this))
{
    setFixedWidth(118);
    setMinimumHeight(leastHeight);
    setMaximumHeight(128);
    // The size hint of 128 is the most a tile takes: it can shrink to leastHeight but does not
    // grow.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    setAttribute(Qt::WA_Hover);
    m_imageView->setAlignment(Qt::AlignCenter);
    // Presses on the picture must reach the tile itself, which handles dragging and double clicks.
    m_imageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_image = FileThumbnails::icon(url, 168);
    setToolTip(url.isLocalFile() ? url.toLocalFile() : url.toDisplayString());
    setAccessibleName(lastComponent(url));
    setAccessibleDescription(QStringLiteral("button"));
    // Called by hand to put the icon up at once; the handler does not use its event, so null will
    // do.
    resizeEvent(nullptr);

    const Thumbnail load = thumbnail ? thumbnail : systemThumbnail();
    whenSettled(load(url), this, [this](const std::optional<QImage>& image) {
        // An empty or null result leaves the icon in place. A new image does not change the tile's
        // size, so no resize event would come and the label has to be refilled by hand.
        if (image && !image->isNull()) {
            m_image = *image;
            resizeEvent(nullptr);
        }
    });
}

QString FileTile::name() const { return lastComponent(m_url); }

QFont FileTile::nameFont() { return ThemeFonts::system(11.5, QFont::Medium); }

namespace {
    constexpr int kNameLines = 2;

    int nameLineHeight() { return int(std::ceil(QFontMetricsF(FileTile::nameFont()).height())); }
} // namespace

QString FileTile::shownName() const
{
    // Sizes are pixels and the font is set in points: one line holds only a short name, so a name takes a
    // second line, and only what does not fit there is cut, in its middle, where the extension stays.
    const QFont font = nameFont();
    const int width = int(nameFrame().width());
    const QString whole = name();
    QTextLayout layout(whole, font);
    QTextOption option;
    // A long name without spaces has no word boundary to break at, so it may break anywhere.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<int> starts;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        starts.append(line.textStart());
    }
    layout.endLayout();
    if (starts.size() <= 1)
        return whole;
    const QFontMetricsF metrics(font);
    // The space at the break is trimmed, or it would push the centred line aside. The second line
    // is cut from the entire rest of the name, not just from what the layout put there, so the end
    // of the name survives.
    const QString first = whole.left(starts[1]).trimmed();
    return first + QLatin1Char('\n') + metrics.elidedText(whole.mid(starts[1]).trimmed(), Qt::ElideMiddle, width);
}

QRectF FileTile::nameFrame() const
{
    // Two lines of the name above a 6 margin; where they need more than the 30 below an 84 picture (the name's
    // font is set in points, the tile in pixels), the picture gives way, not the name.
    const int lines = kNameLines * nameLineHeight();
    return { 6, qreal(height() - 6 - lines), qreal(width() - 12), qreal(lines) };
}

QRect FileTile::pictureFrame() const
{
    // The 8 is the margin above the picture, the 6 the gap to the name. With a line height of 15
    // the name starts at 92 in a tile 128 high, so the side is 78; at 118 high it is 68. The clamp
    // keeps a very low tile from giving a negative side.
    const int side = std::clamp(int(nameFrame().top()) - 6 - 8, 0, 84);
    return { (width() - side) / 2, 8, side, side };
}

void FileTile::resizeEvent(QResizeEvent*)
{
    const QRect frame = pictureFrame();
    m_imageView->setGeometry(frame);
    if (m_image.isNull()) {
        m_imageView->clear();
        return;
    }
    const qreal dpr = devicePixelRatioF();
    // Scaled in device pixels, then marked with the ratio: a side of 84 at 1.5 becomes 126 pixels
    // shown as 84. The source is m_image each time, not the last scaled copy, so repeated resizing
    // costs no sharpness.
    QImage shown = m_image.scaled((QSizeF(frame.size()) * dpr).toSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    shown.setDevicePixelRatio(dpr);
    m_imageView->setPixmap(QPixmap::fromImage(shown));
}

void FileTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_hovering) {
        p.setPen(Qt::NoPen);
        p.setBrush(ViewAppearance::resolved(this, Colors::velmoWash()));
        p.drawRoundedRect(QRectF(rect()), kTileRadius, kTileRadius);
    }
    p.setFont(nameFont());
    p.setPen(ViewAppearance::resolved(this, Colors::velmoInk()));
    const QRectF frame = nameFrame();
    // Gives back the line height that nameFrame doubled. A name of one line takes the upper half
    // and leaves the lower empty.
    const qreal line = frame.height() / kNameLines;
    const QStringList lines = shownName().split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i)
        p.drawText(QRectF(frame.left(), frame.top() + qreal(i) * line, frame.width(), line),
            Qt::AlignHCenter | Qt::AlignVCenter, lines[i]);
}

void FileTile::enterEvent(QEnterEvent*)
{
    m_hovering = true;
    update();
}

void FileTile::leaveEvent(QEvent*)
{
    m_hovering = false;
    update();
}

void FileTile::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends the second press of a double click as this event instead of a press. Clearing the
    // point here keeps a move with the button still down from dragging the file being opened.
    FileDragView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && opener())
        opener()(m_url);
}

// --- FileDragHandle --------------------------------------------------------------------------------------

FileDragHandle::FileDragHandle(int count, std::function<QList<QUrl>()> urls, QWidget* parent)
    : FileDragView(parent)
    , m_urls(std::move(urls))
    , m_count(count)
    , m_grip(new QLabel(this))
    , m_text(new ThemeLabel(count == 1 ? QStringLiteral("Drag file") : QStringLiteral("Drag all %1 files").arg(count),
          ThemeFonts::system(12, QFont::DemiBold), Colors::velmoAccentText(), this))
{
    const QImage grip = SymbolImages::symbolImage(
        QStringLiteral("square.stack.3d.up.fill"), 11, ViewAppearance::resolved(this, Colors::velmoAccentText()), 2);
    if (!grip.isNull())
        m_grip->setPixmap(QPixmap::fromImage(grip));
    m_grip->setAlignment(Qt::AlignCenter);
    // Both labels let the mouse through, so that a press anywhere on the pill can start the drag.
    m_grip->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    setToolTip(PlatformTexts::dragAllFilesHint());
    setAccessibleName(m_text->text());
    setAccessibleDescription(QStringLiteral("button"));
    setCursor(Qt::OpenHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString FileDragHandle::text() const { return m_text->text(); }

QSize FileDragHandle::sizeHint() const
{
    const QFontMetricsF metrics(m_text->font());
    // The 48 goes with the geometry in resizeEvent: a text 100 wide gives a pill of 148, where the
    // label runs from 31 to 139, 8 wider than its text, with 9 left at the right. Change the two
    // together.
    return { int(std::ceil(metrics.horizontalAdvance(m_text->text()))) + 48, 26 };
}

void FileDragHandle::resizeEvent(QResizeEvent*)
{
    m_grip->setGeometry(11, (height() - 14) / 2, 14, 14);
    const int textHeight = m_text->sizeHint().height();
    m_text->setGeometry(31, qRound((height() - textHeight) / 2.0), width() - 40, textHeight);
}

void FileDragHandle::paintEvent(QPaintEvent*)
{
    // Resolved at every paint, so that the pill follows the appearance.
    QColor accent = ViewAppearance::resolved(this, Colors::velmoAccentText());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = accent;
    fill.setAlphaF(0.12f);
    QColor border = accent;
    border.setAlphaF(0.35f);
    p.setBrush(fill);
    p.setPen(QPen(border, 0.5));
    // The inset of half the pen's width keeps the border inside the widget, and a radius of 13
    // rounds the ends of a pill 26 high fully.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 13, 13);
}

// --- FileGroupView ---------------------------------------------------------------------------------------

FileGroupView::FileGroupView(const QList<QUrl>& urls, int total, std::function<QList<QUrl>()> allURLs, QWidget* parent,
    const FileTile::Thumbnail& thumbnail)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 2, 0, 0);
    column->setSpacing(12);
    // The view's minimum size follows the layout, so it cannot be squeezed below what tiles and
    // footer need.
    column->setSizeConstraint(QLayout::SetMinimumSize);

    auto* grid = new QVBoxLayout;
    grid->setSpacing(6);
    const QList<QUrl> shown = urls.mid(0, maxTiles);
    // Ten files give rows starting at 0, 4 and 8, with 4, 4 and 2 tiles; no files give no row.
    for (qsizetype start = 0; start < shown.size(); start += perRow) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        QList<FileTile*> rowTiles;
        for (qsizetype i = start; i < std::min(start + perRow, shown.size()); ++i) {
            auto* tile = new FileTile(shown.at(i), thumbnail, this);
            row->addWidget(tile, 0, Qt::AlignTop);
            m_tiles.append(tile);
            rowTiles.append(tile);
        }
        // The stretch takes the spare width, so a short last row stays at the left under the
        // columns above.
        row->addStretch(1);
        grid->addLayout(row);
        m_rows.append(rowTiles);
    }
    column->addLayout(grid);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(10);
    // The handle gets the total and the callback for all URLs, not the shown list, so it also
    // carries files that have no tile.
    m_dragAll = new FileDragHandle(total, std::move(allURLs), this);
    footer->addWidget(m_dragAll);
    // Compared with the tiles actually made: 15 files with 12 tiles read "+3 more". Otherwise
    // m_more stays null, which callers of moreLabel must expect.
    if (total > shown.size()) {
        m_more = new ThemeLabel(QStringLiteral("+%1 more").arg(total - shown.size()), ThemeFonts::system(12),
            Colors::velmoTertiary(), this);
        footer->addWidget(m_more);
    }
    m_hint = new ThemeLabel(
        QStringLiteral("or drag a single file out"), ThemeFonts::system(11.5), Colors::velmoTertiary(), this);
    // The hint gives way first when the footer is short of room.
    m_hint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_hint->setMinimumWidth(0);
    footer->addWidget(m_hint, 1);
    column->addLayout(footer);
    // Spare height collects below the footer instead of pulling the rows apart.
    column->addStretch(1);
}

} // namespace velmo
