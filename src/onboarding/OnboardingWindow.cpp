#include "onboarding/OnboardingWindow.h"

#include "onboarding/OnboardingView.h"
#include "onboarding/QuietButton.h"
#include "platform/SettingsStore.h"
#include "theme/PillButton.h"

#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QToolButton>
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

void OnboardingWindow::recordSeen() { m_defaults.setValue(versionKey, double(version)); }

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

void OnboardingWindow::changeEvent(QEvent* event)
{
    // Coming back to the front (after the shelf, another window) the keyboard is where it was; where nothing
    // had it, on the main button, never on whatever comes first in the chain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        m_view->keepKeyboard();
    QWidget::changeEvent(event);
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
    case Qt::Key_Enter: {
        if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ControlModifier))
            break;
        // Return goes on: only a command button with the keyboard (Back, Not Now, Change Shortcut, a menu)
        // takes it for itself; tiles and switches are choices, and the main button is the default one.
        QWidget* focused = focusWidget();
        const bool command = !(event->modifiers() & Qt::ControlModifier) && focused && focused->isVisible()
            && (qobject_cast<QuietButton*>(focused) || qobject_cast<QToolButton*>(focused));
        if (command)
            static_cast<QAbstractButton*>(focused)->click();
        else
            m_view->mainButton()->click();
        event->accept();
        return;
    }
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

} // namespace velmo
