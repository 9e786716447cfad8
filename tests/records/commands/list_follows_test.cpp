// The equipment ledger follows what the user does to its records: the 基本信息 pane shows the
// current record after an add, an edit, a delete and a page change (its group by name), the page
// line counts what was added and deleted, the operation log names the record added, the sum row
// leaves the page bar in place and keeps the columns' widths, and the group tree has its root.
#include "commands_fixture.h"

#include "app/user_settings.h"
#include "data/grid_totals.h"
#include "data/data_links.h"
#include "data/tree_index.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_widgets.h"
#include "platform/db/open_hook.h"
#include "platform/db/recordset.h"
#include "platform/grid/cell_format.h"
#include "records/equip/dlg_split.h"
#include "records/equip/equip_commands.h"
#include "records/equip/equip_links.h"
#include "records/input/dlg_input_ex.h"
#include "records/prop/prop_pane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <mutex>
#include <QThread>
#include <QTest>

using namespace cmdtest;

namespace {

class ListFollowsTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        mdlDoc::InstallPropPane();
    }

    // n complete equipment records (every field the entry form asks for), the ledger open on its
    // 基本信息 tab with pages of pageSize rows.
    std::unique_ptr<frmDocument> ledger(int n, int pageSize) {
        equipment(n);
        EXPECT_TRUE(conn().ExecuteP(QStringLiteral("Update EquipMent Set EquipType=?, BeginDate=?, "
                                                   "UseDepartMent=?, OriginValue=ID*100"),
                                    {QStringLiteral("固定资产"), QStringLiteral("2024-03-05"),
                                     QStringLiteral("设备科")}))
            << conn().LastError().toStdString();
        auto w = listtest::LedgerWindow();
        w->show();
        listtest::SettleList(*w);
        w->txtPageSize->setText(QString::number(pageSize));
        w->RefreshList();
        EXPECT_TRUE(listtest::SettleList(*w));
        return w;
    }
    // The text the 基本信息 pane shows for the field. The second form has no field controls: its
    // pane stays empty, and this is the field of the record the pane loaded (a group by its name).
    QString shown(frmDocument& w, const char* field) {
        mdlDoc::PropPane* pane = mdlDoc::PropPane::Of(w);
        const QString name = QString::fromLatin1(field);
        if (listtest::OnSecondForm()) {
            if (pane->mCtrlItems) return QStringLiteral("<fields>");
            vdb::Recordset* rs = w.mAdoRs.get();
            if (!rs || rs->EOF_() || rs->BOF()) return QString();
            const QString text = rs->Value(name).toString().trimmed();
            if (name != QLatin1String("GroupID") || text.isEmpty()) return text;
            return scalar(QStringLiteral("Select Name From Equip_Group Where ID=?"), {text}).toString();
        }
        ControlItem* item = pane->mCtrlItems ? pane->mCtrlItems->GetItem(name) : nullptr;
        return item ? item->Text().trimmed() : QStringLiteral("<no field>");
    }
    static QString rowCode(frmDocument& w) {
        vgrid::FlexGrid* g = w.grdPage;
        return g->TextMatrix(g->Row(), g->ColIndex(QStringLiteral("Code")));
    }
    // The input window's next showing: the name field retyped (code too when given), then OK.
    void saveInputWindow(const QString& code, const QString& name,
                         std::vector<std::pair<QString, QString>> others = {}) {
        script.steps.push_back([code, name, others](QDialog& d) {
            auto* in = dynamic_cast<dlgInputEx*>(&d);
            ASSERT_TRUE(in);
            for (const auto& [field, text] : others) {
                ControlItem* item = in->mCtrlItems->GetItem(field);
                ASSERT_TRUE(item) << field.toStdString();
                item->SetText(text);
            }
            for (auto [field, text] : {std::pair{"Code", code}, std::pair{"Name", name}}) {
                if (text.isEmpty()) continue;
                ControlItem* item = in->mCtrlItems->GetItem(QString::fromLatin1(field));
                ASSERT_TRUE(item && item->txtBox) << field;
                item->txtBox->selectAll();
                item->txtBox->insert(text);
            }
            QAction* ok = in->TopButton(QStringLiteral("OK"));
            ASSERT_TRUE(ok);
            ok->trigger();
        });
    }
    static void settle() { QTest::qWait(30); }
};

