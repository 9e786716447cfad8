// The equipment list's commands as a user gives them: renumbering the selected rows, departments
// from the groups, parents set and cleared, the asset split's checks, each under its right; the
// page-size box; and the unit rows of a registered asset from the list's menu.
#include "data/modal_script.h"
#include "support/program_dir.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_widgets.h"
#include "platform/db/recordset.h"
#include "platform/grid/flex_grid.h"
#include "records/equip/dlg_re_code.h"
#include "records/equip/equip_commands.h"
#include "records/input/dlg_input_ex.h"
#include "records/list/frm_document.h"
#include "records/list/list_fixture.h"
#include "records/records_links.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>
#include <QPlainTextEdit>
#include <map>

namespace {

class EquipCommandsTest : public listtest::ListTest {
protected:
    mdlLinks::KeepLinks<RecordsLinks> keepRecords{mdlLinks::Records()};
    std::function<long(frmDocument&)> keptPicker = mdlDoc::ParentPicker();

    void SetUp() override {
        ListTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        mdlDoc::InstallEquipCommands();
        mdlDoc::InstallEquipCommands(); // installed once only
    }
    void TearDown() override {
        mdlDoc::ParentPicker() = keptPicker;
        ListTest::TearDown();
    }
    // Selects the records' rows as a user does, and checks the window sees exactly them.
    static void selectRecords(frmDocument& w, const QList<qint64>& ids) {
        ListTest::selectRecords(w, ids);
        ASSERT_EQ(w.SelectedRecordIDs().size(), ids.size());
    }
    static QString cell(frmDocument& w, qint64 id, const char* key) {
        const int c = w.grdPage->ColIndex(QString::fromLatin1(key));
        return c < 0 ? QStringLiteral("<no column>") : w.grdPage->TextMatrix(w.FindRecordRow(id), c);
    }
    QStringList column(const char* col) {
        QStringList out;
        auto rs = conn().OpenRecordset(QStringLiteral("Select %1 From EquipMent Order By ID").arg(QLatin1String(col)));
        for (; rs && !rs->EOF_(); rs->MoveNext()) out << rs->Value(0).toString();
        return out;
    }
};

} // namespace

TEST_P(EquipCommandsTest, TheUserRenumbersTwoSelectedRows) {
    ASSERT_NO_FATAL_FAILURE(equipment(4));
    auto w = openLedger();
    ASSERT_EQ(w->RecordCount(), 4);
    ASSERT_NO_FATAL_FAILURE(selectRecords(*w, {2, 3}));
    vrtest::ModalScript answer("dlgReCode", [](QWidget* d) {
        auto* dlg = qobject_cast<dlgReCode*>(d);
        ASSERT_TRUE(dlg);
        QTest::mouseClick(dlg->optRange[1], Qt::LeftButton); // 选定行
        dlg->txtPreCode->setText(QStringLiteral("设"));
        dlg->txtCodeLen->setText(QStringLiteral("3"));
        dlg->chkStartNo->setChecked(true);
        dlg->txtStartNo->setText(QStringLiteral("41"));
        QTest::mouseClick(dlg->cmdOk, Qt::LeftButton);
    });
    w->WinCmdMsg(1159);
    EXPECT_EQ(answer.shown, 1);
    EXPECT_EQ(column("Code"), (QStringList{"E1", "设041", "设042", "E4"}));
    EXPECT_EQ(cell(*w, 2, "Code"), QStringLiteral("设041"));
    EXPECT_EQ(cell(*w, 3, "Code"), QStringLiteral("设042"));
    EXPECT_EQ(cell(*w, 4, "Code"), QStringLiteral("E4"));
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.LastPrompt().toStdString();
}

