#pragma once

#include "support/FakeDesktopAppearance.h"
#include "theme/Colors.h"
#include "theme/VelmoTheme.h"
#include "theme/ViewAppearance.h"

#include <QDir>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

namespace velmo::test {

// A plain window painted in the program's canvas colour, for controls placed on it in screenshots.
class CanvasWidget final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), ViewAppearance::resolved(this, Colors::velmoCanvas()));
    }
};

// Gives every test a fake desktop (light, animations on) and puts the process-wide theme back afterwards.
class ThemeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_desktop.setColorScheme(DesktopAppearance::ColorScheme::Light);
        VelmoTheme::setDesktop(&m_desktop);
        VelmoTheme::apply(QStringLiteral("light"));
    }
    void TearDown() override
    {
        VelmoTheme::setDesktop(nullptr);
        VelmoTheme::setSettings(nullptr);
        VelmoTheme::apply(QStringLiteral("light"));
    }

    // Where screenshots go: the build tree, never the source tree.
    static QString shotPath(const QString& name)
    {
        const QString dir = QStringLiteral(VELMO_BINARY_DIR "/screenshots/theme");
        QDir().mkpath(dir);
        return dir + QLatin1Char('/') + name + QStringLiteral(".png");
    }

    // Applies `look` and fills `view` with the colour of the surface it stands on in that look; returns the colour,
    // to measure a control's contrast against.
    static QColor standOn(QWidget& view, const char* look, const AdaptiveColor& surface)
    {
        VelmoTheme::apply(QString::fromLatin1(look));
        const QColor colour = ViewAppearance::resolved(&view, surface);
        QPalette palette = view.palette();
        palette.setColor(QPalette::Window, colour);
        view.setPalette(palette);
        view.setAutoFillBackground(true);
        return colour;
    }

    FakeDesktopAppearance m_desktop;
};

inline const char* const kLooks[] = { "light", "dark", "night" };

} // namespace velmo::test