// Operation logging on for the test.
struct AutoLogOn {
    AutoLogOn() { gSettings.AutoLog = 1; }
    ~AutoLogOn() { gSettings.AutoLog = 0; }
};

TEST_P(ListFollowsTest, ThePaneAndThePageLineFollowAddsEditsDeletesAndPages) {
    AutoLogOn logging;
    auto w = ledger(20, 10);
    EXPECT_EQ(w->lblPageInfo->text(), QStringLiteral("当前页[1]共[2]页：共[20]条记录"));
    // Page 1 runs E1, E10 … E18 by code.
    ASSERT_NO_FATAL_FAILURE(selectRecords(*w, {12}));
    EXPECT_EQ(shown(*w, "Code"), QStringLiteral("E12"));
    EXPECT_EQ(shown(*w, "GroupID"), QStringLiteral("蒸汽锅炉"));
    ASSERT_NO_FATAL_FAILURE(selectRecords(*w, {11}));
    EXPECT_EQ(shown(*w, "GroupID"), QStringLiteral("生产设备"));

    // An edit: the pane shows the new name.
    saveInputWindow(QString(), QStringLiteral("锅炉甲"));
    click(w->tbrTop[1], "Edit");
    settle();
    ASSERT_EQ(script.shown, 1) << allSaid().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("Select Name From EquipMent Where ID=11")).toString(), QStringLiteral("锅炉甲"));
    EXPECT_EQ(shown(*w, "Name"), QStringLiteral("锅炉甲"));

    // An add like the current record (a plain add in the second form, whose copy-add does nothing):
    // the new record is current, the pane and the count show it.
    const bool plainAdd = listtest::FormName() == QLatin1String("dlgCustomer");
    std::vector<std::pair<QString, QString>> required;
    if (plainAdd)
        required = {{QStringLiteral("EquipType"), QStringLiteral("固定资产")},
                    {QStringLiteral("BeginDate"), QStringLiteral("2024-03-05")},
                    {QStringLiteral("UseDepartMent"), QStringLiteral("设备科")},
                    {QStringLiteral("UseState"), QStringLiteral("在用")}};
    saveInputWindow(QStringLiteral("N-21"), QStringLiteral("新设备"), required);
    click(w->tbrTop[1], plainAdd ? "Add" : "AddLike");
    settle();
    ASSERT_EQ(script.shown, 2) << allSaid().toStdString();
    const qint64 added = scalar(QStringLiteral("Select ID From EquipMent Where Code='N-21'")).toLongLong();
    ASSERT_GT(added, 0) << allSaid().toStdString();
    EXPECT_EQ(w->CurRecordID(), added);
    EXPECT_EQ(shown(*w, "Code"), QStringLiteral("N-21"));
    EXPECT_EQ(shown(*w, "Name"), QStringLiteral("新设备"));
    EXPECT_EQ(w->lblPageInfo->text(), QStringLiteral("当前页[1]共[3]页：共[21]条记录"));
    // The log names the record added, not the one it was copied from.
    auto log = conn().OpenRecordset(QStringLiteral("Select BillCode, Action From Sys_Log Order By ID"));
    QStringList lines;
    for (; log && !log->EOF_(); log->MoveNext()) lines << log->Value(0).toString() + u'/' + log->Value(1).toString();
    EXPECT_EQ(lines.join(u' '), QStringLiteral("E11/修改 N-21/增加"));

    // A delete: the pane leaves the deleted record for the row now current; the count drops; the
    // record's rows in the property tabs go with it.
    ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into Equip_WX (ObjID, BillCode) Values (?,'WX-9')"), {added}));
    boxes.Queue({vbYes});
    w->WinCmdMsg(1137);
    settle();
    EXPECT_EQ(count(QStringLiteral("EquipMent")), 20) << allSaid().toStdString();
    EXPECT_EQ(count(QStringLiteral("Equip_WX")), 0);
    EXPECT_NE(w->CurRecordID(), added);
    EXPECT_EQ(shown(*w, "Code"), rowCode(*w));
    EXPECT_NE(shown(*w, "Code"), QStringLiteral("N-21"));
    EXPECT_EQ(w->lblPageInfo->text(), QStringLiteral("当前页[1]共[2]页：共[20]条记录"));

    // The next page: its record in the current row is the pane's.
    const QString before = shown(*w, "Code");
    click(w->tbrPage, "Next");
    ASSERT_TRUE(listtest::SettleList(*w));
    settle();
    EXPECT_EQ(w->lblPageInfo->text(), QStringLiteral("当前页[2]共[2]页：共[20]条记录"));
    EXPECT_EQ(shown(*w, "Code"), rowCode(*w));
    EXPECT_NE(shown(*w, "Code"), before);
    EXPECT_EQ(w->CurRecordID(), scalar(QStringLiteral("Select ID From EquipMent Where Code=?"), {rowCode(*w)})
                                    .toLongLong());
}

