// The record list window as a user meets it: set up from the kind's rows, opened, paged, closed
// and opened again, on both engines.
#include "app/pane_sizes.h"
#include "app/toolbar_keys.h"
#include "core/settings_store.h"
#include "data/grid_source.h"
#include "data/grid_totals.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/list/frm_document.h"
#include "records/list/list_display.h"
#include "records/list/list_fixture.h"
#include "support/list_ready.h"
#include "support/wait.h"

#include <QAction>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTest>
#include <QThread>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <mutex>

namespace {

// What a widget's first paint showed: the grid's data rows, its first row's code, and whether the
// page bar was still greyed (the window's set-up not done).
class FirstPaint : public QObject {
public:
    FirstPaint(frmDocument& w) : m_w(w) { w.grdPage->viewport()->installEventFilter(this); }
    bool painted = false, pageRowEnabled = true;
    int rows = -1;
    QString code;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (painted || e->type() != QEvent::Paint) return false;
        painted = true;
        vgrid::FlexGrid* g = m_w.grdPage;
        rows = g->Rows() - g->FixedRows();
        const int c = g->ColIndex(QStringLiteral("Code"));
        if (rows > 0 && c >= 0) code = g->TextMatrix(g->FixedRows(), c);
        pageRowEnabled = m_w.tbrPage->isEnabled();
        return false;
    }

private:
    frmDocument& m_w;
};

class FrmDocumentTest : public listtest::ListTest {
protected:
    // The equipment list as the main window sets it up, not shown yet.
    static std::unique_ptr<frmDocument> mainList(long loadAll = 1) {
        auto w = std::make_unique<frmDocument>(listtest::FormName());
        w->SetSoftID(106);
        w->Init(106, nullptr);
        w->SetPropID(6);
        w->SetLoadAll(loadAll);
        w->resize(1000, 700);
        return w;
    }
    // The same, shown and set up.
    std::unique_ptr<frmDocument> openMain(long loadAll = 1) {
        auto w = mainList(loadAll);
        EXPECT_TRUE(vrtest::ShowSetUp(*w));
        return w;
    }
    // Runs the event loop until the list's count has arrived.
    static bool counted(frmDocument& w) {
        return QTest::qWaitFor([&] { return w.RecordCount() >= 0; }, vrtest::kWaitMs);
    }
    // Runs the event loop until every row of the page has arrived and is stored in the grid.
    static bool stored(frmDocument& w) {
        return QTest::qWaitFor([&] { return !w.grdPage->DataSource(); }, vrtest::kWaitMs);
    }
    static QString cell(const frmDocument& w, int dataRow, const char* key) {
        const int c = w.grdPage->ColIndex(QString::fromLatin1(key));
        return c < 0 ? QStringLiteral("<no column>")
                     : w.grdPage->TextMatrix(w.grdPage->FixedRows() + dataRow, c);
    }
    static int dataRows(const frmDocument& w) { return w.grdPage->Rows() - w.grdPage->FixedRows(); }
    // Runs the event loop until the list shows rows.
    static bool firstRows(frmDocument& w) {
        return QTest::qWaitFor([&] { return dataRows(w) > 0; }, vrtest::kWaitMs);
    }
};

} // namespace

// A list worker slower than the window: the window shows at once with no rows and the count to
// come, and the first page goes into the grid when it arrives, its first record current. A worker
// that cannot read leaves the window to read the list itself, telling why it cannot either.
TEST_P(FrmDocumentTest, TheWindowShowsBeforeASlowWorkersFirstPage) {
    ASSERT_NO_FATAL_FAILURE(equipment(700));
    struct Hold {
        Hold() { mdlGridEx::QueryRows::HoldOpenings(true); }
        ~Hold() { mdlGridEx::QueryRows::HoldOpenings(false); }
    };
    {
        auto hold = std::make_unique<Hold>();
        int loaded = 0;
        auto w = std::make_unique<frmDocument>(listtest::FormName());
        w->SetSoftID(106);
        w->Init(106, nullptr);
        w->SetPropID(6);
        w->SetLoadAll(1);
        QObject::connect(w.get(), &frmDocument::ListLoaded, w.get(), [&](bool ok) { loaded += ok; });
        w->resize(1000, 700);
        ASSERT_TRUE(vrtest::ShowSetUp(*w));
        EXPECT_EQ(dataRows(*w), 0);
        EXPECT_EQ(w->RecordCount(), -1);
        EXPECT_EQ(w->lblPageInfo->text(), QStringLiteral("当前页[1]共[…]页：正在统计记录数…"));
        EXPECT_EQ(loaded, 0);
        hold.reset();
        ASSERT_TRUE(firstRows(*w));
        EXPECT_EQ(loaded, 1);
        ASSERT_TRUE(stored(*w));
        EXPECT_EQ(dataRows(*w), 600);
        EXPECT_EQ(w->grdPage->Row(), w->grdPage->FixedRows());
        EXPECT_EQ(cell(*w, 0, "Code"), QStringLiteral("E1"));
        ASSERT_TRUE(counted(*w));
        EXPECT_EQ(w->lblPageInfo->text(), QStringLiteral("当前页[1]共[2]页：共[700]条记录"));
        EXPECT_TRUE(boxes.Messages().empty()) << boxes.LastPrompt().toStdString();
    }
    ASSERT_TRUE(QTest::qWaitFor([] { return mdlGridEx::QueryRows::LiveWorkers() == 0; }, vrtest::kWaitMs));

    Hold hold;
    auto w = openMain();
    EXPECT_EQ(dataRows(*w), 0);
    ASSERT_TRUE(conn().Execute(isPg() ? QStringLiteral("Drop View v_EquipMent Cascade")
                                      : QStringLiteral("Drop View v_EquipMent")))
        << conn().LastError().toStdString();
    mdlGridEx::QueryRows::HoldOpenings(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.Count() > 0; }, vrtest::kWaitMs));
    EXPECT_TRUE(boxes.LastPrompt().startsWith(QStringLiteral("查询错误"))) << boxes.LastPrompt().toStdString();
    EXPECT_EQ(dataRows(*w), 0);
}

