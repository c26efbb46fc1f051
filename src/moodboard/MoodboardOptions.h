#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace velmo {

class SettingsStore;

// The five choices that shape a moodboard (layout, spacing, background, captions, palette), remembered
// between boards as compact JSON under "moodboardOptions". A plain value; any thread.
struct MoodboardOptions {
    enum class Layout { masonry, grid };
    enum class Spacing { tight, regular, airy };
    enum class Background { light, paper, dark };

    static constexpr const char* storeKey = "moodboardOptions";

    Layout layout = Layout::masonry;
    Spacing spacing = Spacing::regular;
    Background background = Background::light;
    bool captions = true;
    bool palette = true;

    bool operator==(const MoodboardOptions&) const = default;

    // The stored options; the defaults when nothing is stored or the data does not decode.
    static MoodboardOptions load(const SettingsStore& defaults);
    // Stores the options as JSON data under storeKey; false when they could not be stored (the store tells why).
    [[nodiscard]] bool save(SettingsStore& defaults) const;

    // The JSON object with the five keys, compact.
    QByteArray encode() const;
    // All five keys are required with values of their exact types; other keys are ignored.
    static std::optional<MoodboardOptions> decode(const QByteArray& json);

    // Stored texts of the three choices ("masonry", "tight", "paper", ...) and back (case-sensitive).
    static QString rawValue(Layout value);
    static QString rawValue(Spacing value);
    static QString rawValue(Background value);
    static std::optional<Layout> layoutFrom(const QString& text);
    static std::optional<Spacing> spacingFrom(const QString& text);
    static std::optional<Background> backgroundFrom(const QString& text);
};

} // namespace velmo