// A second list of the same records is left as the user left it when the first one splits, edits
// and deletes them: it keeps its page and its rows until it is refreshed itself.
TEST_P(ListFollowsTest, AnotherOpenListKeepsItsPageThroughASplitAnEditAndADelete) {
    mdlDoc::InstallEquipCommands();
    mdlDoc::InstallEquipDepreciationLinks();
    auto w = ledger(12, 20);
    auto other = listtest::LedgerWindow();
    other->show();
    ASSERT_TRUE(listtest::SettleList(*other));
    other->txtPageSize->setText(QStringLiteral("10"));
    other->RefreshList();
    ASSERT_TRUE(listtest::SettleList(*other));
    click(other->tbrPage, "Next");
    ASSERT_TRUE(listtest::SettleList(*other));
    const QString page = QStringLiteral("当前页[2]共[2]页：共[12]条记录");
    ASSERT_EQ(other->lblPageInfo->text(), page);
    const auto otherRows = [&] {
        QStringList rows;
        vgrid::FlexGrid* g = other->grdPage;
        for (int r = g->FixedRows(); r < g->Rows(); ++r)
            rows << g->TextMatrix(r, g->ColIndex(QStringLiteral("Code"))) + u'/' +
                        g->TextMatrix(r, g->ColIndex(QStringLiteral("Name")));
        return rows.join(u' ');
    };
    const QString shown = otherRows();
    ASSERT_TRUE(shown.startsWith(QStringLiteral("E8/"))) << shown.toStdString(); // E8 and E9 by code
    const auto unchanged = [&](const char* step) {
        EXPECT_EQ(other->lblPageInfo->text(), page) << step;
        EXPECT_EQ(otherRows(), shown) << step;
    };

    // E2, four units, split in two.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update EquipMent Set Amount=4 Where ID=2")));
    ASSERT_NO_FATAL_FAILURE(selectRecords(*w, {2}));
    script.steps.push_back([](QDialog& d) {
        auto& split = dynamic_cast<dlgSplit&>(d);
        split.show();
        split.txtAmount->setText(QStringLiteral("2"));
        split.tbrTop_ButtonClick(QStringLiteral("Build"));
        split.tbrTop_ButtonClick(QStringLiteral("OK"));
    });
    w->WinCmdMsg(1855);
    settle();
    ASSERT_EQ(count(QStringLiteral("EquipMent")), 13) << allSaid().toStdString();
    unchanged("split");

    // An edit of E9's name.
    ASSERT_NO_FATAL_FAILURE(selectRecords(*w, {9}));
    saveInputWindow(QString(), QStringLiteral("锅炉乙"));
    click(w->tbrTop[1], "Edit");
    settle();
    ASSERT_EQ(scalar(QStringLiteral("Select Name From EquipMent Where ID=9")).toString(), QStringLiteral("锅炉乙"));
    unchanged("edit");

    // A delete of E9.
    ASSERT_NO_FATAL_FAILURE(selectRecords(*w, {9}));
    boxes.Queue({vbYes});
    w->WinCmdMsg(1137);
    settle();
    ASSERT_EQ(count(QStringLiteral("EquipMent")), 12) << allSaid().toStdString();
    unchanged("delete");

    // Its own refresh shows what changed.
    other->RefreshList();
    ASSERT_TRUE(listtest::SettleList(*other));
    EXPECT_NE(otherRows(), shown);
}

