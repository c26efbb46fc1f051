#pragma once

#include "settings/SettingsSection.h"

#include <QWidget>
#include <functional>
#include <optional>

class QPainter;

namespace velmo {

class SoftButton;

// The settings window's sidebar, 206 wide: the logo, one row per section and the version line, on a 60 %
// wash. The selected row sits on one soft accent highlight that springs to a newly chosen row (at once under
// Reduce Motion); a row under the pointer gets the wash. GUI thread.
class SettingsSidebar final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal highlight READ highlight WRITE setHighlight)
public:
    static constexpr int kWidth = 206;
    using LogoPainter = std::function<void(QPainter&, const QRectF&, bool dark)>;

    SettingsSidebar(SettingsSection selected, const QString& version, QWidget* parent = nullptr);

    void setSelected(SettingsSection section);
    SettingsSection selected() const { return m_selected; }
    std::optional<SettingsSection> hovered() const { return m_hovered; }
    SoftButton* row(SettingsSection section) const;
    // The highlight's top in rows (2.0 = on the third row).
    qreal highlight() const { return m_highlight; }
    void setHighlight(qreal row);
    // Draws the logo into its 20-high frame; none draws an empty frame.
    void setLogo(LogoPainter painter);
    QRectF logoFrame() const;
    QString versionText() const { return m_version; }
    QSize sizeHint() const override;

Q_SIGNALS:
    // A row was pressed.
    void chosen(velmo::SettingsSection section);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRectF rowRect(qreal index) const;

    SettingsSection m_selected;
    std::optional<SettingsSection> m_hovered;
    qreal m_highlight;
    QString m_version;
    LogoPainter m_logo;
    QList<SoftButton*> m_rows;
};

} // namespace velmo
