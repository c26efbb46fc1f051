#pragma once

#include <QString>
#include <chrono>
#include <optional>

namespace velmo {

// What a notice shows: a title, an optional subtitle and the name of a symbol image.
struct NoticeContent {
    QString title;
    QString subtitle;
    QString symbol;

    bool operator==(const NoticeContent&) const = default;
};

// Shows short notices on the screen under the pointer; a new notice replaces the one on screen. GUI thread.
class NoticeSink {
public:
    virtual ~NoticeSink() = default;

    // With a duration the notice hides itself after it; without, it stays until the next notice.
    virtual void show(const NoticeContent& content, std::optional<std::chrono::milliseconds> duration) = 0;
};

} // namespace velmo