TEST_P(EquipCommandsTest, CommandsWithoutTheExecuteRightChangeNothing) {
    ASSERT_NO_FATAL_FAILURE(equipment(3));
    auto w = openLedger();
    ASSERT_NO_FATAL_FAILURE(selectRecords(*w, {1, 2}));
    const long own = 1801; // the ledger opened by a menu item of its own
    w->SetMsgID(own);
    struct Case {
        const char* what;
        std::map<long, QString> rights;
        long command;
        const char* says; // part of the refusal
    };
    const Case cases[] = {
        {"renumbering, record commands refused", {{1133, "AAAAA0A"}, {own, "AAAAAAA"}}, 1159, "没有对该操作的权限"},
        {"renumbering, the window's command refused", {{1133, "AAAAAAA"}, {own, "AAAAA0A"}}, 1159,
         "没有对该操作的权限"},
        {"departments", {{1133, "AAAAAAA"}, {own, "AAAAA0A"}}, -4, "需要有设备台账操作【执行】权限"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        listtest::SetRights(false, c.rights);
        boxes.Clear();
        vrtest::ModalScript never("dlgReCode", [](QWidget* d) {
            ADD_FAILURE() << "the renumbering dialog opened";
            d->close();
        });
        w->WinCmdMsg(c.command);
        QTest::qWait(20);
        ASSERT_EQ(boxes.Count(), 1);
        EXPECT_TRUE(boxes.LastPrompt().contains(QString::fromUtf8(c.says))) << boxes.LastPrompt().toStdString();
        EXPECT_TRUE(boxes.LastPrompt().contains(QStringLiteral("Admin")));
        EXPECT_EQ(column("Code"), (QStringList{"E1", "E2", "E3"}));
        EXPECT_EQ(column("UseDepartment"), (QStringList{"", "", ""}));
    }
}

TEST_P(EquipCommandsTest, DepartmentsFollowTheGroups) {
    ASSERT_NO_FATAL_FAILURE(equipment(3)); // 1, 2 in 生产设备, 3 in 蒸汽锅炉
    auto w = openLedger();
    w->WinCmdMsg(-4);
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("批量修改成功！"));
    EXPECT_EQ(column("UseDepartment"), (QStringList{"生产设备", "生产设备", "蒸汽锅炉"}));
}

TEST_P(EquipCommandsTest, ParentsAreSetAndClearedOnTheSelectedRows) {
    ASSERT_NO_FATAL_FAILURE(equipment(4));
    auto w = openLedger();
    const int codeCol = w->grdPage->ColIndex(QStringLiteral("Code"));
    ASSERT_GE(codeCol, 1);
    ASSERT_NO_FATAL_FAILURE(selectRecords(*w, {2, 4}));
    const QStringList before = column("ParentID");

    // Without the record picker the command says so and changes nothing.
    mdlDoc::ParentPicker() = nullptr;
    w->WinCmdMsg(25);
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("【选择父节点】功能暂未提供。"));
    // A record picked as its own parent is refused; nothing picked does nothing.
    for (long picked : {4L, 0L}) {
        boxes.Clear();
        mdlDoc::ParentPicker() = [picked](frmDocument&) { return picked; };
        w->WinCmdMsg(25);
        EXPECT_EQ(boxes.Count(), picked ? 1 : 0);
    }
    EXPECT_EQ(column("ParentID"), before);

    int picks = 0;
    mdlDoc::ParentPicker() = [&](frmDocument& from) {
        ++picks;
        EXPECT_EQ(&from, w.get());
        return 1L;
    };
    boxes.Clear();
    w->WinCmdMsg(25);
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("已经重新设置父节点，请重新打开后查看！"));
    EXPECT_EQ(column("ParentID"), (QStringList{before[0], "1", before[2], "1"}));
    for (qint64 id : {2, 4}) {
        const int r = w->FindRecordRow(id);
        EXPECT_EQ(w->grdPage->RowOutlineLevel(r), 1) << id;
        EXPECT_TRUE(w->grdPage->Cell(vgrid::CellSetting::Picture, r, codeCol).isValid()) << id;
    }
    EXPECT_EQ(w->grdPage->RowOutlineLevel(w->FindRecordRow(3)), 0);

    boxes.Clear();
    w->WinCmdMsg(26);
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("已经清除选中行的父节点了！"));
    EXPECT_EQ(column("ParentID"), (QStringList{before[0], "0", before[2], "0"}));
    for (qint64 id : {2, 4}) EXPECT_EQ(w->grdPage->RowOutlineLevel(w->FindRecordRow(id)), 0) << id;
}

