// The equipment effects of a saved custody record on both engines: a window of the kind with its
// fields and page lines, its effects run as the save runs them (inside one transaction), and the
// ledger read back. Receipt, issue, transfer (each field present or not) and scrap (with and without
// removal, OK and Cancel); a failure at any statement of a scrap leaves nothing written.
#include "data/tree_index.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_widgets.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/input/dlg_input_ex.h"
#include "records/rules/calc_prop.h"
#include "records/rules/rel_dispatch.h"
#include "rules_fixture.h"

#include <memory>

namespace {

class CalcPropTest : public rulestest::RulesAccountSetTest {
protected:
    std::unique_ptr<dlgInputEx> w;

    void SetUp() override {
        RulesAccountSetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        exec(QStringLiteral(
            "Insert Into EquipMent (ID, Code, ProjName, Address, UseState, BGMan, UseDepartMent, "
            "GroupID, AmountIn) Values (1, 'E1', '工地', '一号', '在用', '老王', '旧部', 3, 99), "
            "(2, 'E2', '工地', '二号', '在用', '老李', '旧部', 3, 99), "
            "(3, 'E3', '工地', '三号', '完好', '老张', '旧部', 3, 0)"));
    }
    void TearDown() override {
        w.reset();
        RulesAccountSetTest::TearDown();
    }
    // A window of the kind with text fields (code=text) and a page of the keys and lines.
    dlgInputEx& window(long kind, const QList<QPair<QString, QString>>& fields, const QStringList& keys,
                       const QList<QStringList>& lines) {
        w = std::make_unique<dlgInputEx>();
        w->mlngGridType = kind;
        w->mCtrlItems = std::make_unique<ControlItems>();
        w->mCtrlItems->SetForm(w.get(), new QWidget(w.get()));
        for (const auto& [code, text] : fields) {
            w->mCtrlItems->AddCtrl(CtrlType::TextBox, code, code, 0, 0, 1000, 300);
            w->mCtrlItems->GetItem(code)->SetText(text);
        }
        vgrid::FlexGrid* g = w->grdPage;
        g->SetCols(int(keys.size()) + 1);
        g->SetFixedRows(1);
        g->SetRows(1 + int(lines.size()));
        for (int c = 0; c < keys.size(); ++c)
            g->SetColKey(c + 1, keys[c]);
        for (int r = 0; r < lines.size(); ++r)
            for (int c = 0; c < lines[r].size(); ++c)
                g->SetTextMatrix(r + 1, c + 1, lines[r][c]);
        return *w;
    }
    void run() {
        vdb::RunInTransaction(conn(), [&] { mdlDoc::CalcProp(*w); });
    }
    QStringList equipment(const char* columns) {
        return rows(QStringLiteral("Select %1 From EquipMent Order By ID").arg(QString::fromLatin1(columns)),
                    true);
    }
};

TEST_P(CalcPropTest, AReceiptReturnsEachLineToTheBaseInItsStateAndAnIssueRecounts) {
    window(6073, {{"BillDate", "2024-06-01"}}, {"ObjID", "IOState"}, {{"1", "完好"}, {"2", "在修"}});
    run();
    EXPECT_EQ(equipment("ProjName, Address, UseState, AmountIn"),
              (QStringList{"基地|基地|完好|0", "基地|基地|在修|0", "工地|三号|完好|0"}));
    exec(QStringLiteral("Update EquipMent Set AmountIn=99"));
    window(6027, {{"BillDate", "2024-06-01"}}, {"ObjID"}, {{"3"}});
    run();
    EXPECT_EQ(equipment("AmountIn"), (QStringList{"99", "99", "0"}));
}

TEST_P(CalcPropTest, ATransferMovesKeeperDepartmentAndGroupOnlyWhenCompleted) {
    struct Case {
        const char* name;
        QList<QPair<QString, QString>> fields;
        int group;         // -1: no group field; 0: a group field without a choice
        const char* after; // BGMan|UseDepartMent|GroupID|DBState of equipment 1
    };
    const Case cases[] = {
        {"pending",
         {{"DBState", "审批中"}, {"NewBGMan", "新人"}, {"NewDepartMent", "新部"}},
         7,
         "老王|旧部|3|审批中"},
        {"completed",
         {{"DBState", "已完成"}, {"NewBGMan", "新人"}, {"NewDepartMent", "新部"}},
         7,
         "新人|新部|7|已完成"},
        {"no department field", {{"DBState", "已完成"}, {"NewBGMan", "新人"}}, -1, "新人|旧部|3|已完成"},
        {"no keeper field", {{"DBState", "已完成"}, {"NewDepartMent", "新部"}}, -1, "老王|新部|3|已完成"},
        {"empty keeper", {{"DBState", "已完成"}, {"NewBGMan", ""}}, 0, "|旧部|3|已完成"},
        {"no state field", {{"NewBGMan", "新人"}}, 7, "老王|旧部|3|在用态"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral(
            "Update EquipMent Set BGMan='老王', UseDepartMent='旧部', GroupID=3, DBState='在用态' "
            "Where ID=1"));
        dlgInputEx& win = window(6053, c.fields, {"ObjID"}, {{"1"}});
        if (c.group >= 0) {
            win.mCtrlItems->AddCtrl(CtrlType::ImageCombo, QStringLiteral("GroupID"), QStringLiteral("分组"),
                                    0, 0, 1000, 300);
            auto* combo = win.mCtrlItems->GetItem(QStringLiteral("GroupID"))->cmbTree.data();
            ASSERT_TRUE(combo);
            combo->addItem(QStringLiteral("七组"));
            combo->setItemData(0, QStringLiteral("7K"), mdlIndex::KeyRole);
            combo->setCurrentIndex(c.group > 0 ? 0 : -1);
        }
        run();
        EXPECT_EQ(
            rows(QStringLiteral("Select BGMan, UseDepartMent, GroupID, DBState From EquipMent Where ID=1"))
                .value(0),
            QString::fromUtf8(c.after));
        EXPECT_EQ(equipment("BGMan").value(1), QStringLiteral("老李")); // no line, no change
    }
}

TEST_P(CalcPropTest, AScrapMarksItsLinesAndRemovesThemOnlyAfterOK) {
    exec(QStringLiteral("Insert Into Equip_BF (ID, ObjID, UseState) Values (50, 2, '在用')"));
    const QStringList keys{"ObjID", "Code", "UseState", "DelReason"};
    const QList<QStringList> lines{{"1", "E1", "完好", "老化"}, {"2", "E2", "损坏", "事故"}};
    const QString today = QDate(2024, 12, 31).toString("yyyy-MM-dd");

    // Without removal: marked in the ledger and in the filed copies, nothing asked or removed.
    window(6074, {{"DelFlag", "0"}}, keys, lines);
    run();
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_EQ(equipment("UseState, DelReason"), (QStringList{"待报废|老化", "损坏|事故", "完好|null"}));
    EXPECT_EQ(date(QStringLiteral("Select DelDate From EquipMent Where ID=2")), today);
    EXPECT_EQ(rows(QStringLiteral("Select ID, ObjID, UseState, DelReason From Equip_BF")),
              QStringList{"50|2|损坏|事故"});

    // With removal, Cancel: nothing at all.
    exec(QStringLiteral("Update EquipMent Set UseState='完好', DelReason=Null, DelDate=Null Where ID=1"));
    const QStringList before = equipment("UseState, DelReason, DelDate");
    window(6074, {{"DelFlag", "1"}}, keys, lines);
    boxes.Queue({vbCancel});
    run();
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_TRUE(boxes.LastPrompt().startsWith(QStringLiteral("以下报废设备将从主设备表中删除")));
    EXPECT_EQ(equipment("UseState, DelReason, DelDate"), before);

    // OK: each line's equipment leaves the ledger, filed among the scrapped ones, one log row each.
    boxes.Queue({vbOK});
    run();
    EXPECT_EQ(equipment("ID"), QStringList{"3"});
    EXPECT_EQ(rows(QStringLiteral("Select ID, ObjID, Code, UseState, DelReason From Equip_BF Order By ID")),
              (QStringList{"1|1|E1|待报废|老化", "50|2||损坏|事故"}));
    EXPECT_EQ(date(QStringLiteral("Select DelDate From Equip_BF Where ID=1")), today);
    EXPECT_EQ(rows(QStringLiteral("Select BillCode, Operation, Action From Sys_Log Order By BillCode")),
              (QStringList{"E1|报废设备|报废", "E2|报废设备|报废"}));

    // An empty page still asks.
    window(6074, {{"DelFlag", "1"}}, keys, {});
    boxes.Queue({vbCancel});
    run();
    EXPECT_EQ(boxes.Count(), 3);
}

TEST_P(CalcPropTest, AFailureAtAnyStatementOfAScrapLeavesNothingWritten) {
    const auto snapshot = [&] {
        return equipment("ID, UseState, DelReason, DelDate") +
               rows(QStringLiteral("Select ID, ObjID, UseState From Equip_BF Order By ID"), true) +
               rows(QStringLiteral("Select BillCode From Sys_Log"), true);
    };
    const QStringList before = snapshot();
    bool landed = false;
    for (int n = 1; n < 60 && !landed; ++n) {
        SCOPED_TRACE(n);
        window(6074, {{"DelFlag", "1"}}, {"ObjID", "Code", "UseState", "DelReason"},
               {{"1", "E1", "完好", "老化"}, {"2", "E2", "损坏", "事故"}});
        boxes.Queue({vbOK});
        conn().SetFailAfter(n);
        try {
            run();
            landed = true;
        } catch (const vb::VbError&) {
        }
        conn().SetFailAfter(0);
        if (!landed) ASSERT_EQ(snapshot(), before);
    }
    ASSERT_TRUE(landed);
    EXPECT_EQ(equipment("ID"), QStringList{"3"});
}

VR_INSTANTIATE_DB_TEST(CalcPropTest);

} // namespace
