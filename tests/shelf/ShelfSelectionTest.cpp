#include "shelf/ShelfSelection.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

    QList<Clip> clipsWithIds(const QStringList& ids)
    {
        QList<Clip> clips;
        for (const QString& id : ids) {
            Clip clip;
            clip.id = id;
            clips.append(clip);
        }
        return clips;
    }

    struct ReconcileCase {
        const char* name;
        ShelfSelection before;
        QStringList present;
        ShelfSelection after;
    };

    TEST(ShelfSelectionTest, ReconcileKeepsOnlyItemsOfTheList)
    {
        const ReconcileCase cases[] = {
            { "all present", { { "a", "b" }, "a", "b", "" }, { "a", "b", "c" }, { { "a", "b" }, "a", "b", "" } },
            { "vanished selected item", { { "a", "x" }, "a", "a", "" }, { "a", "b" }, { { "a" }, "a", "a", "" } },
            { "focus gone clears focus and anchor", { { "x" }, "x", "x", "x" }, { "a" }, { {}, "", "", "" } },
            { "empty selection falls back to focus", { { "x", "y" }, "a", "", "" }, { "a", "b" },
                { { "a" }, "a", "", "" } },
            { "empty list", { { "a" }, "a", "a", "a" }, {}, {} },
        };
        for (const ReconcileCase& c : cases) {
            ShelfSelection selection = c.before;
            selection.reconcile(clipsWithIds(c.present));
            EXPECT_EQ(selection, c.after) << c.name;
        }
    }

} // namespace
} // namespace velmo
