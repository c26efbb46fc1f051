/*
 * Checks the spring constants behind the settings controls, then the controls themselves, by
 * sending mouse events or setter calls and reading back the sizes, colours, opacities and
 * accessible texts they report. Appearance and motion are not passed to a control: they come from
 * the fixture's m_desktop and from VelmoTheme::apply, and may change while the control exists.
 * Where a test reads an end value straight after a press or a click, it turns Reduce Motion on
 * first, because an animated value would still be on its way.
 */
#include "support/ShotChecks.h"
#include "support/ThemeFixture.h"

#include "theme/Colors.h"
#include "theme/Motion.h"
#include "theme/PermissionStatus.h"
#include "theme/PillButton.h"
#include "theme/SettingCard.h"
#include "theme/SettingText.h"
#include "theme/SoftButton.h"
#include "theme/ThemeFonts.h"
#include "theme/VelmoSwitch.h"

#include <QLabel>
#include <QTest>
#include <cmath>

using namespace velmo;
using namespace velmo::test;

namespace {
class SettingsKit : public ThemeFixture { };
}

TEST_F(SettingsKit, KitSpringsComeFromResponseAndDampingFraction)
{
    const auto snappy = Motion::snappy();
    // Stiffness is (2π / response)², so a response of 0.3 gives about 438.6; damping is 2 ×
    // fraction × 2π / response, here about 34.3 for a fraction of 0.82.
    EXPECT_NEAR(snappy.stiffness, std::pow(2 * M_PI / 0.3, 2), 1e-9);
    EXPECT_NEAR(snappy.damping, 2 * 0.82 * 2 * M_PI / 0.3, 1e-9);
    const auto smooth = Motion::smooth();
    EXPECT_NEAR(smooth.damping, 2 * std::sqrt(smooth.stiffness), 1e-9); // critically damped
}

