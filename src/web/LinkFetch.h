#pragma once

#include "model/LinkMeta.h"

#include <QByteArray>
#include <QUrl>
#include <atomic>
#include <optional>

namespace velmo {

class AddressPolicy;
class GuardedDownload;

// The metadata of a copied link: its page downloaded and parsed, then its preview picture and its icon
// downloaded one after the other and shrunk (JPEG of at most 720 pixels, PNG of at most 96). Never fails: a
// link that cannot be previewed gets the empty value (`ok` false). Blocking: call it on a worker thread.
class LinkFetch {
public:
    static constexpr qint64 pageLimit = 786'432;
    static constexpr qint64 pictureLimit = 4'194'304;
    static constexpr qint64 iconLimit = 262'144;
    static constexpr int pictureSide = 720;
    static constexpr int iconSide = 96;
    // Pictures claiming more pixels than this are refused from their header, before any pixel is decoded.
    static constexpr qint64 maxPixelCount = 100'000'000;

    enum class Encoding { jpeg, png };

    LinkFetch(const AddressPolicy& policy, const GuardedDownload& download);

    LinkMeta fetch(const QUrl& url, const std::atomic<bool>* cancel = nullptr) const;

    // The first picture in `data` (PNG, JPEG, GIF, WebP, BMP or ICO, structurally checked), reduced so that
    // neither side exceeds `maxPixels`, orientation applied, encoded; none when it is no such picture, claims
    // no size or more than maxPixelCount pixels, or fails to decode.
    static std::optional<QByteArray> downscale(const QByteArray& data, int maxPixels, Encoding encoding);

private:
    const AddressPolicy& m_policy;
    const GuardedDownload& m_download;
};

} // namespace velmo
