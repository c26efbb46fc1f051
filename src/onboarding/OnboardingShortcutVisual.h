#pragma once

#include "onboarding/OnboardingServices.h"

#include <QList>
#include <QWidget>

class QLabel;

namespace velmo {

class ChoiceGroup;
class OnboardingEdgeTile;
class OnboardingKeycaps;
class QuietButton;

// The shortcut step's visual: the hot key as keycaps (or "Press your new shortcut…" while recording), the
// button that starts or cancels a recording, the refusal in orange, and the four edge tiles that set the
// shelf's edge at once. Follows the bindings, the recording and the edge as they change. GUI thread.
class OnboardingShortcutVisual final : public QWidget {
    Q_OBJECT
public:
    OnboardingShortcutVisual(OnboardingServices services, QWidget* parent = nullptr);

    OnboardingKeycaps* keycaps() const { return m_keycaps; }
    QLabel* prompt() const { return m_prompt; }
    QuietButton* recordButton() const { return m_record; }
    QLabel* errorLine() const { return m_error; }
    const QList<OnboardingEdgeTile*>& tiles() const { return m_tiles; }
    bool recording() const;
    QSize sizeHint() const override { return QSize(460, 292); }

private:
    void refresh();

    OnboardingServices m_services;
    OnboardingKeycaps* m_keycaps;
    QLabel* m_prompt;
    QuietButton* m_record;
    QLabel* m_error;
    QList<OnboardingEdgeTile*> m_tiles;
    ChoiceGroup* m_tileChoice = nullptr;
};

} // namespace velmo
