#pragma once

#include "platform/QtScheduler.h"
#include "support/FakeAccessibility.h"
#include "support/FakeApplicationInfo.h"
#include "support/FakeFrontApplication.h"
#include "support/FakeKeyStream.h"
#include "support/ModelFixture.h"
#include "support/X11Parts.h"

#include <atomic>

namespace velmo::test {

// Passes everything to the real pasteboard and counts the reads of data, to show what was never read.
class CountingPasteboard final : public Pasteboard {
public:
    explicit CountingPasteboard(Pasteboard& real)
        : m_real(real)
    {
        connect(&real, &Pasteboard::changeCountChanged, this, &Pasteboard::changeCountChanged);
    }
    qint64 changeCount() const override { return m_real.changeCount(); }
    std::unique_ptr<PasteboardContents> open(std::stop_token stop) override
    {
        ++opened;
        return std::make_unique<Contents>(m_real.open(std::move(stop)), dataReads);
    }
    using Pasteboard::open;
    bool write(const QList<PasteboardItem>& items, QObject* context, ReadHandler onRead) override
    {
        return m_real.write(items, context, std::move(onRead));
    }

    std::atomic<int> opened { 0 };
    std::atomic<int> dataReads { 0 };

private:
    class Contents final : public PasteboardContents {
    public:
        Contents(std::unique_ptr<PasteboardContents> real, std::atomic<int>& reads)
            : m_real(std::move(real))
            , m_reads(reads)
        {
        }
        qint64 changeCount() override { return m_real->changeCount(); }
        std::optional<QList<QStringList>> items() override { return m_real->items(); }
        std::optional<QByteArray> data(int item, const QString& type) override
        {
            ++m_reads;
            return m_real->data(item, type);
        }
        BoundedData dataWithin(int item, const QString& type, qsizetype limit) override
        {
            ++m_reads;
            return m_real->dataWithin(item, type, limit);
        }
        bool failed() const override { return m_real->failed(); }
        bool expired() const override { return m_real->expired(); }
        QStringList lost() const override { return m_real->lost(); }

    private:
        std::unique_ptr<PasteboardContents> m_real;
        std::atomic<int>& m_reads;
    };
    Pasteboard& m_real;
};

// The clipboard of the test's X server through the real X11 pasteboard (its reads counted), the real clock and
// the real key poster; the front application, the keys heard and the accessibility trust are the test's to set.
struct X11ClipboardPlatform {
    X11ClipboardPlatform()
    {
        if (!(failure = x11.connect()).isEmpty())
            return;
        board = std::make_unique<CountingPasteboard>(*x11.board);
    }
    std::optional<ModelPlatform> platform()
    {
        if (!failure.isEmpty())
            return std::nullopt;
        return ModelPlatform { scheduler, *board, front, trust, keys, *x11.poster, info };
    }

    QtScheduler scheduler;
    X11Parts x11;
    QString failure;
    std::unique_ptr<CountingPasteboard> board;
    FakeFrontApplication front;
    FakeAccessibility trust;
    FakeKeyStream keys;
    FakeApplicationInfo info;
};

// A model on a real history file whose clipboard is the test's X server, where foreign clients (xclip, a Qt client,
// a line edit) copy and paste; an editor is the front application.
class AppModelX11Fixture : public ModelFixture<X11ClipboardPlatform> {
protected:
    AppModelX11Fixture() { front.front = editor; }

    // Builds the model on the settings written so far and waits until it has listed the history.
    void make()
    {
        ASSERT_TRUE(failure.isEmpty()) << "cannot connect to the X server: " << failure.toStdString();
        buildModel({});
        ASSERT_TRUE(waitForModelReady());
    }

    QStringList listed() const
    {
        QStringList texts;
        for (const Clip& clip : model->history().clips())
            texts.append(clip.preview);
        return texts;
    }

    const RunningApplication editor { QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), 901 };
};

} // namespace velmo::test
