// The designer as an administrator meets it: the kinds of a module, cell edits that write the kind
// rows, the preview, OK and Close, the refusal of other users, and group mode with its styles.
#include "app/tool_buttons.h"
#include "design_fixture.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_widgets.h"
#include "records/input/dlg_input_ex.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>

namespace designtest {
namespace {

class DesignerWindow : public DesignTest {};

TEST_P(DesignerWindow, AnotherUserIsRefusedAndTheCallerReadsClose) {
    // The rights are replaced before the designer is built, so the refusal is in force for the
    // direct call and for the group link further down.
    shelltest::SetRights(false, {{1073, QStringLiteral("N")}, {1249, QStringLiteral("N")}});
    dlgDBStyle d;
    d.mRet = 1; // left from an earlier OK
    d.InitEx(6020, 106, QStringLiteral("DBTblDftRpt"));
    // The return value and mRet must both become 2, so the stale 1 cannot pass for an OK. The
    // shown counter staying at 0 proves that no dialog ran, only the message box.
    EXPECT_EQ(d.ShowModalOver(nullptr), 2);
    EXPECT_EQ(d.mRet, 2);
    EXPECT_EQ(script().shown, 0);
    ASSERT_EQ(boxes().Count(), 1);
    EXPECT_TRUE(boxes().LastPrompt().contains(QStringLiteral("只有管理员才有此权限")));
    // The group-layout link hands nothing back then.
    EXPECT_FALSE(mdlLinks::Records().pickGroupGridType(nullptr, 6020, 106, 6020, 0, QStringLiteral("组")));
}

TEST_P(DesignerWindow, TheModuleKindsAreListedWithTheCurrentOneChosen) {
    auto d = openDesigner(6020, 106);
    vgrid::FlexGrid* g = d->grdPage;
    EXPECT_EQ(d->cmbType->currentText(), QStringLiteral("设备台账"));
    // Header rows are part of Rows(), so FixedRows() is taken off before comparing with the number
    // of kinds stored for the module.
    EXPECT_EQ(g->Rows() - g->FixedRows(),
              count(QStringLiteral("DBTblList"), QStringLiteral("SoftID=106"), {}));
    const int r = rowOf(g, 6020);
    ASSERT_GE(r, 0);
    EXPECT_EQ(g->Row(), r);
    EXPECT_EQ(g->TextMatrix(r, g->ColIndex(QStringLiteral("Caption"))), QStringLiteral("设备台账"));
    EXPECT_TRUE(g->ColHidden(g->ColIndex(QStringLiteral("ParentID"))));
    EXPECT_EQ(d->mstrTblName, QStringLiteral("EquipMent"));
    // The first brackets are empty because no group was set; group mode puts the group's name
    // there.
    EXPECT_EQ(d->lblMsg->text(), QStringLiteral("分组【】录入界面格式【6020】"));
    // A new designer starts without the preview; loaded again, its kind's table is known.
    EXPECT_FALSE(d->ToolBarButton(QStringLiteral("PrintPreview"))->isVisible());
    reloadDesigner(*d);
    EXPECT_TRUE(d->ToolBarButton(QStringLiteral("PrintPreview"))->isVisible());

    // Another row becomes current: its table and the status line follow.
    const int other = rowOf(g, 6003);
    ASSERT_GE(other, 0);
    g->SetRow(other);
    // Lets work queued by the row change finish before the table name and status line are read.
    QApplication::processEvents();
    EXPECT_EQ(d->GetSelObj(), 6003);
    EXPECT_EQ(d->mstrTblName, QStringLiteral("Equip_WX"));
    EXPECT_EQ(d->lblMsg->text(), QStringLiteral("分组【】录入界面格式【6003】"));
}

// The cases run in order on one row of one designer, so an accepted value is the starting point of
// the next case for the same column. After Rows takes 12, for example, the refused "abc" has to
// leave 12 behind.
TEST_P(DesignerWindow, CellEditsWriteTheKindRowByColumnKind) {
    auto d = openDesigner(6020, 106);
    vgrid::FlexGrid* g = d->grdPage;
    const int r = rowOf(g, 6020);
    ASSERT_GE(r, 0);
    struct Case {
        const char* key;
        QString typed;
        QVariant stored; // invalid: refused without a word, the row stays, the cell keeps the text
    };
    // The Rows limits are those of a signed 32-bit integer: 2147483647 is the largest value and is
    // stored, while -2147483649 is one below the smallest and is refused. AutoCode is a flag: "1"
    // is stored as -1, "2" and "0" as 0, and the word True is refused.
    const Case cases[] = {
        {"Caption", QStringLiteral("设备 'A' 台账"), QStringLiteral("设备 'A' 台账")},
        {"PreCode", QStringLiteral("x'); Delete From DBTblList; --"),
         QStringLiteral("x'); Delete From DBTblList; --")},
        {"Rows", QStringLiteral("12"), 12},
        {"Rows", QStringLiteral("abc"), QVariant()},
        // Numbers no integer column holds are refused, not stored through an overflowing conversion.
        {"Rows", QStringLiteral("1e30"), QVariant()},
        {"Rows", QStringLiteral("inf"), QVariant()},
        {"Rows", QStringLiteral("nan"), QVariant()},
        {"Rows", QStringLiteral("-2147483649"), QVariant()},
        {"Rows", QStringLiteral("2147483647"), 2147483647},
        {"RowHeight", QStringLiteral("1 Where 1=1"), QVariant()},
        {"AutoCode", QStringLiteral("1"), -1},
        {"AutoCode", QStringLiteral("2"), 0},
        {"AutoCode", QStringLiteral("0"), 0},
        {"AutoCode", QStringLiteral("True"), QVariant()},
        {"ParentID", QStringLiteral("7"), 7},
        {"ParentID", QStringLiteral("0"), 0},
        {"tblName", QStringLiteral("Equip_WX"), QStringLiteral("Equip_WX")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.typed.toStdString());
        const QString key = QLatin1String(c.key);
        const QString column =
            QStringLiteral("Select ") + key + QStringLiteral(" From DBTblList Where ID=6020");
        // Read anew for every case because earlier cases change the same columns.
        const QVariant before = cfgScalar(column);
        const QString cellBefore = g->TextMatrix(r, g->ColIndex(key));
        boxes().Clear();
        typeInto(g, r, key, c.typed);
        if (c.stored.isValid()) {
            EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
            // Compared as text, so the integer type the database driver returns does not matter.
            EXPECT_EQ(cfgScalar(column).toString(), c.stored.toString());
            // The cell shows what was typed, not what was stored: for AutoCode "1" the cell reads
            // 1 while the row holds -1.
            EXPECT_EQ(g->TextMatrix(r, g->ColIndex(key)), c.typed);
        } else {
            EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
            EXPECT_EQ(cfgScalar(column), before);
            EXPECT_EQ(g->TextMatrix(r, g->ColIndex(key)), c.typed);
            // A refused text stays in the grid, so the old one is put back by hand. Otherwise the
            // next case for this column would take the refused text as its cellBefore.
            g->SetTextMatrix(r, g->ColIndex(key), cellBefore);
        }
    }
    // The PreCode case typed a Delete statement; the kinds still being there shows it was stored
    // as plain text and not run.
    EXPECT_GT(count(QStringLiteral("DBTblList"), QStringLiteral("1=1"), {}), 1);
    // The new table is the current kind's table.
    EXPECT_EQ(d->mstrTblName, QStringLiteral("Equip_WX"));
    // The ID is not edited in the list.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The editor of the last case may still be waiting for its deferred deletion, which the call
    // above carries out. Without a null editor here, the null check after EditCell() would say
    // nothing about the ID column.
    ASSERT_EQ(g->EditWindow(), nullptr);
    g->SetRow(r);
    g->SetCol(g->ColIndex(QStringLiteral("ID")));
    g->EditCell();
    EXPECT_EQ(g->EditWindow(), nullptr);
}

TEST_P(DesignerWindow, TheTemplateButtonWritesTheKindRowByItsID) {
    // Another kind whose OrderType happens to be this kind's ID keeps its template.
    execCfg(QStringLiteral("Update DBTblList Set OrderType=6020, RptFileName='keep' Where ID=6003"));
    auto d = openDesigner(6020, 106);
    vgrid::FlexGrid* g = d->grdPage;
    const int r = rowOf(g, 6020);
    // An empty path cancels the dialog. The asked counter proves the dialog did come up, and the
    // value read afterwards is the one the next pick must change.
    files->path.clear();
    clickCellButton(g, r, QStringLiteral("RptFileName"));
    EXPECT_EQ(files->asked, 1);
    const QVariant before = cfgScalar(QStringLiteral("Select RptFileName From DBTblList Where ID=6020"));
    // Nothing in this test creates this file, so the kind list evidently stores the base name
    // without needing the file to exist. The apostrophe and the space must reach the column
    // unchanged.
    files->path = QStringLiteral("/elsewhere/设备's 卡片.tab");
    clickCellButton(g, r, QStringLiteral("RptFileName"));
    EXPECT_EQ(cfgScalar(QStringLiteral("Select RptFileName From DBTblList Where ID=6020")).toString(),
              QStringLiteral("设备's 卡片"));
    EXPECT_NE(before.toString(), QStringLiteral("设备's 卡片"));
    EXPECT_EQ(g->TextMatrix(r, g->ColIndex(QStringLiteral("RptFileName"))), QStringLiteral("设备's 卡片"));
    EXPECT_EQ(cfgScalar(QStringLiteral("Select RptFileName From DBTblList Where ID=6003")).toString(),
              QStringLiteral("keep"));
    EXPECT_FALSE(d->windowFlags() & Qt::WindowStaysOnTopHint);

    // A write the database refuses is logged only; the cell shows the name chosen.
    boxes().Clear();
    files->path = QStringLiteral("/elsewhere/新卡片.tab");
    // The pick's first statement fails. From here the cell and the row disagree on purpose: the
    // cell shows 新卡片 while the row keeps 设备's 卡片.
    cfg().SetFailAfter(1);
    clickCellButton(g, r, QStringLiteral("RptFileName"));
    cfg().SetFailAfter(0);
    EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(cfgScalar(QStringLiteral("Select RptFileName From DBTblList Where ID=6020")).toString(),
              QStringLiteral("设备's 卡片"));
    EXPECT_EQ(g->TextMatrix(r, g->ColIndex(QStringLiteral("RptFileName"))), QStringLiteral("新卡片"));
}

TEST_P(DesignerWindow, PreviewShowsTheEntryFormOfTheCurrentKind) {
    auto d = openDesigner(6020, 106);
    dlgInputEx* seen = nullptr;
    int fields = 0;
    bool hasName = false;
    long kind = 0;
    // The step is queued before the click because the preview is modal and is handled inside it.
    // Kind, field count and the Name lookup are copied out while the dialog is alive; afterwards
    // seen serves only for comparison with null.
    script().steps.push_back([&](QDialog& dlg) {
        seen = qobject_cast<dlgInputEx*>(&dlg);
        if (!seen) return;
        kind = seen->mlngGridType;
        fields = seen->mCtrlItems ? seen->mCtrlItems->Count() : 0;
        hasName = seen->mCtrlItems && seen->mCtrlItems->GetItem(QStringLiteral("Name"));
        dlg.reject();
    });
    const QVariant records = conn().Scalar(QStringLiteral("Select Count(*) From EquipMent"));
    // The preview button is hidden on a newly opened designer, so a reload is needed before it can
    // be clicked.
    reloadDesigner(*d);
    click(d->ToolBarButton(QStringLiteral("PrintPreview")));
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(kind, 6020);
    // A lower bound, because the form may hold more controls than the kind has field rows.
    EXPECT_GE(fields, count(QStringLiteral("DBTblField"), QStringLiteral("ObjID=6020"), {}));
    EXPECT_TRUE(hasName);
    EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
    // No record was added by the preview.
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From EquipMent")), records);
    // A table that cannot be opened shows no preview and says nothing.
    seen = nullptr;
    // Sets the current table directly to one that does not exist. seen was reset just before, and
    // no further step is queued, so a preview that still opened would not go through the step
    // above.
    d->mstrTblName = QStringLiteral("NoSuchTable");
    click(d->ToolBarButton(QStringLiteral("PrintPreview")));
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
}

TEST_P(DesignerWindow, OkChecksForFieldsPlacedTwiceAndCloseGivesTwo) {
    // Adds a second field with the code Name to the kind, at row 40 and column 2, the very
    // position and title the message has to quote.
    execCfg(QStringLiteral("Insert Into DBTblField (GridType, ObjID, Row, Col, Code, Title) "
                           "Values (6020, 6020, 40, 2, 'Name', '名称二')"));
    long result = 0;
    script().steps.push_back([&](QDialog& dlg) {
        // The cast relies on DesignRecordKind opening a dlgDBStyle. The step is queued first
        // because that call returns only once the dialog has closed.
        auto& d = static_cast<dlgDBStyle&>(dlg);
        click(d.ToolBarButton(QStringLiteral("OK")));
        EXPECT_TRUE(d.isVisible());
        EXPECT_NE(d.mRet, 1);
        ASSERT_EQ(boxes().Count(), 1);
        EXPECT_TRUE(boxes().LastPrompt().startsWith(QStringLiteral("设计出现重复字段,请根据提示信息修改")));
        EXPECT_TRUE(boxes().LastPrompt().contains(QStringLiteral(" 在第[40行，第2列]字段[Name名称二] ！")));
        // The duplicate is removed behind the open dialog's back. The second OK then succeeds,
        // which shows that the check reads the stored fields at each click and does not reuse its
        // first finding.
        ASSERT_TRUE(cfg().Execute(QStringLiteral("Delete From DBTblField Where ObjID=6020 And Row=40")));
        click(d.ToolBarButton(QStringLiteral("OK")));
        EXPECT_FALSE(d.isVisible());
    });
    result = mdlDesign::DesignRecordKind(nullptr, 6020, 106);
    EXPECT_EQ(result, 1);

    script().steps.push_back([&](QDialog& dlg) {
        click(static_cast<dlgDBStyle&>(dlg).ToolBarButton(QStringLiteral("Close")));
        EXPECT_FALSE(dlg.isVisible());
    });
    // Close returns 2, the same value a refused user gets, so callers can treat anything but 1 as
    // no change confirmed.
    EXPECT_EQ(mdlDesign::DesignRecordKind(nullptr, 6020, 106), 2);
}

TEST_P(DesignerWindow, GroupModeListsTheBaseAndItsStylesAndAddsAndDeletesStyles) {
    std::optional<int> picked;
    // The whole scenario runs inside the modal dialog, because pickGroupGridType hands back a
    // result only after it closes. The steps build on each other: a refused add, an add, a refused
    // delete, a delete, and finally a choice.
    script().steps.push_back([&](QDialog& dlg) {
        auto& d = static_cast<dlgDBStyle&>(dlg);
        vgrid::FlexGrid* g = d.grdPage;
        EXPECT_FALSE(d.cmbType->isVisible());
        EXPECT_EQ(d.lblMsg->text(), QStringLiteral("请为分组【客户甲】选择录入界面格式【2083】"));
        QList<long> ids;
        QList<int> levels;
        for (int r = g->FixedRows(); r < g->Rows(); ++r) {
            // A row's data holds the kind's ID, and the outline level tells the base (0) from its
            // styles (1).
            ids << g->RowData(r).toLongLong();
            levels << g->RowOutlineLevel(r);
        }
        EXPECT_EQ(ids, (QList<long>{2011, 2082, 2083, 2087}));
        EXPECT_EQ(levels, (QList<int>{0, 1, 1, 1}));
        EXPECT_EQ(g->Row(), rowOf(g, 2083));

        // On a style: its menu offers the three commands; on the base only two.
        auto captions = [&] {
            QStringList c;
            // The returned menu is kept in a variable so that it and its actions stay alive while
            // their texts are read.
            const auto shown = d.ShowPopupMenu(0, false);
            for (QAction* a : shown->actions())
                c << a->text();
            return c;
        };
        EXPECT_EQ(captions(), (QStringList{"显示隐藏列", "增加录入界面样式", "删除界面录入样式"}));
        // The base is the first row below the header. It has no delete command, so index 2 of the
        // menu exists on styles alone.
        g->SetRow(g->FixedRows());
        EXPECT_EQ(captions(), (QStringList{"显示隐藏列", "增加录入界面样式"}));

        // An add the database refuses is logged only.
        boxes().Clear();
        // The first statement of the add fails; the missing row 201104 then shows that nothing was
        // listed without being stored.
        cfg().SetFailAfter(1);
        d.ShowPopupMenu(0, false)->actions().at(1)->trigger();
        cfg().SetFailAfter(0);
        QApplication::processEvents();
        EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
        EXPECT_EQ(rowOf(g, 201104), -1);

        // Add a style: the copy is listed and current.
        auto menu = d.ShowPopupMenu(0, false);
        menu->actions().at(1)->trigger();
        QApplication::processEvents();
        const int added = rowOf(g, 201104);
        // The list is searched by ID after the events have run, and a missing row ends the step
        // before it could be used as an index.
        ASSERT_GE(added, 0) << "rows " << g->Rows();
        EXPECT_EQ(g->Row(), added);
        EXPECT_EQ(d.GetSelObj(), 201104);
        EXPECT_EQ(g->RowOutlineLevel(added), 1);
        // The copy hangs below the base 2011 and not below the style that was current, which is
        // why its outline level is 1 like the others.
        EXPECT_EQ(cfgScalar(QStringLiteral("Select ParentID From DBTblList Where ID=201104")).toInt(), 2011);

        // A delete the database refuses is asked, logged and leaves the style; nothing more is said.
        g->Select(added, 1, added, 1);
        boxes().Clear();
        boxes().Queue({vbYes});
        cfg().SetFailAfter(3); // past the look-up of groups that use the style, into the deletes
        d.ShowPopupMenu(0, false)->actions().at(2)->trigger();
        cfg().SetFailAfter(0);
        QApplication::processEvents();
        EXPECT_EQ(boxes().Count(), 1);
        // The failure hits in the middle of the deletes, and the style row must still be there.
        // The single box is the question itself.
        EXPECT_EQ(count(QStringLiteral("DBTblList"), QStringLiteral("ID=201104"), {}), 1);

        // Delete it again: asked, then gone from the list and the tables.
        g->SetRow(rowOf(g, 201104));
        g->Select(rowOf(g, 201104), 1, rowOf(g, 201104), 1);
        boxes().Queue({vbYes});
        menu = d.ShowPopupMenu(0, false);
        menu->actions().at(2)->trigger();
        QApplication::processEvents();
        EXPECT_EQ(rowOf(g, 201104), -1);
        EXPECT_EQ(count(QStringLiteral("DBTblList"), QStringLiteral("ID=201104"), {}), 0);
        // A style also owns its rows in GridList, and they have to go with it.
        EXPECT_EQ(count(QStringLiteral("GridList"), QStringLiteral("GridType=201104"), {}), 0);

        // OK returns whichever style is current, so 2087 must come back although the dialog was
        // opened with 2083.
        g->SetRow(rowOf(g, 2087));
        QApplication::processEvents();
        click(d.ToolBarButton(QStringLiteral("OK")));
    });
    picked = mdlLinks::Records().pickGroupGridType(nullptr, 2011, 2, 2011, 2083, QStringLiteral("客户甲"));
    // An empty optional means nothing was chosen, so its presence is asserted before the value is
    // read.
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(*picked, 2087);
}

// A module without its SoftParm row leaves the module list empty: nothing is chosen there, so the
// kind list stays empty, in group mode too.
TEST_P(DesignerWindow, AModuleWithoutItsEntryListsNoKinds) {
    // The module number is read from the kind's row, so the deleted SoftParm entry is certain to
    // be the one this kind belongs to.
    const long long module = cfgScalar(QStringLiteral("Select SoftID From DBTblList Where ID=2011")).toLongLong();
    execCfg(QStringLiteral("Delete From SoftParm Where SoftID=%1").arg(module));
    auto d = std::make_unique<dlgDBStyle>();
    d->InitEx(2011, module, QStringLiteral("DBTblDftRpt"));
    d->SetGroupType(2011, 2082, QStringLiteral("组"));
    // InitEx and SetGroupType come first because Load fills the lists from the kind and group they
    // set. It must still succeed with nothing to list, and the kind grid is left with its header
    // alone.
    ASSERT_TRUE(d->Load());
    EXPECT_EQ(d->cmbType->count(), 0);
    EXPECT_EQ(d->grdPage->Rows(), d->grdPage->FixedRows());
}

TEST_P(DesignerWindow, AStyleThatGroupsUseIsNotDeleted) {
    // TableGroup tells the designer which table holds the groups that refer to a style. Two rows
    // with GridType 2082 give the "2" in the expected message.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Create Table T_KindGroup (ID Integer, GridType Integer)")));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into T_KindGroup (ID, GridType) Values (1, 2082)")));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into T_KindGroup (ID, GridType) Values (2, 2082)")));
    execCfg(QStringLiteral("Update DBTblList Set TableGroup='T_KindGroup' Where ID=2082"));
    auto d = std::make_unique<dlgDBStyle>();
    d->InitEx(2011, 2, QStringLiteral("DBTblDftRpt"));
    d->SetGroupType(2011, 2082, QStringLiteral("组"));
    ASSERT_TRUE(d->Load());
    vgrid::FlexGrid* g = d->grdPage;
    const int r = rowOf(g, 2082);
    ASSERT_EQ(g->Row(), r);
    g->Select(r, 1, r, 1);
    // Yes is already queued should a question come, so the style surviving cannot be put down to a
    // declined confirmation.
    boxes().Queue({vbYes});
    d->CmdBars_Execute(7);
    EXPECT_TRUE(boxes().LastPrompt().contains(QStringLiteral("正被2个分组使用")))
        << boxes().LastPrompt().toStdString();
    EXPECT_EQ(count(QStringLiteral("DBTblList"), QStringLiteral("ID=2082"), {}), 1);
    // The list must be unchanged too: the style is still there and in the same row.
    EXPECT_EQ(rowOf(g, 2082), r);
}

TEST_P(DesignerWindow, GridSettingsNeedAKindAndHelpAndPlacementsAreKept) {
    // A module without kinds: nothing to set.
    auto empty = openDesigner(79, 79);
    EXPECT_EQ(empty->grdPage->Rows(), empty->grdPage->FixedRows());
    // With no kind listed there is no current one, so the button has to answer with a message
    // instead of opening the settings.
    click(mdlControl::ToolButton(empty->tbrTop2, QStringLiteral("GridSet")));
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("请选定要设置的表格！"));
    click(empty->ToolBarButton(QStringLiteral("Help")));
    EXPECT_EQ(boxes().LastPrompt(),
              QStringLiteral("注意 对于分组ID( GroupID )在设计字段时注意，注意不要随便删除！"));
    empty.reset();