TEST_P(FrmDocumentTest, SetUpFromTheKindsRows) {
    frmDocument main(listtest::FormName());
    main.SetSqlCont(QStringLiteral("ID>5")); // before Init: lost
    main.Init(106, nullptr);
    EXPECT_EQ(main.Caption(), QStringLiteral("设备台账"));
    EXPECT_EQ(main.GetTableName(), QStringLiteral("EquipMent"));
    EXPECT_EQ(main.ViewName(), QStringLiteral("v_EquipMent"));
    EXPECT_EQ(main.GetTableGroup(), QStringLiteral("Equip_Group"));
    EXPECT_EQ(main.ParentKey(), QStringLiteral("GroupID"));
    EXPECT_EQ(main.GetGridTye(), 6020);
    EXPECT_EQ(main.BaseGridType(), 6020);
    EXPECT_EQ(main.GetMsgID(), 16020);
    EXPECT_EQ(main.TGField(), QStringLiteral("GroupID"));
    EXPECT_EQ(main.RptFileName(), QStringLiteral("设备卡片"));
    EXPECT_EQ(main.StrNavIndex(), QStringLiteral("601,602,51"));
    EXPECT_TRUE(main.ShowNav());
    EXPECT_TRUE(main.ShowProp());
    EXPECT_TRUE(main.SqlCont().IsEmpty());
    EXPECT_EQ(main.GetTablePropList(), QString());

    QWidget parent;
    parent.setObjectName(QStringLiteral("frmParent"));
    frmDocument kind(listtest::FormName());
    kind.InitEx(6020, QStringLiteral("DBTBLLIST"), &parent);
    EXPECT_EQ(kind.Caption(), QStringLiteral("设备台账"));
    EXPECT_EQ(kind.ParentKey(), QStringLiteral("GroupID"));
    EXPECT_EQ(kind.TGField(), QStringLiteral("GroupID"));
    EXPECT_EQ(kind.GetTableName(), QStringLiteral("EquipMent"));
    EXPECT_EQ(kind.ListTable(), QStringLiteral("DBTBLLIST"));
    EXPECT_EQ(kind.GetGridTye(), 6020);
    EXPECT_FALSE(kind.ShowNav());
    EXPECT_EQ(kind.ParentForm(), &parent);

    frmDocument none(listtest::FormName());
    none.Init(0, &parent);
    EXPECT_EQ(none.SoftID(), 0);
    EXPECT_EQ(none.GetGridTye(), 10);
    EXPECT_TRUE(none.GetTableName().isEmpty());
    frmDocument missing(listtest::FormName());
    missing.Init(987654, &parent);
    EXPECT_EQ(missing.GetGridTye(), 987664);
    // A kind's row that is missing still leaves the list table named: rows open as its kind's do.
    frmDocument noRow(listtest::FormName());
    noRow.InitEx(987654, QStringLiteral("OrderList"), nullptr);
    EXPECT_EQ(noRow.ListTable(), QStringLiteral("OrderList"));
    EXPECT_TRUE(noRow.GetTableName().isEmpty());

    gSession.SysVer = 1; // an old configuration: only the base layout is taken
    frmDocument old(listtest::FormName());
    old.InitEx(6020, QStringLiteral("dbtbllist"), nullptr);
    EXPECT_EQ(old.BaseGridType(), 6020);
    EXPECT_EQ(old.GetMsgID(), 0);
}

// The window shows its frame at once (place, title, saved options) with its controls greyed; the
// columns, toolbars, group tree and list follow in later turns, and then its controls answer.
TEST_P(FrmDocumentTest, TheFrameShowsAtOnceAndTheRestFollowsInLaterTurns) {
    ASSERT_NO_FATAL_FAILURE(equipment(1250));
    auto w = mainList();
    w->show();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("设备台账"));
    EXPECT_EQ(w->txtPageSize->text(), QStringLiteral("600"));
    EXPECT_FALSE(w->IsFormLoaded());
    for (QWidget* part : {static_cast<QWidget*>(w->TabNav), static_cast<QWidget*>(w->FrameSqlP),
                          static_cast<QWidget*>(w->tbrPage)})
        EXPECT_FALSE(part->isEnabled()) << part->objectName().toStdString();
    EXPECT_EQ(w->treeGroup->topLevelItemCount(), 0);
    EXPECT_EQ(dataRows(*w), 0);

    ASSERT_TRUE(vrtest::WaitSetUp(*w));
    for (QWidget* part : {static_cast<QWidget*>(w->TabNav), static_cast<QWidget*>(w->FrameSqlP),
                          static_cast<QWidget*>(w->tbrPage)})
        EXPECT_TRUE(part->isEnabled()) << part->objectName().toStdString();
    EXPECT_GE(w->grdPage->ColIndex(QStringLiteral("Code")), 1);
    ASSERT_EQ(w->treeGroup->topLevelItemCount(), 1);
    EXPECT_EQ(w->treeGroup->topLevelItem(0)->childCount(), 4);
    ASSERT_TRUE(firstRows(*w));
    ASSERT_TRUE(counted(*w));
    // "末页" clicked as a user does.
    QAction* last = frmDocument::Button(w->tbrPage, QStringLiteral("Last"));
    ASSERT_TRUE(last);
    QTest::mouseClick(w->tbrPage->widgetForAction(last), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->CurPageNo() == 3 && stored(*w); }, vrtest::kWaitMs));
    EXPECT_EQ(dataRows(*w), 50);
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.LastPrompt().toStdString();
}

