// The import's entry points: an exported database file read back after the account set's rows,
// its groups, records and property rows following each other by maps, in one transaction; a tree's
// import going through the table writer with the tree's rules.
#include "core/core_links.h"
#include "io/dlg_imp_data.h"
#include "io/export_entry.h"
#include "io/mdl_io.h"
#include "platform/grid/flex_grid.h"
#include "records/list/list_fixture.h"
#include "records/records_links.h"
#include "stock/goods_fixture.h"
#include "support/fail_each_statement.h"
#include "support/fixed_file_dialog.h"

#include <QCryptographicHash>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// Both databases are built from this one text, so a column in the file finds its namesake in the
// account set. Each table has its own ID key, which is why copied rows must be renumbered: the
// file's IDs cannot be assumed free in the target.
const char* kEntrySchema = "table IGrp\n    ID long key\n    ParentID long\n    Name text\n"
                           "table IRec\n    ID long key\n    GroupID long\n    ParentID long\n    Name text\n"
                           "table IProp\n    ID long key\n    ObjID long\n    Note text\n";

// Two databases take part: conn() is the account set the import writes to, and src() is the file
// it reads from. The account set runs on the engine the test parameter picks, while the file is
// SQLite in both cases.
class ImpTablesTest : public vrtest::DbTest {
protected:
    void SetUp() override {
        vrtest::DbTest::SetUp();
        // A skip or fatal failure inside the base SetUp only leaves that function, so it has to be
        // asked for here before the connection is used.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kEntrySchema));
        // The highest IDs left here are 2 in IGrp, 2 in IRec and 1 in IProp. New rows start after
        // them, so the file's groups 5 and 6 become 3 and 4, records 10 and 11 become 3 and 4, and
        // property rows 3 and 4 become 2 and 3.
        ASSERT_TRUE(conn().ExecuteScript(QStringLiteral(
            "INSERT INTO IGrp VALUES (1,0,'甲'),(2,1,'乙');\nINSERT INTO IRec VALUES (1,1,0,'r1'),(2,2,0,'r2');\n"
            "INSERT INTO IProp VALUES (1,1,'p1');\n")));
        // The file: groups 5 and 6 (6 under 5), records 10 (group 6) and 11 (under 10), two property rows.
        source = std::make_unique<vrtest::TempDatabase>(vdb::Engine::SQLite);
        ASSERT_TRUE(source->ok());
        // MakeSchema takes no target and builds in the fixture's db member, so the file's database
        // is put there for one call. The second swap must follow, or conn() would go on meaning
        // the file and the import would read and write the wrong sides.
        std::swap(db, source);
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kEntrySchema));
        std::swap(db, source);
        // The three kinds of link are all present: a group under a group (6 under 5), a record in
        // a group (10 in 6) and a record under a record (11 under 10). Record 11 has GroupID 0 and
        // therefore belongs to no group.
        ASSERT_TRUE(src().ExecuteScript(QStringLiteral(
            "INSERT INTO IGrp VALUES (5,0,'丙'),(6,5,'丁');\nINSERT INTO IRec VALUES (10,6,0,'f10'),(11,0,10,'f11');\n"
            "INSERT INTO IProp VALUES (3,10,'a'),(4,11,'b');\n")));
    }
    Vollex11Conn& src() { return *source->conn; }
    QVariant at(const QString& sql) { return conn().Scalar(sql); }
    // This owns the file's database. src() dereferences it unchecked, so it may be called only
    // once SetUp has created it.
    std::unique_ptr<vrtest::TempDatabase> source;
};

