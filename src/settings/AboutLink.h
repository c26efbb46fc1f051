#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace velmo {

// One web page the build points to from the About page: the build setting that holds its address (also its
// identity), the card's title and detail, and the button's title. A value.
struct AboutLink {
    QString id;
    QString title;
    QString detail;
    QString action;
    QUrl url;

    // Reads a build setting by its key; none when the build leaves it out.
    using Lookup = std::function<std::optional<QString>(const QString& key)>;

    // The links of the build, in the table's order: a row is kept only when its setting holds an https
    // address with a host, or a mailto address. Worked out anew on each call.
    static QList<AboutLink> configured(const Lookup& lookup);
    // The addresses this build was made with (the VELMO_*_URL options of CMake, empty unless given), by the
    // table's keys; none for an empty option or an unknown key.
    static std::optional<QString> buildSetting(const QString& key);
    // Whether the About page opens this address.
    static bool isAllowed(const QUrl& url);
};

} // namespace velmo
