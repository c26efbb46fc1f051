#pragma once

#include "app/services/AIAssistant.h"

#include <QWidget>
#include <optional>

class QLabel;

namespace velmo {

class SettingText;
class SettingsView;
class VelmoSwitch;

// The Intelligence section: whether the local language model behind the AI actions can be used (asked once
// each time the page is made), and the switch that offers those actions in previews, which can only be
// turned while the model is available. GUI thread.
class IntelligencePage final : public QWidget {
    Q_OBJECT
public:
    explicit IntelligencePage(SettingsView& view, QWidget* parent = nullptr);

    void refresh();
    // The model's availability as last answered; none while the answer is awaited.
    std::optional<AIAssistant::Status> status() const { return m_status; }
    void setStatus(const AIAssistant::Status& status);

    SettingText* modelText() const { return m_modelText; }
    // The green "Ready" mark beside the model; shown only while it is available.
    QWidget* readyMark() const { return m_ready; }
    VelmoSwitch* actionsSwitch() const { return m_actions; }
    QLabel* footnote() const { return m_footnote; }

Q_SIGNALS:
    // The availability was answered and is shown.
    void statusShown();

private:
    SettingsView& m_view;
    std::optional<AIAssistant::Status> m_status;
    SettingText* m_modelText;
    QWidget* m_ready;
    VelmoSwitch* m_actions;
    QLabel* m_footnote;
};

} // namespace velmo