TEST_P(ImpTablesTest, RowsFollowTheExistingOnesAndTheirOwnersByMaps) {
    mdlIO::TableImportCounts n;
    QString error;
    ASSERT_TRUE(mdlIO::ImportTables(src(), conn(), QStringLiteral("IGrp"), QStringLiteral("IRec"), QStringLiteral("IProp"),
                                    &n, &error))
        << error.toStdString();
    EXPECT_EQ(n.groups, 2);
    EXPECT_EQ(n.records, 2);
    EXPECT_EQ(n.propRows, 2);
    // 丁 pointed at group 5 in the file. Group 5 was given ID 3, so the parent must read 3; a 5
    // here would mean the link was copied without the map.
    EXPECT_EQ(at(QStringLiteral("Select ParentID From IGrp Where Name='丁'")).toInt(), 3);
    // A parent of 0 means no parent and has no entry in the map, so it must come through as 0.
    EXPECT_EQ(at(QStringLiteral("Select ParentID From IGrp Where Name='丙'")).toInt(), 0);
    EXPECT_EQ(at(QStringLiteral("Select ID From IRec Where Name='f10'")).toInt(), 3);
    // Records use the map built for the groups: f10 was in group 6, which became 4. The ParentID
    // two lines down uses the records' own map instead, where 10 became 3.
    EXPECT_EQ(at(QStringLiteral("Select GroupID From IRec Where Name='f10'")).toInt(), 4);
    EXPECT_EQ(at(QStringLiteral("Select ParentID From IRec Where Name='f11'")).toInt(), 3);
    // Property rows follow the record map: note b belonged to record 11, now 4. Its own ID comes
    // from a separate count, since IProp held one row and not two.
    EXPECT_EQ(at(QStringLiteral("Select ObjID From IProp Where Note='b'")).toInt(), 4);
    EXPECT_EQ(at(QStringLiteral("Select ID From IProp Where Note='a'")).toInt(), 2);
    // The file is as it was.
    EXPECT_EQ(src().Scalar(QStringLiteral("Select Max(ID) From IRec")).toInt(), 11);
    // The property row must still point at 11 in the file. Renumbering the source in place would
    // give the right result in the account set and yet fail here.
    EXPECT_EQ(src().Scalar(QStringLiteral("Select ObjID From IProp Where ID=4")).toInt(), 11);
}

TEST_P(ImpTablesTest, AFailureAtAnyStatementAddsNothing) {
    QString error;
    // The helper runs the import again and again, failing a different statement each round, until
    // a round gets through. The message is cleared before each round, so a text left by an earlier
    // one cannot satisfy the check that an error was reported.
    vrtest::FailEachStatementInTurn(
        conn(), {.prepare = [&] { error.clear(); },
                 .op =
                     [&] {
                         // The counts are not wanted here, so a null pointer is passed for them;
                         // the import has to accept that.
                         return mdlIO::ImportTables(src(), conn(), QStringLiteral("IGrp"),
                                                    QStringLiteral("IRec"), QStringLiteral("IProp"), nullptr,
                                                    &error);
                     },
                 .afterFailure =
                     [&](int) {
                         EXPECT_FALSE(error.isEmpty());
                         // These two are ASSERTs because a transaction left open, or rows left
                         // behind, would spoil the start of the next round.
                         ASSERT_FALSE(conn().InTransaction());
                         // The sum is the 2 groups, 2 records and 1 property row that SetUp
                         // inserted. Adding up the three tables catches a failure in a late table
                         // that leaves rows in an earlier one.
                         ASSERT_EQ(at(QStringLiteral("Select Count(*) From IGrp")).toInt() +
                                       at(QStringLiteral("Select Count(*) From IRec")).toInt() +
                                       at(QStringLiteral("Select Count(*) From IProp")).toInt(),
                                   5);
                     },
                 .maxRounds = 40});
    // One property row was there and the file brings two, so 3 shows that the import went through
    // exactly once after the failed rounds.
    EXPECT_EQ(at(QStringLiteral("Select Count(*) From IProp")).toInt(), 3);
}

// A TEST_P has no runs of its own; this line supplies the engines it runs on, so a new fixture
// needs such a line as well.
VR_INSTANTIATE_DB_TEST(ImpTablesTest);

