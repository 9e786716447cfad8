// The asset split window as a user meets it, on both engines: building pieces from a typed count,
// editing them, and 确定 replacing the asset, with the counts and amounts it refuses.
#include "platform/db/recordset.h"
#include "platform/grid/flex_grid.h"
#include "records/equip/dlg_split.h"
#include "support/fail_each_statement.h"
#include "zjf_fixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>
#include <functional>

namespace {

class EquipSplitTest : public equiptest::ConfiguredAccountSetTest {
protected:
    std::unique_ptr<dlgSplit> dlg;

    void SetUp() override {
        ConfiguredAccountSetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        exec(QStringLiteral("Insert Into EquipMent (ID, Code, Name, Amount, Price, JRate, SumP, "
                            "UseDepartMent, BeginDate) "
                            "Values (4, 'A01', '办公椅', 10, 150, 5, 1500, '行政部', ?), (9, 'B01', '书柜', "
                            "2, 800, 0, 1600, "
                            "'行政部', Null)"),
             {day(2023, 5, 1)});
        for (const char* table : {"Equip_IO", "Equip_WX", "Equip_DBGL", "Equip_YSGL"})
            exec(QStringLiteral("Insert Into %1 (ID, ObjID) Values (1, 4), (2, 9)")
                     .arg(QString::fromLatin1(table)));
        open(4);
    }
    void open(long id) {
        auto rs =
            conn().OpenRecordsetP(QStringLiteral("Select * From EquipMent Where ID=?"), {qlonglong(id)});
        dlg = std::make_unique<dlgSplit>();
        dlg->Init(rs, 6020);
        dlg->show();
    }
    void click(const char* key) {
        QAction* a = dlg->tbrTop->findChild<QAction*>(QString::fromLatin1(key));
        ASSERT_TRUE(a) << key;
        a->trigger();
    }
    void build(const QString& count) {
        dlg->txtAmount->clear();
        // Typed as keys where the test library has them; other characters as typed text.
        bool ascii = true;
        for (QChar c : count)
            ascii = ascii && c.unicode() < 128;
        if (ascii)
            QTest::keyClicks(dlg->txtAmount, count);
        else
            dlg->txtAmount->insert(count);
        click("Build");
    }
    // The grid's pieces: Code|Amount|SumP|EndValue per row.
    QString pieces() {
        vgrid::FlexGrid* g = dlg->grdPage;
        QStringList out;
        for (int r = g->FixedRows(); r < g->Rows(); ++r) {
            QStringList cells;
            for (const char* key : {"Code", "Amount", "SumP", "EndValue"})
                cells << g->TextMatrix(r, g->ColIndex(QString::fromLatin1(key))).remove(u',');
            out << cells.join(u'|');
        }
        return out.join(u' ');
    }
    QString stored() {
        return rows(QStringLiteral("Select Code, Amount From Equip_CF Where ObjID=4 Order By ID")).join(u' ');
    }
    QString assets() {
        return rows(QStringLiteral(
                        "Select ID, Code, Amount, SumP, OriginValue, EndValue, Name, UseDepartMent From "
                        "EquipMent Order By ID"))
            .join(u' ');
    }
};

TEST_P(EquipSplitTest, OpensWithTheAssetAndBuildsItsPieces) {
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("资产拆分"));
    EXPECT_EQ(dlg->txtAmount->text(), QStringLiteral("10"));
    EXPECT_EQ(dlg->grdPage->Rows(), dlg->grdPage->FixedRows());
    EXPECT_GE(dlg->grdPage->ColIndex(QStringLiteral("EndValue")), 0);

