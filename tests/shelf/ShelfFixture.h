#pragma once

#include "shelf/ShelfCards.h"
#include "shelf/ShelfCommands.h"
#include "shelf/ShelfController.h"
#include "shelf/ShelfEmptyState.h"
#include "shelf/ShelfPreviewArea.h"
#include "shelf/ShelfState.h"
#include "shelf/drag/DragOut.h"
#include "shelf/drag/ShelfDragArea.h"
#include "shelf/header/ShelfHeader.h"
#include "shelf/header/ShelfSearch.h"
#include "shelf/header/ShelfToolbar.h"
#include "shelf/menus/ShelfMenus.h"
#include "shelf/selection/SelectionBar.h"
#include "shelf/selection/ShelfSelectionArea.h"
#include "shelf/strip/ShelfFreshMarker.h"
#include "shelf/window/ShelfWindow.h"
#include "support/AppModelFixture.h"
#include "support/FakeCardLoads.h"
#include "support/FakeDesktopOpener.h"
#include "support/FakeItemPreview.h"
#include "support/FakeWindowStates.h"

#include <QTest>
#include <memory>

namespace velmo::test {

// A shelf on a real model and history file: items are stored straight into the history with their own
// copy times, and the model's list is refreshed as after a copy.
class ShelfFixture : public AppModelFixture {
protected:
    ~ShelfFixture() override
    {
        shelf.reset();
        if (model)
            model->shutdown();
    }

    ShelfController& makeShelf(bool capturing = true)
    {
        defaults.setValue(QStringLiteral("captureEnabled"), capturing);
        make();
        ShelfController::Services services { *model, scheduler, front, loads, windowStates };
        services.directPaste = direct.get();
        services.trust = &trust;
        services.makePreview = [this] {
            auto preview = std::make_unique<FakeItemPreview>();
            bubble = preview.get();
            return preview;
        };
        services.screenPicker = &picker;
        services.opener = &opener;
        shelf = std::make_unique<ShelfController>(services);
        shelf->setClock([this] { return clock(); });
        shelf->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        return *shelf;
    }

    // A shelf over `count` stored items (see add()), shown and settled.
    ShelfController& shownShelf(int count)
    {
        ShelfController& panel = makeShelf();
        add(count);
        refresh();
        panel.show(false);
        settle();
        run();
        return panel;
    }

    // Shows `panel`, lets it settle and gives its window the keyboard; false when the window never became active.
    [[nodiscard]] bool showActive(ShelfController& panel)
    {
        panel.show(false);
        settle();
        run();
        panel.window()->activateWindow();
        return QTest::qWaitForWindowActive(panel.window());
    }

    // Stores `count` text items named prefix0.. copied one second apart (the last is the newest).
    QStringList add(int count, const QString& prefix = QStringLiteral("item"), int firstSecond = 0)
    {
        QStringList ids;
        for (int i = 0; i < count; ++i)
            ids.append(storeValue(store->insert(plainText(prefix + QString::number(i)), QStringLiteral("Editor"),
                QStringLiteral("org.example.Editor"), start.addSecs(firstSecond + i))));
        return ids;
    }
    void remove(const QStringList& ids) { storeValue(store->remove(ids)); }
    // The model reloads its list as after a change of the history.
    void refresh()
    {
        model->history().refresh(false, true);
        settle();
        QCoreApplication::processEvents();
    }
    // Lets the strip's animations and next-turn work run.
    void run(int ms = 400)
    {
        scheduler.advance(Scheduler::Duration(ms));
        QCoreApplication::processEvents();
    }

    // Lets the model, the store and the next-turn work run until `done` holds (or a long time passed).
    void waitUntil(const std::function<bool()>& done)
    {
        QDeadlineTimer deadline(20000);
        while (!done() && !deadline.hasExpired()) {
            settle();
            run(0);
        }
        EXPECT_TRUE(done());
    }

    FakeCardLoads loads;
    FakeWindowStates windowStates;
    FakeScreenPicker picker;
    FakeItemPreview* bubble = nullptr;
    FakeDesktopOpener opener;
    std::unique_ptr<ShelfController> shelf;
};

} // namespace velmo::test
