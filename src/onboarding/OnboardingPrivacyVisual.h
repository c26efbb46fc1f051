#pragma once

#include "onboarding/OnboardingServices.h"

#include <QWidget>

class QToolButton;

namespace velmo {

class OnboardingChoice;

// The privacy step's choices, each written the moment it is made: skipping copies that look like secrets,
// hiding from screen sharing, and how many days the history lasts. GUI thread.
class OnboardingPrivacyVisual final : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingPrivacyVisual(OnboardingServices services, QWidget* parent = nullptr);

    // "1 day", "7 days".
    static QString daysText(int days);

    OnboardingChoice* sensitiveChoice() const { return m_sensitive; }
    OnboardingChoice* sharingChoice() const { return m_sharing; }
    QToolButton* retentionMenu() const { return m_retention; }
    QSize sizeHint() const override { return QSize(440, 292); }

private:
    void refresh();

    OnboardingServices m_services;
    OnboardingChoice* m_sensitive;
    OnboardingChoice* m_sharing;
    QToolButton* m_retention;
};

} // namespace velmo