TEST_P(ListFollowsTest, DeletingTheLastRecordEmptiesThePane) {
    auto w = ledger(1, 10);
    ASSERT_NO_FATAL_FAILURE(selectRecords(*w, {1}));
    EXPECT_EQ(shown(*w, "Code"), QStringLiteral("E1"));
    boxes.Queue({vbYes});
    w->WinCmdMsg(1137);
    settle();
    ASSERT_EQ(count(QStringLiteral("EquipMent")), 0) << allSaid().toStdString();
    EXPECT_EQ(w->CurRecordID(), -1);
    EXPECT_EQ(shown(*w, "Code"), QString());
    EXPECT_EQ(shown(*w, "Name"), QString());
    EXPECT_EQ(shown(*w, "GroupID"), QString());
    EXPECT_EQ(w->lblPageInfo->text(), QStringLiteral("当前页[1]共[0]页：共[0]条记录"));
}

TEST_P(ListFollowsTest, TheSumRowKeepsThePageBarAndTheColumnsWidths) {
    auto w = ledger(3, 10);
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update EquipMent Set OriginValue=9568374.5 Where ID<3")));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update EquipMent Set OriginValue=9568375 Where ID=3")));
    w->RefreshList();
    ASSERT_TRUE(listtest::SettleList(*w));
    QWidget* pageBar = w->findChild<QWidget*>(QStringLiteral("elcPage"));
    ASSERT_TRUE(pageBar);
    const int barHeight = pageBar->height();
    ASSERT_GT(barHeight, 10);

    const int listWidth = w->grdPage->ColWidth(w->grdPage->ColIndex(QStringLiteral("OriginValue")));
    QTest::mouseClick(w->chkShowSum, Qt::LeftButton, {}, QPoint(5, w->chkShowSum->height() / 2));
    ASSERT_TRUE(w->chkShowSum->isChecked());
    QTest::qWait(30);
    EXPECT_EQ(pageBar->height(), barHeight);
    EXPECT_TRUE(w->lblPageInfo->isVisible());
    EXPECT_TRUE(w->grdSum->isVisible());
    EXPECT_GT(w->grdSum->height(), 10);

    vgrid::FlexGrid* sum = w->grdSum;
    const int c = w->grdPage->ColIndex(QStringLiteral("OriginValue"));
    ASSERT_GT(c, 0);
    EXPECT_EQ(mdlGridEx::CellNumber(sum->TextMatrix(0, c)), 28705124.0);
    const QString text = vgrid::FormatCellText(sum->TextMatrix(0, c), sum->ColFormat(c), sum->ColDataType(c));
    EXPECT_EQ(text, QStringLiteral("28,705,124.00"));
    // Every other column starts at "0": texts and dates are not added up.
    const int label = mdlGridEx::GridLabelCol(w->grdPage);
    EXPECT_EQ(sum->TextMatrix(0, label), QStringLiteral("合计："));
    int zeros = 0;
    for (int col = w->grdPage->FixedCols(); col < w->grdPage->Cols(); ++col) {
        if (col == label || mdlGridEx::IsSumCol(w->grdPage, col)) continue;
        EXPECT_EQ(sum->TextMatrix(0, col), QStringLiteral("0")) << w->grdPage->ColKey(col).toStdString();
        ++zeros;
    }
    EXPECT_GT(zeros, 3);
    // The total does not widen the list's column: the width the layout keeps stays as it was.
    EXPECT_EQ(w->grdPage->ColWidth(c), listWidth);

    // Adding a record as the keys do counts it in the totals and the page line at once.
    w->grdPage->setFocus();
    QTest::keyClick(w->grdPage, Qt::Key_Insert);
    settle();
    EXPECT_EQ(w->lblPageInfo->text(), QStringLiteral("当前页[1]共[1]页：共[4]条记录"));
}

