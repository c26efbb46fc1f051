#pragma once

#include "shelf/ItemPreview.h"

namespace velmo::test {

// A preview bubble without a window: records what it was asked to show, follow and close.
class FakeItemPreview final : public ItemPreview {
public:
    bool isVisible() const override { return visible; }
    bool isClosing() const override { return closing; }
    bool isActive() const override { return active; }
    std::optional<Clip> clip() const override { return shown; }
    void show(const Clip& item, const QRect& at, QWidget* parent) override
    {
        shown = item;
        anchor = at;
        parentWindow = parent;
        visible = true;
        ++shows;
    }
    void follow(const QRect& at) override
    {
        anchor = at;
        ++follows;
    }
    void close(bool animated) override
    {
        if (!visible || closing)
            return;
        visible = false;
        lastCloseAnimated = animated;
        ++closes;
    }

    bool visible = false;
    bool closing = false;
    bool active = false;
    std::optional<Clip> shown;
    QRect anchor;
    QWidget* parentWindow = nullptr;
    int shows = 0;
    int follows = 0;
    int closes = 0;
    bool lastCloseAnimated = false;
};

// A colour picker that is picking while the test says so.
class FakeScreenPicker final : public ScreenPicker {
public:
    bool isActive() const override { return active; }
    bool active = false;
};

} // namespace velmo::test
