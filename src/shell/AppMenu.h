#pragma once

#include "shell/AppMenuActions.h"
#include "theme/MenuEntry.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace velmo {

// The application menu of the status item and of the shelf's More button: its header and its groups of
// entries, built afresh from the current state each time it opens. GUI thread.
class AppMenu {
public:
    struct State {
        bool capturing = false;
        std::optional<QDateTime> pausedUntil;
        bool demo = false;
        QString openShortcut; // the display form of the hot key
        std::optional<QString> availableVersion;
        // Whether the windows these entries open exist in this build.
        bool hasSettings = false;
        bool hasMascotStudio = false;
    };
    // Wide enough for "Open Clipboard" beside the hot key spelt out in words ("Alt+Shift+Space").
    static constexpr int width = 330;
    static QString title() { return QStringLiteral("Velmo"); }
    static QString footer();
    // "Recording in Velmo", "History paused", "Paused until <time>" or the demo's line.
    static QString detail(const State& state);
    // `now` is asked when "Until Tomorrow" is chosen, not when the menu is built: a menu left open over
    // midnight still pauses until the midnight after the choice.
    // The entries call `actions`, which outlives the menus that show them.
    static QList<QList<MenuEntry>> groups(const State& state, AppMenuActions& actions, std::function<QDateTime()> now);
    // Seconds from `now` to the next local midnight; at least one second.
    static std::chrono::seconds untilTomorrow(const QDateTime& now);
};

} // namespace velmo
