/*
 * Composes a board's data before anything is drawn. The constructor takes the palette from colour
 * tiles first and fills the free places with colours clustered out of the pictures. The layout
 * step then gives the geometry code an aspect ratio, a height rule and a caption rule per tile,
 * plus the palette's size, so the palette has to be settled first. One weighted colour distance
 * serves both the clustering and the tests for near-duplicates.
 */
#include "moodboard/Moodboard.h"

#include "moodboard/MoodboardStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

namespace velmo {

namespace {

    // Each picture gives at most 40 × 40 = 1,600 samples, so 24 pictures bound the clustering at
    // 38,400.
    constexpr int kMoodboardSampleSide = 40;
    constexpr int kMoodboardMaxPictures = 24;

    struct MoodboardSample {
        double r = 0;
        double g = 0;
        double b = 0;
    };

    // The squared distance: leaving out the root keeps the order of distances, which is enough to
    // find the nearest centroid.
    double moodboardWeighted(const MoodboardSample& a, const MoodboardSample& b)
    {
        const double dr = a.r - b.r;
        const double dg = a.g - b.g;
        const double db = a.b - b.b;
        return 0.3 * dr * dr + 0.59 * dg * dg + 0.11 * db * db;
    }

    // Keeps the tiles' order, which decides the pictures sampled when there are more than the
    // limit.
    QList<QImage> moodboardPictures(const QList<MoodboardItem>& items)
    {
        QList<QImage> pictures;
        for (const MoodboardItem& item : items) {
            if (const auto* image = std::get_if<MoodboardItem::Image>(&item.content))
                pictures.append(image->picture);
            else if (const auto* link = std::get_if<MoodboardItem::Link>(&item.content); link && link->picture)
                pictures.append(*link->picture);
        }
        return pictures;
    }

} // namespace

Moodboard::Moodboard(QList<MoodboardItem> boardItems, MoodboardOptions boardOptions, std::optional<QString> boardTitle)
    : items(std::move(boardItems))
    , options(boardOptions)
    , title(std::move(boardTitle))
{
    // Colour tiles are taken as they come, without a likeness test, so two equal tiles fill two
    // places. The mask drops the byte above the red channel.
    for (const MoodboardItem& item : items)
        if (const auto* color = std::get_if<MoodboardItem::Color>(&item.content))
            palette.append(color->rgb & 0xFFFFFF);
    if (palette.size() < maxPaletteColours) {
        for (const quint32 candidate : dominantColors(moodboardPictures(items), 6)) {
            if (palette.size() >= maxPaletteColours)
                continue;
            // A picture's colour must lie at least 40 from everything taken so far, colour tiles
            // included, so it adds something new to the palette.
            const bool close = std::any_of(
                palette.begin(), palette.end(), [&](quint32 taken) { return distance(candidate, taken) < 40; });
            if (!close)
                palette.append(candidate);
        }
    }
    // Needed when there are more than seven colour tiles, since the first loop has no limit.
    if (palette.size() > maxPaletteColours)
        palette.resize(maxPaletteColours);
}

double Moodboard::distance(quint32 a, quint32 b)
{
    const MoodboardSample sa { double((a >> 16) & 0xFF), double((a >> 8) & 0xFF), double(a & 0xFF) };
    const MoodboardSample sb { double((b >> 16) & 0xFF), double((b >> 8) & 0xFF), double(b & 0xFF) };
    return std::sqrt(moodboardWeighted(sa, sb));
}

QList<quint32> Moodboard::dominantColors(const QList<QImage>& pictures, int count)
{
    QList<MoodboardSample> samples;
    const int used = std::min(int(pictures.size()), kMoodboardMaxPictures);
    for (int p = 0; p < used; ++p) {
        const QImage& picture = pictures[p];
        if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
            continue;
        // This format stores bytes as red, green, blue, alpha on every platform, which the
        // indexing of px below relies on.
        QImage buffer(kMoodboardSampleSide, kMoodboardSampleSide, QImage::Format_RGBA8888_Premultiplied);
        if (buffer.isNull())
            continue;
        // A new QImage holds undefined pixels, and the picture is blended over them wherever it is
        // not opaque.
        buffer.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the pixels are read.
            QPainter painter(&buffer);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            // Stretches the picture to the square whatever its shape, so large and small pictures
            // count alike.
            painter.drawImage(QRectF(0, 0, kMoodboardSampleSide, kMoodboardSampleSide), picture);
        }
        for (int y = 0; y < kMoodboardSampleSide; ++y) {
            const uchar* row = buffer.constScanLine(y);
            for (int x = 0; x < kMoodboardSampleSide; ++x) {
                const uchar* px = row + 4 * x;
                if (px[3] > 200)
                    samples.append({ double(px[0]), double(px[1]), double(px[2]) });
            }
        }
    }
    const int n = int(samples.size());
    if (n < 8)
        return {};
    // Ordering by brightness lets the starting centroids spread from dark to light, and gives the
    // same palette for the same pictures with no random start.
    std::stable_sort(samples.begin(), samples.end(),
        [](const MoodboardSample& a, const MoodboardSample& b) { return a.r + a.g + a.b < b.r + b.g + b.b; });
    // Some clusters more than asked for, because small and similar ones are dropped later: count 6
    // gives 10.
    const int k = std::clamp(count + 4, 3, 10);
    QList<MoodboardSample> centroids;
    // Takes the middle of each of k equal slices: with n = 1,600 and k = 10, the samples 80, 240,
    // … 1,520.
    for (int i = 0; i < k; ++i)
        centroids.append(samples[std::min(int(std::floor((i + 0.5) / k * n)), n - 1)]);
    QList<int> assignment(n, 0);
    for (int iteration = 0; iteration < 12; ++iteration) {
        for (int s = 0; s < n; ++s) {
            int best = 0;
            double bestDistance = moodboardWeighted(samples[s], centroids[0]);
            for (int c = 1; c < k; ++c) {
                const double d = moodboardWeighted(samples[s], centroids[c]);
                // On a tie the lower index wins, so of two equal centroids the later one stays
                // empty.
                if (d < bestDistance) {
                    bestDistance = d;
                    best = c;
                }
            }
            assignment[s] = best;
        }
        QList<MoodboardSample> sums(k);
        QList<int> counts(k, 0);
        for (int s = 0; s < n; ++s) {
            MoodboardSample& sum = sums[assignment[s]];
            sum.r += samples[s].r;
            sum.g += samples[s].g;
            sum.b += samples[s].b;
            ++counts[assignment[s]];
        }
        // An empty cluster keeps its centroid, which also avoids a division by zero.
        for (int c = 0; c < k; ++c)
            if (counts[c] > 0)
                centroids[c] = { sums[c].r / counts[c], sums[c].g / counts[c], sums[c].b / counts[c] };
    }
    // The centroids were last moved by this same assignment, so these counts belong to the final
    // means.
    QList<int> counts(k, 0);
    for (int s = 0; s < n; ++s)
        ++counts[assignment[s]];
    QList<int> kept;
    // A cluster needs more than 2.5 % of the samples: with 1,600 samples, 41 are enough and 40 are
    // not.
    for (int c = 0; c < k; ++c)
        if (double(counts[c]) / n > 0.025)
            kept.append(c);
    std::stable_sort(kept.begin(), kept.end(), [&](int a, int b) { return counts[a] > counts[b]; });
    QList<quint32> colours;
    for (const int c : kept) {
        if (colours.size() >= count)
            break;
        const auto channel = [](double v) { return quint32(std::clamp(std::lround(v), 0L, 255L)); };
        const quint32 rgb = (channel(centroids[c].r) << 16) | (channel(centroids[c].g) << 8) | channel(centroids[c].b);
        // Clusters come largest first, so of two similar colours the more frequent one stays. The
        // result may therefore be shorter than count.
        const bool close
            = std::any_of(colours.begin(), colours.end(), [&](quint32 taken) { return distance(rgb, taken) < 34; });
        if (!close)
            colours.append(rgb);
    }
    return colours;
}

