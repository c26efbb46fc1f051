/*
 * Builds a settings view for a test and takes it apart again. A test may prepare the model and set
 * customize first; makeView() then creates the model if there is none, fills in the services, lets
 * customize replace any of them and opens the view. Theme state is global, so it is set before the
 * view exists and detached after the view is gone. Status questions stay open until answerStatus()
 * is called.
 */
#pragma once

#include "app/prefs/ShortcutPreferences.h"
#include "settings/SettingsView.h"
#include "support/AppModelFixture.h"
#include "support/ThemeFixture.h"

#include <QApplication>
#include <QPromise>
#include <memory>

namespace velmo::test {

// A settings view over a model on a real history file, with fake platform services; the login entry and the
// notification server are stand-ins whose calls are counted unless a test gives the real ones.
class SettingsFixture : public AppModelFixture {
protected:
    void SetUp() override
    {
        m_desktop.setColorScheme(DesktopAppearance::ColorScheme::Light);
        m_desktop.setReduceMotion(false);
        VelmoTheme::setDesktop(&m_desktop);
        VelmoTheme::setSettings(&defaults);
        VelmoTheme::apply(QStringLiteral("light"));
        shortcuts = std::make_unique<ShortcutPreferences>(defaults);
        shortcuts->registerGlobal = [](const KeyShortcut&) { return true; };
    }
    void TearDown() override
    {
        view.reset();
        VelmoTheme::setDesktop(nullptr);
        VelmoTheme::setSettings(nullptr);
        VelmoTheme::apply(QStringLiteral("light"));
    }

    SettingsView& makeView(SettingsSection section = SettingsSection::general, bool demo = false)
    {
        // The demo flag matters only when the model is made here; a test that called make()
        // earlier has already decided it.
        if (!model)
            make(demo);
        SettingsView::Services services { model->captureSwitch(), model->maintenance(), model->edits(),
            model->shortcuts(), model->history(), model->paste(), model->demo(), *prefs, *shortcuts, defaults,
            scheduler,
            [this](bool on) -> tl::expected<std::optional<QString>, QString> {
                ++loginCalls;
                loginEntry = on;
                return std::optional<QString>();
            },
            [this] { return loginEntry; },
            [this] {
                // QPromise cannot be copied, so it is shared: the list keeps it alive, as a
                // promise destroyed before finish() would cancel its future.
                ++statusCalls;
                auto answer = std::make_shared<QPromise<bool>>();
                answer->start();
                pendingAnswers.append(answer);
                return answer->future();
            } };
        if (customize)
            customize(services);
        view = std::make_unique<SettingsView>(std::move(services), section);
        view->resize(SettingsView::windowSizes(std::nullopt).size);
        return *view;
    }

    // Answers every notification-status question asked so far.
    void answerStatus(bool answered)
    {
        // The list is emptied first, so a question asked while these are being answered waits for
        // the next call.
        const auto answers = std::exchange(pendingAnswers, {});
        for (const auto& answer : answers) {
            answer->addResult(answered);
            answer->finish();
        }
        // The view hears the answers on its next turn.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    FakeDesktopAppearance m_desktop;
    std::unique_ptr<ShortcutPreferences> shortcuts;
    std::unique_ptr<SettingsView> view;
    std::function<void(SettingsView::Services&)> customize;
    bool loginEntry = false;
    // Counts requests to change the login entry; reading it is not counted.
    int loginCalls = 0;
    int statusCalls = 0;
    QList<std::shared_ptr<QPromise<bool>>> pendingAnswers;
};

} // namespace velmo::test
