/*
 * Fills a history card from a Clip and keeps late results from landing on the wrong one.
 * configure() writes text, icons and colours straight into the card's content, asks for one
 * redraw, then starts the link and thumbnail loads the card still needs. Their results come back
 * through future watchers and are dropped unless m_representedId still holds the id they were
 * asked for. The card is a child of the parent widget, not of the cell, so it can go first, and
 * methods that touch it check m_card. The three buttons sit on the card, and their clicks leave as
 * signals for the owner.
 */
#include "cards/ClipCell.h"

#include "cards/CardLayout.h"
#include "cards/CardView.h"
#include "cards/CodeHighlighter.h"
#include "images/ImageDecoding.h"
#include "model/ClipPresentation.h"
#include "model/FileGroup.h"
#include "platform/FutureReply.h"
#include "theme/BoardPalette.h"
#include "theme/Motion.h"
#include "theme/SymbolImages.h"
#include "theme/VelmoButton.h"

#include <QCache>
#include <QEvent>
#include <QFutureWatcher>
#include <QGraphicsOpacityEffect>
#include <QIcon>
#include <QMimeDatabase>
#include <QUrl>

namespace velmo {

namespace {
    constexpr qreal kRestAlpha = 0.85;
    // In the card's 272 × 292 drawing space: copy, save, menu from the left, 2 apart (180 + 26 =
    // 206, next at 208). placeButtons() pairs them with the buttons by index, so both orders must
    // match.
    const QRectF kButtonFrames[3] = { { 180, 255, 26, 26 }, { 208, 255, 26, 26 }, { 236, 255, 26, 26 } };

    // Shared by all cells and keyed by source id. Each image costs 1, so at most 64 stay; the
    // cache owns them and may delete one on insert.
    QCache<QString, QImage>& icons()
    {
        static QCache<QString, QImage> cache(64);
        return cache;
    }

    // Changes the first letter only, "plain text document" to "Plain text document". The empty
    // check keeps s[0] in range.
    QString capitalised(QString s)
    {
        if (!s.isEmpty())
            s[0] = s[0].toUpper();
        return s;
    }

    // The type of a file address by its name's extension; none for no extension or an unknown one.
    std::optional<QMimeType> typeOf(const std::optional<QUrl>& url)
    {
        if (!url)
            return std::nullopt;
        // Matching by extension goes by the name alone, so the file is not read and need not
        // exist.
        const QMimeType type = QMimeDatabase().mimeTypeForFile(url->path(), QMimeDatabase::MatchExtension);
        if (!type.isValid() || type.isDefault())
            return std::nullopt;
        return type;
    }

    // Tries the exact type's icon, then its generic one, then the plain text icon; the result is a
    // null image when the theme has none of them. The picture may come out smaller than `side`.
    QImage typeIcon(const std::optional<QMimeType>& type, int side)
    {
        if (QIcon::fallbackThemeName().isEmpty())
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        QIcon icon;
        if (type) {
            icon = QIcon::fromTheme(type->iconName());
            if (icon.isNull())
                icon = QIcon::fromTheme(type->genericIconName());
        }
        if (icon.isNull())
            icon = QIcon::fromTheme(QStringLiteral("text-x-generic"));
        if (icon.isNull())
            return {};
        return icon.pixmap(side, side).toImage();
    }

