#pragma once

#include "model/MascotState.h"
#include "platform/Scheduler.h"

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QRectF>
#include <QWidget>
#include <optional>

namespace velmo {

class MascotView;

// The toast window: an always-dark capsule that grows from a small pill, with a leading icon, symbol or
// mascot, a title, a subtitle and an optional thumbnail. It never takes focus or clicks. The content is drawn
// into a picture once per notice; the frames of its animations only place that picture. GUI thread.
class ToastWindow final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal morph READ morph WRITE setMorph)
    Q_PROPERTY(qreal contentOpacity READ contentOpacity WRITE setContentOpacity)
public:
    static constexpr QSize kSize { 448, 98 };
    static constexpr QRectF kExpanded { 24, 10, 400, 58 };
    static constexpr QRectF kCollapsed { 144, 4, 160, 38 };
    static constexpr QRectF kContent { 42, 16, 364, 46 };

    ToastWindow();

    qreal morph() const { return m_morph; } // 0 collapsed .. 1 expanded
    void setMorph(qreal v);
    qreal contentOpacity() const { return m_contentOpacity; }
    void setContentOpacity(qreal v);
    // The body's rectangle and corner radius at the current morph.
    QRectF bodyRect() const;
    qreal bodyRadius() const;

    QString title;
    QString subtitle;
    QImage leading; // icon or symbol picture
    QImage thumbnail;
    bool thumbnailPending = false; // its place is kept while the picture is being made
    MascotView* mascot() const { return m_mascot; }
    // Frames inside the content rectangle (window coordinates).
    QRectF iconFrame() const;
    QRectF thumbnailFrame() const;
    QRectF titleFrame() const;
    QRectF subtitleFrame() const;
    // The subtitle as drawn in its frame. Its last part after a " · " (a hint of keys: "esc stops") stays whole;
    // the text before it is cut to make room.
    QString shownSubtitle() const;

    // Widens the capsule where the desktop's font sets the title or subtitle wider than the capsule holds.
    void fitTexts();
    qreal extraWidth() const { return m_extraWidth; }
    // Cuts the window to the capsule where no compositing manager blends it.
    void updateShape();
    // Reads again whether a compositing manager runs (once per notice, not per frame).
    void refreshCompositing();
    bool compositing() const { return m_compositing; }
    // The title, subtitle, leading picture and thumbnail as drawn, at the window's pixel ratio; made again only
    // when one of them changes.
    const QImage& contentPicture();
    int contentPictureBuilds() const { return m_contentBuilds; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct ContentKey {
        QString title;
        QString subtitle;
        qint64 leading = 0;
        qint64 thumbnail = 0;
        bool pending = false;
        bool mascot = false;
        qreal extraWidth = 0;
        qreal ratio = 0;
        bool operator==(const ContentKey&) const = default;
    };
    // The body's outline in whole pixels as last shown: frames that would not move it are not drawn.
    struct Outline {
        QRect body;
        int radius = -1;
        bool operator==(const Outline&) const = default;
    };
    Outline outline() const;

    MascotView* m_mascot;
    qreal m_extraWidth = 0;
    qreal m_morph = 0;
    qreal m_contentOpacity = 0;
    bool m_compositing = true;
    Outline m_shown;
    std::optional<Outline> m_masked;
    ContentKey m_contentKey;
    QImage m_contentPicture;
    int m_contentBuilds = 0;
};

// Shows short notices at the top centre of the screen under the pointer, below the desktop's top panel,
// and hides them after a time or on request; a newer show always wins over a hide still running.
// GUI thread.
class ToastController final : public QObject {
    Q_OBJECT
public:
    struct Content {
        QString title;
        QString subtitle;
        QImage icon;
        QImage thumbnail;
        std::optional<QString> symbol;
        std::optional<MascotState> mascotState;
    };
    enum class Placement { Automatic, Notch, Top };

    explicit ToastController(QObject* parent = nullptr);
    ~ToastController() override;

    // Shows or replaces the notice; with a duration it hides itself that many seconds later.
    void show(const Content& content, std::optional<double> duration = std::nullopt);
    // The same, with the thumbnail still being made elsewhere: its place is kept, and the picture fills it when
    // the future delivers one, unless a newer notice has replaced this one by then (a null picture or a
    // cancelled future gives the place back to the texts).
    void show(const Content& content, QFuture<QImage> thumbnail, std::optional<double> duration);
    void hide();

    ToastWindow* window() const { return m_window; }
    bool isShowing() const;
    quint64 generation() const { return m_generation; }
    // The panel's frame for a screen: centred, its top edge at the work area's top; `extraWidth` widens it.
    static QRect frameFor(const QRect& screenGeometry, const QRect& availableGeometry, int extraWidth = 0);

    // Kept for the owner; this desktop has no camera housing and X11 cannot hide windows from capture.
    Placement placement = Placement::Automatic;
    bool hideFromCapture = true;

private:
    // Shows the notice; false when there is no screen to show it on.
    bool present(const Content& content, bool thumbnailPending, std::optional<double> duration);
    void layoutContent(const Content& content);
    QImage symbolPicture(const QString& symbol);

    ToastWindow* m_window;
    // The symbols' pictures, made once per name and pixel ratio.
    QHash<QString, QImage> m_symbols;
    Scheduler::TaskId m_hideWork = 0;
    Scheduler::TaskId m_fadeIn = 0;
    Scheduler::TaskId m_orderOut = 0;
    quint64 m_generation = 0;
    bool m_hasGeometry = false;
};

} // namespace velmo
