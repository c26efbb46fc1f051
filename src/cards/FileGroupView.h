#pragma once

#include <QFont>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class QDrag;
class QLabel;

namespace velmo {

class ThemeLabel;

// A widget that drags file URLs out once the pointer has moved more than 3 points from the press. Drops
// inside the program are refused by its own targets (none of them takes files). GUI thread.
class FileDragView : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal startThreshold = 3;
    static constexpr qreal pictureSide = 64;
    static constexpr qreal pileStep = 6;
    static constexpr int pileSteps = 4;

    explicit FileDragView(QWidget* parent = nullptr);

    virtual QList<QUrl> dragURLs() const { return {}; }
    virtual QImage dragImage() const { return {}; }
    std::optional<QPointF> downPoint() const { return m_downPoint; }

    // Where the picture of the file at `index` goes around the pointer: 64 × 64, moved 6 points right and up
    // per file up to the fifth.
    static QRectF pictureFrame(int index, QPointF pointer);
    // The pile of pictures carried by the drag, the first on top; `pointer` is where it is held, in the
    // picture's own points.
    static QImage pilePicture(const QImage& first, const QList<QUrl>& urls, QPointF* pointer);
    // Runs the drag to its end; QDrag::exec unless a test replaces it.
    std::function<Qt::DropAction(QDrag*)> runDrag;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    std::optional<QPointF> m_downPoint;
};

// One file of a group: its icon, later its thumbnail, and its name; a double click opens it.
class FileTile final : public FileDragView {
    Q_OBJECT
public:
    using Thumbnail = std::function<QFuture<std::optional<QImage>>(const QUrl&)>;
    using Opener = std::function<void(const QUrl&)>;

    explicit FileTile(const QUrl& url, const Thumbnail& thumbnail = {}, QWidget* parent = nullptr);

    QUrl url() const { return m_url; }
    QImage image() const { return m_image; }
    bool hovering() const { return m_hovering; }
    QString name() const;
    // The name as drawn at the tile's width: wrapped into two lines (joined by a line feed), the second cut in
    // its middle when the name needs more.
    QString shownName() const;
    // Where the name is drawn: two lines of the name's font high, at the foot of the tile.
    QRectF nameFrame() const;
    // Where the picture is drawn: above the name, at most 84 square.
    QRect pictureFrame() const;
    static QFont nameFont();
    QList<QUrl> dragURLs() const override { return { m_url }; }
    QImage dragImage() const override { return m_image; }
    QSize sizeHint() const override { return { 118, 128 }; }
    // Where a body is a little short of room (a laptop's screen) the tile gives up to 10 of its height, taken
    // from its picture, before the body scrolls.
    static constexpr int leastHeight = 118;
    // Opens a file with its default application; the desktop's opener unless a test replaces it.
    static Opener& opener();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QUrl m_url;
    QImage m_image;
    bool m_hovering = false;
    QLabel* m_imageView;
};

// The pill that drags every file of the item at once.
class FileDragHandle final : public FileDragView {
    Q_OBJECT
public:
    FileDragHandle(int count, std::function<QList<QUrl>()> urls, QWidget* parent = nullptr);

    int count() const { return m_count; }
    QString text() const;
    QList<QUrl> dragURLs() const override { return m_urls ? m_urls() : QList<QUrl>(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::function<QList<QUrl>()> m_urls;
    int m_count;
    QLabel* m_grip;
    ThemeLabel* m_text;
};

// The files of one history item as a grid of up to 12 tiles, four to a row, with the drag-all handle, the
// number of files not shown and the hint that single files drag out too. Fixed once made. GUI thread.
class FileGroupView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxTiles = 12;
    static constexpr int perRow = 4;

    FileGroupView(const QList<QUrl>& urls, int total, std::function<QList<QUrl>()> allURLs, QWidget* parent = nullptr,
        const FileTile::Thumbnail& thumbnail = {});

    const QList<FileTile*>& tiles() const { return m_tiles; }
    FileDragHandle* dragAll() const { return m_dragAll; }
    // The "+n more" label; none when every file has a tile.
    ThemeLabel* moreLabel() const { return m_more; }
    ThemeLabel* hintLabel() const { return m_hint; }
    // The tiles row by row.
    QList<QList<FileTile*>> rows() const { return m_rows; }

private:
    QList<FileTile*> m_tiles;
    QList<QList<FileTile*>> m_rows;
    FileDragHandle* m_dragAll = nullptr;
    ThemeLabel* m_more = nullptr;
    ThemeLabel* m_hint = nullptr;
};

} // namespace velmo
