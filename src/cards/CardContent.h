#pragma once

#include "cards/CodeHighlighter.h"
#include "model/ClipPresentation.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <optional>

namespace velmo {

// What a card shows of its history item. A null image stands for "none".
struct CardContent {
    ClipPresentation presentation = ClipPresentation::text;
    QString preview;
    QString title;
    QString detail;
    QString source;
    QString time;
    bool isFresh = false;
    std::optional<int> shortcutIndex;
    QList<QColor> boardColors;
    QImage thumbnail;
    QImage sourceIcon;
    QImage fileIcon;
    QList<QImage> fileIcons;
    std::optional<QString> linkTitle;
    QImage linkImage;
    QImage linkIcon;
    std::optional<QDateTime> reminder;
    std::optional<QString> abbreviation;
    HighlightedCode richCode;
};

// The card's state that the drawing reads besides its content.
struct CardDrawState {
    bool selected = false;
    bool focused = false;
    bool multiSelecting = false;
    bool showsShortcut = false;
    bool reduceTransparency = false;
    QDateTime now; // the day the reminder pill compares with; the current time when invalid
};

} // namespace velmo
