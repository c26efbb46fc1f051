/*
 * Gives shelf tests a header wired to a working model, with the desktop's appearance under the
 * test's control. SetUp puts the fake desktop into the theme, and makeHeader then builds the model
 * if there is none, the shortcut preferences, the surface and the header, in that order. The
 * header is handed pointers and a clock lambda that lead back into the fixture, so it has to be
 * gone before they are.
 */
#pragma once

#include "app/prefs/ShortcutPreferences.h"
#include "app/services/ApplicationIcon.h"
#include "platform/FutureReply.h"
#include "shelf/header/ShelfHeader.h"
#include "shelf/header/ShelfSearch.h"
#include "shelf/header/ShelfToolbar.h"
#include "support/AppModelFixture.h"
#include "support/FakeDesktopAppearance.h"
#include "theme/ShelfSurface.h"
#include "theme/VelmoTheme.h"

#include <QDir>
#include <QFile>
#include <QImage>

namespace velmo::test {

// A model on a real history file, the theme on a fake desktop (light, animations on) and, on demand, the
// shelf's surface with its header, at the shelf's size.
class HeaderFixture : public AppModelFixture {
protected:
    void SetUp() override
    {
        desktop.setColorScheme(DesktopAppearance::ColorScheme::Light);
        VelmoTheme::setDesktop(&desktop);
        VelmoTheme::apply(QStringLiteral("light"));
    }
    void TearDown() override
    {
        // The header was built on the surface and goes with it, so the raw pointer is cleared
        // before it could dangle.
        header = nullptr;
        surface.reset();
        // The theme was given a pointer to a member, so it must let go before the fixture is
        // destroyed.
        VelmoTheme::setDesktop(nullptr);
        // Theme state is shared by the whole process; a look one test applied must not reach the
        // next.
        VelmoTheme::apply(QStringLiteral("light"));
    }

    // Writes a desktop entry whose icon is a real picture file.
    void installApplication(const QString& id, const QString& name)
    {
        QDir().mkpath(dir.filePath(QStringLiteral("apps")));
        const QString iconFile = dir.filePath(id + QStringLiteral(".png"));
        QImage picture(48, 48, QImage::Format_ARGB32);
        picture.fill(Qt::darkCyan);
        // A failed ASSERT leaves this helper and not the calling test, which runs on.
        ASSERT_TRUE(picture.save(iconFile));
        QFile entry(dir.filePath(QStringLiteral("apps/") + id + QStringLiteral(".desktop")));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write(("[Desktop Entry]\nType=Application\nName=" + name + "\nIcon=" + iconFile + "\n").toUtf8());
    }

    const ApplicationIcon& icons()
    {
        if (!m_icons)
            m_icons = std::make_unique<ApplicationIcon>(
                QStringList { dir.filePath(QStringLiteral("apps")) }, dir.filePath(QStringLiteral("own.png")));
        return *m_icons;
    }

    ShelfHeader& makeHeader(QSize size = { 1150, 396 })
    {
        if (!model)
            make();
        // The old header holds a raw pointer to the old shortcuts, so it has to go before they are
        // replaced.
        header = nullptr;
        surface.reset();
        shortcuts = std::make_unique<ShortcutPreferences>(defaults);
        surface = std::make_unique<ShelfSurface>();
        surface->resize(size);
        // Shown (offscreen), so that resizes reach the controls at once.
        surface->show();
        header = new ShelfHeader(
            ShelfHeader::Services { model->history(), model->edits(), model->paste(), model->line(), model->demo(),
                *prefs, shortcuts.get(), &trust, &icons(), [this] { return clock(); } },
            surface.get());
        header->place();
        return *header;
    }

    Board makeBoard(const QString& name, int color = 0)
    {
        // The callback fills this once the future is ready, for which settle() runs; if it stays
        // empty, a failure is recorded and a default Board comes back.
        std::optional<Board> made;
        whenReady(model->edits().createBoard(name, color, {}), model.get(), [&](const Board& b) { made = b; });
        settle();
        EXPECT_TRUE(made.has_value());
        return made.value_or(Board {});
    }

    QString insert(const QString& text, const QString& source = QStringLiteral("Editor"),
        const QString& sourceID = QStringLiteral("org.example.Editor"))
    {
        return storeValue(store->insert(plainText(text), source, sourceID, clock()));
    }

    FakeDesktopAppearance desktop;
    std::unique_ptr<ShortcutPreferences> shortcuts;
    std::unique_ptr<ShelfSurface> surface;
    ShelfHeader* header = nullptr;

private:
    std::unique_ptr<ApplicationIcon> m_icons;
};

} // namespace velmo::test