// The same 52 is taken from the width for wrapping and added to the height. For a 200-wide column
// the text wraps at 148 and the tile stays between 84 and 260, so text 18 high gives 70, raised to
// 84.
double Moodboard::noteHeight(const QString& text, bool code, double columnWidth)
{
    const QFontMetricsF metrics(code ? MoodboardStyle::codeFont() : MoodboardStyle::noteFont());
    const QRectF bounds
        = metrics.boundingRect(QRectF(0, 0, std::max(columnWidth - 52, 1.0), 10000), Qt::TextWordWrap, text);
    const double height = std::ceil(std::min(bounds.height(), 10000.0)) + 52;
    return std::clamp(height, 0.42 * columnWidth, 1.3 * columnWidth);
}

MoodboardLayout Moodboard::layout() const
{
    // Only images have a measured aspect; other tiles, and an image without height, keep 1.
    QList<double> aspects;
    aspects.reserve(items.size());
    for (const MoodboardItem& item : items) {
        double aspect = 1;
        if (const auto* image = std::get_if<MoodboardItem::Image>(&item.content))
            if (image->picture.height() > 0)
                aspect = double(image->picture.width()) / image->picture.height();
        aspects.append(aspect);
    }
    // Images return no height here, leaving theirs to the aspect passed alongside. A link with a
    // picture adds the picture's share to the fixed 116: a column of 382 gives 200 + 116 = 316.
    const auto heightFor = [this](int index, double c) -> std::optional<double> {
        const MoodboardItem& item = items[index];
        if (const auto* link = std::get_if<MoodboardItem::Link>(&item.content))
            return link->picture ? c / 1.91 + 116 : 116;
        if (std::holds_alternative<MoodboardItem::Color>(item.content))
            return std::round(0.62 * c);
        if (const auto* note = std::get_if<MoodboardItem::Note>(&item.content))
            return noteHeight(note->text, note->code, c);
        return std::nullopt;
    };
    const auto hasCaption = [this](int index) {
        const auto& caption = items[index].caption;
        return options.captions && caption && !caption->isEmpty();
    };
    return MoodboardLayout::make(aspects, heightFor, hasCaption, options, int(palette.size()), title.has_value());
}

} // namespace velmo
