/*
 * Checks the small value types of the model: how names and limits are normalised, which defaults a
 * fresh record has, what equality means, and which words enumerations and errors give. Two of the
 * tests walk a table of inputs and expected results, so a new case there is a new row. Text is
 * judged as a reader sees it: a board name's length counts user-perceived characters, and composed
 * and decomposed accents compare equal. The tests share no state and can run in any order.
 */
#include "model/Board.h"
#include "model/Clip.h"
#include "model/ClipCounts.h"
#include "model/ClipKind.h"
#include "model/ClipQuery.h"
#include "model/ShelfEdge.h"
#include "model/StoreError.h"
#include "model/StorePolicy.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace velmo;

TEST(ItemRecords, BoardClean)
{
    struct Case {
        QString name;
        QString cleaned;
    };
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // one user-perceived character
    // Trimming comes before the cut to 40 characters and is not repeated after it: 39 b's plus "
    // tail" keep the space as the 40th character. The family is 8 UTF-16 units but one character,
    // so 41 of them are cut to 40 whole families. In the last row the accent belongs to the 40th
    // e, so it stays and just the x goes.
    const Case cases[] = {
        { QStringLiteral("   "), QStringLiteral("Untitled") },
        { QString(), QStringLiteral("Untitled") },
        { QStringLiteral("\n\r\n"), QStringLiteral("Untitled") },
        { QStringLiteral(" \tIdeas\n"), QStringLiteral("Ideas") },
        { QString(41, QLatin1Char('a')), QString(40, QLatin1Char('a')) },
        { QString(39, QLatin1Char('b')) + QStringLiteral(" tail"), QString(39, QLatin1Char('b')) + QLatin1Char(' ') },
        { family.repeated(41), family.repeated(40) },
        { QString(40, QLatin1Char('e')) + QStringLiteral("\u0301x"),
            QString(39, QLatin1Char('e')) + QStringLiteral("e\u0301") },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Board::clean(c.name), c.cleaned) << c.name.toStdString();
}

TEST(ItemRecords, StorePolicyBounds)
{
    // Limits below 1 are raised to 1. A per-app retention survives when it is a positive number,
    // so zero, -5 and NaN are dropped and c alone remains.
    const StorePolicy policy(0, -1, 0,
        { { QStringLiteral("a"), 0.0 }, { QStringLiteral("b"), -5.0 }, { QStringLiteral("c"), 600.0 },
            { QStringLiteral("d"), std::nan("") } });
    EXPECT_EQ(policy.maxItems, 1);
    EXPECT_EQ(policy.maxBytes, 1);
    EXPECT_EQ(policy.retentionDays, 1);
    EXPECT_EQ(policy.appRetention, (QHash<QString, double> { { QStringLiteral("c"), 600.0 } }));
    const StorePolicy normal(2000, 256LL << 20, 30);
    EXPECT_EQ(normal.maxItems, 2000);
    // 256 shifted left by 20 is 256 × 1,048,576 = 268,435,456: values in range pass through
    // unchanged.
    EXPECT_EQ(normal.maxBytes, 268435456);
}

TEST(ItemRecords, DefaultsAndEquality)
{
    const ClipQuery query;
    EXPECT_EQ(query.limit, 80);
    EXPECT_EQ(query.offset, 0);
    EXPECT_FALSE(query.kind);
    EXPECT_FALSE(query.orderByCreated);

    ClipCounts a;
    EXPECT_TRUE(a.boards.isEmpty());
    a.all = 3;
    ClipCounts b = a;
    b.boards.insert(QStringLiteral("board"), 1);
    EXPECT_NE(a, b);

    Clip x;
    x.id = QStringLiteral("id");
    x.title = QStringLiteral("caf\u00e9");
    Clip y = x;
    // QString's own == compares code units and would call these two titles different, so the
    // record has to compare them by canonical equivalence.
    y.title = QStringLiteral("cafe\u0301"); // canonically equal
    EXPECT_EQ(x, y);
    y.reminder = QDateTime::fromSecsSinceEpoch(1000);
    EXPECT_NE(x, y);

    const Board b1 { QStringLiteral("1"), QStringLiteral("caf\u00e9"), 2 };
    const Board b2 { QStringLiteral("1"), QStringLiteral("cafe\u0301"), 2 };
    EXPECT_EQ(b1, b2);
    // Boards that compare equal must hash alike, or a QHash or QSet would miss a board whose name
    // is spelled with the other form of é.
    EXPECT_EQ(qHash(b1), qHash(b2));
}

TEST(ItemRecords, RawValueEnumerations)
{
    for (ClipKind kind : ClipKinds::allCases)
        EXPECT_EQ(ClipKinds::fromRawValue(ClipKinds::rawValue(kind)), kind);
    // Raw values are case-sensitive, and an unknown one gives an empty optional, not a default
    // kind.
    EXPECT_FALSE(ClipKinds::fromRawValue(QStringLiteral("Text")));
    EXPECT_EQ(ClipKinds::label(ClipKind::video), QStringLiteral("Video"));
    EXPECT_EQ(ClipKinds::symbol(ClipKind::file), QStringLiteral("doc"));

    for (ShelfEdge edge : ShelfEdges::allCases)
        EXPECT_EQ(ShelfEdges::fromRawValue(ShelfEdges::rawValue(edge)), edge);
    EXPECT_FALSE(ShelfEdges::fromRawValue(QString()));
    EXPECT_FALSE(ShelfEdges::fromRawValue(QStringLiteral("Bottom")));
    EXPECT_TRUE(ShelfEdges::isVertical(ShelfEdge::left));
    EXPECT_FALSE(ShelfEdges::isVertical(ShelfEdge::top));
}

TEST(ItemRecords, StoreErrorSentences)
{
    struct Case {
        StoreError error;
        QString sentence;
    };
    const Case cases[] = {
        { StoreError::sqlite(QStringLiteral("Empty clipboard payload")),
            QStringLiteral("History storage: Empty clipboard payload") },
        { StoreError::tooLarge(), QStringLiteral("This clipboard item exceeds the 16 MB capture limit.") },
        { StoreError::storageFull(), QStringLiteral("This item is larger than your history\u2019s storage limit.") },
        { StoreError::unsupportedVersion(),
            QStringLiteral("This history was created by a newer version of Velmo. Update Velmo to open it.") },
        { StoreError::duplicate(), QStringLiteral("An identical item is already in your history.") },
        { StoreError::reopened(QStringLiteral("/home/u/.local/share/Velmo/history.sqlite")),
            QStringLiteral("Your history file was deleted or replaced while Velmo was running. Velmo now keeps your "
                           "history in the file at \u201c/home/u/.local/share/Velmo/history.sqlite\u201d.") },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.error.errorDescription(), c.sentence);
}
