#pragma once

#include "platform/NoticeSink.h"

#include <QList>

namespace velmo::test {

// Records every notice shown, in order.
class FakeNotices : public NoticeSink {
public:
    struct Shown {
        NoticeContent content;
        std::optional<std::chrono::milliseconds> duration;
        bool operator==(const Shown&) const = default;
    };

    void show(const NoticeContent& content, std::optional<std::chrono::milliseconds> duration) override
    {
        shown.append({ content, duration });
    }

    // The notice on screen now (the last one shown); an empty one when none was shown.
    Shown last() const { return shown.isEmpty() ? Shown {} : shown.last(); }

    QList<Shown> shown;
};

} // namespace velmo::test
