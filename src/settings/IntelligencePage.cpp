/*
 * Builds the settings section for the AI model and its switch, then keeps both in step with two
 * sources: the availability answer and the stored preference. The constructor lays out the
 * widgets, then asks the assistant for its status; the answer goes through setStatus(), which
 * stores it and calls refresh(). A preference change leads to refresh() directly. Since refresh()
 * derives the whole display from the stored status and the preferences, it can be called again at
 * will once the widgets exist.
 */
#include "settings/IntelligencePage.h"

#include "app/prefs/Preferences.h"
#include "platform/FutureReply.h"
#include "platform/PlatformTexts.h"
#include "settings/SettingsRows.h"
#include "settings/SettingsView.h"
#include "theme/Colors.h"
#include "theme/SettingCard.h"
#include "theme/SettingText.h"
#include "theme/SymbolImages.h"
#include "theme/ThemeFonts.h"
#include "theme/VelmoSwitch.h"
#include "theme/ViewAppearance.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velmo {

IntelligencePage::IntelligencePage(SettingsView& view, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
{
    // The click handler below captures this reference and runs long after the constructor has
    // returned, so the services must outlive the page.
    auto& services = view.services();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // 1. The model.
    auto* modelCard = new SettingCard;
    auto* modelRow = new QWidget;
    auto* modelLine = new QHBoxLayout(modelRow);
    modelLine->setContentsMargins(0, 0, 0, 0);
    modelLine->setSpacing(16);
    m_modelText = new SettingText(PlatformTexts::aiModelTitle(), QString());
    modelLine->addWidget(m_modelText, 1, Qt::AlignTop);
    m_ready = new QWidget;
    auto* readyLine = new QHBoxLayout(m_ready);
    readyLine->setContentsMargins(0, 0, 0, 0);
    readyLine->setSpacing(5);
    auto* check = new QLabel;
    // The symbol is drawn at the widget's pixel ratio so that it stays sharp on scaled screens.
    check->setPixmap(QPixmap::fromImage(SymbolImages::symbolImage(
        QStringLiteral("checkmark.circle.fill"), 14, Colors::systemGreen(), devicePixelRatioF())));
    readyLine->addWidget(check);
    auto* ready = new QLabel(QStringLiteral("Ready"));
    ready->setFont(ThemeFonts::system(12.5, QFont::DemiBold));
    ready->setStyleSheet(QStringLiteral("color: %1;").arg(Colors::systemGreen().name()));
    readyLine->addWidget(ready);
    m_ready->setAccessibleName(QStringLiteral("Ready"));
    m_ready->hide();
    modelLine->addWidget(m_ready, 0, Qt::AlignTop);
    modelCard->addRow(modelRow);
    column->addWidget(modelCard);

    // 2. The actions.
    auto* actionsCard = new SettingCard;
    m_actions = new VelmoSwitch(QString());
    // clicked comes from the user's action and not from setChecked(), so refresh() can set the
    // switch without writing the preference back.
    connect(
        m_actions, &QAbstractButton::clicked, this, [&services](bool on) { services.prefs.shelf().setAiActions(on); });
    actionsCard->addRow(SettingsRows::switchRow(new SettingText(QStringLiteral("Show AI actions"),
                                                    QStringLiteral("Adds a ✦ button to text and code previews: "
                                                                   "summarize, rewrite, fix grammar, translate and "
                                                                   "explain code.")),
        m_actions));
    column->addWidget(actionsCard);

    // 3. Small print.
    m_footnote = SettingsView::footnote(PlatformTexts::aiFootnote());
    // The name is taken as HexArgb because the plain form drops the alpha channel, and a
    // translucent colour would turn opaque.
    m_footnote->setStyleSheet(QStringLiteral("color: %1;")
                                  .arg(ViewAppearance::resolved(this, Colors::velmoTertiary()).name(QColor::HexArgb)));
    column->addWidget(m_footnote);

    connect(&services.prefs, &Preferences::changed, this, &IntelligencePage::refresh);
    // The availability is asked each time the page is made; a change shows when the section is shown again.
    if (services.assistant) {
        whenReady(services.assistant->status(), this, [this](const AIAssistant::Status& status) { setStatus(status); });
    } else {
        // With no assistant there is nothing to wait for, so the status is settled here. This path
        // bypasses setStatus() and therefore emits no statusShown.
        m_status = AIAssistant::Status { LanguageModel::State::unsupported, {} };
    }
    refresh();
}

void IntelligencePage::setStatus(const AIAssistant::Status& status)
{
    // The status is stored before refresh() reads it, and the signal comes last, so a listener
    // finds the widgets already showing the answer.
    m_status = status;
    refresh();
    Q_EMIT statusShown();
}

void IntelligencePage::refresh()
{
    // These starting values stand while no answer has come: the looking text, no ready mark and a
    // disabled switch. Only the available state enables the switch; the unavailable state shows
    // the sentence that came with the status.
    QString detail = PlatformTexts::aiLooking();
    bool available = false;
    if (m_status) {
        switch (m_status->state) {
        case LanguageModel::State::available:
            detail = PlatformTexts::aiReady();
            available = true;
            break;
        case LanguageModel::State::unavailable:
            detail = m_status->sentence;
            break;
        case LanguageModel::State::unsupported:
            detail = PlatformTexts::aiNotSupported();
            break;
        }
    }
    m_modelText->detail()->setText(detail);
    // The text was constructed with an empty detail, so the label is made visible explicitly now
    // that it has content.
    m_modelText->detail()->setVisible(true);
    m_ready->setVisible(available);
    // While the model cannot be used the switch keeps showing the stored choice, greyed out.
    m_actions->setChecked(m_view.services().prefs.shelf().aiActions());
    m_actions->setEnabled(available);
}

} // namespace velmo
