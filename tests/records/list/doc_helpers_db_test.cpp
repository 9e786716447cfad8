// The record helpers that read and write the account set, on both engines.
#include "platform/db/recordset.h"
#include "platform/grid/flex_grid.h"
#include "records/list/doc_helpers.h"
#include "records/list/list_fixture.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

class DocHelpersDbTest : public listtest::ListTest {};

} // namespace

// Codes are compared across the whole table, and every row of a repeated code is listed, not just
// the later ones. Rows 2 and 5 share DUP, and row 6 is given the code row 1 already has, so four
// rows come back while 3 and 4 stay out.
TEST_P(DocHelpersDbTest, DuplicatesListEveryCopy) {
    ASSERT_NO_FATAL_FAILURE(equipment(6));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update EquipMent Set Code='DUP' Where ID In (2,5)")));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update EquipMent Set Code='E1' Where ID=6")));
    vgrid::FlexGrid g;
    g.SetCols(3);
    // The helper is handed no column numbers, so the keys tell which column takes which field.
    g.SetColKey(1, QStringLiteral("ID"));
    g.SetColKey(2, QStringLiteral("Code"));
    mdlDoc::ObjectFindSame(QStringLiteral("Code"), &g, QStringLiteral("EquipMent"));
    QCoreApplication::processEvents();
    QStringList found;
    for (int r = g.FixedRows(); r < g.Rows(); ++r)
        found << g.TextMatrix(r, 1) + u'=' + g.TextMatrix(r, 2);
    // Sorting makes the comparison independent of the order in which the rows arrive.
    found.sort();
    EXPECT_EQ(found, QStringList({"1=E1", "2=DUP", "5=DUP", "6=E1"}));
}

// The file name holds a quote and a Delete statement. Pasted into the SQL text it would end the
// literal early; bound as a value it is stored character for character.
TEST_P(DocHelpersDbTest, RecordPictureTakesTheAttachmentPathAsAValue) {
    ASSERT_NO_FATAL_FAILURE(equipment(2));
    vgrid::FlexGrid g;
    g.SetCols(4);
    g.SetRows(2);
    g.SetColKey(1, QStringLiteral("FilePath"));
    g.SetColKey(2, QStringLiteral("FileName"));
    g.SetColKey(3, QStringLiteral("FileExt"));
    g.SetTextMatrix(1, 1, QStringLiteral("pics/2024"));
    g.SetTextMatrix(1, 2, QStringLiteral("O'Neil'; Delete From EquipMent; --"));
    g.SetTextMatrix(1, 3, QStringLiteral("jpg"));
    // No current data row: nothing happens.
    g.SetRow(0);
    mdlDoc::UpdateImgUrl(2, &g, QStringLiteral("EquipMent"));
    EXPECT_TRUE(conn().Scalar(QStringLiteral("Select ImgUrl From EquipMent Where ID=2")).isNull());
    g.SetRow(1);
    mdlDoc::UpdateImgUrl(2, &g, QStringLiteral("EquipMent"));
    // The stored path is FilePath, a slash, FileName, a dot and FileExt.
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select ImgUrl From EquipMent Where ID=2")).toString(),
              QStringLiteral("pics/2024/O'Neil'; Delete From EquipMent; --.jpg"));
    // Both rows are still there, so the Delete inside the name was never run.
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From EquipMent")).toInt(), 2);
    EXPECT_TRUE(conn().Scalar(QStringLiteral("Select ImgUrl From EquipMent Where ID=1")).isNull());
}

VR_INSTANTIATE_DB_TEST(DocHelpersDbTest);
