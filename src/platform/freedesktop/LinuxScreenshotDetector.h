#pragma once

#include "platform/ScreenshotDetector.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace velmo {

// Recognises files written by the common Linux screen-capture tools, by their default file names and, for
// PNG files, by the "Software" text a tool records in the file. Any thread.
//
// Default names known (base name, before the extension; a numbered duplicate suffix is allowed):
//   GNOME Screenshot, GNOME Shell   "Screenshot from 2024-05-01 12-34-56" (also "Screenshot From ...")
//   MATE Screenshot                 "Screenshot at 2024-05-01 12-34-56"
//   Spectacle                       "Screenshot_20240501_123456"
//   Xfce4-screenshooter             "Screenshot_2024-05-01_12-34-56"
//   Flameshot                       "2024-05-01_12-34" (seconds optional)
//   scrot                           "2024-05-01-123456_1920x1080_scrot"
//   ksnip                           "ksnip_20240501-123456"
//   Shutter                         "Selection_001", "Window_001", "Desktop_001", "Screenshot_001", ...
//   Deepin Screenshot               "Deepin Screenshot_..." followed by a date and time
//   grim                            "20240501_12h34m56s_grim"
// maim writes no file name of its own; its files (and any other tool's) are recognised when a PNG
// "Software" text (tEXt or uncompressed iTXt, read up to the image data) names one of these tools.
class LinuxScreenshotDetector final : public ScreenshotDetector {
public:
    bool isScreenshot(const QString& path) override;

    // The parts, for tests and benchmarks.
    static bool hasScreenshotName(const QString& fileName);
    static std::optional<QString> pngSoftware(const QByteArray& head);
};

} // namespace velmo