    // The buttons without an action are offered, and a click on them does nothing.
    auto d = openDesigner(6020, 106);
    boxes().Clear();
    // Counted before the clicks, so that an Add or Delete that did act would show up as a changed
    // number of template rows.
    const int templates = d->grdProp->Rows();
    for (const char* key : {"Add", "Delete"}) {
        QAction* b = d->ToolBarButton(QString::fromLatin1(key));
        ASSERT_TRUE(b && b->isVisible() && b->isEnabled()) << key;
        click(b);
    }
    // The second group of buttons is read from the other toolbar through TopButton, so its tab is
    // made current first.
    d->TabPropEx->setCurrentIndex(1);
    for (const char* key : {"Edit", "Save", "PrintPreview", "Cancel", "Set"}) {
        QAction* b = d->TopButton(QString::fromLatin1(key));
        ASSERT_TRUE(b && b->isVisible() && b->isEnabled()) << key;
        click(b);
    }
    EXPECT_EQ(boxes().Count(), 0);
    EXPECT_EQ(d->grdProp->Rows(), templates);
    EXPECT_EQ(d->grdPage->Rows() - d->grdPage->FixedRows(),
              count(QStringLiteral("DBTblList"), QStringLiteral("SoftID=106"), {}));
    EXPECT_TRUE(d->isVisible());
    d.reset();

