#include "onboarding/OnboardingWindow.h"

#include "onboarding/OnboardingView.h"
#include "onboarding/QuietButton.h"
#include "platform/SettingsStore.h"
#include "theme/PillButton.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace velmo {

OnboardingWindow::OnboardingWindow(
    OnboardingServices services, std::function<void(bool openTray)> onFinish, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_defaults(services.defaults)
    , m_onFinish(std::move(onFinish))
    , m_view(nullptr)
{
    setWindowTitle(QStringLiteral("Welcome to Velmo"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_view = new OnboardingView(std::move(services));
    connect(m_view, &OnboardingView::frontRequested, this, &OnboardingWindow::present);
    connect(m_view, &OnboardingView::finished, this, [this] { finish(true); });
    // On a screen too small for the guide (a laptop's at 125 %), the window keeps to the screen and the view
    // scrolls its page, its footer in sight.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    fitToScreen();
}

QSize OnboardingWindow::fittedSize(const QRect& available)
{
    return { std::clamp(available.width() - 2 * frameRoom.width(), 0, windowSize.width()),
        std::clamp(available.height() - 2 * frameRoom.height(), 0, windowSize.height()) };
}

void OnboardingWindow::fitToScreen()
{
    const QScreen* screen = this->screen();
    if (!screen) {
        setFixedSize(windowSize);
        return;
    }
    const QRect available = screen->availableGeometry();
    setFixedSize(fittedSize(available));
    // Centred in the work area; the window manager's frame comes on top of that.
    move(available.center() - rect().center());
}

void OnboardingWindow::present()
{
    if (!isVisible())
        fitToScreen();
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
