/*
 * Exercises one on-disk history store through inserts and reads results back through its public
 * queries. Each test builds a payload, inserts it and looks at the stored row, its generated title
 * and detail, its thumbnail or the refusal it got. Thumbnails are a separate step: an insert
 * leaves none, so a test asks for one afterwards and decodes the returned bytes. The last tests
 * change rows already stored, by replacing text or removing an item, and check that search and
 * metadata follow.
 */
#include "HistoryStoreTestSupport.h"

#include <QDir>
#include <QImageReader>
#include <sys/stat.h>

namespace velmo::test {
namespace {

    // GoogleTest builds a new fixture object for each test, so each one starts with its own
    // directory and an empty history, and row counts such as 1 can be exact.
    class HistoryStoreInsert : public ::testing::Test {
    protected:
        void SetUp() override
        {
            auto opened
                = HistoryStore::open(m_dir.filePath(QStringLiteral("history.sqlite")), roomyPolicy()).takeResult();
            // A fatal failure in SetUp keeps the test body from running, so no test reaches a null
            // m_store.
            ASSERT_TRUE(opened);
            m_store = std::move(*opened);
        }
        // The default time suits tests that don't look at dates. A test that compares copy times
        // passes its own, and one that needs another source calls insert directly.
        QString add(const ClipboardPayload& payload, double when = 1e9)
        {
            return ok(
                m_store->insert(payload, QStringLiteral("Editor"), QStringLiteral("org.example.editor"), at(when)));
        }
        // Finds the row by scanning an unfiltered query. An unknown id records a failure and gives
        // a default Clip, so the test goes on and its later comparisons may fail too.
        Clip clip(const QString& id)
        {
            for (const Clip& c : ok(m_store->query(ClipQuery {})))
                if (c.id == id)
                    return c;
            ADD_FAILURE() << "no item " << id.toStdString();
            return {};
        }
        // The item's thumbnail as it is made after the insert, which stores none.
        QImage thumbnailImage(const QString& id, QByteArray* format = nullptr)
        {
            // This needs an item that has no thumbnail yet, so call the helper before anything
            // else makes one. When none can be made the result is a null image and format is left
            // untouched.
            EXPECT_FALSE(ok(m_store->thumbnail(id)).has_value());
            const auto data = ok(m_store->refreshThumbnail(id));
            if (!data)
                return {};
            QBuffer buffer;
            buffer.setData(*data);
            QImageReader reader(&buffer);
            // Asked before read(), while the data is still at its start; once the image is
            // consumed the reader may have nothing left to recognise.
            if (format)
                *format = reader.format();
            return reader.read();
        }
        ClipboardPayload fileAt(const QString& path)
        {
            return typedPayload(QStringLiteral("public.file-url"), QUrl::fromLocalFile(path).toEncoded());
        }

        // Declared before m_store, so it is destroyed after it: the store closes its database
        // before the directory goes away.
        TempDir m_dir;
        std::unique_ptr<HistoryStore> m_store;
    };

    // The payload alone decides identity: another source and a later time still give the first id.
    // The copy time moves from 1000 to 2000 and the source is overwritten, while the creation time
    // and size stay.
    TEST_F(HistoryStoreInsert, SameContentAgainUpdatesTheOneRow)
    {
        const ClipboardPayload payload = textPayload(QStringLiteral("same words"));
        const QString first = add(payload, 1000);
        const Clip before = clip(first);
        const QString second
            = ok(m_store->insert(payload, QStringLiteral("Browser"), QStringLiteral("org.example.browser"), at(2000)));
        EXPECT_EQ(second, first);
        const Clip after = clip(first);
        EXPECT_EQ(ok(m_store->stats()).first, 1);
        EXPECT_EQ(after.lastCopied, at(2000));
        EXPECT_EQ(after.created, before.created);
        EXPECT_EQ(after.source, QStringLiteral("Browser"));
        EXPECT_EQ(after.sourceID, QStringLiteral("org.example.browser"));
        EXPECT_EQ(after.bytes, before.bytes);
        // Searching for the new source shows that the update reaches the text index as well as the
        // row's columns.
        ClipQuery bySource;
        bySource.text = QStringLiteral("Browser");
        EXPECT_EQ(ok(m_store->query(bySource)).size(), 1) << "the index body names the new source";
    }