// Maps a column of the import grid by its drop-down, as a user does.
void MapImpColumn(vgrid::FlexGrid* g, int col, const QString& caption) {
    // Row 1 holds the drop-downs. EditCell works on the current cell, so row and column have to be
    // set before it is called.
    g->SetRow(1);
    g->SetCol(col);
    g->EditCell();
    auto* combo = qobject_cast<QComboBox*>(g->EditWindow());
    // A failed ASSERT returns from this helper only. Callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE so that the test stops as well.
    ASSERT_TRUE(combo);
    const int i = combo->findText(caption);
    // findText gives -1 for a caption that is not offered, and setting index -1 would quietly
    // clear the choice. Failing here names the missing caption instead.
    ASSERT_GE(i, 0) << caption.toStdString();
    combo->setCurrentIndex(i);
    // Return ends the edit as a user would, and the events are then processed so that the choice
    // has reached the grid before the next cell is edited.
    QTest::keyClick(combo, Qt::Key_Return);
    QApplication::processEvents();
}

QString WriteCsv(const QString& path, const QString& text) {
    QFile f(path);
    // The function returns a value, so ASSERT cannot be used here; a failed open is recorded and
    // the test carries on. The file is flushed and closed when f goes out of scope, before the
    // caller uses the path.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
    return path;
}


class ImpTreeTest : public listtest::ListTest {
protected:
    // The shared import dialog a test closed is deleted later: it is gone before the next test.
    void TearDown() override {
        // Deferred deletes are not carried out by an ordinary processEvents call, so they are sent
        // explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A dialog still open is deleted here. Deleting a null pointer does nothing, so a test
        // that has closed its dialog needs no special case.
        delete mdlIO::OpenImportDialog();
        ListTest::TearDown();
    }
};

// A tree's entries go through the table writer: Name must be mapped, and the user is told to
// reload the window.
TEST_P(ImpTreeTest, ATreeImportNeedsItsNameColumnAndAsksForAReload) {
    // One record exists beforehand, so a count that is still 1 after the refused import proves
    // that nothing was written.
    equipment(1);
    auto w = openLedger();
    ASSERT_TRUE(listtest::SettleList(*w));
    // The captions are taken from the list's own header by column key, because the drop-down
    // offers captions and not field names.
    const QString nameCap = w->grdPage->TextMatrix(0, w->grdPage->ColIndex(QStringLiteral("Name")));
    const QString codeCap = w->grdPage->TextMatrix(0, w->grdPage->ColIndex(QStringLiteral("Code")));
    QFile csv(dir.filePath(QStringLiteral("t.csv")));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    // The first CSV column has an empty heading and holds the row number. The data therefore
    // starts at column 1, which is why the code is mapped in column 1 and the name in column 2.
    csv.write((QStringLiteral(",编号,名称\r\n1,T1,新设备\r\n")).toUtf8());
    csv.close();
    QTreeWidget tree;
    dlgImpData d;
    // The dialog is a local object, so closing it must not delete it.
    d.setAttribute(Qt::WA_DeleteOnClose, false);
    d.InitTree(w.get(), &tree, w->GetGridTye(), QStringLiteral("EquipMent"));
    d.show();
    QTest::mouseClick(d.optDbType[2], Qt::LeftButton);
    d.txtFile->setText(csv.fileName());
    d.OpenImpFile(0);
    vgrid::FlexGrid* g = d.grdTbl;
    // The grid has one row more than the file has lines, for the drop-downs: 2 lines give 3 rows
    // here, and 3 lines give 4 in the tests below.
    ASSERT_EQ(g->Rows(), 3);
    // A CSV is not matched by itself: both columns mapped by hand, the code first.
    const auto map = [&](int col, const QString& caption) {
        g->SetRow(1);
        g->SetCol(col);
        g->EditCell();
        auto* combo = qobject_cast<QComboBox*>(g->EditWindow());
        ASSERT_TRUE(combo);
        // A grid's or a tree's list has no "无" entry in front.
        EXPECT_NE(combo->itemText(0), QStringLiteral("无"));
        combo->setCurrentIndex(combo->findText(caption));
        QTest::keyClick(combo, Qt::Key_Return);
        QApplication::processEvents();
    };
    ASSERT_NO_FATAL_FAILURE(map(1, codeCap));
    // Only the code is mapped at this point, so the import must stop at the missing Name column
    // before writing anything.
    d.tbrTop_ButtonClick(QStringLiteral("Import"));
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("还未选定主标识列Name列，请在第一行下拉地方选择哪一列作为主标志列！"));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From EquipMent")).toInt(), 1);
    // The mapping of column 1 is not repeated. That the row is later found by Code='T1' shows it
    // outlived the refused attempt.
    ASSERT_NO_FATAL_FAILURE(map(2, nameCap));
    d.tbrTop_ButtonClick(QStringLiteral("Import"));
    EXPECT_EQ(boxes.LastPrompt(),
              QStringLiteral("已成功导入1记录！对于重复记录系统会自动加上后缀字母,请退出后重新加载窗体！"));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Name From EquipMent Where Code='T1'")).toString(), QStringLiteral("新设备"));
}


