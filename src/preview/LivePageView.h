#pragma once

#include <QCborMap>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVariantAnimation>
#include <QWidget>
#include <optional>

namespace velmo {

class WebHelperClient;

// The live page of a copied link in the preview bubble. The page itself runs in the web helper, which draws it
// in a window of its own inside this view's host window; the host is shown once the page has content. Until then the
// view shows the link's stored picture at 45 % (or a white surface with a sweeping shimmer), a dark pill saying which
// host is loading, and a thin progress bar along the top. A failure before the page showed brings the picture back in
// full with a short message. The page reports whether an editable element has the focus (pageEditing), the
// program's keys (Escape, and Space outside editable elements) and links the user clicked, which open in the
// user's browser. GUI thread.
class LivePageView final : public QWidget {
    Q_OBJECT
public:
    static constexpr double placeholderDim = 0.45;
    static constexpr double minimumBar = 0.06;
    static constexpr int revealDelayMs = 600;
    static constexpr int barFadeDelayMs = 350;

    LivePageView(WebHelperClient& helper, QUrl url, std::optional<QImage> snapshot, QWidget* parent = nullptr);
    ~LivePageView() override;

    // Tears the page down; safe at any time and more than once.
    void stop();

    bool pageEditing() const { return m_pageEditing; }
    // What tests look at.
    double progress() const { return m_progress; }
    double barFraction() const;
    bool barVisible() const { return m_barVisible; }
    double placeholderOpacity() const { return m_placeholderOpacity; }
    bool hasShimmer() const { return m_shimmer; }
    bool revealed() const { return m_revealed; }
    bool completed() const { return m_completed; }
    bool pillVisible() const { return m_pillVisible; }
    bool spinnerVisible() const { return m_spinnerVisible; }
    QString statusText() const { return m_status; }
    QWidget* pageContainer() const { return m_container; }
    // A progress report of the page, 0 to 1.
    void setProgress(double value);

    static QString loadingText(const QUrl& url);

Q_SIGNALS:
    // The user clicked a link (http or https) in the page: it is to open in the user's browser.
    void openInBrowserRequested(const QUrl& url);
    // Escape, or Space outside an editable element, pressed in the page.
    void programKey(Qt::Key key);
    void pageEditingChanged(bool editing);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void start();
    void handle(qint64 id, const QCborMap& event);
    void reveal();
    void complete();
    void fail();
    void showMessage(const QString& text);
    void layoutChildren();

    WebHelperClient& m_helper;
    QUrl m_url;
    std::optional<QImage> m_snapshot;
    qint64 m_pageId = 0;
    QPointer<QWidget> m_container;
    QWidget* m_strip = nullptr;
    QWidget* m_bar = nullptr;
    QVariantAnimation m_sweep;
    QVariantAnimation m_spin;
    QString m_status;
    double m_progress = 0;
    double m_placeholderOpacity = placeholderDim;
    bool m_shimmer = false;
    bool m_pillVisible = true;
    bool m_spinnerVisible = true;
    bool m_barVisible = true;
    bool m_completed = false;
    bool m_revealed = false;
    bool m_pageEditing = false;
    bool m_stopped = false;
};

} // namespace velmo
