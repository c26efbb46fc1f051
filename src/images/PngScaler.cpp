#include "images/PngScaler.h"

#include "platform/PictureCheck.h"

#include <algorithm>
#include <csetjmp>
#include <png.h>
#include <vector>

namespace velmo {

namespace {
    void readBytes(png_structp png, png_bytep out, size_t length)
    {
        auto* device = static_cast<QIODevice*>(png_get_io_ptr(png));
        if (device->read(reinterpret_cast<char*>(out), qint64(length)) != qint64(length))
            png_error(png, "truncated");
    }

    void quiet(png_structp, png_const_charp) { }

    [[noreturn]] void fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

    // Everything that may not be skipped by a longjmp lives here, outside the function that sets the jump.
    struct Work {
        std::vector<png_byte> row;
        std::vector<quint64> sums; // premultiplied red, green, blue and alpha of one output row
        std::vector<quint32> counts;
        std::vector<int> column; // the output column of each source column
        QImage out;
    };

    bool decode(png_structp png, png_infop info, QSize size, Work& work)
    {
        if (setjmp(png_jmpbuf(png)))
            return false;
        png_read_info(png, info);
        const png_uint_32 fullWidth = png_get_image_width(png, info);
        const png_uint_32 fullHeight = png_get_image_height(png, info);
        if (fullWidth == 0 || fullHeight == 0)
            return false;
        // An interlaced picture's first pass is every eighth pixel of every eighth row, stored before the rest:
        // where the result is no larger than that pass, the pass alone is read and the other six are never
        // decoded. Larger results need every pass, and so the whole picture.
        const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
        const png_uint_32 width = interlaced ? (fullWidth + 7) / 8 : fullWidth;
        const png_uint_32 height = interlaced ? (fullHeight + 7) / 8 : fullHeight;
        if (interlaced && (png_uint_32(size.width()) > width || png_uint_32(size.height()) > height))
            return false;
        const int outW = std::clamp(size.width(), 1, int(std::min<png_uint_32>(width, 1'000'000)));
        const int outH = std::clamp(size.height(), 1, int(std::min<png_uint_32>(height, 1'000'000)));
        // Every form becomes 8-bit RGBA.
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
        png_read_update_info(png, info);
        if (png_get_rowbytes(png, info) != size_t(fullWidth) * 4)
            return false;
        work.row.resize(size_t(fullWidth) * 4);
        work.sums.assign(size_t(outW) * 4, 0);
        work.counts.assign(size_t(outW), 0);
        work.out = QImage(outW, outH, QImage::Format_RGBA8888_Premultiplied);
        if (work.out.isNull())
            return false;
        work.column.resize(width);
        for (png_uint_32 x = 0; x < width; ++x)
            work.column[x] = int(quint64(x) * quint64(outW) / width);
        const std::vector<int>& column = work.column;
        int band = 0;
        auto flush = [&] {
            auto* line = work.out.scanLine(band);
            for (int x = 0; x < outW; ++x) {
                const quint64 n = std::max<quint32>(1, work.counts[size_t(x)]);
                for (int c = 0; c < 4; ++c)
                    line[x * 4 + c] = uchar(c < 3 ? (work.sums[size_t(x) * 4 + size_t(c)] + n * 127) / (n * 255)
                                                  : (work.sums[size_t(x) * 4 + 3] + n / 2) / n);
            }
            std::fill(work.sums.begin(), work.sums.end(), 0);
            std::fill(work.counts.begin(), work.counts.end(), 0);
        };
        for (png_uint_32 y = 0; y < height; ++y) {
            const int target = int(quint64(y) * quint64(outH) / height);
            if (target != band) {
                flush();
                band = target;
            }
            png_read_row(png, work.row.data(), nullptr);
            const png_byte* p = work.row.data();
            for (png_uint_32 x = 0; x < width; ++x, p += 4) {
                quint64* sum = &work.sums[size_t(column[x]) * 4];
                const quint64 a = p[3];
                sum[0] += p[0] * a;
                sum[1] += p[1] * a;
                sum[2] += p[2] * a;
                sum[3] += a;
                ++work.counts[size_t(column[x])];
            }
        }
        flush();
        return true;
    }
} // namespace

bool PngScaler::isPng(QIODevice& device)
{
    const QByteArray head = device.peek(8);
    return head.size() == 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(head.constData()), 0, 8) == 0;
}

std::optional<QImage> PngScaler::read(QIODevice& device, QSize size)
{
    if (!isPng(device) || size.isEmpty() || !PictureCheck::admits(device))
        return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, quiet);
    if (!png)
        return std::nullopt;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return std::nullopt;
    }
    png_set_read_fn(png, &device, readBytes);
    // The pixel limits are the caller's; libpng's own guard against absurd sizes stays.
    png_set_user_limits(png, 1'000'000, 1'000'000);
    png_set_chunk_malloc_max(png, PictureCheck::maxAncillaryChunk);
    Work work;
    const bool ok = decode(png, info, size, work);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok)
        return std::nullopt;
    return std::move(work.out);
}

} // namespace velmo