// The order window's 导入 hands the read rows to its line grid: mapped columns by key, goods found by
// code; a code the goods master lacks is left out and named.
TEST_P(ImpTreeTest, RowsReadIntoACallersGridBecomeGoodsLines) {
    // M1 is the only code in the goods master, so the file's second line, NOPE, has nothing to
    // match.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Pub_CJB (ID, Code, CLCode, Name, Unit, SalePrice) Values "
                                              "(1, 'M1', 'M1', '焊丝', 'kg', 5)")));
    QFile csv(dir.filePath(QStringLiteral("lines.csv")));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write(QStringLiteral(",编码,数量\r\n1,M1,3\r\n2,NOPE,2\r\n").toUtf8());
    csv.close();
    vgrid::FlexGrid lines;
    lines.SetCols(4);
    lines.SetRows(1);
    lines.SetFixedRows(1);
    lines.SetFixedCols(1);
    // The caller's grid is described by its keys alone. Column 0 is the fixed one, and the file
    // has no column for CLName, so that cell can only be filled from the goods master.
    for (const auto& [c, key] : {std::pair{1, "CLCode"}, {2, "CLName"}, {3, "Amount"}})
        lines.SetColKey(c, QString::fromLatin1(key));
    // The call returns while the dialog is still open, so the test can fetch it through
    // OpenImportDialog and work it. The dialog fills lines through a pointer, so that grid has to
    // live as long as the import can run.
    mdlIO::GridImportMtl(nullptr, &lines, 6, QString(), 0);
    dlgImpData* d = mdlIO::OpenImportDialog();
    ASSERT_TRUE(d);
    QTest::mouseClick(d->optDbType[2], Qt::LeftButton);
    d->txtFile->setText(csv.fileName());
    d->OpenImpFile(0);
    vgrid::FlexGrid* g = d->grdTbl;
    ASSERT_EQ(g->Rows(), 4);
    const auto map = [&](int col, const QString& caption) {
        g->SetRow(1);
        g->SetCol(col);
        g->EditCell();
        auto* combo = qobject_cast<QComboBox*>(g->EditWindow());
        ASSERT_TRUE(combo);
        combo->setCurrentIndex(combo->findText(caption));
        QTest::keyClick(combo, Qt::Key_Return);
        QApplication::processEvents();
    };
    ASSERT_NO_FATAL_FAILURE(map(1, QStringLiteral("编码")));
    ASSERT_NO_FATAL_FAILURE(map(2, QStringLiteral("数量")));
    d->chkCodeAuto->setChecked(true); // the goods master fills the rest of each line
    d->tbrTop_ButtonClick(QStringLiteral("Import"));
    // The header and one goods line make 2 rows; the unknown code must not leave an empty line
    // behind.
    ASSERT_EQ(lines.Rows(), 2) << boxes.LastPrompt().toStdString();
    EXPECT_EQ(lines.TextMatrix(1, 1), QStringLiteral("M1"));
    // This name is nowhere in the file, so it shows that the line was completed from the goods
    // master.
    EXPECT_EQ(lines.TextMatrix(1, 2), QStringLiteral("焊丝"));
    EXPECT_EQ(lines.TextMatrix(1, 3).toDouble(), 3);
    EXPECT_TRUE(boxes.LastPrompt().contains(QStringLiteral("NOPE"))) << boxes.LastPrompt().toStdString();
    d->close();
}

