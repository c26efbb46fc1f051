#include "app/services/ApplicationIcon.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <gtest/gtest.h>

using namespace velmo;

namespace {

// A fixture set of desktop entries and a small icon theme, laid out as under $XDG_DATA_DIRS.
class ApplicationIconTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedPaths = QIcon::themeSearchPaths();
        m_savedTheme = QIcon::themeName();
        QDir().mkpath(apps("system") + "/vendor");
        QDir().mkpath(apps("local"));
        QDir().mkpath(m_dir.filePath("icons/fixture/48x48/apps"));
        writeFile(m_dir.filePath("icons/fixture/index.theme"),
            "[Icon Theme]\nName=Fixture\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n");
        picture(Qt::blue).save(m_dir.filePath("icons/fixture/48x48/apps/fixture-editor.png"));
        picture(Qt::red).save(m_dir.filePath("own.png"));
        picture(Qt::green).save(m_dir.filePath("terminal.png"));
        QIcon::setThemeSearchPaths({ m_dir.filePath("icons") });
        QIcon::setThemeName("fixture");

        writeFile(apps("system") + "/org.example.Editor.desktop",
            "[Desktop Entry]\nType=Application\nName=Editor\nIcon=fixture-editor\nStartupWMClass=ExEditor\n");
        writeFile(apps("system") + "/vendor/terminal.desktop",
            "[Desktop Entry]\nType=Application\nName=Terminal\nIcon=" + m_dir.filePath("terminal.png")
                + "\n\n[Desktop Action new]\nIcon=wrong\n");
        writeFile(apps("system") + "/app.velmo.Velmo.desktop", "[Desktop Entry]\nName=Velmo\nIcon=fixture-editor\n");
        writeFile(apps("system") + "/noicon.desktop", "[Desktop Entry]\nName=No icon\n");
        // The earlier folder wins: the user's own entry hides the system one.
        writeFile(apps("local") + "/org.example.Hidden.desktop",
            "[Desktop Entry]\nName=Gone\nHidden=true\nIcon=fixture-editor\n");
        writeFile(
            apps("system") + "/org.example.Hidden.desktop", "[Desktop Entry]\nName=Hidden\nIcon=fixture-editor\n");
    }
    void TearDown() override
    {
        QIcon::setThemeSearchPaths(m_savedPaths);
        QIcon::setThemeName(m_savedTheme);
    }
    QString apps(const QString& root) const { return m_dir.filePath(root + "/applications"); }
    static QImage picture(Qt::GlobalColor colour)
    {
        QImage image(48, 48, QImage::Format_ARGB32);
        image.fill(colour);
        return image;
    }
    static void writeFile(const QString& path, const QString& text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    static QRgb centre(const QIcon& icon) { return icon.pixmap(48).toImage().pixel(24, 24); }
    ApplicationIcon icons(const QString& own) const { return ApplicationIcon({ apps("local"), apps("system") }, own); }

    test::TempDir m_dir;
    QStringList m_savedPaths;
    QString m_savedTheme;
};

} // namespace

TEST_F(ApplicationIconTest, FindsIconsByDesktopIdAndByWindowClass)
{
    const ApplicationIcon lookup = icons(QString());
    struct Case {
        QString id;
        std::optional<QRgb> colour;
    };
    const Case cases[] = {
        { "org.example.Editor", qRgb(0, 0, 255) },
        { "ExEditor", qRgb(0, 0, 255) }, // the window class, any case
        { "exeditor", qRgb(0, 0, 255) },
        { "vendor-terminal", qRgb(0, 255, 0) }, // a subfolder's entry, icon by absolute path
        { "org.example.NotInstalled", std::nullopt },
        { "noicon", std::nullopt },
        { "org.example.Hidden", std::nullopt },
        { "", std::nullopt },
    };
    for (const Case& c : cases) {
        const auto icon = lookup.image(c.id);
        ASSERT_EQ(icon.has_value(), c.colour.has_value()) << c.id.toStdString();
        if (icon) {
            EXPECT_EQ(centre(*icon), *c.colour) << c.id.toStdString();
        }
    }
    EXPECT_FALSE(lookup.iconKey("vendor-terminal")->contains("wrong"));
}

