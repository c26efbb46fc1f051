/*
 * Drives ShelfMenus without the real shelf window. The constructor installs a fake desktop and a
 * fake clock, builds the model, then the menus over it. A test fills the history with the copy
 * helpers, finds items and pinboards again by their text, and picks menu rows by title. The copy
 * helpers, makeBoard and choose settle before they return, so a lookup straight after them reads a
 * reloaded list. Menus, lookups and helpers share the one model of the base fixture, and time
 * moves only when a test advances the scheduler or sets menuClock.
 */
#pragma once

#include "RecordingMenuHost.h"
#include "app/prefs/ShortcutPreferences.h"
#include "shelf/menus/ShelfMenus.h"
#include "support/AppModelFixture.h"
#include "support/FakeDesktopAppearance.h"
#include "support/FakeDesktopOpener.h"
#include "theme/MenuContent.h"
#include "theme/MenuPopover.h"
#include "theme/ThemeClock.h"
#include "theme/VelmoButton.h"
#include "theme/VelmoTheme.h"

#include <QBuffer>
#include <QImage>
#include <QLocale>

namespace velmo::test {

// The menus on a real model and history file, with a recording shelf, a shown content view to hang popovers
// from, the fake clock for later turns and popover fades, and no motion unless a test turns it on.
class MenusFixture : public AppModelFixture {
protected:
    // The order matters: remake() takes its services from the model that make() builds and passes
    // on the raw shortcuts pointer, so both must exist first.
    MenusFixture()
    {
        // Text formatted with the default locale then reads the same whatever the machine's
        // settings are.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        desktop.setReduceMotion(true);
        VelmoTheme::setDesktop(&desktop);
        ThemeClock::set(&scheduler);
        make();
        shortcuts = std::make_unique<ShortcutPreferences>(defaults);
        remake();
        host.content.resize(1000, 320);
        host.addButton.setGeometry(900, 10, 30, 30);
        host.content.show();
    }
    // The theme and the clock hold plain pointers to objects of this fixture, so both are cleared
    // before those objects go. The menus go first, while the clock and the desktop are still in
    // place.
    ~MenusFixture() override
    {
        menus.reset();
        ThemeClock::set(nullptr);
        VelmoTheme::setDesktop(nullptr);
        QLocale::setDefault(QLocale::c());
    }

    // Replaces the menus with new ones over the current model. The new object is built before the
    // old one is destroyed, so for a moment both exist. The pointer callback belongs to the object
    // and has to be set again here.
    void remake()
    {
        // The last service reads menuClock at the time of the call, so a test can change the time
        // without calling remake().
        menus = std::make_unique<ShelfMenus>(ShelfMenus::Services { model->history(), model->edits(), model->paste(),
            model->line(), model->shortcuts(), model->reminders(), model->demo(), host, scheduler, shortcuts.get(),
            &trust, &opener, [this] { return menuClock; } });
        menus->pointer = [this] { return host.content.mapToGlobal(pointerInContent); };
    }

    // Another application copied this a second after the last copy: stored, then the list reloads.
    void copy(const ClipboardPayload& payload)
    {
        // The counter goes up before it is used: the first copy is dated start + 1 s, the second
        // start + 2 s. No two copies share a time, which keeps their order by date definite.
        storeValue(store->insert(
            payload, QStringLiteral("Editor"), QStringLiteral("org.example.Editor"), start.addSecs(++m_copies)));
        model->history().refresh(false, false);
        settle();
    }
    void copy(const QString& text) { copy(plainText(text)); }

    // The loaded item by its text.
    Clip clip(const QString& preview) const
    {
        // The first match in list order wins, so two items with the same text can't be told apart
        // here. A miss marks the test as failed but doesn't stop it; the caller goes on with an
        // empty Clip.
        for (const Clip& c : model->history().clips())
            if (c.preview == preview || c.title == preview)
                return c;
        ADD_FAILURE() << "no item " << preview.toStdString();
        return {};
    }
    QSet<QString> ids(const QStringList& previews) const
    {
        QSet<QString> set;
        for (const QString& p : previews)
            set.insert(clip(p).id);
        return set;
    }
    Board board(const QString& name) const
    {
        for (const Board& b : model->history().boards())
            if (b.name == name)
                return b;
        ADD_FAILURE() << "no pinboard " << name.toStdString();
        return {};
    }
    Board makeBoard(const QString& name, const QList<Clip>& pinning = {})
    {
        // Settling comes before the lookup because board() only sees what the history has loaded.
        model->edits().createBoard(name, 0, pinning);
        settle();
        return board(name);
    }

    void copyImage(const QColor& color)
    {
        // Different colours give different PNG bytes, so a test can store several distinct
        // pictures.
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(color);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        copy(ClipboardPayload({ { Representation { QStringLiteral("public.png"), png } } }));
    }
    void copyVideo(const QByteArray& bytes)
    {
        copy(ClipboardPayload({ { Representation { QStringLiteral("public.mpeg-4"), bytes } } }));
    }

    // Keeps the grouping, so a test can check the separators too: groups of two rows and one row
    // give two lists, of two titles and of one.
    static QList<QStringList> titles(const QList<QList<MenuEntry>>& groups)
    {
        QList<QStringList> all;
        for (const auto& group : groups) {
            QStringList list;
            for (const MenuEntry& entry : group)
                list.append(entry.title);
            all.append(list);
        }
        return all;
    }
    static std::optional<MenuEntry> entry(const QList<QList<MenuEntry>>& groups, const QString& title)
    {
        for (const auto& group : groups)
            for (const MenuEntry& e : group)
                if (e.title == title)
                    return e;
        return std::nullopt;
    }
    // Chooses the row the way the menu does, then lets later turns and the model's work run.
    void choose(const QList<QList<MenuEntry>>& groups, const QString& title)
    {
        // The row is a copy, so its action may change or close the menu it came from. A missing
        // title ends only this helper; the calling test carries on.
        const auto row = entry(groups, title);
        ASSERT_TRUE(row) << "no row " << title.toStdString();
        row->action();
        // Advancing by zero runs what is already due without moving the clock on.
        scheduler.advance(std::chrono::milliseconds(0));
        settle();
    }
    void choose(const QList<MenuEntry>& rows, const QString& title) { choose(QList<QList<MenuEntry>> { rows }, title); }
    // The rows of the open confirmation card as shown.
    QStringList shownRows(MenuPopover& popover)
    {
        QStringList list;
        if (popover.content())
            for (VelmoButton* b : popover.content()->rows())
                list.append(b->text());
        return list;
    }
    // A panel that is fading out still reports itself open, so one that has begun to close counts
    // as closed here.
    static bool isOpen(MenuPopover& popover) { return popover.panel().isOpen() && !popover.panel().isClosing(); }

    FakeDesktopAppearance desktop;
    FakeDesktopOpener opener;
    RecordingMenuHost host;
    std::unique_ptr<ShortcutPreferences> shortcuts;
    // Declared after the host, the opener and the shortcuts it was given, so it would be destroyed
    // before them in any case.
    std::unique_ptr<ShelfMenus> menus;
    QDateTime menuClock = QDateTime(QDate(2026, 12, 16), QTime(10, 0));
    QPoint pointerInContent { -50, -50 }; // outside the shelf unless a test moves it

private:
    int m_copies = 0;
};

} // namespace velmo::test