// Text in a number column of the caller's lines is told by row and column and nothing is copied;
// with 跳过有错误的行 the other rows go and the refused ones are named.
TEST_P(ImpTreeTest, TextInANumberColumnOfACallersGridIsToldOrItsRowLeftOut) {
    // Both codes exist this time, so the second line can be refused only for its quantity, 十二块.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Pub_CJB (ID, Code, CLCode, Name, Unit, SalePrice) Values "
                                              "(1, 'M1', 'M1', '焊丝', 'kg', 5), (2, 'M2', 'M2', '焊条', 'kg', 4)")));
    QFile csv(dir.filePath(QStringLiteral("lines.csv")));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write(QStringLiteral(",编码,数量\r\n1,M1,3\r\n2,M2,十二块\r\n").toUtf8());
    csv.close();
    vgrid::FlexGrid lines;
    lines.SetCols(4);
    lines.SetRows(1);
    lines.SetFixedRows(1);
    lines.SetFixedCols(1);
    for (const auto& [c, key] : {std::pair{1, "CLCode"}, {2, "CLName"}, {3, "Amount"}})
        lines.SetColKey(c, QString::fromLatin1(key));
    // The type belongs to the caller's column and not to the file, where each value is text. The
    // test above sets none.
    lines.SetColDataType(3, 5);
    mdlIO::GridImportMtl(nullptr, &lines, 6, QString(), 0);
    dlgImpData* d = mdlIO::OpenImportDialog();
    ASSERT_TRUE(d);
    QTest::mouseClick(d->optDbType[2], Qt::LeftButton);
    d->txtFile->setText(csv.fileName());
    d->OpenImpFile(0);
    vgrid::FlexGrid* g = d->grdTbl;
    ASSERT_EQ(g->Rows(), 4);
    ASSERT_NO_FATAL_FAILURE(MapImpColumn(g, 1, QStringLiteral("编码")));
    ASSERT_NO_FATAL_FAILURE(MapImpColumn(g, 2, QStringLiteral("数量")));
    d->chkCodeAuto->setChecked(true);
    ASSERT_TRUE(d->chkSkipBad->isVisible());
    // The box is brought to the unchecked state whatever it opens with, and by a click, so that
    // the dialog's own handling of the change runs too.
    if (d->chkSkipBad->isChecked()) QTest::mouseClick(d->chkSkipBad, Qt::LeftButton);
    boxes.Clear();
    d->tbrTop_ButtonClick(QStringLiteral("Import"));
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_TRUE(boxes.LastPrompt().startsWith(QStringLiteral("以下内容无法导入，本次未导入任何记录：")))
        << boxes.LastPrompt().toStdString();
    // The number told counts data rows and not lines of the file: M2 stands on the third line and
    // in grid row 3, but is reported as row 2.
    EXPECT_TRUE(boxes.LastPrompt().contains(QStringLiteral("行号：2，[数量]：[十二块]不是有效的数字")))
        << boxes.LastPrompt().toStdString();
    // Only the header is left, so M1, which is good by itself, was held back together with the bad
    // row.
    EXPECT_EQ(lines.Rows(), 1);

    // This second click turns skipping on. File and mappings stay as they are, so the difference
    // in outcome comes from the box alone.
    QTest::mouseClick(d->chkSkipBad, Qt::LeftButton);
    boxes.Clear();
    d->tbrTop_ButtonClick(QStringLiteral("Import"));
    ASSERT_EQ(lines.Rows(), 2) << boxes.LastPrompt().toStdString();
    EXPECT_EQ(lines.TextMatrix(1, 1), QStringLiteral("M1"));
    EXPECT_EQ(lines.TextMatrix(1, 3).toDouble(), 3);
    // Two messages come in a fixed order: first the number of rows taken, then the rows left out.
    ASSERT_EQ(boxes.Count(), 2);
    EXPECT_EQ(boxes.Messages()[0].prompt, QStringLiteral("成功导入1条记录!"));
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("行号：2，[数量]：[十二块]不是有效的数字，未导入"));
    // The dialog was given a pointer to lines, so it is deleted while that local still exists.
    // TearDown then depends on OpenImportDialog no longer returning it.
    delete d;
}