TEST_P(ListFollowsTest, TheGroupTreeHasItsRootAndTakesANewTopLevelGroup) {
    auto w = ledger(3, 10);
    QTreeWidget* tree = w->treeGroup;
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("所有"));
    EXPECT_EQ(mdlIndex::NodeKey(root), QStringLiteral("0K"));
    QStringList tops;
    for (int i = 0; i < root->childCount(); ++i) tops << root->child(i)->text(0);
    EXPECT_EQ(tops.join(u' '), QStringLiteral("生产设备 动力设备 检测仪器 运输车辆"));

    // A group, then the root again: the list shows the group's records, then all of them.
    w->treeGroup_NodeClick(mdlIndex::NodeByKey(tree, QStringLiteral("1K")));
    ASSERT_TRUE(listtest::SettleList(*w));
    EXPECT_GE(w->FindRecordRow(2), w->grdPage->FixedRows());
    EXPECT_EQ(w->FindRecordRow(3), -1);
    w->treeGroup_NodeClick(root);
    ASSERT_TRUE(listtest::SettleList(*w));
    EXPECT_GE(w->FindRecordRow(3), w->grdPage->FixedRows());

    mdlLinks::Data().groupDialog = [](QWidget*, const QString&, const QString&,
                                      const QString&) -> std::optional<mdlIndex::GroupInput> {
        return mdlIndex::GroupInput{QStringLiteral("05"), QStringLiteral("备品备件")};
    };
    tree->setCurrentItem(root);
    mdlIndex::IndexAdd(tree, conn(), 1);
    EXPECT_EQ(scalar(QStringLiteral("Select ParentID From Equip_Group Where Name=?"), {QStringLiteral("备品备件")})
                  .toInt(),
              0)
        << allSaid().toStdString();
    EXPECT_EQ(root->childCount(), 5);
    EXPECT_EQ(root->child(4)->text(0), QStringLiteral("备品备件"));
}