// The list the window opens with, read ahead as the main window reads it, shows as soon as the grid
// has its columns, before the group tree, its controls still greyed: the window's first paint shows
// its rows. The tree's root restored after it reads nothing again. A window that opens on the group
// chosen last shows that group's list only.
TEST_P(FrmDocumentTest, TheOpeningListShowsBeforeTheGroupTreeAndIsReadOnce) {
    ASSERT_NO_FATAL_FAILURE(equipment(1250));
    struct Seen {
        int loads = 0;
        int treeNodes = -1; // the group tree's nodes when the list first loaded
        bool pageRowEnabled = true;
        std::unique_ptr<FirstPaint> firstPaint;
    };
    // Read ahead and shown as the main window opens it.
    const auto open = [](Seen& seen, listtest::ListReads& reads) {
        auto w = mainList();
        QObject::connect(w.get(), &frmDocument::ListLoaded, w.get(), [&seen, d = w.get()](bool ok) {
            if (!ok || seen.loads++) return;
            seen.treeNodes = d->treeGroup->topLevelItemCount();
            seen.pageRowEnabled = d->tbrPage->isEnabled();
        });
        w->ReadListAhead();
        EXPECT_TRUE(QTest::qWaitFor([&] { return reads.Reads() > 0; }, vrtest::kWaitMs));
        EXPECT_TRUE(QTest::qWaitFor([&] { return w->EarlyPageHere(); },
                                    vrtest::kWaitMs)); // read by the worker meanwhile
        seen.firstPaint = std::make_unique<FirstPaint>(*w);
        EXPECT_TRUE(vrtest::ShowSetUp(*w));
        return w;
    };
    int groupRecords = 0;
    {
        listtest::ListReads reads;
        Seen seen;
        auto w = open(seen, reads);
        EXPECT_EQ(seen.loads, 1);
        EXPECT_EQ(seen.treeNodes, 0);
        EXPECT_FALSE(seen.pageRowEnabled);
        // Painted once, with its rows: no second paint of the whole window to show them.
        ASSERT_TRUE(seen.firstPaint->painted);
        EXPECT_GE(seen.firstPaint->rows, 300);
        EXPECT_EQ(seen.firstPaint->code, QStringLiteral("E1"));
        EXPECT_FALSE(seen.firstPaint->pageRowEnabled);
        ASSERT_TRUE(counted(*w));
        ASSERT_TRUE(stored(*w));
        EXPECT_EQ(reads.Reads(), 1);
        EXPECT_EQ(seen.loads, 1);
        EXPECT_EQ(dataRows(*w), 600);
        EXPECT_EQ(cell(*w, 0, "Code"), QStringLiteral("E1"));
        EXPECT_EQ(w->grdPage->Row(), w->grdPage->FixedRows());
        EXPECT_EQ(w->lblPageInfo->text(), QStringLiteral("当前页[1]共[3]页：共[1250]条记录"));
        ASSERT_EQ(w->treeGroup->topLevelItemCount(), 1);
        QTreeWidgetItem* root = w->treeGroup->topLevelItem(0);
        EXPECT_EQ(w->treeGroup->currentItem(), root);
        ASSERT_GE(root->childCount(), 2);
        w->treeGroup_NodeClick(root->child(1));
        ASSERT_TRUE(counted(*w));
        groupRecords = w->RecordCount();
        w->close();
    }
    ASSERT_GT(groupRecords, 0);
    ASSERT_LT(groupRecords, 1250);
    listtest::ListReads reads;
    Seen seen;
    auto w = open(seen, reads);
    ASSERT_TRUE(counted(*w));
    EXPECT_EQ(seen.loads, 1);
    EXPECT_EQ(seen.treeNodes, 1);
    EXPECT_EQ(w->treeGroup->currentItem(), w->treeGroup->topLevelItem(0)->child(1));
    EXPECT_EQ(w->RecordCount(), groupRecords);
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.LastPrompt().toStdString();
}

TEST_P(FrmDocumentTest, OpensWithColumnsGroupTreeAndFirstPage) {
    ASSERT_NO_FATAL_FAILURE(equipment(1250));
    auto w = openMain();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("设备台账"));
    // Columns of the kind's layout, the group tree, the first page.
    EXPECT_GE(w->grdPage->ColIndex(QStringLiteral("Code")), 1);
    EXPECT_GE(w->grdPage->ColIndex(QStringLiteral("Name")), 1);
    // The groups lie under the root "所有", which is restored first and shows every record.
    ASSERT_EQ(w->treeGroup->topLevelItemCount(), 1);
    QTreeWidgetItem* root = w->treeGroup->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 4);
    EXPECT_EQ(root->child(1)->text(0), QStringLiteral("动力设备"));
    EXPECT_EQ(w->treeGroup->currentItem(), root); // "0K" restored
    EXPECT_EQ(w->mCurGroupIndex, -1);
    EXPECT_EQ(w->txtPageSize->text(), QStringLiteral("600"));
    // The window shows at once; its first rows follow from the list's worker.
    ASSERT_TRUE(firstRows(*w));
    ASSERT_TRUE(counted(*w));
    ASSERT_TRUE(stored(*w));
    EXPECT_EQ(w->RecordCount(), 1250);
    EXPECT_EQ(w->PageCount(), 3);
    EXPECT_EQ(dataRows(*w), 600);
    EXPECT_EQ(w->lblPageInfo->text(), QStringLiteral("当前页[1]共[3]页：共[1250]条记录"));
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.LastPrompt().toStdString();

    // A group that is a child node lists its records and those of its sub-groups.
    QTreeWidgetItem* powered = root->child(1);
    powered->setExpanded(true);
    ASSERT_GE(powered->childCount(), 1);
    QTreeWidgetItem* boilers = powered->child(0);
    // The groups the tree holds under it, each sub-tree first, the group last.
    w->treeGroup_NodeClick(boilers);
    EXPECT_EQ(w->mCurGroupIndex, 5);
    EXPECT_EQ(w->mstrNodeIndexs, QStringLiteral("6,5"));
    // The root, the only top-level node, lists every record.
    w->treeGroup_NodeClick(root);
    EXPECT_TRUE(w->mstrNodeIndexs.isEmpty());
    w->treeGroup_NodeClick(boilers);
    EXPECT_EQ(w->mCurGroupIndex, 5);
    const QStringList ids = w->mstrNodeIndexs.split(',');
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()),
              QSet<QString>({QStringLiteral("5"), QStringLiteral("6")}));
    ASSERT_TRUE(counted(*w));
    EXPECT_EQ(w->RecordCount(), 416);
    // The same node again changes nothing.
    const int loads = boxes.Count();
    w->treeGroup_NodeClick(boilers);
    EXPECT_EQ(boxes.Count(), loads);
}

// Asked for no load at once, the list waits for the user: left on the root last time, it opens empty
// on the root, a group clicked lists its records, and that group, restored at the next opening, lists
// them at once.
// A click on a column's header sorts the page by it, a second click the other way round.
TEST_P(FrmDocumentTest, AHeaderClickSortsThePageByItsColumn) {
    ASSERT_NO_FATAL_FAILURE(equipment(12));
    auto w = openMain();
    ASSERT_TRUE(counted(*w));
    ASSERT_TRUE(stored(*w));
    vgrid::FlexGrid* g = w->grdPage;
    const int c = g->ColIndex(QStringLiteral("Code"));
    ASSERT_GE(c, 1);
    const auto codes = [&] {
        QStringList out;
        for (int r = g->FixedRows(); r < g->Rows(); ++r)
            out << g->TextMatrix(r, c);
        return out;
    };
    const auto clickHeader = [&] {
        g->ShowCell(g->FixedRows(), c);
        QWidget* viewport = g->ViewFor(0, c)->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, viewport->mapFrom(g, g->CellRect(0, c).center()));
    };
    QStringList sorted = codes();
    ASSERT_EQ(sorted.size(), 12);
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
    clickHeader();
    EXPECT_EQ(codes(), sorted);
    clickHeader();
    std::reverse(sorted.begin(), sorted.end());
    EXPECT_EQ(codes(), sorted);
}