VR_INSTANTIATE_DB_TEST(ImpTreeTest);

// The goods catalogue's 导入: text in a number column is told by row and column and nothing is
// written, or with 跳过有错误的行 the other rows go, into the group highlighted in the tree.
class GoodsImportTest : public goodstest::GoodsTest {
protected:
    void SetUp() override {
        GoodsTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // File choices are answered by a fixed path instead of a real dialog. A test must set
        // files->path before it clicks anything that asks for a file.
        mdlLinks::Core().fileDialogs = files;
        mdlIO::InstallImportLinks();
    }
    void TearDown() override {
        if (dlgImpData* d = mdlIO::OpenImportDialog()) delete d;
        GoodsTest::TearDown();
    }
    // The button is found by the key stored in its action and clicked as a widget, so the
    // toolbar's own wiring is tested too. An unknown key is recorded as a failure, but the test
    // goes on.
    static void click(QToolBar* bar, const char* key) {
        for (QAction* a : bar->actions())
            if (a->data().toString() == QLatin1String(key)) {
                QTest::mouseClick(bar->widgetForAction(a), Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << key;
    }
    std::shared_ptr<vrtest::FixedFileDialog> files = std::make_shared<vrtest::FixedFileDialog>();
    // Members are constructed before SetUp runs, so both keepers take hold of the links before
    // SetUp changes them.
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
    mdlLinks::KeepLinks<RecordsLinks> keepRecords{mdlLinks::Records()};
};

TEST_P(GoodsImportTest, TextInANumberColumnIsToldOrItsRowLeftOutAndTheRestGoIntoTheSelectedGroup) {
    auto w = openCatalogue();
    clickNode(*w, node(*w, 1));
    // Moving by keyboard makes the highlighted group differ from the listed one. With both the
    // same, the GroupID check at the end could not tell which of the two the import uses.
    w->treeGroup->setFocus();
    QTest::keyClick(w->treeGroup, Qt::Key_Down); // 电气 highlighted, the list still on 备品备件
    ASSERT_EQ(w->treeGroup->currentItem(), node(*w, 2));
    files->path = WriteCsv(dir.filePath(QStringLiteral("goods.csv")),
                           QStringLiteral(",编码,名称,销售价\r\n1,G1,甲,12.5\r\n2,G2,乙,十二块\r\n3,G3,丙,abc\r\n"));
    click(w->tbrTop[0], "Import");
    dlgImpData* d = mdlIO::OpenImportDialog();
    ASSERT_TRUE(d);
    QTest::mouseClick(d->optDbType[2], Qt::LeftButton);
    if (d->chkSkipBad->isChecked()) QTest::mouseClick(d->chkSkipBad, Qt::LeftButton);
    // Automatic grouping is switched off, so the group has to come from the tree.
    if (d->chkAutoGroup->isChecked()) QTest::mouseClick(d->chkAutoGroup, Qt::LeftButton);
    // Browsing both picks the file and reads it into the grid, so unlike the tests above there is
    // no separate OpenImpFile call.
    QTest::mouseClick(d->cmdBrow, Qt::LeftButton);
    vgrid::FlexGrid* g = d->grdTbl;
    ASSERT_EQ(g->Rows(), 5) << boxes.LastPrompt().toStdString();
    ASSERT_NO_FATAL_FAILURE(MapImpColumn(g, 1, QStringLiteral("编码")));
    ASSERT_NO_FATAL_FAILURE(MapImpColumn(g, 2, QStringLiteral("名称")));
    ASSERT_NO_FATAL_FAILURE(MapImpColumn(g, 3, QStringLiteral("销售价")));
    boxes.Clear();
    QTest::mouseClick(d->tbrTop->widgetForAction(d->tbrTop->actions().at(0)), Qt::LeftButton);
    ASSERT_EQ(boxes.Count(), 1);
    const QString told = boxes.LastPrompt();
    EXPECT_TRUE(told.startsWith(QStringLiteral("以下内容无法导入，本次未导入任何记录："))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("行号：2，[销售价]：[十二块]不是有效的数字"))) << told.toStdString();
    // Both bad rows must appear in one message, so checking goes on after the first bad value.
    EXPECT_TRUE(told.contains(QStringLiteral("行号：3，[销售价]：[abc]不是有效的数字"))) << told.toStdString();
    // The catalogue holds 6 goods beforehand. The unchanged count means that the good row G1 was
    // not written either.
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Pub_CJB")).toInt(), 6);

    QTest::mouseClick(d->chkSkipBad, Qt::LeftButton);
    boxes.Clear();
    QTest::mouseClick(d->tbrTop->widgetForAction(d->tbrTop->actions().at(0)), Qt::LeftButton);
    ASSERT_EQ(boxes.Count(), 2);
    EXPECT_EQ(boxes.Messages()[0].prompt, QStringLiteral("已成功导入1记录！对于重复记录系统会自动加上后缀字母"));
    // The word occurs once for each row left out, here rows 2 and 3.
    EXPECT_EQ(boxes.LastPrompt().count(QStringLiteral("未导入")), 2) << boxes.LastPrompt().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Pub_CJB")).toInt(), 7);
    // Group 2 is the highlighted one; a 1 would mean the row went into the group the list was
    // showing.
    EXPECT_EQ(scalar(QStringLiteral("Select GroupID From Pub_CJB Where Code='G1'")).toInt(), 2);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("Select SalePrice From Pub_CJB Where Code='G1'")).toDouble(), 12.5);
}