TEST_P(EquipCommandsTest, AnAssetIsSplitOnlyWhenItHasPiecesAndIsNotScrapped) {
    ASSERT_NO_FATAL_FAILURE(equipment(7));
    struct Case {
        qint64 id;
        QVariant amount, delFlag;
        const char* says;
    };
    const Case cases[] = {
        {1, 1, 0, "资产拆分资产数量必须大于1"},
        {2, 0, 0, "资产拆分资产数量必须大于1"},
        {3, QVariant(), 0, "资产拆分资产数量必须大于1"},
        {4, 1.5, 1, "资产拆分资产数量必须大于1"}, // the quantity is checked first
        {5, 3, 1, "已经报废资产不能再拆分"},
        {6, 2, QVariant(), "【资产拆分】功能暂未提供。"},
        {7, 2, 0, "【资产拆分】功能暂未提供。"},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Update EquipMent Set Amount=?, DelFlag=? Where ID=?"),
                                    {c.amount, c.delFlag, c.id}))
            << conn().LastError().toStdString();
    vrtest::TestProgramDir logDir;
    auto w = openLedger();
    const int idCol = w->grdPage->ColIndex(QStringLiteral("ID"));
    // A row without its record's ID ends the command in the error log, under its own name only.
    const int first = w->FindRecordRow(1);
    w->grdPage->SetTextMatrix(first, idCol, QString());
    w->grdPage->Select(first, idCol);
    boxes.Clear();
    w->WinCmdMsg(1855);
    w->grdPage->SetTextMatrix(first, idCol, QStringLiteral("1"));
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.LastPrompt().toStdString();
    EXPECT_TRUE(logDir.ErrorLog().contains("ProcEquipSplit()")) << logDir.ErrorLog().toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        boxes.Clear();
        w->grdPage->Select(w->FindRecordRow(c.id), idCol);
        w->WinCmdMsg(1855);
        EXPECT_EQ(boxes.LastPrompt(), QString::fromUtf8(c.says));
        ASSERT_TRUE(w->mAdoRs);
        EXPECT_EQ(w->mAdoRs->Value(QStringLiteral("ID")).toLongLong(), c.id);
    }

    // With the split dialog: a saved split loads the list again, a cancelled one does not.
    int loads = 0;
    QObject::connect(w.get(), &frmDocument::ListLoaded, [&](bool) { ++loads; });
    for (int answer : {2, 1}) {
        SCOPED_TRACE(answer);
        boxes.Clear();
        loads = 0;
        qint64 handed = 0;
        long kind = 0;
        mdlLinks::Records().splitEquip = [&](std::shared_ptr<vdb::Recordset> rs, long gridType, QWidget*) {
            handed = rs->Value(QStringLiteral("ID")).toLongLong();
            kind = gridType;
            return answer;
        };
        w->grdPage->Select(w->FindRecordRow(7), idCol);
        w->WinCmdMsg(1855);
        EXPECT_EQ(handed, 7);
        EXPECT_EQ(kind, w->GetGridTye());
        EXPECT_EQ(loads, answer == 1 ? 1 : 0);
        EXPECT_TRUE(boxes.Messages().empty()) << boxes.LastPrompt().toStdString();
    }
}