TEST_P(FrmDocumentTest, WithoutLoadAllTheListWaitsForAGroupUnlessOneIsRestored) {
    ASSERT_NO_FATAL_FAILURE(equipment(30));
    auto w = openMain(0);
    ASSERT_EQ(w->treeGroup->topLevelItemCount(), 1);
    QTreeWidgetItem* root = w->treeGroup->topLevelItem(0);
    EXPECT_EQ(w->treeGroup->currentItem(), root);
    QTest::qWait(50);
    EXPECT_EQ(dataRows(*w), 0);
    ASSERT_GE(root->childCount(), 2);
    QTreeWidgetItem* powered = root->child(1);
    w->treeGroup->scrollToItem(powered);
    QTest::mouseClick(w->treeGroup->viewport(), Qt::LeftButton, {},
                      w->treeGroup->visualItemRect(powered).center());
    ASSERT_TRUE(firstRows(*w));
    ASSERT_TRUE(stored(*w));
    EXPECT_EQ(dataRows(*w), 10); // every third record lies in a sub-group of 动力设备
    w->close();
    w.reset();

    auto again = openMain(0);
    ASSERT_TRUE(firstRows(*again));
    ASSERT_TRUE(stored(*again));
    EXPECT_EQ(again->treeGroup->currentItem()->text(0), QStringLiteral("动力设备"));
    EXPECT_EQ(dataRows(*again), 10);
}

// With nothing saved the list opens on the group with ID 2, selected in the tree, and lists that
// group's records at once, asked to load at once or not; the whole list read ahead never shows.
// Without that group it lists every record when asked to load at once, and otherwise waits for a
// group clicked.
TEST_P(FrmDocumentTest, WithNothingSavedItOpensOnGroupTwoAndWithoutItWaitsUnlessAskedToLoad) {
    ASSERT_NO_FATAL_FAILURE(equipment(30));
    const auto codes = [](const frmDocument& w) {
        QSet<QString> out;
        for (int r = 0; r < dataRows(w); ++r) out << cell(w, r, "Code");
        return out;
    };
    QSet<QString> powered; // every third record lies in a sub-group of 动力设备 (ID 2)
    for (int i = 3; i <= 30; i += 3) powered << QStringLiteral("E%1").arg(i);
    for (long loadAll : {1, 0}) {
        SCOPED_TRACE(loadAll);
        mdlReg::DelRegSetting(); // the user saved nothing
        auto w = mainList(loadAll);
        if (loadAll == 1) {
            w->ReadListAhead(); // as the main window opens it
            ASSERT_TRUE(QTest::qWaitFor([&] { return w->EarlyPageHere(); }, vrtest::kWaitMs));
        }
        FirstPaint paint(*w);
        ASSERT_TRUE(vrtest::ShowSetUp(*w));
        ASSERT_TRUE(firstRows(*w));
        ASSERT_TRUE(stored(*w));
        ASSERT_TRUE(counted(*w));
        ASSERT_TRUE(w->treeGroup->currentItem());
        EXPECT_EQ(w->treeGroup->currentItem()->text(0), QStringLiteral("动力设备"));
        EXPECT_EQ(w->mCurGroupIndex, 2);
        EXPECT_EQ(w->RecordCount(), 10);
        EXPECT_EQ(codes(*w), powered);
        EXPECT_NE(paint.code, QStringLiteral("E1"));
    }

    // The group is numbered otherwise now: nothing saved names no group of the tree.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update Equip_Group Set ID=7 Where ID=2")))
        << conn().LastError().toStdString();
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update Equip_Group Set ParentID=7 Where ParentID=2")))
        << conn().LastError().toStdString();
    mdlReg::DelRegSetting();
    auto all = openMain(1);
    ASSERT_TRUE(firstRows(*all));
    ASSERT_TRUE(counted(*all));
    EXPECT_EQ(all->RecordCount(), 30);
    EXPECT_EQ(all->mCurGroupIndex, -1);
    all->close();
    all.reset();

    mdlReg::DelRegSetting();
    auto waiting = openMain(0);
    EXPECT_EQ(waiting->RecordCount(), 0); // no list asked for
    EXPECT_EQ(dataRows(*waiting), 0);
    EXPECT_EQ(waiting->mCurGroupIndex, -1);
    ASSERT_EQ(waiting->treeGroup->topLevelItemCount(), 1);
    QTreeWidgetItem* moved = waiting->treeGroup->topLevelItem(0)->child(1);
    ASSERT_TRUE(moved);
    ASSERT_EQ(moved->text(0), QStringLiteral("动力设备"));
    waiting->treeGroup->scrollToItem(moved);
    QTest::mouseClick(waiting->treeGroup->viewport(), Qt::LeftButton, {},
                      waiting->treeGroup->visualItemRect(moved).center());
    ASSERT_TRUE(firstRows(*waiting));
    ASSERT_TRUE(counted(*waiting));
    EXPECT_EQ(waiting->mCurGroupIndex, 7);
    EXPECT_EQ(codes(*waiting), powered);
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.LastPrompt().toStdString();
}

// A group clicked in the tree, and the root after it, read their lists on the list's worker: the
// window's thread never waits for the server, and the group's rows and count arrive in the grid.
TEST_P(FrmDocumentTest, AGroupClickedReadsItsListOffTheWindowsThread) {
    ASSERT_NO_FATAL_FAILURE(equipment(1250));
    auto w = openMain();
    ASSERT_TRUE(counted(*w));
    ASSERT_TRUE(stored(*w));
    QTreeWidgetItem* root = w->treeGroup->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    ASSERT_GE(root->childCount(), 2);
    root->child(1)->setExpanded(true);
    ASSERT_GE(root->child(1)->childCount(), 1);
    listtest::ListReads reads;
    const struct {
        QTreeWidgetItem* node;
        int records;
    } clicks[] = {{root->child(1)->child(0), 416}, {root, 1250}};
    for (const auto& c : clicks) {
        w->treeGroup->scrollToItem(c.node);
        const QRect at = w->treeGroup->visualItemRect(c.node);
        ASSERT_TRUE(at.isValid()) << c.node->text(0).toStdString();
        QTest::mouseClick(w->treeGroup->viewport(), Qt::LeftButton, {}, at.center());
        ASSERT_TRUE(firstRows(*w)) << c.node->text(0).toStdString();
        ASSERT_TRUE(counted(*w));
        ASSERT_TRUE(stored(*w));
        EXPECT_EQ(w->RecordCount(), c.records) << c.node->text(0).toStdString();
        EXPECT_EQ(dataRows(*w), std::min(600, c.records));
        EXPECT_TRUE(cell(*w, 0, "Code").startsWith('E'));
    }
    EXPECT_GE(reads.Reads(), 2);
    EXPECT_EQ(reads.ReadsHere(), 0);
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.LastPrompt().toStdString();
}

