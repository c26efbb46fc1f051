#pragma once

#include "platform/NoticeSink.h"
#include "theme/ToastController.h"

namespace velmo {

// The paste-in-sequence progress notices, shown in the shell's one toast. GUI thread.
class ToastNotices final : public NoticeSink {
public:
    explicit ToastNotices(ToastController& toast)
        : m_toast(toast)
    {
    }

    void show(const NoticeContent& content, std::optional<std::chrono::milliseconds> duration) override
    {
        ToastController::Content shown;
        shown.title = content.title;
        shown.subtitle = content.subtitle;
        if (!content.symbol.isEmpty())
            shown.symbol = content.symbol;
        std::optional<double> seconds;
        if (duration)
            seconds = double(duration->count()) / 1000.0;
        m_toast.show(shown, seconds);
    }

private:
    ToastController& m_toast;
};

} // namespace velmo