    // Reuses the button's opacity effect when there is one. Setting a new effect makes the button
    // its owner and deletes whatever effect it had.
    void setButtonAlpha(VelmoButton* b, qreal alpha)
    {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(b->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(b);
            b->setGraphicsEffect(effect);
        }
        effect->setOpacity(alpha);
    }
}

ClipCell::ClipCell(QWidget* parent)
    : QObject(parent)
    , m_card(new CardView(parent))
{
    m_copyButton = new VelmoButton(QString(), QStringLiteral("doc.on.doc"), VelmoButton::Style::Tool, m_card);
    m_saveButton = new VelmoButton(QString(), QStringLiteral("bookmark"), VelmoButton::Style::Tool, m_card);
    m_menuButton = new VelmoButton(QString(), QStringLiteral("ellipsis"), VelmoButton::Style::Tool, m_card);

    connect(m_card, &CardView::clicked, this, &ClipCell::clicked);
    connect(m_card, &CardView::contextRequested, this, [this] { Q_EMIT menuRequested(m_menuButton); });
    connect(m_card, &CardView::hoverChanged, this, &ClipCell::fadeButtons);
    for (VelmoButton* b : { m_copyButton, m_saveButton, m_menuButton })
        setButtonAlpha(b, kRestAlpha);
    m_copyButton->setToolTip(QStringLiteral("Copy"));
    m_saveButton->setToolTip(QStringLiteral("Save for later"));
    m_menuButton->setToolTip(QStringLiteral("More actions"));
    m_copyButton->setAccessibleName(QStringLiteral("Copy item"));
    // The save button gets its accessible name in updateSaveButton(), because it depends on
    // whether the clip is saved.
    m_menuButton->setAccessibleName(QStringLiteral("More actions"));
    connect(m_copyButton, &VelmoButton::clicked, this, &ClipCell::copyRequested);
    connect(m_saveButton, &VelmoButton::clicked, this, &ClipCell::toggleSave);
    connect(m_menuButton, &VelmoButton::clicked, this, [this] {
        const QPointer<ClipCell> alive(this); // selecting may rebuild the strip
        Q_EMIT selectRequested();
        if (alive)
            Q_EMIT menuRequested(m_menuButton);
    });
    // The buttons are placed by hand, so the cell watches the card's resize events to move them
    // along.
    m_card->installEventFilter(this);
    placeButtons();
}

ClipCell::~ClipCell()
{
    cancelUnfinished(m_imageSource);
    cancelUnfinished(m_linkSource);
    // Let go of the card before it goes: nothing may look at it while it is being taken apart.
    CardView* card = m_card.data();
    m_card.clear();
    // Null when the parent widget deleted the card before the cell. Otherwise deleting it here
    // also takes it off the parent's list of children, so it is not deleted twice.
    if (card) {
        card->removeEventFilter(this);
        delete card;
    }
}

bool ClipCell::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && m_card && watched == static_cast<QObject*>(m_card.data()))
        placeButtons();
    // The base filter returns false, so the card still handles its own resize.
    return QObject::eventFilter(watched, event);
}

void ClipCell::placeButtons()
{
    if (!m_card)
        return;
    // Scales both axes separately: on a 544 × 584 card both factors are 2, and the copy button
    // lands at 360, 510 with a size of 52 × 52.
    const qreal sx = m_card->width() / CardLayout::kWidth, sy = m_card->height() / CardLayout::kHeight;
    VelmoButton* buttons[3] = { m_copyButton, m_saveButton, m_menuButton };
    for (int i = 0; i < 3; ++i) {
        const QRectF& f = kButtonFrames[i];
        buttons[i]->setGeometry(QRectF(f.x() * sx, f.y() * sy, f.width() * sx, f.height() * sy).toRect());
    }
}

// Runs on hoverChanged, which announceHover() emits too, so a hover set by the strip while
// scrolling also moves the buttons.
void ClipCell::fadeButtons(bool in)
{
    for (VelmoButton* b : { m_copyButton, m_saveButton, m_menuButton })
        Motion::fade(b, in ? 1.0 : kRestAlpha, in ? 0.12 : 0.25);
}

void ClipCell::setSelected(bool on)
{
    if (m_card)
        m_card->setSelected(on);
}

// Flips the button at once from its own state, without waiting for the owner. The next configure()
// sets it again from clip.saved, which has the last word.
void ClipCell::toggleSave()
{
    const bool now = !m_saveButton->isSelected();
    m_saveButton->setSelected(now);
    m_saveButton->setSymbol(now ? QStringLiteral("bookmark.fill") : QStringLiteral("bookmark"));
    m_saveButton->update();
    if (now)
        m_saveButton->pop();
    // Emitted last, so nothing of the cell is touched after the owner's handler has run.
    Q_EMIT saveRequested();
}