// Each count of the list (the window opening, a group clicked) is made off the window's thread; on a
// server without parallel workers, which would take every core a server beside the program has and
// leave the window's own reads waiting behind them.
TEST_P(FrmDocumentTest, TheListsCountsTakeNoParallelWorkersOffTheWindowsThread) {
    ASSERT_NO_FATAL_FAILURE(equipment(1250));
    std::mutex m;
    int counts = 0, countsHere = 0;
    QStringList workers; // the setting each count ran under (server only)
    mdlGridEx::QueryRows::SetCountHook([&](vdb::Vollex11Conn& c) {
        const QString setting =
            isPg() ? c.Scalar(QStringLiteral("Select current_setting('max_parallel_workers_per_gather')")).toString()
                   : QString();
        std::lock_guard<std::mutex> lock(m);
        ++counts;
        countsHere += QThread::currentThread() == qApp->thread();
        if (isPg()) workers << setting;
    });
    struct Unhook {
        ~Unhook() { mdlGridEx::QueryRows::SetCountHook(nullptr); }
    } unhook;
    auto w = openMain();
    ASSERT_TRUE(counted(*w));
    ASSERT_TRUE(stored(*w));
    EXPECT_EQ(w->RecordCount(), 1250);
    QTreeWidgetItem* root = w->treeGroup->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    ASSERT_GE(root->childCount(), 2);
    const QRect at = w->treeGroup->visualItemRect(root->child(1));
    ASSERT_TRUE(at.isValid());
    QTest::mouseClick(w->treeGroup->viewport(), Qt::LeftButton, {}, at.center());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return w->RecordCount() >= 0 && w->RecordCount() < 1250; }, vrtest::kWaitMs));
    std::lock_guard<std::mutex> lock(m);
    EXPECT_GE(counts, 2);
    EXPECT_EQ(countsHere, 0);
    if (isPg()) {
        EXPECT_EQ(workers, QStringList(counts, QStringLiteral("0")));
    }
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.LastPrompt().toStdString();
}

// A window that saved a record of the list (the order window) has its row read again; once the list
// has closed, the handler does nothing.
TEST_P(FrmDocumentTest, ARecordSavedElsewhereRefreshesItsRowWhileTheListIsOpen) {
    ASSERT_NO_FATAL_FAILURE(equipment(20));
    auto w = openMain();
    ASSERT_TRUE(stored(*w));
    const qint64 id = cell(*w, 0, "ID").toLongLong();
    ASSERT_GT(id, 0);
    std::function<void(qint64)> saved = w->RecordSavedHandler();
    ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Update EquipMent Set Name=? Where ID=?"), {QStringLiteral("已改名"), id}));
    saved(id);
    EXPECT_EQ(cell(*w, 0, "Name"), QStringLiteral("已改名"));
    w.reset();
    saved(id);
}

TEST_P(FrmDocumentTest, PagesThroughTheList) {
    struct Case {
        int records;
        const char* pageSize;
        int effectivePageSize;
        int pages;
        QList<int> rowsPerPage;
    };
    const Case cases[] = {
        {0, "600", 600, 0, {0}},
        {1, "600", 600, 1, {1}},
        {25, "5", 10, 3, {10, 10, 5}},
        {30, "10", 10, 3, {10, 10, 10}},
        {700, "300", 300, 3, {300, 300, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        conn().Execute(QStringLiteral("Delete From EquipMent"));
        ASSERT_NO_FATAL_FAILURE(equipment(c.records));
        frmDocument w(listtest::FormName());
        w.InitEx(6020, QStringLiteral("DBTblList"), nullptr);
        w.SetSqlCont(QStringLiteral("ID>?"), {0}); // all records, not the 50 newest
        ASSERT_TRUE(vrtest::ShowSetUp(w));
        w.txtPageSize->setText(QString::fromLatin1(c.pageSize));
        boxes.Clear();
        ASSERT_TRUE(w.LoadMainRSToGrid({}, 0));
        ASSERT_TRUE(counted(w));
        EXPECT_EQ(w.PageSize(), c.effectivePageSize);
        EXPECT_EQ(w.PageCount(), c.pages);
        EXPECT_EQ(w.lblPageInfo->text(),
                  QStringLiteral("当前页[1]共[%1]页：共[%2]条记录").arg(c.pages).arg(c.records));
        // Forward to the end; the codes follow the layout's order without a gap.
        QStringList seen;
        for (int p = 0; p < c.rowsPerPage.size(); ++p) {
            if (p > 0) w.tbrPage_ButtonClick(QStringLiteral("Next"));
            ASSERT_TRUE(stored(w));
            EXPECT_EQ(dataRows(w), c.rowsPerPage[p]) << "page " << p + 1;
            EXPECT_EQ(w.CurPageNo(), p + 1);
            for (int r = 0; r < dataRows(w); ++r)
                seen << cell(w, r, "Code");
        }
        EXPECT_EQ(seen.size(), c.records);
        EXPECT_EQ(QSet<QString>(seen.begin(), seen.end()).size(), c.records);
        // The ends say so and stay.
        boxes.Clear();
        w.tbrPage_ButtonClick(QStringLiteral("Next"));
        const int last = w.CurPageNo();
        if (c.records == 0) {
            EXPECT_EQ(boxes.Messages().at(0).prompt, QStringLiteral("无数据库记录"));
            EXPECT_EQ(boxes.Messages().back().prompt, QStringLiteral("已经是最末页了"));
        } else {
            ASSERT_EQ(boxes.Count(), 1);
            EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("已经是最末页了"));
        }
        EXPECT_EQ(w.CurPageNo(), last);
        w.tbrPage_ButtonClick(QStringLiteral("First"));
        EXPECT_EQ(w.CurPageNo(), 1);
        boxes.Clear();
        w.tbrPage_ButtonClick(QStringLiteral("Pre"));
        EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("已经是最前页了"));
        EXPECT_EQ(w.CurPageNo(), 1);
        w.tbrPage_ButtonClick(QStringLiteral("Last"));
        EXPECT_EQ(w.CurPageNo(), std::max(1, c.pages));
        w.close();
    }
}

