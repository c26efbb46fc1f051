#pragma once

#include "app/model/AppModel.h"
#include "app/model/CopyPaste.h"
#include "app/model/HistoryList.h"
#include "app/model/ItemEdits.h"
#include "app/model/MessageLine.h"
#include "preview/PreviewBubble.h"
#include "support/AppModelFixture.h"
#include "support/FakeDesktopAppearance.h"
#include "support/FakeDesktopOpener.h"
#include "theme/VelmoTheme.h"

#include <QApplication>
#include <QWidget>
#include <memory>

namespace velmo::test {

// A model on a real history file, a fake desktop (light, animations on, a compositor), a shelf window along the
// bottom of the screen and the bubble on the fake clock.
class PreviewFixture : public AppModelFixture {
protected:
    void SetUp() override
    {
        m_desktop.setColorScheme(DesktopAppearance::ColorScheme::Light);
        VelmoTheme::setDesktop(&m_desktop);
        VelmoTheme::apply(QStringLiteral("light"));
        defaults.setValue(QStringLiteral("captureEnabled"), true);
        make();
        shelf = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint | Qt::Tool);
        shelf->setGeometry(0, 450, 800, 150);
        shelf->show();
        PreviewBubble::Services services { *model, scheduler };
        services.opener = &opener;
        services.beep = [this] { ++beeps; };
        bubble = std::make_unique<PreviewBubble>(services);
    }

    void TearDown() override
    {
        bubble.reset();
        shelf.reset();
        VelmoTheme::setDesktop(nullptr);
        VelmoTheme::apply(QStringLiteral("light"));
    }

    // Stores a text item and returns it as the list shows it.
    Clip stored(const QString& text)
    {
        copy(text);
        for (const Clip& clip : model->history().clips())
            if (clip.preview == text.left(clip.preview.size()) && !clip.preview.isEmpty())
                return clip;
        ADD_FAILURE() << "no item for the text";
        return {};
    }

    Clip storedPayload(const ClipboardPayload& payload)
    {
        copy(payload);
        return model->history().clips().isEmpty() ? Clip {} : model->history().clips().first();
    }

    // A card-sized anchor in the shelf.
    QRect anchor(int x = 300) const { return QRect(x, 470, 120, 120); }

    // Lets the model and the bubble's loads finish.
    void settleBubble()
    {
        for (int i = 0; i < 20; ++i) {
            settle();
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    QString clipboardText() const
    {
        const QList<PasteboardItem> items = board.currentItems();
        for (const PasteboardItem& item : items)
            for (const Representation& r : item.representations)
                if (r.type == QStringLiteral("public.utf8-plain-text"))
                    return QString::fromUtf8(r.data);
        return {};
    }

    FakeDesktopAppearance m_desktop;
    FakeDesktopOpener opener;
    std::unique_ptr<QWidget> shelf;
    std::unique_ptr<PreviewBubble> bubble;
    int beeps = 0;
};

} // namespace velmo::test
