#pragma once

#include <QString>

namespace velmo {

// Tells whether an image file was written by a screen-capture tool. Any thread; opens nothing but
// regular files (never a FIFO, device or symbolic link) and reads only a bounded head of them.
class ScreenshotDetector {
public:
    virtual ~ScreenshotDetector() = default;

    virtual bool isScreenshot(const QString& path) = 0;
};

} // namespace velmo