// "末页" before the count is known: the last records soon, read from the end on a thread of their
// own (never on the window's), their page number unknown until the count arrives; then the last
// page (or the one asked for meanwhile) in its place.
TEST_P(FrmDocumentTest, TheLastPageShowsAtOnceAndItsNumberOnceCounted) {
    ASSERT_NO_FATAL_FAILURE(equipment(700));
    struct Case {
        const char* meanwhile; // clicked while the count is coming
        int page, rows;
    };
    struct HoldCounts {
        HoldCounts() { mdlGridEx::QueryRows::HoldCounts(true); }
        ~HoldCounts() { mdlGridEx::QueryRows::HoldCounts(false); }
    };
    for (const Case& c : {Case{"", 3, 100}, Case{"Pre", 2, 300}}) {
        SCOPED_TRACE(c.meanwhile);
        auto hold = std::make_unique<HoldCounts>(); // a long count
        frmDocument w(listtest::FormName());
        w.InitEx(6020, QStringLiteral("DBTblList"), nullptr);
        w.SetSqlCont(QStringLiteral("ID>?"), {0});
        ASSERT_TRUE(vrtest::ShowSetUp(w));
        w.txtPageSize->setText(QStringLiteral("300"));
        ASSERT_TRUE(w.LoadMainRSToGrid({}, 0));
        // The reads from the end (the statement in the opposite order).
        listtest::ListReads reads(
            [](const QString& sql) { return sql.contains(QStringLiteral(" DESC"), Qt::CaseInsensitive); });
        // The worker learns how to read backwards as it opens the result; the button is clicked
        // as a user clicks it again.
        QAction* last = frmDocument::Button(w.tbrPage, QStringLiteral("Last"));
        ASSERT_TRUE(last);
        const QString unknown = QStringLiteral("当前页[…]共[…]页：正在统计记录数…");
        for (QDeadlineTimer deadline(vrtest::kWaitMs);
             w.lblPageInfo->text() != unknown && !deadline.hasExpired();) {
            last->trigger();
            QTest::qWait(10);
        }
        ASSERT_EQ(w.lblPageInfo->text(), unknown);
        ASSERT_EQ(w.RecordCount(), -1);
        ASSERT_EQ(dataRows(w), 300);
        EXPECT_GE(reads.Reads(), 1);
        EXPECT_EQ(reads.ReadsHere(), 0);
        QStringList tail;
        for (int r = 0; r < 300; ++r)
            tail << cell(w, r, "Code");
        boxes.Clear();
        w.tbrPage_ButtonClick(QStringLiteral("Next"));
        EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("已经是最末页了"));
        if (*c.meanwhile) w.tbrPage_ButtonClick(QString::fromLatin1(c.meanwhile));

        hold.reset();
        ASSERT_TRUE(counted(w));
        ASSERT_TRUE(stored(w));
        EXPECT_EQ(w.PageCount(), 3);
        EXPECT_EQ(w.CurPageNo(), c.page);
        EXPECT_EQ(w.lblPageInfo->text(), QStringLiteral("当前页[%1]共[3]页：共[700]条记录").arg(c.page));
        ASSERT_EQ(dataRows(w), c.rows);
        // The records shown at once were the last ones: the last page ends them.
        QStringList page;
        for (int r = 0; r < dataRows(w); ++r)
            page << cell(w, r, "Code");
        if (c.page == 3) EXPECT_EQ(page, tail.mid(200));
        else EXPECT_EQ(page.mid(100), tail.mid(0, 200));
        w.close();
    }
}

// The list a window opens with is counted while the window is still being built; a window closed
// before the count arrived, its set-up still to come, leaves no worker behind and nothing that
// fires later.
TEST_P(FrmDocumentTest, AWindowClosedBeforeItsEarlyCountLeavesNothingBehind) {
    ASSERT_NO_FATAL_FAILURE(equipment(1250));
    ASSERT_TRUE(QTest::qWaitFor([] { return mdlGridEx::QueryRows::LiveWorkers() == 0; }, vrtest::kWaitMs));
    auto w = mainList();
    w->show();
    EXPECT_FALSE(w->IsFormLoaded());
    EXPECT_EQ(w->RecordCount(), -1);
    EXPECT_EQ(mdlGridEx::QueryRows::LiveWorkers(), 1); // the early worker, for the load to take over
    w.reset();
    ASSERT_TRUE(QTest::qWaitFor([] { return mdlGridEx::QueryRows::LiveWorkers() == 0; }, vrtest::kWaitMs));
    QTest::qWait(20);
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.LastPrompt().toStdString();

    w = openMain();
    ASSERT_TRUE(counted(*w));
    EXPECT_EQ(w->RecordCount(), 1250);
}

TEST_P(FrmDocumentTest, FirstLoadOfAKindWindowIsTheNewest50) {
    ASSERT_NO_FATAL_FAILURE(equipment(80));
    frmDocument w(listtest::FormName());
    w.InitEx(6020, QStringLiteral("DBTblList"), nullptr);
    ASSERT_TRUE(vrtest::ShowSetUp(w));
    EXPECT_EQ(dataRows(w), 50);
    EXPECT_EQ(cell(w, 0, "Code"), QStringLiteral("E80"));
    EXPECT_EQ(cell(w, 49, "Code"), QStringLiteral("E31"));
    EXPECT_EQ(w.lblPageInfo->text(), QStringLiteral("当前页[1]共[1]页：共[50]条记录"));
    ASSERT_TRUE(w.RefreshList());
    ASSERT_TRUE(counted(w));
    EXPECT_EQ(w.RecordCount(), 80);
    // The current record follows the grid's row.
    w.grdPage->SetRow(w.grdPage->FixedRows() + 2);
    EXPECT_EQ(w.CurRecordID(),
              w.grdPage->TextMatrix(w.grdPage->FixedRows() + 2, w.grdPage->ColIndex(QStringLiteral("ID")))
                  .toLongLong());
    EXPECT_GT(w.CurRecordID(), 0);
    EXPECT_EQ(w.SelectedRecordIDs(), QList<qint64>{w.CurRecordID()});
}

