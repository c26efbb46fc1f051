/*
 * Supplies filled card contents for the card tests, so that they need no real clipboard items.
 * Each sample starts from a common base with the same source, icon and time, then sets what its
 * kind shows. Pictures are painted in memory, while icons come from the installed icon theme, so
 * their pixels can differ between machines.
 */
#pragma once

#include "cards/CardContent.h"
#include "cards/CodeHighlighter.h"
#include "theme/BoardPalette.h"

#include <QIcon>
#include <QLinearGradient>
#include <QPainter>

namespace velmo::test {

// A picture with some structure: a sky gradient, a sun and a horizon.
inline QImage samplePicture(int w = 640, int h = 420)
{
    // A new QImage has undefined pixels; the gradient fill below covers the whole picture, so none
    // of them show.
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(40, 90, 190));
    g.setColorAt(0.6, QColor(250, 170, 90));
    g.setColorAt(1, QColor(60, 40, 60));
    p.fillRect(img.rect(), g);
    p.setBrush(QColor(255, 230, 120));
    p.setPen(Qt::NoPen);
    // At the default size the sun's centre is at (448, 189) with a radius of about 50, so it ends
    // near row 239, well above the horizon at row 294.
    p.drawEllipse(QPointF(w * 0.7, h * 0.45), h * 0.12, h * 0.12);
    // The rectangle is as tall as the picture and runs past its lower edge, where the painter
    // clips it.
    p.fillRect(QRect(0, int(h * 0.7), w, h), QColor(30, 50, 40));
    return img;
}

// Looks for the named icon, then for a generic text icon, and gives a null image if the theme has
// neither, so callers must accept a null result.
inline QImage themedIcon(const QString& name, int side)
{
    // The fallback theme is set for the whole process, and only when none is set, so a choice made
    // elsewhere stays.
    if (QIcon::fallbackThemeName().isEmpty())
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    const QIcon icon = QIcon::fromTheme(name, QIcon::fromTheme(QStringLiteral("text-x-generic")));
    return icon.isNull() ? QImage() : icon.pixmap(side, side).toImage();
}

// `name` points to a string literal, so samples can be copied without regard to who owns it.
struct Sample {
    const char* name;
    CardContent content;
};

// One card of every kind, as the collection item fills them.
inline QList<Sample> cardSamples()
{
    // Order and number matter to the callers: the drag tests take the first entry as their card,
    // and the screenshots lay the ten out in two rows of five, followed by a row of states that
    // reuses the first four.
    QList<Sample> out;
    auto base = [](ClipPresentation kind, const QString& preview, const QString& title) {
        CardContent c;
        c.presentation = kind;
        c.preview = preview;
        c.title = title;
        c.source = QStringLiteral("Text Editor");
        c.sourceIcon = themedIcon(QStringLiteral("x-office-document"), 32);
        c.time = QStringLiteral("5m ago");
        return c;
    };
    out.append({ "text",
        base(ClipPresentation::text,
            QStringLiteral("Remember to water the plants before the weekend trip, and ask the "
                           "neighbours to collect the post while we are away."),
            QStringLiteral("Remember")) });
    {
        // The first line is 13 characters, within the 44 that a heading may have, and more lines
        // follow, so this text is drawn with a heading.
        CardContent c = base(ClipPresentation::text,
            QStringLiteral("Meeting notes\n\n  Budget approved for the next quarter.\n  Hiring: two engineers, one "
                           "designer.\nNext review on Friday."),
            QStringLiteral("Meeting notes"));
        c.isFresh = true;
        c.time = QStringLiteral("Just now");
        c.boardColors = { BoardPalette::color(0), BoardPalette::color(3), BoardPalette::color(5) };
        out.append({ "heading", c });
    }
    {
        CardContent c = base(ClipPresentation::link, QStringLiteral("https://www.example.org/articles/glass-cards"),
            QStringLiteral("example.org"));
        // With a title and a picture this link shows a preview; the next sample leaves both unset
        // and stands for a link without one.
        c.linkTitle = QStringLiteral("How glass cards are drawn: light, dark and night looks explained");
        c.linkImage = samplePicture();
        c.source = QStringLiteral("Firefox");
        out.append({ "link-preview", c });
    }
    {
        CardContent c = base(ClipPresentation::link, QStringLiteral("https://docs.example.com/reference/api?lang=en"),
            QStringLiteral("docs.example.com"));
        c.source = QStringLiteral("Firefox");
        c.abbreviation = QStringLiteral("api");
        out.append({ "link-tile", c });
    }
    {
        CardContent c = base(ClipPresentation::color, QStringLiteral("#FF0000"), QStringLiteral("#FF0000"));
        // Position 0 is the one labelled Ctrl+1; the badge shows only while the card is told to
        // show shortcuts.
        c.shortcutIndex = 0;
        out.append({ "color", c });
    }
    {
        const QString code = QStringLiteral(
            "// Fetch the user and greet them\nimport Foundation\n\nstruct User {\n    let name: String\n    var "
            "age = 42\n}\n\nfunc greet(_ user: User) -> String {\n    return \"Hello, \\(user.name)!\"\n}\n/* done "
            "*/\nSELECT name FROM users WHERE age > 3.5;");
        CardContent c = base(ClipPresentation::code, code, QStringLiteral("Fetch the user"));
        c.richCode = CodeHighlighter::highlight(code, 1500, 10.5, true);
        // Counted from the current time, so the label changes from run to run, and after 23:00 it
        // falls on the next day and includes the date.
        c.reminder = QDateTime::currentDateTime().addSecs(3600);
        out.append({ "code", c });
    }
    {
        CardContent c = base(
            ClipPresentation::file, QStringLiteral("file:///home/user/Report.pdf"), QStringLiteral("Report.pdf"));
        c.detail = QStringLiteral("PDF document · 2.4 MB");
        c.fileIcon = themedIcon(QStringLiteral("x-office-document"), 88);
        if (c.fileIcon.isNull())
            c.fileIcon = themedIcon(QStringLiteral("text-x-generic"), 88);
        c.source = QStringLiteral("Files");
        out.append({ "file", c });
    }
    {
        CardContent c = base(ClipPresentation::files, QString(), QStringLiteral("3 files"));
        // The preview is empty, so title, detail and icons have to describe the card; three icons
        // are as many as the fan draws.
        c.detail = QStringLiteral("2 images · 1 PDF");
        for (const char* n : { "image-x-generic", "x-office-document", "text-x-generic" })
            c.fileIcons.append(themedIcon(QString::fromLatin1(n), 72));
        c.source = QStringLiteral("Files");
        out.append({ "files", c });
    }
    {
        CardContent c = base(ClipPresentation::image, QString(), QStringLiteral("Screenshot 2026-12-16"));
        c.thumbnail = samplePicture();
        c.detail = QStringLiteral("1280 × 840 PNG");
        c.source = QStringLiteral("Screenshot");
        out.append({ "image", c });
    }
    {
        CardContent c = base(ClipPresentation::video, QString(), QStringLiteral("Holiday clip.mp4"));
        c.detail = QStringLiteral("MPEG-4 video");
        c.source = QStringLiteral("Files");
        out.append({ "video", c });
    }
    return out;
}

} // namespace velmo::test