void ClipCell::updateSaveButton(bool saved)
{
    m_saveButton->setSymbol(saved ? QStringLiteral("bookmark.fill") : QStringLiteral("bookmark"));
    m_saveButton->setSelected(saved);
    m_saveButton->setAccessibleName(saved ? QStringLiteral("Remove from Saved") : QStringLiteral("Save item"));
    m_saveButton->setToolTip(saved ? QStringLiteral("Remove from Saved") : QStringLiteral("Save for later"));
}

QString ClipCell::relativeTime(const QDateTime& date, const QDateTime& now)
{
    return CardLayout::relativeTime(date, now);
}

// Sources resolve their icons afresh at the next appImage() call; images already handed out are
// separate values and stay.
void ClipCell::clearIconCache() { icons().clear(); }

QImage ClipCell::appImage(const Clip& clip, CardLoads& loads)
{
    // Returned by value, since the pointer is good only until the cache drops the entry.
    if (const QImage* hit = icons().object(clip.sourceID))
        return *hit;
    static const QHash<QString, QString> demo {
        { QStringLiteral("Notes"), QStringLiteral("org.gnome.TextEditor") },
        { QStringLiteral("Safari"), QStringLiteral("firefox") },
        { QStringLiteral("Mail"), QStringLiteral("org.gnome.Evolution") },
        { QStringLiteral("Xcode"), QStringLiteral("org.gnome.Builder") },
        { QStringLiteral("Photos"), QStringLiteral("org.gnome.eog") },
        { QStringLiteral("Finder"), QStringLiteral("org.gnome.Nautilus") },
        { QStringLiteral("Design"), QStringLiteral("org.inkscape.Inkscape") },
    };
    QString id = clip.sourceID;
    // A "demo." source with the name Safari asks for the icon of "firefox"; a name not in the
    // table keeps its own source id.
    if (clip.sourceID.startsWith(QLatin1String("demo.")))
        id = demo.value(clip.source, clip.sourceID);
    QImage image = id.isEmpty() ? QImage() : loads.applicationIcon(id);
    if (image.isNull())
        image = SymbolImages::symbolImage(QStringLiteral("app.dashed"), 32, QColor(128, 128, 128));
    if (image.isNull())
        return {};
    icons().insert(clip.sourceID, new QImage(image));
    return image;
}