// Clicking groups in the tree reads the group table's children once, not on the window's thread per
// click; a group added under the clicked one (the tree's menu) counts in its list at the next click,
// and after a rename too.
TEST_P(ListFollowsTest, GroupClicksKeepTheGroupTableAndFollowItsChanges) {
    ASSERT_NO_FATAL_FAILURE(equipment(30)); // 10 in group 6 (under 5, under 2), 20 in group 1
    mdlLinks::KeepLinks<DataLinks> keep(mdlLinks::Data());
    QString asked;
    mdlLinks::Data().groupDialog = [&](QWidget*, const QString&, const QString&,
                                       const QString&) -> std::optional<mdlIndex::GroupInput> {
        return mdlIndex::GroupInput{QStringLiteral("0202"), asked};
    };
    auto w = openLedger();
    QTreeWidgetItem* root = w->treeGroup->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->childCount(), 4);
    std::mutex m;
    int groupReadsHere = 0;
    vdb::SetOpenHook([&](const QString& sql) {
        if (!sql.contains(QStringLiteral("ParentID From Equip_Group"), Qt::CaseInsensitive)) return;
        std::lock_guard<std::mutex> lock(m);
        groupReadsHere += QThread::currentThread() == qApp->thread();
    });
    struct Unhook {
        ~Unhook() { vdb::SetOpenHook(nullptr); }
    } unhook;
    const auto click = [&](QTreeWidgetItem* node, int records) {
        w->treeGroup->scrollToItem(node);
        const QRect at = w->treeGroup->visualItemRect(node);
        ASSERT_TRUE(at.isValid()) << node->text(0).toStdString();
        QTest::mouseClick(w->treeGroup->viewport(), Qt::LeftButton, {}, at.center());
        ASSERT_TRUE(listtest::SettleList(*w)) << node->text(0).toStdString();
        EXPECT_EQ(w->RecordCount(), records) << node->text(0).toStdString();
        EXPECT_EQ(w->grdPage->Rows() - w->grdPage->FixedRows(), records) << node->text(0).toStdString();
    };
    QTreeWidgetItem* power = root->child(1); // 动力设备 (2)
    ASSERT_NO_FATAL_FAILURE(click(power, 10));
    ASSERT_NO_FATAL_FAILURE(click(root, 30));
    ASSERT_NO_FATAL_FAILURE(click(root->child(0), 20));
    ASSERT_NO_FATAL_FAILURE(click(power, 10));
    {
        std::lock_guard<std::mutex> lock(m);
        EXPECT_LE(groupReadsHere, 1);
    }

    const auto command = [&](int id) {
        w->treeGroup->setCurrentItem(id == 1036 ? power : power->child(power->childCount() - 1));
        auto menu = w->ShowPopupMenu(0, false);
        QAction* item = nullptr;
        for (QAction* a : menu->actions())
            if (a->data().toInt() == id) item = a;
        ASSERT_NE(item, nullptr) << id;
        w->CommandBars_Execute(item); // the item chosen in the tree's menu
    };
    asked = QStringLiteral("备用锅炉");
    ASSERT_NO_FATAL_FAILURE(command(1036)); // 增加子分组
    const qint64 added =
        conn().Scalar(QStringLiteral("Select ID From Equip_Group Where Name=?"), {asked}).toLongLong();
    ASSERT_GT(added, 6) << allSaid().toStdString();
    ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Update EquipMent Set GroupID=? Where ID In (1,2)"), {added}));
    ASSERT_NO_FATAL_FAILURE(click(root, 30));
    ASSERT_NO_FATAL_FAILURE(click(power, 12));

    asked = QStringLiteral("备用锅炉二");
    ASSERT_NO_FATAL_FAILURE(command(1038)); // 重命名分组
    EXPECT_EQ(power->child(power->childCount() - 1)->text(0), asked);
    ASSERT_NO_FATAL_FAILURE(click(root, 30));
    ASSERT_NO_FATAL_FAILURE(click(power, 12));
    EXPECT_TRUE(boxes.Messages().empty()) << allSaid().toStdString();
}

TEST_P(ListFollowsTest, TheAssetListOffersItsSearchFields) {
    ASSERT_NO_FATAL_FAILURE(equipment(2));
    frmDocument w;
    w.SetSoftID(5);
    w.Init(5, nullptr);
    w.SetLoadAll(1);
    w.resize(1000, 700);
    w.show();
    ASSERT_TRUE(listtest::SettleList(w));
    ASSERT_EQ(w.GetGridTye(), 5101);
    QStringList fields;
    for (int i = 0; i < w.cmbField->count(); ++i) fields << w.cmbField->itemText(i);
    EXPECT_EQ(fields.join(u' '), QStringLiteral("设备编号 设备名称 规格型号 使用部门 保管人 使用状态"));
    // Choosing one makes its column the one searched.
    w.cmbField->setCurrentIndex(1);
    emit w.cmbField->activated(1);
    EXPECT_EQ(w.cmbField->property("Tag").toString(), QStringLiteral("Name"));
}

VR_INSTANTIATE_LIST_FORMS_TEST(ListFollowsTest);

} // namespace