TEST_P(EquipCommandsTest, ScrapOpensTheFormAndFilesTheAssetOnlyOnceSaved) {
    ASSERT_NO_FATAL_FAILURE(equipment(3));
    auto w = openLedger();
    vgrid::FlexGrid* g = w->grdPage;
    const int idCol = g->ColIndex(QStringLiteral("ID"));
    const auto filed = [&] {
        QStringList out;
        auto rs = conn().OpenRecordset(QStringLiteral("Select ID, Code, Remark From Equip_BF Order By ID"));
        for (; rs && !rs->EOF_(); rs->MoveNext())
            out << rs->Value(0).toString() + u'|' + rs->Value(1).toString() + u'|' + rs->Value(2).toString();
        return out;
    };
    // The scrap form as the user fills it: each remark typed is saved, then the form is left with
    // 取消 (with no remark, at once).
    int shown = 0;
    QStringList remarks;
    QStringList filedAtSave;
    mdlLinks::Records().runModal = [&](QDialog& d) {
        ++shown;
        auto* dlg = qobject_cast<dlgInputEx*>(&d);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->mlngGridType, 5010);
        EXPECT_EQ(dlg->mlngOperType, 3);
        ControlItem* remark = dlg->mCtrlItems->GetItem(QStringLiteral("Remark"));
        ASSERT_TRUE(remark && remark->txtBoxMul);
        dlg->show();
        // The scrap date is required.
        dlg->mCtrlItems->GetItem(QStringLiteral("DelDate"))->dtp->setDate(QDate::currentDate());
        for (const QString& r : remarks) {
            remark->txtBoxMul->selectAll();
            QTest::keyClicks(remark->txtBoxMul, r); // typed as the user types
            ASSERT_TRUE(dlg->ProcSave(false));
            filedAtSave << filed().join(u',');
        }
        dlg->ProcCancel(); // leaves without asking
    };

    // No current record: told, no form, nothing filed.
    g->Select(0, idCol);
    w->WinCmdMsg(1151);
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("请选定要报废的资产设备！"));
    EXPECT_EQ(shown, 0);

    g->Select(w->FindRecordRow(2), idCol);
    // Without the delete right: refused, no form. The second form asks the record commands' right
    // and then the window's own; the first asks the window's own alone.
    const long own = 1801;
    w->SetMsgID(own);
    struct RightCase {
        const char* what;
        std::map<long, QString> rights;
        bool refused;
    };
    const RightCase rightCases[] = {
        {"both refused", {{1133, "AAA0AAA"}, {own, "AAA0AAA"}}, true},
        {"the window's own refused", {{1133, "AAAAAAA"}, {own, "AAA0AAA"}}, true},
        {"record commands refused", {{1133, "AAA0AAA"}, {own, "AAAAAAA"}}, listtest::OnSecondForm()},
    };
    for (const RightCase& c : rightCases) {
        SCOPED_TRACE(c.what);
        listtest::SetRights(false, c.rights);
        boxes.Clear();
        const int before = shown;
        w->WinCmdMsg(1151);
        EXPECT_EQ(boxes.Count(), c.refused ? 1 : 0);
        EXPECT_EQ(shown - before, c.refused ? 0 : 1);
        shown = before;
    }
    w->SetMsgID(0);
    listtest::SetRights(true, {});

    // Left without saving: nothing filed.
    boxes.Clear();
    w->WinCmdMsg(1151);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(filed(), QStringList{});
    EXPECT_EQ(boxes.Count(), 0);
    // A save files the row as saved at once, and the copy stays when the form is then left with
    // 取消; a later scrap of the same asset replaces it.
    remarks = {QStringLiteral("broken")};
    w->WinCmdMsg(1151);
    EXPECT_EQ(filedAtSave, QStringList{"2|E2|broken"});
    EXPECT_EQ(filed(), QStringList{"2|E2|broken"});
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update EquipMent Set Code='E2-旧' Where ID=2")));
    remarks = {QStringLiteral("sold")};
    w->WinCmdMsg(1151);
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(filed(), QStringList{"2|E2-旧|sold"});
    ASSERT_TRUE(w->mAdoRs);
    EXPECT_EQ(w->mAdoRs->Value(QStringLiteral("ID")).toLongLong(), 2);
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.LastPrompt().toStdString();
}