VR_INSTANTIATE_DB_TEST(GoodsImportTest);

class ImpTableFileTest : public listtest::ListTest {
protected:
    // The tests put their own file dialog into the core links, so the links are held from before
    // that change.
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
};

// 导入表 reads back a file the database export wrote: the rows follow the existing ones, the file
// stays as it was, the user is told the counts and the list shows the new rows.
TEST_P(ImpTableFileTest, AnExportedFileIsReadBackAfterTheRowsThere) {
    equipment(3);
    const QString file = dir.filePath(QStringLiteral("out.db"));
    mdlIO::DatabaseExportSource source;
    source.groupTable = QStringLiteral("Equip_Group");
    source.mainTable = QStringLiteral("EquipMent");
    QString error;
    ASSERT_TRUE(mdlIO::ExportDatabase(conn(), source, vrtest::BinaryPath("/Data/template/tmpvr.sys"), file, &error))
        << error.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The hash covers the whole file, so even a change that leaves the rows alike, such as a
    // rewritten header, would show at the end.
    const QByteArray before = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    f.close();
    auto w = openLedger();
    ASSERT_TRUE(listtest::SettleList(*w));
    // The count includes the header, so it is compared as a difference: three more rows after the
    // import.
    const int shown = w->grdPage->Rows();
    auto files = std::make_shared<vrtest::FixedFileDialog>();
    mdlLinks::Core().fileDialogs = files;

    // This file does not exist. The refusal has to come before any question or write.
    files->path = dir.filePath(QStringLiteral("none.db"));
    EXPECT_FALSE(mdlIO::ProcImportTable(QString(), QStringLiteral("EquipMent"), QString()));
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("不是有效的mdb文件，无法导入！"));

    files->path = file;
    // The answer is queued before the call, because the box is shown and answered inside it.
    // Naming a group table is what brings the warning up; the later call without one must ask
    // nothing.
    boxes.Queue({vbCancel});
    EXPECT_FALSE(mdlIO::ProcImportTable(QStringLiteral("Equip_Group"), QStringLiteral("EquipMent"), QString()));
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("此次导入操作将删除现有的左边分组信息和主表信息,操作是不可逆的，"
                                                 "建议先备份数据库之后再执行此操作,单击确定开始导入！"));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From EquipMent")).toInt(), 3);

    // The rows are added after the existing ones, without a word; the list shows them.
    boxes.Clear();
    EXPECT_TRUE(mdlIO::ProcImportTable(QString(), QStringLiteral("EquipMent"), QString()));
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
    // The file was exported from these same 3 records, so their IDs all clash with existing ones.
    // They are added under new IDs, giving 6 in total, and not merged.
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From EquipMent")).toInt(), 6);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select GroupID From EquipMent Where ID=6")).toInt(), 6);
    // The window was open throughout and is not reloaded here, so the import itself must have made
    // the list refresh.
    ASSERT_TRUE(listtest::SettleList(*w));
    EXPECT_EQ(w->grdPage->Rows(), shown + 3);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256), before);
}

