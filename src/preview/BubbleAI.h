#pragma once

#include "app/services/AIAction.h"
#include "platform/LanguageModel.h"
#include "theme/MenuPopover.h"
#include "theme/VelmoButton.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <optional>

namespace velmo {

class AIAssistant;
class PreviewBubble;

// The preview bubble's AI text actions: the header's AI button and its menu, the run that streams the model's
// answer into the bubble's text view in place of the item's text, the answer's buttons (copy it, replace the
// item with it, keep it as a new item, back) and the way back to the item. Whether the model can be used is
// the answer of the last probe of the service, asked again as items are shown. One per bubble, which owns it.
// GUI thread.
class BubbleAI final : public QObject {
    Q_OBJECT
public:
    // The source under which saved answers are stored.
    static inline const QString sourceID = QStringLiteral("app.velmo.intelligence");
    // Answers are drawn at most this often while they stream.
    static constexpr int drawInterval = 40; // ms
    // The most of an answer the text view shows.
    static constexpr qsizetype shownLimit = 100'000;
    // How long a probe's answer stands before showing an item asks the service again.
    static constexpr int probeInterval = 5000; // ms

    explicit BubbleAI(AIAssistant& assistant, QObject* parent = nullptr);
    ~BubbleAI() override;

    // For the bubble's services: the AI button of a text or code item while the model is available and AI
    // actions are on; none otherwise. The first call ties this to the bubble.
    VelmoButton* makeButton(PreviewBubble& bubble);
    // Asks the service whether the model can be used; available() follows when it answers.
    void refresh();
    bool available() const { return m_available; }

    // The AI button's action: opens the menu of actions for the item, or closes it when open.
    void toggleMenu();
    // Streams the action's answer into the text view; waits for the full text when it has not arrived.
    void runAI(AIAction action);
    // The end of a run: its error, or whether it was stopped.
    void finishAI(AIAction action, std::optional<LanguageModelRun::Error> error, bool cancelled);
    // Back to the item's own text, subtitle and footer.
    void leaveAI();
    // Makes the answer the content of the item it was made from.
    void replace(const QString& text);
    // Keeps the answer as a new history item; the subtitle tells how the store answered.
    void saveAsNew(const QString& text);

    // What tests look at.
    MenuPopover& menu() { return m_menu; }
    bool showingAI() const { return m_showingAI; }
    bool running() const { return m_run != nullptr; }
    const QString& result() const { return m_result; }
    std::optional<AIAction> waitingAction() const { return m_whenLoaded; }
    VelmoButton* button() const { return m_button; }

private:
    void attach(PreviewBubble& bubble);
    // The item shown got no button while the model was thought unavailable: it gets one now.
    void offerButtonOnShownItem();
    // The bubble's content is going (another item, a close): the run stops, nothing is drawn.
    void contentEnding();
    void editingWillStart();
    void fullTextArrived();
    void stopRun();
    void drawAnswer();
    void setFooter(const QList<QWidget*>& buttons);
    void restoreFooter();
    QString progressLine(AIAction action) const;

    AIAssistant& m_assistant;
    QPointer<PreviewBubble> m_bubble;
    QPointer<VelmoButton> m_button;
    MenuPopover m_menu;
    QPointer<LanguageModelRun> m_run;
    QTimer m_draw;
    QString m_result;
    QString m_itemID; // the item the answer was made from
    std::optional<AIAction> m_whenLoaded;
    bool m_showingAI = false;
    quint64 m_generation = 0; // bumped whenever the answer shown goes: late completions are dropped
    bool m_available = false;
    bool m_probing = false;
    QElapsedTimer m_lastProbe;
};

} // namespace velmo