    struct Case {
        const char* count;
        const char* pieces;
        int built;
    } cases[] = {
        {"3", "A0101|3|450|22.5 A0102|3|450|22.5 A0103|4|600|30", 3},
        {"0", "A0101|10|1500|75", 1},
        {"12",
         "A0101|0|0|0 A0102|0|0|0 A0103|0|0|0 A0104|0|0|0 A0105|0|0|0 A0106|0|0|0 A0107|0|0|0 A0108|0|0|0 "
         "A0109|0|0|0 A0110|0|0|0 A0111|0|0|0 A0112|10|1500|75",
         12},
        {"2", "A0101|5|750|37.5 A0102|5|750|37.5", 2},
    };
    for (const Case& c : cases) {
        build(QString::fromLatin1(c.count));
        EXPECT_EQ(pieces().toStdString(), c.pieces) << c.count;
        // The pieces' rows are built.
        EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("拆分成功"));
        EXPECT_EQ(dlg->grdPage->Rows() - dlg->grdPage->FixedRows(), c.built);
    }
    // Building again leaves only the last build's rows.
    EXPECT_EQ(stored(), QStringLiteral("A0101|5 A0102|5"));

    // Counts outside the 16-bit range are refused; a count that is no number fails logged only. The
    // pieces stay.
    for (const char* bad : {"-1", "40000"}) {
        build(QString::fromUtf8(bad));
        EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("预生成数量必须是0到32767之间的整数！")) << bad;
    }
    boxes.Clear();
    build(QStringLiteral("三"));
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_TRUE(dir.ErrorLog().contains("SplitEquip"));
    EXPECT_EQ(stored(), QStringLiteral("A0101|5 A0102|5"));

    // A statement the database refuses is told with the database's reason; the grid stays.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Drop Table Equip_CF")));
    build(QStringLiteral("3"));
    EXPECT_TRUE(boxes.LastPrompt().startsWith(QStringLiteral("拆分失败：原因:")));
    EXPECT_GT(boxes.LastPrompt().size(), QStringLiteral("拆分失败：原因:").size());
    EXPECT_EQ(pieces(), QStringLiteral("A0101|5|750|37.5 A0102|5|750|37.5"));
}

TEST_P(EquipSplitTest, ConfirmReplacesTheAssetByItsPieces) {
    // 确定 before any piece is built changes nothing.
    click("OK");
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("没有拆分明细，请先预生成！"));
    EXPECT_EQ(dlg->mRet, 0);

    build(QStringLiteral("3"));
    // The keys cannot be edited; an edited amount is written as it stands, its value cells too.
    vgrid::FlexGrid* g = dlg->grdPage;
    bool cancel = false;
    emit g->BeforeEdit(1, g->ColIndex(QStringLiteral("ID")), cancel);
    EXPECT_TRUE(cancel);
    cancel = false;
    emit g->BeforeEdit(1, g->ColIndex(QStringLiteral("Amount")), cancel);
    EXPECT_FALSE(cancel);
    g->SetTextMatrix(1, g->ColIndex(QStringLiteral("Amount")), QStringLiteral("2"));
    // Amounts beyond the asset's are the user's to write.
    g->SetTextMatrix(3, g->ColIndex(QStringLiteral("Amount")), QStringLiteral("40"));
    click("OK");
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("保存成功，已重新生成新的资产明细！"));
    EXPECT_EQ(dlg->mRet, 1);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(assets(),
              QStringLiteral("9|B01|2|1600|||书柜|行政部 10|A0101|2|450|450|22.5|办公椅|行政部 "
                             "11|A0102|3|450|450|22.5|办公椅|行政部 12|A0103|40|600|600|30|办公椅|行政部"));
    EXPECT_EQ(scalar(QStringLiteral("Select BeginDate From EquipMent Where ID=11")).toDate(),
              QDate(2023, 5, 1));
    // The asset's own records went with it; the other asset's stay.
    for (const char* table : {"Equip_IO", "Equip_WX", "Equip_DBGL", "Equip_YSGL"})
        EXPECT_EQ(rows(QStringLiteral("Select ObjID From ") + QString::fromLatin1(table)), QStringList{"9"})
            << table;
    // The pieces stay as the record of how the asset was divided.
    EXPECT_EQ(stored(), QStringLiteral("A0101|3 A0102|3 A0103|4"));
    // The split writes no operation log row.
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Sys_Log")).toInt(), 0);
}

// Closing the window before 确定 asks nothing, however it is closed: the asset stays whole and the
// built pieces stay in their table.
TEST_P(EquipSplitTest, ClosingWithBuiltPiecesLeavesTheAssetWithoutAsking) {
    const std::function<void()> ways[] = {[&] { click("Cancel"); },
                                           [&] { QTest::keyClick(dlg.get(), Qt::Key_Escape); },
                                           [&] { dlg->close(); }};
    for (const auto& closeIt : ways) {
        open(4);
        build(QStringLiteral("3"));
        boxes.Clear();
        closeIt();
        EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(dlg->mRet, 0);
        EXPECT_EQ(scalar(QStringLiteral("Select Amount From EquipMent Where ID=4")).toInt(), 10);
        EXPECT_EQ(stored(), QStringLiteral("A0101|3 A0102|3 A0103|4"));
    }
}