    TEST_F(HistoryStoreInsert, TitlesPreviewsAndDetails)
    {
        QImage png(64, 48, QImage::Format_ARGB32);
        png.fill(Qt::red);
        const QString pngPath = m_dir.filePath(QStringLiteral("shot.png"));
        ASSERT_TRUE(png.save(pngPath));
        const QString docPath = m_dir.filePath(QStringLiteral("notes.txt"));
        QFile doc(docPath);
        doc.open(QIODevice::WriteOnly);
        // 2500 bytes must read as "3 KB": 2.5 rounds up in units of 1000, while 2500 / 1024 = 2.44
        // rounded to nearest would give 2.
        doc.write(QByteArray(2500, 'x'));
        // Closing flushes the buffered bytes, so the file has its full size on disk before the
        // insert looks at it.
        doc.close();
        // Three items with one address each. The test doesn't create these files, as the expected
        // title needs only their number.
        ClipboardPayload threeFiles({ { { QStringLiteral("public.file-url"), QByteArray("file:///tmp/a.txt") } },
            { { QStringLiteral("public.file-url"), QByteArray("file:///tmp/b.txt") } },
            { { QStringLiteral("public.file-url"), QByteArray("file:///tmp/c.txt") } } });

        // imageFile marks a clip whose kind is file but which must also be listed when images are
        // asked for.
        struct Case {
            const char* name;
            ClipboardPayload payload;
            ClipKind kind;
            QString title;
            QString detail;
            bool imageFile;
        };
        // Titles skip empty lines but keep leading spaces, and fall back to a fixed phrase when no
        // text is left. The cut counts visible characters: "e" plus a combining accent is two code
        // units, so 120 of them make a 240-unit title. The huge case is 4 × 500,000 = 2,000,000
        // characters and still gives "a".
        const Case cases[] = {
            { "text from its first non-empty line", textPayload(QStringLiteral("\n\n  second line\nthird")),
                ClipKind::text, QStringLiteral("  second line"), {}, false },
            { "text of empty lines", textPayload(QStringLiteral("\n\r\n\n")), ClipKind::text,
                QStringLiteral("Formatted text"), {}, false },
            { "long line cut to 120", textPayload(QString(300, QLatin1Char('w'))), ClipKind::text,
                QString(120, QLatin1Char('w')), {}, false },
            { "huge text of one-character lines", textPayload(QStringLiteral("\n\na\n").repeated(500'000)),
                ClipKind::text, QStringLiteral("a"), {}, false },
            { "120 characters of two code units each",
                textPayload(QStringLiteral("\n") + QStringLiteral("e\u0301").repeated(300) + QStringLiteral("\nx")),
                ClipKind::text, QStringLiteral("e\u0301").repeated(120), {}, false },
            { "link by host", textPayload(QStringLiteral("https://example.org/a/b?c=d")), ClipKind::link,
                QStringLiteral("example.org"), {}, false },
            { "image", typedPayload(QStringLiteral("public.png"), encodeImage(png, "png")), ClipKind::image,
                QStringLiteral("Image"), QStringLiteral("64 \u00d7 48"), false },
            { "one image file", fileAt(pngPath), ClipKind::file, QStringLiteral("shot.png"),
                QStringLiteral("64 \u00d7 48"), true },
            { "one other file", fileAt(docPath), ClipKind::file, QStringLiteral("notes.txt"), QStringLiteral("3 KB"),
                false },
            { "three files", threeFiles, ClipKind::file, QStringLiteral("3 files"), {}, false },
            { "PDF held as data", typedPayload(QStringLiteral("com.adobe.pdf"), QByteArray("%PDF-1.4 ...")),
                ClipKind::file, QStringLiteral("PDF document"), {}, false },
            { "file address that gives no file",
                typedPayload(QStringLiteral("public.file-url"), QByteArray("not a url")), ClipKind::file,
                QStringLiteral("File"), {}, false },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const QString id = add(c.payload);
            const Clip stored = clip(id);
            EXPECT_EQ(stored.kind, c.kind);
            EXPECT_EQ(stored.title, c.title);
            EXPECT_EQ(stored.detail, c.detail);
            // The kind filter is wider than the stored kind: shot.png is stored as a file yet
            // appears here, while notes.txt and the PDF must not.
            ClipQuery images;
            images.kind = ClipKind::image;
            bool listedAsImage = false;
            for (const Clip& i : ok(m_store->query(images)))
                listedAsImage |= i.id == id;
            EXPECT_EQ(listedAsImage, c.imageFile || c.kind == ClipKind::image);
        }
    }

    TEST_F(HistoryStoreInsert, TextWithNulIsStoredWhole)
    {
        // The NUL is at index 6 of 12 characters. Any step that treated the text as a C string
        // would keep only "before".
        const QString text = QStringLiteral("before") + QChar(0) + QStringLiteral("after");
        const QString id = add(textPayload(text));
        EXPECT_EQ(clip(id).preview, text);
        EXPECT_EQ(ok(m_store->payload(id))->text(), text);
    }

    TEST_F(HistoryStoreInsert, WideImageThumbnailIsCroppedAroundTheCentre)
    {
        // Scaled to a height of 560 this would be 1680 wide. The thumbnail stops at 1232, so 448
        // columns are cut, 224 from each side when centred. The detail still gives the full size.
        QImage wide(3000, 1000, QImage::Format_RGB32);
        wide.fill(Qt::blue);
        const QString id = add(typedPayload(QStringLiteral("public.png"), encodeImage(wide, "png")));
        QByteArray format;
        const QImage thumb = thumbnailImage(id, &format);
        EXPECT_EQ(thumb.size(), QSize(1232, 560));
        EXPECT_EQ(format, QByteArray("jpeg"));
        EXPECT_EQ(clip(id).detail, QStringLiteral("3000 \u00d7 1000"));
    }

    // PNGs are thumbnailed a band of rows at a time: every pixel form comes out the right size and colour.
    TEST_F(HistoryStoreInsert, PngThumbnailsOfEveryPixelForm)
    {
        struct Case {
            const char* name;
            QImage::Format format;
            bool transparent;
        } cases[] = {
            { "1-bit", QImage::Format_Mono, false },
            { "palette", QImage::Format_Indexed8, false },
            { "grey", QImage::Format_Grayscale8, false },
            { "16-bit with alpha", QImage::Format_RGBA64, true },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // White on the left half, black (or clear) on the right.
            QImage source(2400, 1600, QImage::Format_ARGB32);
            source.fill(Qt::white);
            // The right half starts at x = 1200. At the thumbnail's scale of 0.35 that edge falls
            // at 420, so the samples at x = 100 and x = 740 each lie 320 pixels away from it,
            // clear of blending.
            for (int y = 0; y < source.height(); ++y)
                for (int x = source.width() / 2; x < source.width(); ++x)
                    source.setPixel(x, y, c.transparent ? qRgba(0, 0, 0, 0) : qRgb(0, 0, 0));
            // Threshold dithering picks the nearest colour for each pixel instead of spreading the
            // error, which keeps both halves solid in the low-colour forms.
            const QImage image = c.format == QImage::Format_Indexed8 || c.format == QImage::Format_Mono
                ? source.convertToFormat(c.format, Qt::ThresholdDither)
                : source.convertToFormat(c.format);
            QByteArray format;
            const QImage thumb
                = thumbnailImage(add(typedPayload(QStringLiteral("public.png"), encodeImage(image, "png"))), &format);
            // 2400 × 1600 is narrow enough to be scaled whole, without a crop. The check is fatal
            // because the pixel reads below need an image of this size.
            ASSERT_EQ(thumb.size(), QSize(840, 560));
            EXPECT_EQ(format, c.transparent ? QByteArray("png") : QByteArray("jpeg"));
            // The limits of 240 and 15 leave room for JPEG loss, where exact white and black can't
            // be relied on.
            EXPECT_GT(qGray(thumb.pixel(100, 280)), 240);
            EXPECT_EQ(qAlpha(thumb.pixel(100, 280)), 255);
            if (c.transparent)
                EXPECT_EQ(qAlpha(thumb.pixel(740, 280)), 0);
            else
                EXPECT_LT(qGray(thumb.pixel(740, 280)), 15);
        }
    }

    TEST_F(HistoryStoreInsert, TransparencyDecidesPngOverJpeg)
    {
        QImage image(40, 40, QImage::Format_ARGB32);
        image.fill(Qt::green);
        // One clear pixel among 1600 is enough to require PNG, since JPEG has no alpha channel.
        image.setPixel(3, 3, qRgba(0, 0, 0, 0));
        QByteArray format;
        const QString id = add(typedPayload(QStringLiteral("public.png"), encodeImage(image, "png")));
        EXPECT_FALSE(thumbnailImage(id, &format).isNull());
        EXPECT_EQ(format, QByteArray("png"));
    }

    TEST_F(HistoryStoreInsert, OrientationTurnsDetailAndThumbnail)
    {
        // The pixels are stored as 400 × 300 and only the tag turns them, so a size taken straight
        // from the JPEG header would give the sides the wrong way round.
        QImage photo(400, 300, QImage::Format_RGB32);
        photo.fill(Qt::darkCyan);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setTransformation(QImageIOHandler::TransformationRotate90); // EXIF orientation 6
        ASSERT_TRUE(writer.write(photo));
        const QString id = add(typedPayload(QStringLiteral("public.jpeg"), jpeg));
        EXPECT_EQ(clip(id).detail, QStringLiteral("300 \u00d7 400"));
        const QImage thumb = thumbnailImage(id);
        EXPECT_GT(thumb.height(), thumb.width());
    }

    // A PNG whose header claims 20000 × 20000 pixels but whose data is tiny.
    QByteArray hugeHeaderPng()
    {
        QImage small(1, 1, QImage::Format_RGB32);
        small.fill(Qt::white);
        QByteArray png = encodeImage(small, "png");
        // PNG numbers are big-endian: 20000 is 0x4E20, written as 00 00 4E 20. Width is at offset
        // 16 and height at 20, after the 8-byte signature, the chunk length and the chunk type.
        auto put32 = [&](int at, quint32 v) {
            for (int i = 0; i < 4; ++i)
                png[at + i] = char((v >> (24 - 8 * i)) & 0xff);
        };
        put32(16, 20000);
        put32(20, 20000);
        quint32 crc = 0xffffffffu; // over "IHDR" and its 13 data bytes
        // The checksum covers offsets 12 to 28, the type and its data, and is stored at 29. It
        // must match the changed size, or a decoder could reject the header as corrupt before the
        // size matters.
        for (int i = 12; i < 12 + 17; ++i) {
            // The cast keeps a byte of 0x80 or more from being sign-extended where char is signed,
            // which would spoil the upper bits.
            crc ^= quint8(png[i]);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        put32(29, ~crc);
        return png;
    }

    TEST_F(HistoryStoreInsert, HugeImageGetsNoThumbnailAndNoFailure)
    {
        // At four bytes a pixel the claimed size would need 1.6 GB. The item is still stored with
        // its size and dimensions, and the thumbnail and preview calls succeed with no value
        // instead of failing.
        const ClipboardPayload payload = typedPayload(QStringLiteral("public.png"), hugeHeaderPng());
        const QString id = add(payload);
        EXPECT_FALSE(ok(m_store->thumbnail(id)).has_value());
        EXPECT_EQ(clip(id).bytes, payload.encode().size());
        EXPECT_EQ(clip(id).detail, QStringLiteral("20000 \u00d7 20000"));
        EXPECT_FALSE(ok(m_store->refreshThumbnail(id)).has_value());
        EXPECT_FALSE(ok(m_store->previewImage(id)).has_value());
    }

    TEST_F(HistoryStoreInsert, FifoBehindAFileAddressIsNeverOpened)
    {
        // The name ends like an image to invite a look inside. Opening a FIFO for reading normally
        // blocks until a writer comes, and none does here, so an insert that opened it would hang.
        const QString fifo = m_dir.filePath(QStringLiteral("trap.png"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString id = add(fileAt(fifo));
        EXPECT_FALSE(ok(m_store->thumbnail(id)).has_value());
        EXPECT_EQ(clip(id).detail, QString());
    }

    TEST_F(HistoryStoreInsert, RefusedPayloadsAndTheirSentences)
    {
        const qint64 limit = 16 * 1024 * 1024;
        // The limit is inclusive: exactly 16,777,216 bytes are accepted, and the first case below
        // adds one more.
        EXPECT_FALSE(add(typedPayload(QStringLiteral("org.example.blob"), QByteArray(limit, 'a'))).isEmpty());
        struct Case {
            const char* name;
            ClipboardPayload payload;
            QString sentence;
        };
        const Case cases[] = {
            { "one byte over the limit", typedPayload(QStringLiteral("org.example.blob"), QByteArray(limit + 1, 'b')),
                QStringLiteral("This clipboard item exceeds the 16 MB capture limit.") },
            { "no items", ClipboardPayload(), QStringLiteral("History storage: Empty clipboard payload") },
            { "an item without representations",
                ClipboardPayload(QList<ClipboardPayload::Item> { ClipboardPayload::Item {} }),
                QStringLiteral("History storage: Empty clipboard payload") },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(failure(m_store->insert(c.payload, {}, {}, at(1))).errorDescription(), c.sentence);
        }
        // This comes last because the new policy applies to later inserts too. The 500-character
        // text is far below the capture limit, so its refusal comes from the policy and has its
        // own error.
        ok(m_store->updatePolicy(StorePolicy(100, 64, 30), QDateTime::currentDateTimeUtc()));
        EXPECT_EQ(
            failure(m_store->insert(textPayload(QString(500, QLatin1Char('z'))), {}, {}, QDateTime::currentDateTime())),
            StoreError::storageFull());
    }

    TEST_F(HistoryStoreInsert, ReplaceText)
    {
        const QString link = add(textPayload(QStringLiteral("https://example.org/")));
        const QString other = add(textPayload(QStringLiteral("other text")));
        ok(m_store->setLinkMeta(
            LinkMeta { QStringLiteral("Example"), QStringLiteral("Pelican"), {}, {}, {}, true }, link, at(5)));

        // Text held by another item is refused, while an item's own text is accepted and keeps its
        // link metadata.
        EXPECT_EQ(failure(m_store->replaceText(link, QStringLiteral("other text"))), StoreError::duplicate());
        ok(m_store->replaceText(link, QStringLiteral("https://example.org/"))); // its own text
        EXPECT_TRUE(ok(m_store->linkMeta(link)).has_value());

        // The kind and title are worked out again from the new text, under the same id.
        ok(m_store->replaceText(link, QStringLiteral("edited words\nsecond")));
        const Clip edited = clip(link);
        EXPECT_EQ(edited.kind, ClipKind::text);
        EXPECT_EQ(edited.title, QStringLiteral("edited words"));
        EXPECT_FALSE(edited.linkTitle.has_value());
        EXPECT_FALSE(ok(m_store->linkMeta(link)).has_value()) << "metadata of the old link is dropped";
        ClipQuery search;
        // The word occurred only in the dropped link metadata, so a hit would mean the index still
        // holds the old entry.
        search.text = QStringLiteral("pelican");
        EXPECT_TRUE(ok(m_store->query(search)).isEmpty());
        search.text = QStringLiteral("edited");
        EXPECT_EQ(ok(m_store->query(search)).size(), 1);

        ok(m_store->remove(other));
        // Replacing the text of a removed item fails and doesn't bring it back: the count stays at
        // 1, the edited item.
        EXPECT_EQ(failure(m_store->replaceText(other, QStringLiteral("new"))).errorDescription(),
            QStringLiteral("History storage: This item is no longer in your history."));
        EXPECT_EQ(ok(m_store->stats()).first, 1);
    }

    TEST_F(HistoryStoreInsert, PayloadsKeepOrderAndSkipMissing)
    {
        const QString a = add(textPayload(QStringLiteral("a1")));
        const QString b = add(textPayload(QStringLiteral("b2")));
        // Results follow the order asked for, not the order of insertion. An unknown id is skipped
        // without a gap, so a position in the result need not match the position in the request.
        const auto list = ok(m_store->payloads({ b, QStringLiteral("missing"), a }));
        ASSERT_EQ(list.size(), 2);
        EXPECT_EQ(list[0].text(), QStringLiteral("b2"));
        EXPECT_EQ(list[1].text(), QStringLiteral("a1"));
    }

} // namespace
} // namespace velmo::test