// A file still in use, its latest rows only in its write-ahead log, is read with those rows.
TEST_P(ImpTableFileTest, AFileInUseIsReadWithWhatItsLogHolds) {
    equipment(3);
    const QString file = dir.filePath(QStringLiteral("live.db"));
    mdlIO::DatabaseExportSource source;
    source.mainTable = QStringLiteral("EquipMent");
    QString error;
    ASSERT_TRUE(
        mdlIO::ExportDatabase(conn(), source, vrtest::BinaryPath("/Data/template/tmpvr.sys"), file, &error))
        << error.toStdString();
    Vollex11Conn writer, reader;
    // Both connections stay open until the test ends, so the file is still in use while it is
    // imported.
    for (Vollex11Conn* c : {&writer, &reader}) {
        c->DataSource = file;
        ASSERT_TRUE(c->Open());
    }
    // A list reading page by page keeps what it reads, so the log is not given back to the file.
    RecordsetPtr list = reader.OpenRecordsetP(QStringLiteral("Select * From EquipMent Order By ID"), {}, 1);
    ASSERT_TRUE(list);
    // Stepping into the list leaves its read unfinished. In SQLite such a reader keeps the log
    // from being reset, so the update below stays in it.
    list->MoveNext();
    list->MoveNext();
    // The update goes to the file and not to the account set. Copying only the main database file
    // would miss it.
    ASSERT_TRUE(writer.Execute(QStringLiteral("Update EquipMent Set Name='新存' Where ID=2")));
    auto files = std::make_shared<vrtest::FixedFileDialog>();
    mdlLinks::Core().fileDialogs = files;
    files->path = file;

    EXPECT_TRUE(mdlIO::ProcImportTable(QString(), QStringLiteral("EquipMent"), QString()))
        << boxes.LastPrompt().toStdString();
    // Exactly one row has the new name: the imported copy of record 2. The account set's own
    // record keeps its old name.
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From EquipMent Where Name='新存'")).toInt(), 1);
}

VR_INSTANTIATE_DB_TEST(ImpTableFileTest);

} // namespace
