#pragma once

#include "platform/FrontApplication.h"
#include "platform/Scheduler.h"
#include "shelf/strip/CardStagger.h"
#include "shelf/window/ShelfVisibilityHost.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace velmo {

class SettingsStore;

// The open-and-close cycle of the shelf. Opening places the hidden window, loads the first page and
// presents the shelf when the page is there or after 0.25 s at the latest, sliding it in and letting the
// first cards rise one after another; closing shuts every popover, writes the time to "lastSeenCopy", fades
// the window out and can hand the focus back to the window that was active before. Every delayed step
// carries the transition token that each show (and each cancelled pending show) raises, so the latest
// request wins. Fades and slides need a compositor and are skipped under Reduce Motion: then the shelf
// appears and goes at once. While the shelf is visible and a permission is missing, the permission button
// shows and the permissions are looked at again every 1.5 s. GUI thread.
class ShelfVisibility final : public QObject {
    Q_OBJECT
public:
    struct Services {
        ShelfVisibilityHost& host;
        FrontApplication& front;
        // Where "lastSeenCopy" lives (the model's defaults).
        SettingsStore& defaults;
        Scheduler& scheduler;
        // Wall-clock time (the current time when unset).
        std::function<QDateTime()> clock = {};
        // Read at every use: the user asked to reduce motion (nothing animates; off when unset), and a
        // compositor runs (windows can fade and slide; on when unset).
        std::function<bool()> reduceMotion = {};
        std::function<bool()> compositing = {};
        // Our own process, never remembered as the previous application.
        qint64 ownPid = 0;
    };

    struct PendingPresent {
        ShelfPlacement placement;
        bool animated = false;
        quint64 token = 0;
    };

    static constexpr Scheduler::Duration presentFallback { 250 };
    static constexpr Scheduler::Duration permissionPeriod { 1500 };
    static constexpr double openSeconds = 0.36;
    static constexpr int openOffset = 28;
    static constexpr double closeSeconds = 0.16;
    static constexpr int closeOffset = 16;
    static constexpr double permissionFadeSeconds = 0.2;
    static constexpr Scheduler::Duration permissionHideDelay { 220 };
    static constexpr Scheduler::Duration frameInterval { 16 };
    static inline const QString lastSeenKey = QStringLiteral("lastSeenCopy");

    explicit ShelfVisibility(Services services, QObject* parent = nullptr);
    ~ShelfVisibility() override;

    // Remembers the application and window in front, unless they are our own, as the previous ones and
    // the paste target.
    void rememberFrontmostApplication();
    // Cancels a pending show; else hides a visible shelf (the focus stays where the window manager puts
    // it) or shows a hidden or fading one.
    void toggle(bool animated);
    void show(bool animated);
    // With `restoreFocus` the window that was active before the shelf opened gets the focus back.
    void hide(bool restoreFocus);
    // Shows or hides the permission button for what is missing now and keeps the re-check timer.
    void updatePermissions();

    // Visible and not fading out.
    bool isOpen() const;
    bool isDismissing() const { return m_dismissing; }
    quint64 transition() const { return m_transition; }
    const std::optional<PendingPresent>& pendingPresent() const { return m_pending; }
    const std::optional<RunningApplication>& previousApp() const { return m_previousApp; }
    FrontApplication::WindowId previousWindow() const { return m_previousWindow; }
    const QString& permissionSignature() const { return m_permissionSignature; }
    bool hasPermissionTimer() const { return m_permissionTimer != 0; }
    bool isStaggering() const { return m_stagger.has_value(); }

    // The signature of a list of missing permissions: "accessibility:Direct paste,Text shortcuts|clipboard:…".
    static QString signature(const QList<MissingPermission>& missing);
    // The frame moved `distance` towards the edge.
    static QRect towardsEdge(const QRect& frame, ShelfEdge edge, int distance);

private:
    QDateTime now() const;
    bool reduceMotion() const;
    bool compositing() const;
    void presentPending(quint64 token);
    void present(const PendingPresent& pending);
    void finishHide(quint64 token, const QRect& frame);
    void startStagger();
    void stepStagger();
    void stopStagger();
    void tickPermissions();
    void cancel(Scheduler::TaskId& task);

    Services m_s;
    std::optional<RunningApplication> m_previousApp;
    FrontApplication::WindowId m_previousWindow = 0;
    quint64 m_transition = 0;
    bool m_dismissing = false;
    std::optional<PendingPresent> m_pending;
    Scheduler::TaskId m_fallback = 0;
    Scheduler::TaskId m_fadeEnd = 0;
    Scheduler::TaskId m_permissionTimer = 0;
    Scheduler::TaskId m_permissionHide = 0;
    QString m_permissionSignature;
    std::optional<CardStagger> m_stagger;
    Scheduler::Duration m_staggerStart { 0 };
    Scheduler::TaskId m_staggerFrame = 0;
};

} // namespace velmo
