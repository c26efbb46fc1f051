#pragma once

#include "model/TextScan.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace velmo {

// The page metadata of a link item. A failed or empty fetch is recorded with `ok` false.
struct LinkMeta {
    QString title;
    QString summary;
    QString site;
    std::optional<QByteArray> image;
    std::optional<QByteArray> icon;
    bool ok = false;

    bool operator==(const LinkMeta& o) const
    {
        return TextScan::canonicallyEqual(title, o.title) && TextScan::canonicallyEqual(summary, o.summary)
            && TextScan::canonicallyEqual(site, o.site) && image == o.image && icon == o.icon && ok == o.ok;
    }
};

} // namespace velmo
