/*
 * Builds the application menu's content from a State snapshot: a footer, a one-line status and the
 * groups of entries. The entries hold closures that forward to an AppMenuActions, so nothing
 * happens until one is chosen, and the state is not read again after the build. The groups come in
 * a fixed order: open, capture, studio, manage, update, quit. The studio group can be empty but
 * still keeps its place in the list.
 */
#include "shell/AppMenu.h"

#include "platform/PlatformTexts.h"
#include "theme/ClockText.h"

#include <QGuiApplication>
#include <QLocale>
#include <QPalette>
#include <algorithm>

namespace velmo {

QString AppMenu::footer() { return PlatformTexts::storedLocally(); }

QString AppMenu::detail(const State& state)
{
    // Later checks override earlier ones: a pause end replaces the capturing text, and the demo
    // line replaces both.
    QString text = state.capturing ? QStringLiteral("Recording in Velmo") : QStringLiteral("History paused");
    if (state.pausedUntil) {
        text = QStringLiteral("Paused until ") + ClockText::hoursAndMinutes(state.pausedUntil->toLocalTime().time());
    }
    if (state.demo)
        text = QStringLiteral("Design preview · history off");
    return text;
}

std::chrono::seconds AppMenu::untilTomorrow(const QDateTime& now)
{
    const QDateTime local = now.toLocalTime();
    // startOfDay() gives the first moment that exists on the next date, which is later than 00:00
    // where a clock change skips midnight.
    QDateTime midnight = local.date().addDays(1).startOfDay();
    // Without a usable start of day, the pause falls back to 24 hours.
    if (!midnight.isValid() || midnight <= local)
        midnight = local.addSecs(86'400);
    // secsTo() drops fractions: at 23:59:30 the answer is 30, but at 23:59:59.500 it would be 0,
    // which is raised to 1 so that the pause has a length.
    return std::chrono::seconds(std::max<qint64>(1, local.secsTo(midnight)));
}

QList<QList<MenuEntry>> AppMenu::groups(const State& state, AppMenuActions& actions, std::function<QDateTime()> now)
{
    const auto entry = [](QString title, QString symbol, std::function<void()> action) {
        MenuEntry e;
        e.title = std::move(title);
        e.symbol = std::move(symbol);
        e.action = std::move(action);
        return e;
    };
    // The closures outlive this call, so they copy this pointer instead of referring to anything
    // local.
    AppMenuActions* act = &actions;
    // Makes the action for a fixed pause; std::nullopt passes on a pause without an end.
    const auto pauseFor
        = [act](std::optional<std::chrono::seconds> duration) { return [act, duration] { act->pause(duration); }; };

    QList<QList<MenuEntry>> groups;

    MenuEntry open = entry(QStringLiteral("Open Clipboard"), QStringLiteral("rectangle.bottomthird.inset.filled"),
        [act] { act->showShelf(); });
    open.shortcut = state.openShortcut;
    groups.append({ open });

    QList<MenuEntry> capture;
    if (state.capturing) {
        MenuEntry heading;
        heading.title = QStringLiteral("Pause history");
        heading.heading = true;
        capture.append(heading);
        capture.append(entry(
            QStringLiteral("For 15 Minutes"), QStringLiteral("pause.circle"), pauseFor(std::chrono::seconds(900))));
        capture.append(
            entry(QStringLiteral("For 1 Hour"), QStringLiteral("clock"), pauseFor(std::chrono::seconds(3600))));
        // The clock is moved into the closure, so `now` must not be used below this line. An empty
        // function falls back to the system clock.
        capture.append(entry(QStringLiteral("Until Tomorrow"), QStringLiteral("moon"),
            [act, now = std::move(now)] { act->pause(untilTomorrow(now ? now() : QDateTime::currentDateTime())); }));
        capture.append(entry(QStringLiteral("Until I Resume"), QStringLiteral("stop.circle"), pauseFor(std::nullopt)));
    } else {
        capture.append(
            entry(QStringLiteral("Resume History"), QStringLiteral("play.circle"), [act] { act->resume(); }));
    }
    // In the demo the capture entries stay visible but disabled; the heading is left as it was
    // made.
    for (MenuEntry& e : capture) {
        if (!e.heading)
            e.enabled = !state.demo;
    }
    groups.append(capture);

    QList<MenuEntry> studio;
    if (state.demo && state.hasMascotStudio)
        studio.append(
            entry(QStringLiteral("Meet Velmo"), QStringLiteral("face.smiling"), [act] { act->openMascotStudio(); }));
    groups.append(studio);

    MenuEntry erase = entry(QStringLiteral("Erase History…"), QStringLiteral("eraser"), [act] { act->erase(); });
    erase.enabled = !state.demo;
    QList<MenuEntry> manage { erase };
    if (state.hasSettings) {
        MenuEntry settings
            = entry(QStringLiteral("Settings…"), QStringLiteral("slider.horizontal.3"), [act] { act->openSettings(); });
        // MainMenuKeys tests for this chord and for Ctrl+Q by itself, so a change to either must
        // be made in both places.
        settings.shortcut = QStringLiteral("Ctrl+,");
        manage.append(settings);
    }
    groups.append(manage);

    // Both variants call checkForUpdates(); a known version changes only the title, the symbol and
    // the dot. Version 1.2 reads "Install Velmo 1.2…".
    if (state.availableVersion) {
        MenuEntry install = entry(QStringLiteral("Install Velmo %1…").arg(*state.availableVersion),
            QStringLiteral("arrow.down.circle"), [act] { act->checkForUpdates(); });
        // The highlight colour is read at build time, so a palette change shows in the next menu
        // built.
        install.dotColor = QGuiApplication::palette().color(QPalette::Highlight);
        groups.append({ install });
    } else {
        groups.append({ entry(QStringLiteral("Check for Updates…"), QStringLiteral("arrow.triangle.2.circlepath"),
            [act] { act->checkForUpdates(); }) });
    }

    MenuEntry quit = entry(QStringLiteral("Quit Velmo"), QStringLiteral("power"), [act] { act->quit(); });
    quit.shortcut = QStringLiteral("Ctrl+Q");
    groups.append({ quit });
    return groups;
}

} // namespace velmo