// Two sessions splitting one asset: the second waits, finds the asset gone and writes no pieces.
TEST_P(EquipSplitTest, AnAssetSplitMeanwhileByAnotherSessionIsNotSplitAgain) {
    if (!isPg()) GTEST_SKIP() << "the file engine writes one transaction at a time";
    build(QStringLiteral("3"));
    ASSERT_TRUE(whileAnotherSessionHolds(QStringLiteral("EquipMent"),
                                         QStringLiteral("Delete From EquipMent Where ID=4"),
                                         [&] { click("OK"); }));
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("资产拆分没有保存，原资产保持不变！"));
    EXPECT_EQ(dlg->mRet, 0);
    EXPECT_EQ(assets(), QStringLiteral("9|B01|2|1600|||书柜|行政部"));
}

TEST_P(EquipSplitTest, ConfirmRefusesPiecesItCannotWrite) {
    build(QStringLiteral("2"));
    vgrid::FlexGrid* g = dlg->grdPage;
    const QString before = assets();
    struct Case {
        int row;
        const char* key;
        const char* text;
        const char* told;
    } cases[] = {
        {2, "SumP", "一百", "第2行拆分明细的数量或金额不是有效的数字！"},
    };
    for (const Case& c : cases) {
        const int col = g->ColIndex(QString::fromLatin1(c.key));
        const QString kept = g->TextMatrix(c.row, col);
        g->SetTextMatrix(c.row, col, QString::fromUtf8(c.text));
        click("OK");
        EXPECT_EQ(boxes.LastPrompt(), QString::fromUtf8(c.told)) << c.text;
        EXPECT_EQ(assets(), before);
        EXPECT_TRUE(dlg->isVisible());
        g->SetTextMatrix(c.row, col, kept);
    }

    // A write that fails at any point leaves the asset and its records whole.
    vrtest::FailEachStatementInTurn(
        conn(),
        [&] {
            click("OK");
            return dlg->mRet == 1;
        },
        [&](int) {
            ASSERT_EQ(assets(), before);
            ASSERT_EQ(scalar(QStringLiteral("Select Count(*) From Equip_WX")).toInt(), 2);
            EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("资产拆分没有保存，原资产保持不变！"));
        });
    EXPECT_EQ(dlg->mRet, 1);
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From EquipMent")).toInt(), 3);
}

TEST_P(EquipSplitTest, TheListOpensTheWindowThroughItsLink) {
    int shown = 0;
    mdlLinks::Records().runModal = [&](QDialog& d) {
        ++shown;
        auto& split = static_cast<dlgSplit&>(d);
        split.show();
        EXPECT_TRUE(split.findChild<QLabel*>(QStringLiteral("lblMsg")) != nullptr);
        split.txtAmount->setText(QStringLiteral("2"));
        split.tbrTop_ButtonClick(QStringLiteral("Build"));
        split.tbrTop_ButtonClick(QStringLiteral("OK"));
    };
    auto rs = conn().OpenRecordsetP(QStringLiteral("Select * From EquipMent Where ID=?"), {9});
    EXPECT_EQ(mdlDoc::ShowSplitEquip(rs, 6020, nullptr), 1);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(
        rows(QStringLiteral("Select Code, Amount From EquipMent Where Name='书柜' Order By ID")).join(u' '),
        QStringLiteral("B0101|1 B0102|1"));

    // Cancel leaves everything.
    mdlLinks::Records().runModal = [&](QDialog& d) {
        static_cast<dlgSplit&>(d).tbrTop_ButtonClick(QStringLiteral("Cancel"));
    };
    rs = conn().OpenRecordsetP(QStringLiteral("Select * From EquipMent Where ID=?"), {4});
    EXPECT_EQ(mdlDoc::ShowSplitEquip(rs, 6020, nullptr), 0);
    EXPECT_EQ(scalar(QStringLiteral("Select Amount From EquipMent Where ID=4")).toInt(), 10);
}

VR_INSTANTIATE_DB_TEST(EquipSplitTest);

} // namespace
