#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <tl/expected.hpp>

namespace velmo {

// Opening the program at login: an XDG autostart entry (~/.config/autostart/app.velmo.Velmo.desktop)
// whose Exec runs the installed program with the login flag. GUI thread.
namespace LoginItem {
    inline constexpr char kLoginFlag[] = "--login";

    // The entry's file: $XDG_CONFIG_HOME/autostart/app.velmo.Velmo.desktop.
    QString entryPath();
    // Writes (replacing whatever is there, a damaged entry included) or removes the entry. Answers a notice
    // for the user (none here: nothing needs approving), or the sentence of what failed.
    tl::expected<std::optional<QString>, QString> set(bool openAtLogin, const QString& programPath);
    // Whether the entry exists and runs this program with the login flag.
    bool isEnabled(const QString& programPath);
    // Whether this launch came from the login entry.
    bool isLoginLaunch(const QStringList& arguments);
    // The program path quoted for a desktop entry's Exec key.
    QString quotedExec(const QString& programPath);
} // namespace LoginItem

} // namespace velmo