TEST_P(EquipCommandsTest, APageSizeThatIsNoNumberShowsTenRows) {
    ASSERT_NO_FATAL_FAILURE(equipment(25));
    auto w = openLedger();
    for (const char* text : {"abc", "0"}) {
        SCOPED_TRACE(text);
        w->txtPageSize->setText(QString::fromLatin1(text));
        EXPECT_EQ(w->PageSize(), 0); // taken as typed, the list stays
        ASSERT_TRUE(w->LoadMainRSToGrid({}, 0));
        listtest::SettleList(*w);
        EXPECT_EQ(w->PageSize(), 10);
        EXPECT_EQ(w->PageCount(), 3);
        EXPECT_EQ(w->grdPage->Rows() - w->grdPage->FixedRows(), 10);
    }
}

VR_INSTANTIATE_LIST_FORMS_TEST(EquipCommandsTest);

namespace {

// The registered-assets list as the program opens it, its links installed: a row clicked, the right
// button pressed on the list and an entry of its menu clicked.
class AssetListMenuTest : public listtest::ListTest {
protected:
    listtest::ProgramLinksForTest links;
    MsgBoxCapture answers; // after the program's links, which bring the message window

    std::unique_ptr<frmDocument> openRegisteredAssets() {
        auto w = std::make_unique<frmDocument>();
        w->InitEx(5301, QStringLiteral("DBTblList"), nullptr);
        w->SetLoadAll(1);
        w->resize(1000, 700);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        EXPECT_TRUE(listtest::SettleList(*w));
        return w;
    }
    // While the list's menu shows, the entry of the id is clicked; false when the menu had none.
    static bool chooseFromMenu(frmDocument& w, long id) {
        bool chosen = false;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* a : menu->actions())
                if (!chosen && !a->isSeparator() && a->isEnabled() && a->data().toLongLong() == id) {
                    chosen = true;
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                }
            if (menu->isVisible()) menu->close();
        });
        QWidget* target = w.grdPage->viewport();
        const QPoint at(8, 8);
        QContextMenuEvent press(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &press);
        QApplication::processEvents();
        return chosen;
    }
};

} // namespace

// 自动生成资产明细 on an asset of more than 100,000 pieces makes a unit row for every piece, of the
// clicked asset only.
TEST_P(AssetListMenuTest, UnitRowsOfALargeAssetFromTheListsMenu) {
    ASSERT_TRUE(conn().ExecuteP(
        QStringLiteral("Insert Into EquipMent (ID, Code, Name, GroupID, Amount, AuthStatus, Address, CKName) "
                       "Values (1, 'A01', '货架', 1, 100001, '未提交/未通过', '一号库', '主仓'), "
                       "(2, 'B01', '推车', 1, 2, '未提交/未通过', Null, Null)"),
        {}))
        << conn().LastError().toStdString();
    auto w = openRegisteredAssets();
    ASSERT_EQ(w->GetGridTye(), 5301);
    ASSERT_NO_FATAL_FAILURE(listtest::ClickRecordRow(*w, 1));
    ASSERT_TRUE(chooseFromMenu(*w, 1829));
    EXPECT_EQ(answers.LastPrompt(), QStringLiteral("自动生成，共有 100001个资产！\r"));
    const auto read = [&](const char* sql) { return conn().Scalar(QString::fromUtf8(sql)).toString(); };
    EXPECT_EQ(read("Select Count(*) From Equip_MX Where ObjID=1"), QStringLiteral("100001"));
    EXPECT_EQ(read("Select Count(Distinct BarCode) From Equip_MX"), QStringLiteral("100001"));
    EXPECT_EQ(read("Select ObjID From Equip_MX Where BarCode='A01100001'"), QStringLiteral("1"));
    EXPECT_EQ(read("Select Count(*) From Equip_MX Where Address='一号库' And CKName='主仓' And Amount=1"),
              QStringLiteral("100001"));
}

VR_INSTANTIATE_DB_TEST(AssetListMenuTest);
