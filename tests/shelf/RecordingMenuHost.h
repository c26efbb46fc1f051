/*
 * Stands in for the shelf when menu code is tested. Each action a menu asks for is written to
 * calls as a line of text and has no other effect, so a test can compare the list and its order.
 * The questions about window, cards and layout are answered from public fields that the test fills
 * in beforehand.
 */
#pragma once

#include "shelf/menus/ShelfMenuHost.h"

#include <QStringList>
#include <QWidget>

namespace velmo::test {

// A shelf controller stand-in for the menus: records every call as one line ("copy a,b plain paste") and
// offers a real, shown content view for popovers to hang from.
class RecordingMenuHost final : public ShelfMenuHost {
public:
    // Joins the ids in list order, a and b to "a,b". An empty list gives an empty string, so a
    // line such as "delete " then ends right after its blank.
    static QString ids(const QList<Clip>& items)
    {
        QStringList list;
        for (const Clip& item : items)
            list.append(item.id);
        return list.join(QLatin1Char(','));
    }

    void copy(const QList<Clip>& items, bool plain, bool paste) override
    {
        calls.append(QStringLiteral("copy ") + ids(items) + (plain ? QStringLiteral(" plain") : QString())
            + (paste ? QStringLiteral(" paste") : QString()));
    }
    void showPreview(const Clip& item) override { calls.append(QStringLiteral("preview ") + item.id); }
    void setPreviewEditing(bool editing) override
    {
        calls.append(QStringLiteral("editing ") + (editing ? QStringLiteral("on") : QStringLiteral("off")));
    }
    void open(const Clip& item) override { calls.append(QStringLiteral("open ") + item.id); }
    void showMoodboard(const QList<Clip>& items) override { calls.append(QStringLiteral("moodboard ") + ids(items)); }
    void showBoardAsMoodboard(const Board& board) override
    {
        calls.append(QStringLiteral("board moodboard ") + board.name);
    }
    void startStack(const QList<Clip>& items) override { calls.append(QStringLiteral("stack ") + ids(items)); }
    void confirmDelete(const QList<Clip>& items) override { calls.append(QStringLiteral("delete ") + ids(items)); }
    void saveToDisk(const QList<Clip>& items) override { calls.append(QStringLiteral("save ") + ids(items)); }
    void chooseBoard(const Board& board) override { calls.append(QStringLiteral("choose ") + board.name); }
    void reload() override { calls.append(QStringLiteral("reload")); }
    void hideShelf() override { calls.append(QStringLiteral("hide")); }

    // hasWindow set to false plays a shelf that has no window. The widget stays owned by this
    // object.
    QWidget* contentView() override { return hasWindow ? &content : nullptr; }
    std::optional<QRect> cardFrame(const QString& id) override
    {
        return cards.contains(id) ? std::optional(cards.value(id)) : std::nullopt;
    }
    bool laidOutAtTop() override { return top; }
    QWidget* addBoardButton() override { return &addButton; }

    QStringList calls;
    QWidget content;
    // A child of content, so it has to be declared after it: members are destroyed in reverse
    // order, and the button then leaves its parent before content deletes its remaining children.
    QWidget addButton { &content };
    QHash<QString, QRect> cards;
    bool top = false;
    bool hasWindow = true;
};

} // namespace velmo::test