// Can be called again for the same clip: thumbnail, link image and link icon then stay, and only a
// change of id drops them. The new id is stored before any load starts, because the finish
// handlers compare with it.
void ClipCell::configure(const Clip& clip, int index, const CardEnvironment& env, CardLoads& loads)
{
    if (!m_card)
        return;
    CardView& card = *m_card;
    const bool same = m_representedId && *m_representedId == clip.id;
    m_clip = clip;
    m_representedId = clip.id;
    if (!same) {
        cancelUnfinished(m_imageSource);
        card.setThumbnail({});
    }
    const QDateTime now = env.now.isValid() ? env.now : QDateTime::currentDateTime();
    // A reference to the card's own content, so the tests of c.thumbnail and c.linkImage further
    // down see what the card's setters stored.
    CardContent& c = card.content();
    c.presentation = ClipPresentations::classify(clip);
    c.preview = clip.preview;
    c.title = clip.title;
    c.source = clip.source;
    c.shortcutIndex = CardLayout::shortcutIndex(index);
    c.time = relativeTime(clip.lastCopied, now);
    card.setFresh(!env.demo && env.freshCutoff.isValid() && clip.lastCopied > env.freshCutoff);
    c.sourceIcon = appImage(clip, loads);

    std::optional<QUrl> fileUrl;
    if (const QUrl u(clip.preview); u.isValid() && u.isLocalFile())
        fileUrl = u;
    const std::optional<QMimeType> type = typeOf(fileUrl);
    // The content is reused from clip to clip and the default case writes none of these, so they
    // must be emptied first.
    c.detail.clear();
    c.fileIcon = {};
    c.fileIcons.clear();
    switch (c.presentation) {
    case ClipPresentation::image:
    case ClipPresentation::video:
        // The clip's own detail wins, then the type name for a file, then the size in powers of
        // 1000: 2,400,000 bytes gives "2 MB".
        if (!clip.detail.isEmpty())
            c.detail = clip.detail;
        else if (clip.kind == ClipKind::file)
            c.detail = type ? capitalised(type->comment()) : QString();
        else
            c.detail = QLocale().formattedDataSize(clip.bytes, 0, QLocale::DataSizeSIFormat);
        break;
    case ClipPresentation::file: {
        c.fileIcon = typeIcon(type, 88);
        QString label;
        if (clip.title.endsWith(QLatin1String("file references")))
            label = QStringLiteral("Multiple files");
        else if (!type || type->comment().isEmpty())
            label = QStringLiteral("File");
        else
            label = capitalised(type->comment());
        c.detail = clip.detail.isEmpty() ? label : label + QStringLiteral(" · ") + clip.detail;
        break;
    }
    case ClipPresentation::files: {
        const QList<QUrl> urls = FileGroup::urls(clip.preview);
        c.title = QStringLiteral("%1 files").arg(FileGroup::count(clip.title, clip.preview));
        c.detail = FileGroup::summary(urls);
        // Shows three icons at most, fewer when the list is shorter.
        for (qsizetype i = 0; i < std::min<qsizetype>(3, urls.size()); ++i)
            c.fileIcons.append(typeIcon(typeOf(urls[i]), 72));
        break;
    }
    default:
        break;
    }
    c.richCode = c.presentation == ClipPresentation::code ? CodeHighlighter::highlight(clip.preview, 1500, 10.5, true)
                                                          : HighlightedCode {};
    c.boardColors.clear();
    // Colours follow the order of the clip's board ids; an id that matches no board adds none.
    for (const QString& id : clip.boardIDs) {
        for (const Board& b : env.boards) {
            if (b.id == id) {
                c.boardColors.append(BoardPalette::color(b.color));
                break;
            }
        }
    }
    updateSaveButton(clip.saved);

    QString tip = clip.title + QLatin1Char('\n') + clip.source + QStringLiteral(" · ") + c.time;
    // Only the first nine cards have a shortcut: index 0 reads Ctrl+1, index 8 reads Ctrl+9.
    if (index >= 0 && index <= 8)
        tip += QStringLiteral("\nCtrl+%1 to copy").arg(index + 1);
    card.setToolTip(tip);
    // Sentences, each ended once: a title that ends a sentence itself gets no second full stop.
    QStringList sentences { ClipPresentations::label(c.presentation) + QStringLiteral(" from ") + clip.source };
    if (const QString title = clip.title.simplified(); !title.isEmpty())
        sentences.append(title);
    // A saved clip titled "Ready?" from Mail ends up as "… from Mail. Ready? Saved."
    for (QString& sentence : sentences)
        if (!sentence.endsWith(QLatin1Char('.')) && !sentence.endsWith(QLatin1Char('!'))
            && !sentence.endsWith(QLatin1Char('?')) && !sentence.endsWith(QChar(0x2026)))
            sentence += QLatin1Char('.');
    if (clip.saved)
        sentences.append(QStringLiteral("Saved."));
    card.setAccessibleName(sentences.join(QLatin1Char(' ')));
    card.setAccessibleDescription(env.copyKey + QStringLiteral(" to copy. ") + env.previewKey
        + QStringLiteral(" to preview. ") + env.saveKey + QStringLiteral(" to save."));
    c.reminder = clip.reminder;
    c.abbreviation = clip.abbreviation;
    c.linkTitle = clip.linkTitle;
    card.redraw();

    if (!same) {
        card.setLinkImage({});
        c.linkIcon = {};
    }
    // Asked again at each configure() while there is no link image; startLinkLoad() cancels the
    // earlier request first.
    if (c.presentation == ClipPresentation::link && c.linkImage.isNull())
        startLinkLoad(clip, loads);
    const bool pictured = c.presentation == ClipPresentation::image || c.presentation == ClipPresentation::video
        || c.presentation == ClipPresentation::files;
    // A load already running for this same clip is left to finish instead of being started over.
    if (pictured && c.thumbnail.isNull() && !(same && m_imageSource.isRunning()))
        startThumbnailLoad(clip, loads);
}