TEST_P(FrmDocumentTest, SumRowAndTreeDisplay) {
    ASSERT_NO_FATAL_FAILURE(equipment(12));
    // Records 4 to 6 are parts of record 1, 8 of record 7.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update EquipMent Set ParentID=1 Where ID In (4,5,6)")));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update EquipMent Set ParentID=7 Where ID=8")));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update EquipMent Set ParentID=0 Where ParentID Is Null")));
    frmDocument w(listtest::FormName());
    w.InitEx(6020, QStringLiteral("DBTblList"), nullptr);
    w.SetSqlCont(QStringLiteral("ID>0"));
    ASSERT_TRUE(vrtest::ShowSetUp(w));
    ASSERT_TRUE(stored(w));
    // The sum row adds up the page's numeric columns when it is switched on.
    w.chkShowSum->setChecked(true);
    const int price = w.grdPage->ColIndex(QStringLiteral("Price"));
    if (price > 0 && !w.grdPage->ColHidden(price)) {
        EXPECT_EQ(w.grdSum->TextMatrix(0, price), QStringLiteral("117"));
    }
    EXPECT_EQ(w.grdSum->TextMatrix(0, mdlGridEx::GridLabelCol(w.grdPage)), QStringLiteral("合计："));

    // Shown as a tree: parts under their equipment.
    frmDocument t(listtest::FormName());
    t.InitEx(6020, QStringLiteral("DBTblList"), nullptr);
    t.SetSqlCont(QStringLiteral("ID>0"));
    t.SetShowTree(1);
    ASSERT_TRUE(vrtest::ShowSetUp(t));
    ASSERT_EQ(t.ShowTree(), 1);
    QStringList shape;
    for (int r = t.grdPage->FixedRows(); r < t.grdPage->Rows(); ++r)
        shape << QString(t.grdPage->RowOutlineLevel(r) * 2, u' ') +
                     cell(t, r - t.grdPage->FixedRows(), "Code");
    EXPECT_TRUE(shape.contains(QStringLiteral("  E4"))) << shape.join(u'|').toStdString();
    EXPECT_TRUE(shape.contains(QStringLiteral("  E8"))) << shape.join(u'|').toStdString();
    // A kind on another table cannot be a tree.
    frmDocument other(listtest::FormName());
    other.InitEx(1011, QStringLiteral("DBTblList"), nullptr);
    other.SetShowTree(1);
    ASSERT_TRUE(vrtest::ShowSetUp(other));
    EXPECT_EQ(other.ShowTree(), 0);
}

TEST_P(FrmDocumentTest, ConfidentialColumnsOnEveryPage) {
    ASSERT_NO_FATAL_FAILURE(equipment(25));
    // The parameter lives in the account set.
    ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into Pub_ParmSet (Code,Value) Values (?,?)"),
                                {QStringLiteral("fieldcrypt6020"), QStringLiteral("Price|Name|")}))
        << conn().LastError().toStdString();
    gSession.IsAdmin = false;
    listtest::SetRights(false, {{16020, QStringLiteral("AAAAAAAAAA")}}); // no position 11
    frmDocument w(listtest::FormName());
    w.InitEx(6020, QStringLiteral("DBTblList"), nullptr);
    w.SetSqlCont(QStringLiteral("ID>0"));
    ASSERT_TRUE(vrtest::ShowSetUp(w));
    w.txtPageSize->setText(QStringLiteral("10"));
    ASSERT_TRUE(w.LoadMainRSToGrid({}, 0));
    ASSERT_TRUE(counted(w));
    for (const char* page : {"First", "Next", "Last"}) {
        w.tbrPage_ButtonClick(QString::fromLatin1(page));
        ASSERT_TRUE(stored(w));
        ASSERT_GT(dataRows(w), 0);
        for (int r = 0; r < dataRows(w); ++r) {
            EXPECT_EQ(cell(w, r, "Name"), QStringLiteral("*********")) << page;
            EXPECT_TRUE(cell(w, r, "Code").startsWith('E'));
        }
    }
}

// A list whose query fails shows the query-error text, the statement and the reason, run together.
TEST_P(FrmDocumentTest, AFailingQueryShowsItsStatementAndReason) {
    ASSERT_NO_FATAL_FAILURE(equipment(5));
    auto w = openMain();
    boxes.Clear();
    conn().Close();
    EXPECT_FALSE(w->LoadMainRSToGrid({}, 0));
    ASSERT_TRUE(conn().Open());
    ASSERT_EQ(boxes.Count(), 1);
    const QString prompt = boxes.LastPrompt();
    EXPECT_TRUE(prompt.startsWith(
        QStringLiteral("查询错误，可能是设置自定义排列顺序有错误，长文本字段不能设置为排序字段Select ")))
        << prompt.toStdString();
    EXPECT_TRUE(prompt.endsWith(QStringLiteral("连接未打开"))) << prompt.toStdString();
}

