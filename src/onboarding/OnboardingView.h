#pragma once

#include "onboarding/OnboardingPage.h"
#include "onboarding/OnboardingServices.h"
#include "onboarding/OnboardingStep.h"
#include "platform/Scheduler.h"
#include "theme/VelmoSwitch.h"

#include <QPointer>
#include <QWidget>

class QScrollArea;

namespace velmo {

class PillButton;
class QuietButton;

// The guide's one view: the progress dots, the current step's page and the footer with its buttons, and the
// state every page shares (the step, the key-access state, the direct-paste choice). Re-reads key access once
// a second while shown. Shorter than the page needs (a laptop's screen at 125 %), the page scrolls between the
// dots and the footer, and the footer's buttons stay in sight. GUI thread.
class OnboardingView final : public QWidget {
    Q_OBJECT
    // How far the progress dots have gone from the previous step's colours to the current one's (0 to 1).
    Q_PROPERTY(qreal dotBlend READ dotBlend WRITE setDotBlend)
public:
    explicit OnboardingView(OnboardingServices services, QWidget* parent = nullptr);
    ~OnboardingView() override;

    OnboardingStep step() const { return m_step; }
    bool forward() const { return m_forward; }
    bool keysAllowed() const { return m_keysAllowed; }
    bool waitingForKeys() const { return m_waitingForKeys; }
    bool pasteDirectly() const { return m_pasteDirectly; }
    // True on the permissions step while key access is missing and was not asked for yet.
    bool asksForKeys() const;
    // "Step <n> of 7".
    QString progressLabel() const;

    // Moves by a signed number of steps; nothing past welcome or ready. Any recording of a shortcut ends.
    void go(int delta);
    // What the footer's main button does.
    void primaryAction();
    // Applies the direct-paste choice and ends the guide.
    void complete();
    void refreshPermissions();
    // Escape: presses Back where the footer shows it; true when it did.
    bool pressBack();
    // Gives the keyboard to the main button when no shown control of the guide has it.
    void keepKeyboard();

    OnboardingPage* page() const { return m_page; }
    // What the page scrolls in; the pictures of a leaving page are its widget's children.
    QScrollArea* body() const { return m_body; }
    // The height the view needs to show a page without scrolling.
    static int wholeHeight();
    QuietButton* backButton() const { return m_back; }
    QuietButton* notNowButton() const { return m_notNow; }
    PillButton* mainButton() const { return m_main; }
    VelmoSwitch* directPasteSwitch() const { return m_pasteSwitch; }
    // The centres of the seven progress dots.
    QList<QRectF> progressDots() const;
    qreal dotBlend() const { return m_dotBlend; }
    void setDotBlend(qreal blend);

Q_SIGNALS:
    // Key access was granted while the guide waited for it: its window is to come to the front.
    void frontRequested();
    // The last page's button was pressed: the guide is done and opens the shelf.
    void finished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showPage();
    void slideToNewPage();
    void updateFooter();
    void layoutFooter();
    void chainFooter();
    void layoutBody();
    void schedulePoll();
    QWidget* makeVisual(OnboardingStep step);
    QWidget* makePermissionsVisual();
    QWidget* makeHotKeyCaps();

    OnboardingServices m_services;
    OnboardingStep m_step = OnboardingStep::welcome;
    bool m_forward = true;
    int m_previousDot = 0;
    qreal m_dotBlend = 1;
    bool m_keysAllowed = false;
    bool m_waitingForKeys = false;
    bool m_pasteDirectly = true;
    Scheduler::TaskId m_poll = 0;
    QScrollArea* m_body;
    QPointer<OnboardingPage> m_page;
    QPointer<VelmoSwitch> m_pasteSwitch;
    QuietButton* m_back;
    QuietButton* m_notNow;
    PillButton* m_main;
};

} // namespace velmo
