#pragma once

#include "shelf/ItemPreview.h"

#include <QCoreApplication>
#include <QList>
#include <QPoint>
#include <QPromise>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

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
    bool isPicking() const override { return picking; }
    void pickAtPointer() override { ++picks; }
    void setPicking(bool on) override { picking = on; }
    void nudgePicker(int x, int y) override { nudges.append(QPoint(x, y)); }

    bool visible = false;
    bool picking = false;
    int picks = 0;
    QList<QPoint> nudges;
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
    QFuture<Outcome> start() override
    {
        ++starts;
        if (active)
            return QtFuture::makeReadyFuture(Outcome { std::nullopt, true });
        active = true;
        answer = std::make_shared<QPromise<Outcome>>();
        answer->start();
        return answer->future();
    }
    // Ends the pick as the real picker does, with the colour or the failure, and lets the starter hear it.
    void end(std::optional<quint32> colour, bool failed = false)
    {
        active = false;
        if (const std::shared_ptr<QPromise<Outcome>> running = std::exchange(answer, {})) {
            running->addResult(Outcome { colour, failed });
            running->finish();
        }
        QCoreApplication::sendPostedEvents();
    }
    bool active = false;
    int starts = 0;
    std::shared_ptr<QPromise<Outcome>> answer; // the running pick's
};

} // namespace velmo::test
