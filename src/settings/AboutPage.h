#pragma once

#include "settings/AboutLink.h"

#include <QList>
#include <QWidget>

class QLabel;

namespace velmo {

class PillButton;
class SettingsView;

// The About section: the program's name, line and version; the welcome guide again; the web pages this build
// points to; the update check; small print. It writes no setting. GUI thread.
class AboutPage final : public QWidget {
    Q_OBJECT
public:
    static inline const QString tagline = QStringLiteral("Everything you copy, close at hand.");

    explicit AboutPage(SettingsView& view, QWidget* parent = nullptr);

    QLabel* versionLine() const { return m_version; }
    PillButton* guideButton() const { return m_guide; }
    PillButton* updatesButton() const { return m_updates; }
    const QList<AboutLink>& links() const { return m_links; }
    // The button of each link card, in the links' order.
    const QList<PillButton*>& linkButtons() const { return m_linkButtons; }
    // The cards top to bottom, named by their titles ("Velmo" for the identity card).
    QStringList cardTitles() const { return m_cardTitles; }

private:
    SettingsView& m_view;
    QLabel* m_version;
    PillButton* m_guide;
    PillButton* m_updates;
    QList<AboutLink> m_links;
    QList<PillButton*> m_linkButtons;
    QStringList m_cardTitles;
};

} // namespace velmo