void ClipCell::startLinkLoad(const Clip& clip, CardLoads& loads)
{
    cancelUnfinished(m_linkSource);
    // Without its watcher the previous load can no longer reach the handler below.
    delete m_linkWatcher;
    m_linkSource = loads.linkMeta(clip);
    // A watcher, unlike a continuation, lets go of the load when the item goes away first.
    m_linkWatcher = new QFutureWatcher<std::optional<LinkMeta>>(this);
    const QString id = clip.id;
    auto* watcher = m_linkWatcher.data();
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, id] {
        const QFuture<std::optional<LinkMeta>> f = watcher->future();
        // A cancelled load can finish without a result, and result() must not be called then.
        if (f.isCanceled() || f.resultCount() == 0 || !m_card)
            return;
        if (!m_representedId || *m_representedId != id)
            return; // the item shows another history item now
        const std::optional<LinkMeta> meta = f.result();
        if (!meta || !meta->ok)
            return;
        CardView& card = *m_card;
        // An icon that is absent or cannot be decoded becomes a null image. Icon and title are
        // plain fields, hence the redraw() at the end.
        card.content().linkIcon = meta->icon ? ImageDecoding::decode(*meta->icon).value_or(QImage()) : QImage();
        // A title the clip already brought is kept over the loaded one.
        if (!card.content().linkTitle && !meta->title.isEmpty())
            card.content().linkTitle = meta->title;
        card.setLinkImage(meta->image ? ImageDecoding::decode(*meta->image).value_or(QImage()) : QImage());
        card.redraw();
    });
    // Set after connecting, so the end of a load that is already finished is not missed.
    watcher->setFuture(m_linkSource);
}

// Needs no cancel of its own: configure() has cancelled the load of another clip, and calls this
// for the same clip only when none is running.
void ClipCell::startThumbnailLoad(const Clip& clip, CardLoads& loads)
{
    delete m_imageWatcher;
    m_imageSource = loads.thumbnail(clip);
    m_imageWatcher = new QFutureWatcher<QImage>(this);
    const QString id = clip.id;
    auto* watcher = m_imageWatcher.data();
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, id] {
        const QFuture<QImage> f = watcher->future();
        if (f.isCanceled() || f.resultCount() == 0 || !m_card)
            return;
        if (!m_representedId || *m_representedId != id)
            return;
        const QImage image = f.result();
        // The thumbnail stays null after an unusable image, so the next configure() of a pictured
        // clip tries again.
        if (image.isNull() || image.width() <= 0 || image.height() <= 0)
            return;
        m_card->setThumbnail(image);
    });
    watcher->setFuture(m_imageSource);
}

void ClipCell::prepareForReuse()
{
    cancelUnfinished(m_imageSource);
    cancelUnfinished(m_linkSource);
    // With no id, late results are dropped and the next configure() treats its clip as new, which
    // also clears the old link image and icon.
    m_representedId.reset();
    if (!m_card)
        return;
    CardView& card = *m_card;
    card.setThumbnail({});
    card.setShowsShortcut(false);
    card.setMultiSelecting(false);
    card.setFocusedCard(false);
    card.setHovered(false);
    card.setPressed(false);
    // setHovered() and setPressed() only store their flags, so the elevation is updated after
    // them, and without animation so that the old state does not play out on the next clip.
    card.updateElevation(false);
    for (VelmoButton* b : { m_copyButton, m_saveButton, m_menuButton })
        setButtonAlpha(b, kRestAlpha);
}

} // namespace velmo
