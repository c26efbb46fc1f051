#pragma once

#include "platform/NoticeSink.h"
#include "theme/ToastController.h"

#include <functional>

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
        if (beforeShow)
            beforeShow();
        m_toast.show(shown, seconds);
    }

    // Called before each notice is shown (the owner applies the notice settings of the moment).
    std::function<void()> beforeShow;

private:
    ToastController& m_toast;
};

} // namespace velmo
