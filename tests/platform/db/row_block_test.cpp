// Rows held flat give back every value as it was given: its type, its value and whether a text was
// null or empty, after rows were added, values overwritten and the block moved.
#include "platform/db/row_block.h"

#include <QTimeZone>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using vdb::RowBlock;

bool same(const QVariant& a, const QVariant& b) {
    if (a.isValid() != b.isValid() || a.typeId() != b.typeId()) return false;
    if (a.typeId() == QMetaType::Double && std::isnan(a.toDouble())) return std::isnan(b.toDouble());
    if (a.typeId() == QMetaType::QString && a.toString().isNull() != b.toString().isNull()) return false;
    if (a.typeId() == QMetaType::QDateTime) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x == y && x.timeSpec() == y.timeSpec() && x.offsetFromUtc() == y.offsetFromUtc() &&
               x.timeZone() == y.timeZone();
    }
    return a == b;
}

std::string show(const QVariant& v) {
    return std::string(v.typeName() ? v.typeName() : "invalid") + " " + v.toString().toStdString();
}

const QVariant kValues[] = {
    QVariant(),
    QVariant(0),
    QVariant(-2147483647 - 1),
    QVariant(qlonglong(1) << 40),
    QVariant(qlonglong(-5)), // a long long that would fit an int stays a long long
    QVariant(2.5),
    QVariant(std::nan("")),
    QVariant(-0.0),
    QVariant(QDateTime(QDate(2024, 3, 31), QTime(2, 30, 0, 123))),
    QVariant(QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC)),
    QVariant(QDateTime(QDate(2020, 6, 1), QTime(8, 0), QTimeZone("Asia/Shanghai"))),
    QVariant(QDateTime()),
    QVariant(QString()),
    QVariant(QStringLiteral("")),
    QVariant(QStringLiteral("设备 ") + QChar(0xD800)), // a lone surrogate stays as given
    QVariant(QString(300, QLatin1Char('x'))),
    QVariant(QByteArray("\0\1\2", 3)),
    QVariant(true),
    QVariant(QDate(2020, 1, 2)),
    QVariant(1.5f),
};

// Every value in every column, each row shifted by one, so values of all kinds sit side by side; in a
// flat block and in one kept as the lists of values it was given.
TEST(RowBlockTest, ValuesComeBackAsGiven) {
    for (bool lists : {false, true}) {
        SCOPED_TRACE(lists ? "lists" : "flat");
        const int n = int(std::size(kValues));
        QVector<QVector<QVariant>> rows;
        for (int r = 0; r < n; ++r) {
            QVector<QVariant> row(n);
            for (int c = 0; c < n; ++c)
                row[c] = kValues[(r + c) % n];
            rows << row;
        }
        rows.last().resize(n - 2); // a short list: the rest reads as Null
        RowBlock b(n);
        if (lists) {
            b = RowBlock::fromLists(std::move(rows), n);
        } else {
            for (const QVector<QVariant>& row : std::as_const(rows))
                b.addRow(row);
        }
        auto want = [&](int r, int c) {
            return r == n - 1 && c >= n - 2 ? QVariant() : kValues[(r + c) % n];
        };
        // Moved, as a block is into the record set's map, and grown after, as the added rows' block is.
        RowBlock moved(std::move(b));
        for (int k = 0; k < 2000; ++k)
            moved.addRow(QVector<QVariant>(n, QVariant(QStringLiteral("filler %1").arg(k))));
        ASSERT_EQ(moved.size(), n + 2000);
        for (int r = 0; r < n; ++r) {
            const QVector<QVariant> row = moved.values(r);
            for (int c = 0; c < n; ++c)
                EXPECT_TRUE(same(row[c], want(r, c))) << r << "/" << c << ": " << show(row[c]);
        }
        EXPECT_EQ(moved.value(n + 1999, 3).toString(), QStringLiteral("filler 1999"));
        for (int c = 0; c < n; ++c)
            moved.set(n - 1, c, QStringLiteral("over %1").arg(c));
        for (int c = 0; c < n; ++c)
            EXPECT_EQ(moved.value(n - 1, c).toString(), QStringLiteral("over %1").arg(c));
        EXPECT_TRUE(same(moved.value(n - 2, 0), kValues[n - 2]));
        const int r = moved.addRow();
        moved.setUtf8(r, 1, "\xE4\xB8\xAD", 3);
        EXPECT_EQ(moved.value(r, 1), QVariant(QStringLiteral("中")));
        EXPECT_FALSE(moved.value(r, 0).isValid());
    }
}

