#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace velmo {

// The ten sections of the settings window, in sidebar order; a section's title is its stored name.
enum class SettingsSection {
    general,
    notifications,
    shelf,
    screenshots,
    snippets,
    rules,
    intelligence,
    shortcuts,
    privacy,
    about
};

namespace SettingsSections {
    // The sections listed in the sidebar: all ten, in order.
    QList<SettingsSection> shown();
    QString title(SettingsSection section);
    // The symbol name drawn beside the title.
    QString symbol(SettingsSection section);
    // Exactly one of the ten titles makes a section; any other text none.
    std::optional<SettingsSection> fromTitle(const QString& title);
} // namespace SettingsSections

} // namespace velmo
