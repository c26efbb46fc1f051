/*
 * Keeps the title and symbol of each settings section in one table. title() and symbol() index it
 * by the enum's value, while fromTitle() searches it the other way, from a stored name back to its
 * section.
 */
#include "settings/SettingsSection.h"

#include <array>

namespace velmo {

namespace {
    struct SettingsSectionRow {
        SettingsSection section;
        const char* title;
        const char* symbol;
    };
    // The rows must stand in the enum's order: rules has the value 5 and therefore reads the sixth
    // row. A new section needs its row at the matching place and a larger array size; a row left
    // out would have a null title.
    constexpr std::array<SettingsSectionRow, 10> kSettingsSectionRows { {
        { SettingsSection::general, "General", "gearshape" },
        { SettingsSection::notifications, "Notifications", "bell" },
        { SettingsSection::shelf, "Shelf", "rectangle.bottomthird.inset.filled" },
        { SettingsSection::screenshots, "Screenshots", "camera.viewfinder" },
        { SettingsSection::snippets, "Snippets", "keyboard" },
        { SettingsSection::rules, "Rules", "wand.and.stars" },
        { SettingsSection::intelligence, "Intelligence", "sparkles" },
        { SettingsSection::shortcuts, "Shortcuts", "command" },
        { SettingsSection::privacy, "Privacy", "hand.raised" },
        { SettingsSection::about, "About", "info.circle" },
    } };
} // namespace

QList<SettingsSection> SettingsSections::shown()
{
    QList<SettingsSection> all;
    for (const SettingsSectionRow& row : kSettingsSectionRows)
        all.append(row.section);
    return all;
}

QString SettingsSections::title(SettingsSection section)
{
    return QString::fromLatin1(kSettingsSectionRows.at(size_t(section)).title);
}

QString SettingsSections::symbol(SettingsSection section)
{
    return QString::fromLatin1(kSettingsSectionRows.at(size_t(section)).symbol);
}

std::optional<SettingsSection> SettingsSections::fromTitle(const QString& title)
{
    // The comparison is case-sensitive: "Rules" is found, "rules" is not.
    for (const SettingsSectionRow& row : kSettingsSectionRows)
        if (title == QLatin1String(row.title))
            return row.section;
    return std::nullopt;
}

} // namespace velmo
