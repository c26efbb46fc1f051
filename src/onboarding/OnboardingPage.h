#pragma once

#include <QPointer>
#include <QWidget>

namespace velmo {

// One page of the guide: a 26 pt title, the subtitle in a 40-high box 10 below it (at most 420 wide, centred,
// 2 of extra line spacing), and the visual in a 292-high box 44 below that, hanging from its top. The block
// stands vertically centred; because both boxes have fixed heights the title and the visual's top stay put
// whatever the subtitle's length. A visual of wrapping text that needs more than 292 at its width (a longer
// note) gets it, as far as the page has room, and the block is centred again. GUI thread.
class OnboardingPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int subtitleBoxHeight = 40;
    static constexpr int visualBoxHeight = 292;

    OnboardingPage(const QString& title, const QString& subtitle, QWidget* visual, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    QWidget* visual() const { return m_visual; }
    QRect titleRect() const;
    QRect subtitleBox() const;
    QRect visualBox() const;
    // The height of the block of title, subtitle and visual: a page shorter than this cuts its visual.
    static int blockHeight();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static int titleHeight();
    int blockTop() const;
    int visualHeight() const;
    void placeVisual();

    QString m_title;
    QString m_subtitle;
    QPointer<QWidget> m_visual;
    int m_placedVisualHeight = -1; // the visual box's height at the last placing
};

} // namespace velmo
