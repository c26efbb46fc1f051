/*
 * Fills a history with fixed samples, one store call after another. seed() starts step(0), and
 * step() calls itself with the next index from the reply to each insert, so the samples go in
 * strictly in order: the texts, then the picture, then a PDF that briefPdf() draws and that is
 * stored as a file URL. One shared promise travels through the chain and is finished exactly where
 * the chain ends, either after the PDF or in fail().
 */
#include "app/model/DemoHistory.h"

#include "platform/FutureReply.h"
#include "platform/PlatformTexts.h"
#include "platform/PrivateTempDir.h"
#include "platform/RegularFile.h"
#include "store/HistoryStore.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QPainter>
#include <QPdfWriter>
#include <QPromise>
#include <QSaveFile>
#include <QTextDocument>
#include <QUrl>

namespace velmo {

namespace {

    // One text entry of the demo. `age` is in seconds and is subtracted from the clock when the
    // entry is stored, so 120 means copied two minutes ago.
    struct TextSample {
        const char* text;
        const char* source;
        int age;
    };

    // The position in this table is the step index, so a new entry here moves the picture and PDF
    // steps along by itself. The source "Design" is also what step() compares with to choose the
    // item it marks as saved.
    const TextSample textSamples[] = {
        { "Small details. Big difference.\nGreat products feel simple because a lot of care lives in the details.",
            "Notes", 120 },
        { "https://www.sketchboard.design/file/q7N2xVr4/Velmo-Midnight?node-id=12-408", "Safari", 1680 },
        { "#577CFC", "Design", 2520 },
        { "struct ClipItem: Identifiable {\n"
          "    let id: UUID\n"
          "    var content: String\n"
          "    var createdAt: Date\n"
          "\n"
          "    var preview: String {\n"
          "        String(content.prefix(60))\n"
          "    }\n"
          "}",
            "Kate", 3600 },
    };

    // 64 << 20 is 67,108,864 bytes, the limit given to the read of the sample picture.
    constexpr qint64 samplePictureLimit = 64 << 20;

    // Wraps the data as a payload of one item with one representation, the shape every sample is
    // stored in.
    ClipboardPayload single(const QString& type, const QByteArray& data)
    {
        return ClipboardPayload({ { Representation { type, data } } });
    }

} // namespace

DemoHistory::DemoHistory(
    HistoryStore& store, QString samplePicture, QString pdfFolder, std::function<QDateTime()> clock, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_samplePicture(std::move(samplePicture))
    , m_pdfFolder(std::move(pdfFolder))
    , m_clock(std::move(clock))
{
}

QByteArray DemoHistory::briefPdf()
{
    // The buffer writes into `bytes` and the writer into the buffer, so both must be set up before
    // the painter starts.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72); // one unit is one point
    writer.setPageSize(QPageSize(QSizeF(440, 620), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QTextDocument text;
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(22);
    text.setDefaultFont(font);
    text.setDocumentMargin(0);
    // The text is laid out 370 points wide: the page's 440 less a margin of 35 on either side. The
    // writer's own margins are zero, so the translation below is what places the text.
    text.setTextWidth(440 - 2 * 35);
    text.setPlainText(QStringLiteral("Project Brief\n\nVelmo — Midnight\n\nSmall details. Big difference.\n\n"
                                     "A quieter space for the things you copy."));
    QPainter painter(&writer);
    painter.translate(35, 40);
    text.drawContents(&painter, QRectF(0, 0, 440 - 2 * 35, 620 - 2 * 40));
    // Ending the painter completes the PDF; bytes returned before that would lack the end of the
    // document.
    painter.end();
    return bytes;
}

QFuture<void> DemoHistory::seed()
{
    // Shared because every callback of the chain keeps a copy; the promise has to live until the
    // last reply has come back.
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    step(0, done);
    return done->future();
}

// Ends the chain. The future finishes normally here as well, so the signal is the one place where
// a caller learns of the failure.
void DemoHistory::fail(const StoreError& error, const std::shared_ptr<QPromise<void>>& done)
{
    Q_EMIT storeFailed(error);
    done->finish();
}

void DemoHistory::step(int index, std::shared_ptr<QPromise<void>> done)
{
    // With four texts, indexes 0 to 3 store texts, 4 the picture and 5 the PDF. A larger index
    // would match no branch and leave the promise unfinished.
    const int textCount = int(std::size(textSamples));
    if (index < textCount) {
        const TextSample& sample = textSamples[index];
        const QString source = QString::fromUtf8(sample.source);
        const QDateTime when = m_clock().addSecs(-sample.age);
        whenReady(m_store.insert(single(QStringLiteral("public.utf8-plain-text"), QByteArray(sample.text)), source,
                      QStringLiteral("demo.") + source, when),
            this, [this, index, source, done](const StoreResult<QString>& id) {
                if (!id)
                    return fail(id.error(), done);
                // The saved mark needs the id the insert answered with, so for this sample the
                // next step waits for a second store call.
                if (source != QLatin1String("Design"))
                    return step(index + 1, done);
                whenReady(m_store.setSaved(*id, true), this, [this, index, done](const StoreResult<void>& saved) {
                    if (!saved)
                        return fail(saved.error(), done);
                    step(index + 1, done);
                });
            });
        return;
    }
    if (index == textCount) {
        // A missing or unreadable sample picture only skips the picture.
        const auto bytes
            = m_samplePicture.isEmpty() ? std::nullopt : RegularFile::readAll(m_samplePicture, samplePictureLimit);
        if (!bytes || bytes->isEmpty())
            return step(index + 1, done);
        whenReady(m_store.insert(single(QStringLiteral("public.png"), *bytes), QStringLiteral("Photos"),
                      QStringLiteral("demo.photos"), m_clock().addSecs(-720)),
            this, [this, index, done](const StoreResult<QString>& id) {
                if (!id)
                    return fail(id.error(), done);
                step(index + 1, done);
            });
        return;
    }
    if (index == textCount + 1) {
        QString folder = m_pdfFolder;
        if (folder.isEmpty())
            folder = PrivateTempDir::path().value_or(QString());
        // With no folder this path would point at the root directory, but the check of `folder`
        // below comes first and keeps the file from being opened.
        QSaveFile file(folder + QLatin1Char('/') + pdfName);
        // QSaveFile writes to a temporary file and commit() puts it in place, so a failed write
        // leaves no half-written PDF under the final name.
        const bool written
            = !folder.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(briefPdf()) > 0 && file.commit();
        if (!written)
            return fail(StoreError::sqlite(QStringLiteral("The sample PDF could not be written.")), done);
        // The history gets the encoded URL of the PDF, not its bytes, so the file has to stay
        // where it is for the item to be usable.
        const QByteArray url = QUrl::fromLocalFile(file.fileName()).toEncoded();
        whenReady(m_store.insert(single(QStringLiteral("public.file-url"), url), PlatformTexts::fileManagerName(),
                      QStringLiteral("demo.finder"), m_clock().addSecs(-7200)),
            this, [this, done](const StoreResult<QString>& id) {
                if (!id)
                    return fail(id.error(), done);
                // Asked for after the last insert, so that one reload shows all samples.
                Q_EMIT refreshWanted();
                done->finish();
            });
    }
}

} // namespace velmo
