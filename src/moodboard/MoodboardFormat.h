#pragma once

#include <QSet>
#include <QString>
#include <optional>

namespace velmo {

class SettingsStore;

// The three export formats of a board, in their fixed order.
enum class MoodboardFormat { image, pdf, layers };

// Stored texts of the formats, the remembered format for web browsers ("moodboardWebFormat") and the format
// proposed for the application the board is meant for, told by its desktop ID. Stateless; any thread.
namespace MoodboardFormats {
    inline constexpr const char* webFormatKey = "moodboardWebFormat";

    QString rawValue(MoodboardFormat format);
    // Exactly "image", "pdf" or "layers".
    std::optional<MoodboardFormat> fromRaw(const QString& text);
    // The lower-case identifiers of web browsers.
    const QSet<QString>& browsers();
    // The format for the target application: image without one, none for a web browser (the remembered
    // web format applies), else layers for design tools, pdf for page and slide applications, image otherwise.
    std::optional<MoodboardFormat> recommended(const std::optional<QString>& applicationId);
    // The format last chosen while the target gave no recommendation: "pdf" and "layers" as such, anything
    // else (or nothing) image.
    MoodboardFormat webFormat(const SettingsStore& defaults);
    // False when it could not be stored (the store tells why).
    [[nodiscard]] bool setWebFormat(SettingsStore& defaults, MoodboardFormat format);
} // namespace MoodboardFormats

} // namespace velmo