TEST_F(ApplicationIconTest, TheProgramsOwnIdentityUsesItsOwnIconFirst)
{
    const auto own = icons(m_dir.filePath("own.png"));
    ASSERT_TRUE(own.velmo());
    EXPECT_EQ(centre(*own.image(ApplicationIcon::ownID)), qRgb(255, 0, 0));
    // Compared exactly: another spelling is looked up like any application.
    EXPECT_FALSE(own.image("APP.VELMO.VELMO").has_value() && centre(*own.image("APP.VELMO.VELMO")) == qRgb(255, 0, 0));

    // Without the own icon file, the installed entry's icon serves.
    const auto missing = icons(m_dir.filePath("absent.png"));
    EXPECT_FALSE(missing.velmo());
    ASSERT_TRUE(missing.image(ApplicationIcon::ownID));
    EXPECT_EQ(centre(*missing.image(ApplicationIcon::ownID)), qRgb(0, 0, 255));
}

// The program's icon compiled into it (an SVG in its resources, no file on disk) is its own icon: the windows,
// About and the guide show it.
TEST_F(ApplicationIconTest, TheCompiledInIconIsTheProgramsOwn)
{
    const auto own = icons(QStringLiteral(":/velmo/app.velmo.Velmo.svg"));
    ASSERT_TRUE(own.velmo());
    const QImage drawn = own.velmo()->pixmap(QSize(48, 48)).toImage();
    ASSERT_FALSE(drawn.isNull());
    EXPECT_GT(qAlpha(drawn.pixel(24, 24)), 0) << "the icon draws";
    EXPECT_FALSE(icons(QStringLiteral(":/velmo/absent.svg")).velmo());
}

TEST_F(ApplicationIconTest, IdentitiesThatCannotBeDesktopIDsAreRefused)
{
    // An entry reachable only by a path built from the identity.
    QDir().mkpath(m_dir.filePath("elsewhere"));
    writeFile(m_dir.filePath("elsewhere/app.desktop"), "[Desktop Entry]\nName=Elsewhere\nIcon=fixture-editor\n");
    const ApplicationIcon lookup = icons(QString());
    for (const char* id : { "../../elsewhere/app", "/etc/passwd", "Ex Editor", "" })
        EXPECT_FALSE(lookup.image(QString::fromUtf8(id))) << id;
    EXPECT_TRUE(lookup.image("org.example.Editor"));
    EXPECT_FALSE(ApplicationIcon::fromKey("../fixture-editor"));
    EXPECT_FALSE(ApplicationIcon::fromKey(QString()));
    EXPECT_TRUE(ApplicationIcon::fromKey("fixture-editor"));
}

// An Icon key may name any file: one above the icon cap is refused unread, however sound a picture it holds.
TEST_F(ApplicationIconTest, AnIconFileAboveTheCapIsRefusedUnread)
{
    const QString small = m_dir.filePath("small.png");
    const QString large = m_dir.filePath("large.png");
    ASSERT_TRUE(picture(Qt::red).save(small));
    ASSERT_TRUE(picture(Qt::red).save(large));
    // Bytes after the end of a PNG are no part of it: the picture stays the same, the file grows past the cap.
    QFile grown(large);
    ASSERT_TRUE(grown.open(QIODevice::Append));
    grown.write(QByteArray(ApplicationIcon::maxFileIconBytes, '\0'));
    grown.close();
    EXPECT_TRUE(ApplicationIcon::fileImage(small, 16));
    EXPECT_FALSE(ApplicationIcon::fileImage(large, 16));
    EXPECT_FALSE(ApplicationIcon::fromKey(large));
}