// A kind without its configuration row opens empty: its list has no table to read, which the
// list's query error tells.
TEST_P(FrmDocumentTest, AKindWithoutItsRowOpensWithTheListsQueryError) {
    frmDocument w(listtest::FormName());
    w.InitEx(99999, QStringLiteral("DBTblList"), nullptr);
    ASSERT_TRUE(vrtest::ShowSetUp(w));
    EXPECT_TRUE(w.IsFormLoaded());
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_TRUE(boxes.LastPrompt().startsWith(QStringLiteral("查询错误"))) << boxes.LastPrompt().toStdString();
    EXPECT_EQ(dataRows(w), 0);
    QFile log(dir.filePath(QStringLiteral("bin/Log/ErrorOper.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("LoadMainRSToGrid"));
}

TEST_P(FrmDocumentTest, SavedOptionsAndPaneSizesSurviveAReopen) {
    ASSERT_NO_FATAL_FAILURE(equipment(40));
    mdlReg::DelRegSetting(); // nothing saved yet
    for (const char* form : {"frmDocument", "dlgCustomer"}) {
        SCOPED_TRACE(form);
        const mdlDoc::ListSavedOptions o = mdlDoc::ReadListOptions(QString::fromLatin1(form), 6020, 106);
        EXPECT_EQ(o.pageSize, 600);
        EXPECT_EQ(o.selType, 1);
        EXPECT_EQ(o.curGroupIndex, 2);
        EXPECT_EQ(o.showSum, 0);
    }
    int navWidth = 0;
    {
        auto w = openMain();
        // The number the text begins with is the page size, and is kept.
        w->txtPageSize->setText(QStringLiteral("25行"));
        w->chkShowSum->setChecked(true);
        mdlControl::SetPaneSize(*w->elcMain, 0, 3300);
        navWidth = mdlControl::PaneSize(*w->elcMain, 0);
        w->treeGroup_NodeClick(w->treeGroup->topLevelItem(0)->child(2));
        w->close();
    }
    // The other form keeps its own options.
    const QString other = listtest::FormName() == QLatin1String("frmDocument") ? QStringLiteral("dlgCustomer")
                                                                              : QStringLiteral("frmDocument");
    EXPECT_EQ(mdlDoc::ReadListOptions(other, 6020, 106).pageSize, 600);
    EXPECT_EQ(mdlDoc::ReadListOptions(listtest::FormName(), 6020, 106).pageSize, 25);
    auto w = openMain();
    EXPECT_EQ(w->txtPageSize->text(), QStringLiteral("25"));
    EXPECT_EQ(w->ShowSum, 1);
    EXPECT_TRUE(w->chkShowSum->isChecked());
    EXPECT_NEAR(mdlControl::PaneSize(*w->elcMain, 0), navWidth, 30);
    EXPECT_EQ(w->treeGroup->currentItem(), w->treeGroup->topLevelItem(0)->child(2));
    // The sum row shows the page's totals.
    ASSERT_TRUE(w->LoadMainRSToGrid({}, 0));
    ASSERT_TRUE(counted(*w));
    EXPECT_GT(mdlControl::PaneSize(*w->elcGridEx, 1), 20);
}

TEST(FrmDocumentModes, ButtonsShownByMode) {
    struct Case {
        const char* name;
        long gridType, authState, authBatch, browState;
        QStringList top0, top1;
        int missing = 0; // buttons the rules name that the kind's toolbars lack: one box each
    };
    // Buttons shown after the rules (top0 without the print template's own hiding).
    const Case cases[] = {
        {"plain",
         6020,
         0,
         0,
         0,
         {"SearchOrder", "ReCode", "PrintPreview"},
         {"Add", "AddLike", "Edit", "Delete", "DelNull", "Top", "Up", "Down", "Bottom", "impSep", "Import",
          "Export", "Design", "Exit"}},
        {"approval", 6020, 1, 0, 0, {}, {"Top", "Up", "Down", "Bottom", "Audit", "Exit"}},
        {"reminder",
         6020,
         2,
         0,
         0,
         {"SearchOrder", "ReCode", "PrintPreview"},
         {"Add", "AddLike", "Edit", "Delete", "DelNull", "Top", "Up", "Down", "Bottom", "impSep", "Import",
          "Export", "Audit", "Design", "Exit"}},
        {"batch approval", 6020, 1, 1, 0, {"BatchSubmit"}, {"Top", "Up", "Down", "Bottom", "Exit"}},
        {"browse",
         6020,
         0,
         0,
         1,
         {"PrintPreview"},
         {"Delete", "Top", "Up", "Down", "Bottom", "Export", "Exit"}},
        {"approval then browse",
         6020,
         1,
         0,
         1,
         {"PrintPreview"},
         {"Top", "Up", "Down", "Bottom", "Export", "Exit"}},
        {"5076 batch browse",
         5076,
         1,
         1,
         1,
         {"ZCJT", "PrintPreview"},
         {"Top", "Up", "Down", "Bottom", "Export", "Exit"},
         8},
        {"5076 plain", 5076, 0, 0, 0, {"ZCJT", "SearchOrder", "ReCode", "PrintPreview"},
         {"Edit", "Delete", "Top", "Up", "Down", "Bottom", "impSep", "Import", "Export", "Design", "Exit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmDocument w;
        mdlSystem::InitModuleToolbar(int(c.gridType), w.tbrTop[0], w.tbrTop[1]);
        MsgBoxCapture boxes;
        mdlDoc::ApplyListModeRules({w.tbrTop[0], w.tbrTop[1], w.tbrPropEx}, c.authState, c.authBatch,
                                   c.browState);
        EXPECT_EQ(boxes.Count(), c.missing);
        for (const auto& m : boxes.Messages())
            EXPECT_EQ(m.prompt, QStringLiteral("未找到元素"));
        const auto shown = [](QToolBar* bar) {
            QStringList keys;
            for (QAction* a : bar->actions())
                if (a->isVisible() && !a->objectName().isEmpty()) keys << a->objectName();
            return keys;
        };
        EXPECT_EQ(shown(w.tbrTop[0]), c.top0);
        EXPECT_EQ(shown(w.tbrTop[1]), c.top1);
        // A separator stands before the stepping buttons and before "设置", shown when they are not.
        const QList<QAction*> top1 = w.tbrTop[1]->actions();
        for (const char* k : {"First", "Set"}) {
            const qsizetype at = top1.indexOf(frmDocument::Button(w.tbrTop[1], QString::fromLatin1(k)));
            ASSERT_GT(at, 0) << k;
            EXPECT_TRUE(top1[at - 1]->isSeparator() && top1[at - 1]->isVisible()) << k;
        }
        const bool propOps = c.authState != 1 && c.browState != 1;
        EXPECT_EQ(frmDocument::Button(w.tbrPropEx, QStringLiteral("Import"))->isVisible(), propOps);
    }
}

TEST(FrmDocumentMenus, ReadModesLeaveOnlyViewItemsEnabled) {
    frmDocument w;
    w.SetSoftID(7); // a kind of the generic block
    w.SetShowTree(1);
    w.SetBrowState(1);
    w.SetShowProp(false);
    // Every entry stays on the menu; the read modes disable those they do not keep.
    const auto visible = [&](int menuNo) {
        QMap<int, bool> shown;
        auto menu = w.ShowPopupMenu(menuNo, false);
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) shown[a->data().toInt()] = a->isVisible() && a->isEnabled();
        return shown;
    };
    QMap<int, bool> list = visible(1);
    ASSERT_TRUE(list.contains(1134));
    EXPECT_FALSE(list.value(1134));
    EXPECT_FALSE(list.value(1137));
    EXPECT_FALSE(list.value(1159));
    EXPECT_FALSE(list.value(-2));
    EXPECT_TRUE(list.value(1142));
    EXPECT_TRUE(list.value(1155));
    EXPECT_FALSE(list.value(1158)); // no property panes
    QMap<int, bool> group = visible(0);
    EXPECT_TRUE(group.value(1035));
    EXPECT_FALSE(group.value(1041)); // 分组上移 is not among the items kept
    EXPECT_TRUE(group.value(1042));
    EXPECT_FALSE(visible(8).value(1123, true)); // the navigation tree's menu shows nothing

    w.SetBrowState(0);
    const auto caption27 = [&] {
        auto menu = w.ShowPopupMenu(1, false);
        for (QAction* a : menu->actions())
            if (a->data().toInt() == 27) return a->text();
        return QString();
    };
    EXPECT_EQ(caption27(), QStringLiteral("收缩节点"));
    w.GridCollapsed = 1;
    EXPECT_EQ(caption27(), QStringLiteral("展开节点"));
}

VR_INSTANTIATE_LIST_FORMS_TEST(FrmDocumentTest);
