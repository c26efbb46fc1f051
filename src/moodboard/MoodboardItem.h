#pragma once

#include <QImage>
#include <QString>
#include <optional>
#include <variant>

namespace velmo {

// One tile of a moodboard: a picture, a link card, a colour swatch or a text card, with the caption shown
// under a picture tile. A plain value; any thread (pictures are implicitly shared).
struct MoodboardItem {
    struct Image {
        QImage picture;
    };
    struct Link {
        std::optional<QImage> picture;
        QString title;
        QString host;
    };
    struct Color {
        quint32 rgb = 0; // 0xRRGGBB
    };
    struct Note {
        QString text;
        bool code = false;
    };
    using Content = std::variant<Image, Link, Color, Note>;

    Content content;
    std::optional<QString> caption;
};

} // namespace velmo