// Overwriting a value with one of any other kind leaves the cell with the new one and its neighbours
// untouched; a text written over a longer one takes its place, one written over a shorter one does not
// spill into the next text.
TEST(RowBlockTest, OverwritingKeepsNeighbours) {
    const int n = int(std::size(kValues));
    RowBlock b(3);
    for (int from = 0; from < n; ++from) {
        for (int to = 0; to < n; ++to) {
            const int r = b.addRow();
            b.set(r, 0, QStringLiteral("left"));
            b.set(r, 1, kValues[from]);
            b.set(r, 2, QStringLiteral("right"));
            b.set(r, 1, kValues[to]);
            EXPECT_TRUE(same(b.value(r, 1), kValues[to]))
                << from << "->" << to << ": " << show(b.value(r, 1));
            EXPECT_EQ(b.value(r, 0).toString(), QStringLiteral("left"));
            EXPECT_EQ(b.value(r, 2).toString(), QStringLiteral("right"));
        }
    }
    const int r = b.addRow();
    b.set(r, 0, QStringLiteral("abcdef"));
    b.set(r, 1, QStringLiteral("xy"));
    b.set(r, 0, QStringLiteral("abc"));
    b.set(r, 0, QStringLiteral("abcdefgh"));
    EXPECT_EQ(b.value(r, 0).toString(), QStringLiteral("abcdefgh"));
    EXPECT_EQ(b.value(r, 1).toString(), QStringLiteral("xy"));
    b.setRow(r, {QVariant(), 7});
    EXPECT_FALSE(b.value(r, 0).isValid());
    EXPECT_EQ(b.value(r, 1), QVariant(7));
    EXPECT_FALSE(b.value(r, 2).isValid()); // a short row leaves the rest Null
}

// A text from the engine's bytes is what QString::fromUtf8 makes of them, one text after another
// (nothing of a broken sequence carries into the next one).
TEST(RowBlockTest, Utf8TextsAsFromUtf8) {
    const QByteArray texts[] = {
        QByteArray(""),
        QByteArray("plain"),
        QStringLiteral("设备名称").toUtf8(),
        QByteArray("\xEF\xBB\xBF"
                   "bom"),
        QByteArray("mid\xEF\xBB\xBF"
                   "bom"),
        QByteArray("cut \xE4\xB8"),
        QByteArray("\xAD"
                   "after a cut"),
        QByteArray("\xC0\x80 overlong"),
        QByteArray("\xED\xA0\x80 surrogate"),
        QByteArray("\xF0\x9F\x98\x80 astral"),
        QByteArray("\xFF\xFE"),
        QByteArray("nul\0inside", 10),
    };
    RowBlock b(int(std::size(texts)));
    const int r = b.addRow();
    for (int c = 0; c < int(std::size(texts)); ++c)
        b.setUtf8(r, c, texts[c].constData(), texts[c].size());
    for (int c = 0; c < int(std::size(texts)); ++c) {
        const QVariant v = b.value(r, c);
        const QString want = QString::fromUtf8(texts[c].constData(), texts[c].size());
        EXPECT_EQ(v.typeId(), QMetaType::QString) << c;
        EXPECT_EQ(v.toString(), want) << c;
        EXPECT_EQ(v.toString().isNull(), want.isNull()) << c;
    }
    // Written over a date and over a longer text: the cell holds the new text only.
    b.set(r, 0, QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
    b.setUtf8(r, 0, "a", 1);
    b.setUtf8(r, 1, "b", 1);
    EXPECT_EQ(b.value(r, 0), QVariant(QStringLiteral("a")));
    EXPECT_EQ(b.value(r, 1), QVariant(QStringLiteral("b")));
}

} // namespace