TEST_F(SettingsKit, PressingUnderReduceMotionDimsWithoutScaling)
{
    m_desktop.setReduceMotion(true);
    PillButton pill(QStringLiteral("Export"), false, false);
    pill.resize(pill.sizeHint());
    SoftButton soft;
    soft.resize(40, 40);
    // Both buttons are held down before anything is read, so the dimmed opacity and the unchanged
    // scale belong to the same press.
    QTest::mousePress(&pill, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mousePress(&soft, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_DOUBLE_EQ(pill.pressedOpacity(), 0.75);
    EXPECT_DOUBLE_EQ(soft.pressedOpacity(), 0.7);
    EXPECT_DOUBLE_EQ(pill.pressScale(), 1.0);
    EXPECT_DOUBLE_EQ(soft.pressScale(), 1.0);
    QTest::mouseRelease(&pill, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_DOUBLE_EQ(pill.pressedOpacity(), 1.0);

    m_desktop.setReduceMotion(false);
    // The soft button is still held from the first half, so it goes through a press and a release
    // before the last press, whose scale must now animate.
    QTest::mousePress(&soft, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&soft, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mousePress(&soft, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(Motion::isAnimating(&soft, "pressScale"));
}

TEST_F(SettingsKit, PillLooks)
{
    PillButton plain(QStringLiteral("Export"), false, false);
    PillButton destructive(QStringLiteral("Erase"), false, true);
    PillButton prominent(QStringLiteral("Allow…"), true, true);
    EXPECT_EQ(plain.sizeHint().height(), 30);
    // The text's advance is rounded up before the padding is added: an advance of 40.2 would give
    // 41 + 28 = 69.
    EXPECT_EQ(plain.sizeHint().width(),
        int(std::ceil(
            QFontMetricsF(ThemeFonts::system(12.5, QFont::DemiBold)).horizontalAdvance(QStringLiteral("Export"))))
            + 28);
    EXPECT_EQ(destructive.titleColor(), Colors::systemRed());
    EXPECT_EQ(prominent.titleColor(), QColor(Qt::white)); // white on accent, even when destructive
}

TEST_F(SettingsKit, SwitchJumpsUnderReduceMotionAndDimsWhenDisabled)
{
    VelmoSwitch sw(QStringLiteral("Capture history"));
    sw.resize(300, 24);
    EXPECT_EQ(sw.faceRect().size(), QSizeF(38, 22));
    EXPECT_EQ(sw.accessibleName(), QStringLiteral("Capture history"));
    m_desktop.setReduceMotion(true);
    QTest::mouseClick(&sw, Qt::LeftButton, {}, QPoint(280, 12));
    EXPECT_TRUE(sw.isChecked());
    EXPECT_DOUBLE_EQ(sw.knob(), 1.0);
    EXPECT_EQ(sw.accessibleDescription(), QStringLiteral("On"));
    sw.setChecked(false);
    EXPECT_DOUBLE_EQ(sw.knob(), 0.0);
    // Taken after the switch is off again, so that both pictures show the same state and only the
    // disabling can make them differ.
    const QImage enabled = sw.grab().toImage();
    sw.setEnabled(false);
    EXPECT_NE(sw.grab().toImage(), enabled);
}

// An off switch is seen on its row in every look: its track stands out at least 3:1 from the card it sits on
// (measured beside the knob), as a control's shape must.
TEST_F(SettingsKit, AnOffSwitchStandsOutFromItsRowInEveryLook)
{
    m_desktop.setReduceMotion(true);
    QWidget row;
    row.resize(300, 40);
    auto* sw = new VelmoSwitch(QStringLiteral("Open at login"), &row);
    sw->setGeometry(0, 8, 300, 24);
    for (const char* look : kLooks) {
        SCOPED_TRACE(look);
        const QColor card = standOn(row, look, Colors::velmoCard());
        ASSERT_FALSE(sw->isChecked());
        const QImage shot = row.grab().toImage();
        // faceRect is in the switch's own coordinates, while the picture is of the row, so the
        // face moves down by the switch's 8.
        const QRectF face = sw->faceRect().translated(sw->pos());
        // Cutting 24 from the left of the 38-wide face leaves a strip 14 wide, which keeps the
        // knob from supplying the contrast.
        EXPECT_GE(strongestContrast(shot, face.adjusted(24, 0, 0, 0), card), 3.0);
    }
}

TEST_F(SettingsKit, TextAndCard)
{
    SettingText oneLine(QStringLiteral("Sounds"), QString());
    oneLine.resize(300, oneLine.sizeHint().height());
    // The text is never shown, so isVisible would be false for any child; isVisibleTo tells
    // whether the detail would appear along with its parent.
    EXPECT_FALSE(oneLine.detail()->isVisibleTo(&oneLine));
    EXPECT_EQ(oneLine.sizeHint().height(), oneLine.title()->sizeHint().height());

    const QString longDetail = QStringLiteral("Velmo keeps what you copy so you can find it again later. ").repeated(6);
    SettingText wrapped(QStringLiteral("History"), longDetail);
    wrapped.resize(240, 400);
    wrapped.show();
    EXPECT_GT(wrapped.detail()->heightForWidth(240), 3 * QFontMetrics(wrapped.detail()->font()).height());

    SettingCard card;
    EXPECT_DOUBLE_EQ(card.shadowOpacity(), 0.035);
    VelmoTheme::apply(QStringLiteral("dark"));
    EXPECT_DOUBLE_EQ(card.shadowOpacity(), 0.0);
}

TEST_F(SettingsKit, PermissionStatusFollowsGranted)
{
    int asked = 0;
    PermissionStatus status(false);
    QObject::connect(&status, &PermissionStatus::allowRequested, &status, [&] { ++asked; });
    status.resize(120, 30);
    // Must be shown first, since isVisible on the button also depends on its parent being visible.
    status.show();
    ASSERT_TRUE(status.allowButton()->isVisible());
    EXPECT_EQ(status.allowButton()->text(), QStringLiteral("Allow…"));
    EXPECT_TRUE(status.allowButton()->prominent());
    status.allowButton()->click();
    EXPECT_EQ(asked, 1);
    status.setGranted(true);
    EXPECT_FALSE(status.allowButton()->isVisible());
    EXPECT_EQ(status.accessibleName(), QStringLiteral("Allowed"));
}