    // The chosen tab comes back next time.
    script().steps.push_back([&](QDialog& dlg) {
        auto& d = static_cast<dlgDBStyle&>(dlg);
        // The tab is changed in one dialog and read in a newly created one, so it has to be kept
        // outside the dialog object. Here the dialog is left through Close, which must be enough
        // to save it.
        d.TabPropEx->setCurrentIndex(1);
        click(d.ToolBarButton(QStringLiteral("Close")));
    });
    EXPECT_EQ(mdlDesign::DesignRecordKind(nullptr, 6020, 106), 2);
    // Starts at -1, which is no valid tab, so the check fails if the step never runs.
    int tab = -1;
    script().steps.push_back([&](QDialog& dlg) {
        tab = static_cast<dlgDBStyle&>(dlg).TabPropEx->currentIndex();
        dlg.reject();
    });
    EXPECT_EQ(mdlDesign::DesignRecordKind(nullptr, 6020, 106), 2);
    EXPECT_EQ(tab, 1);
}

// The same arguments are given to both designers and only SysDBVer differs: 13 keeps the Order
// tables, while 14 switches all three names to the DBTbl ones, even though OrderDftRpt was passed
// in.
TEST_P(DesignerWindow, OrderKindsUseTheirTablesByVersion) {
    gSession.SysDBVer = 13;
    dlgDBStyle old;
    old.Init(30, 0, QStringLiteral("OrderDftRpt"));
    EXPECT_EQ(old.mlngMode, 114);
    EXPECT_EQ(old.mTables.list, QStringLiteral("OrderList"));
    EXPECT_EQ(old.mTables.field, QStringLiteral("OrderField"));
    EXPECT_EQ(old.mTables.dftRpt, QStringLiteral("OrderDftRpt"));
    gSession.SysDBVer = 14;
    dlgDBStyle newer;
    newer.Init(30, 0, QStringLiteral("OrderDftRpt"));
    EXPECT_EQ(newer.mTables.list, QStringLiteral("DBTblList"));
    EXPECT_EQ(newer.mTables.field, QStringLiteral("DBTblField"));
    EXPECT_EQ(newer.mTables.dftRpt, QStringLiteral("DBTblDftRpt"));
    // An order kind of the old tables is listed with its module's kinds, the module read from its row.
    gSession.SysDBVer = 13;
    // Takes the lowest existing ID, so the test does not depend on one particular order kind being
    // in the data.
    const QVariant kind = cfgScalar(QStringLiteral("Select Min(ID) From OrderList"));
    ASSERT_TRUE(kind.isValid());
    const QVariant soft = cfgScalar(QStringLiteral("Select SoftID From OrderList Where ID=?"), {kind});
    dlgDBStyle d;
    // The module is passed as 0, so mlngSoftID can be right after Load only if it was read from
    // the kind's own row.
    d.Init(kind.toInt(), 0, QStringLiteral("OrderDftRpt"));
    ASSERT_TRUE(d.Load());
    EXPECT_EQ(d.mlngSoftID, soft.toInt());
    // A module without an entry in the module list leaves the kind list empty, so the rows are
    // compared only when the box has entries.
    if (d.cmbType->count() > 0) {
        EXPECT_EQ(d.grdPage->Rows() - d.grdPage->FixedRows(),
                  count(QStringLiteral("OrderList"), QStringLiteral("SoftID=?"), {soft}));
        EXPECT_EQ(d.GetSelObj(), kind.toInt());
    }
}

VR_INSTANTIATE_DB_TEST(DesignerWindow);

} // namespace
} // namespace designtest
