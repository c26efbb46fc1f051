#include "onboarding/OnboardingWindow.h"

#include "onboarding/OnboardingView.h"
#include "platform/SettingsStore.h"
#include "theme/PillButton.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace velmo {

OnboardingWindow::OnboardingWindow(
    OnboardingServices services, std::function<void(bool openTray)> onFinish, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_defaults(services.defaults)
    , m_onFinish(std::move(onFinish))
    , m_view(nullptr)
{
    setWindowTitle(QStringLiteral("Welcome to Velmo"));
    setFixedSize(windowSize);
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_view = new OnboardingView(std::move(services), this);
    connect(m_view, &OnboardingView::frontRequested, this, &OnboardingWindow::present);
    connect(m_view, &OnboardingView::finished, this, [this] { finish(true); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void OnboardingWindow::present()
{
    show();
    raise();
    activateWindow();
}

void OnboardingWindow::recordSeen()
{
    // Not stored, the guide shows again at the next start: nothing else rests on it, and the store tells why.
    static_cast<void>(m_defaults.setValue(versionKey, double(version)));
}

void OnboardingWindow::finish(bool openTray)
{
    if (m_finished)
        return;
    m_finished = true;
    recordSeen();
    close();
    if (auto done = std::exchange(m_onFinish, nullptr))
        done(openTray);
}

void OnboardingWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (m_finished)
        return;
    m_finished = true;
    recordSeen();
    if (auto done = std::exchange(m_onFinish, nullptr))
        done(false);
}

void OnboardingWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // Back where the footer shows it; the window never closes on Escape.
        m_view->pressBack();
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (event->modifiers() & ~Qt::KeypadModifier)
            break;
        // Return presses the button the keyboard is on (Back, a tile, Change Shortcut), else the main one.
        if (auto* focused = qobject_cast<QAbstractButton*>(focusWidget()); focused && focused->isVisible())
            focused->click();
        else
            m_view->mainButton()->click();
        event->accept();
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

} // namespace velmo
