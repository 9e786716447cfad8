// The property-tab settings as a user meets them: the equipment tab set listed, captions typed,
// visibility ticked, rows moved; what lands in TabPropInfo after 应用, 取消 and the moves; and the
// equipment list showing the renamed, hidden and moved tabs after 应用.
#include "app/tool_buttons.h"
#include "design/dlg_prop_set.h"
#include "platform/db/db_driver.h"
#include "records/list/search_fixture.h"
#include "records/prop/prop_pane.h"
#include "records/records_links.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

struct TabRow {
    qint64 id;
    QString caption;
    int visible;
    int orderNo;
    bool operator==(const TabRow&) const = default;
};

class PropSetTest : public listtest::SearchTest {
protected:
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) w->close();
        delete dlgPropSet::Instance();
        SearchTest::TearDown();
    }

    // The equipment tab set (SoftID 6) as stored, in tab order.
    static QList<TabRow> stored() {
        QList<TabRow> rows;
        auto rs = gDbSys->OpenRecordset(QStringLiteral(
            "Select ID, TabCaption, TabVisible, OrderNo From TabPropInfo Where SoftID=6 Order By OrderNo, ID"));
        EXPECT_TRUE(rs);
        for (; rs && !rs->EOF_(); rs->MoveNext())
            rows << TabRow{rs->Value(0).toLongLong(), rs->Value(1).toString(), rs->Value(2).toInt(),
                           rs->Value(3).toInt()};
        return rows;
    }
    std::unique_ptr<dlgPropSet> open(std::function<void()> rebuild = {}) {
        auto d = std::make_unique<dlgPropSet>();
        PropTabHost host;
        host.window = d.get();
        host.InitTabPropEx = std::move(rebuild);
        d->Init(host, 112, 6);
        d->show();
        return d;
    }
    static int rowOf(dlgPropSet& d, const QString& caption) {
        const int c = d.grdPage->ColIndex(QStringLiteral("TabCaption"));
        for (int r = d.grdPage->FixedRows(); r < d.grdPage->Rows(); ++r)
            if (d.grdPage->TextMatrix(r, c) == caption) return r;
        return -1;
    }
    static QStringList captions(dlgPropSet& d) {
        QStringList out;
        const int c = d.grdPage->ColIndex(QStringLiteral("TabCaption"));
        for (int r = d.grdPage->FixedRows(); r < d.grdPage->Rows(); ++r) out << d.grdPage->TextMatrix(r, c);
        return out;
    }
    // Types into the caption cell and presses Enter; false when the cell would not open.
    static bool typeCaption(dlgPropSet& d, int row, const QString& text) {
        vgrid::FlexGrid* g = d.grdPage;
        g->SetRow(row);
        g->SetCol(g->ColIndex(QStringLiteral("TabCaption")));
        g->EditCell();
        auto* editor = qobject_cast<QLineEdit*>(g->EditWindow());
        if (!editor) return false;
        editor->selectAll();
        editor->insert(text);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        return true;
    }
    // A click on the visibility check box of the row.
    static void clickVisible(dlgPropSet& d, int row) {
        vgrid::FlexGrid* g = d.grdPage;
        const int c = g->ColIndex(QStringLiteral("TabVisible"));
        g->ShowCell(row, c);
        const QRect cell = g->CellRect(row, c);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->viewport()->mapFrom(g, cell.center()));
        QApplication::processEvents();
    }
    static void press(dlgPropSet& d, const char* key) {
        QAction* a = mdlControl::ToolButton(d.tbrTop, QString::fromLatin1(key));
        ASSERT_TRUE(a) << key;
        a->trigger();
    }
};

} // namespace

TEST_P(PropSetTest, CaptionsAndVisibilityLandOnApplyAndNotOnCancel) {
    const QList<TabRow> shipped = stored();
    ASSERT_EQ(shipped.size(), 20);
    int rebuilt = 0;
    auto d = open([&] { ++rebuilt; });
    EXPECT_FALSE(d->cmbGrid->isEnabled());
    ASSERT_EQ(captions(*d).size(), 20);
    EXPECT_EQ(captions(*d).first(), QStringLiteral("基本信息"));

    // Applying before any edit writes nothing but still rebuilds the parent's tabs.
    press(*d, "Apply");
    EXPECT_EQ(rebuilt, 1);
    EXPECT_FALSE(d->Changed());
    EXPECT_EQ(stored(), shipped);

    // Only the caption and the visibility can be edited.
    vgrid::FlexGrid* g = d->grdPage;
    g->SetRow(2);
    g->SetCol(g->ColIndex(QStringLiteral("TableName")));
    g->EditCell();
    EXPECT_EQ(g->EditWindow(), nullptr);

    // Edited, then cancelled: nothing stored, the parent not rebuilt.
    ASSERT_TRUE(typeCaption(*d, rowOf(*d, QStringLiteral("维修记录")), QStringLiteral("维修单")));
    EXPECT_TRUE(d->Changed());
    press(*d, "Cancel");
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(stored(), shipped);
    EXPECT_EQ(rebuilt, 1);

    // Shown again: the rows are read again, the changed flag stays.
    d->show();
    EXPECT_EQ(rowOf(*d, QStringLiteral("维修单")), -1);
    EXPECT_TRUE(d->Changed());

    // A caption with the strip's separator is refused and the cell keeps its text.
    const int wx = rowOf(*d, QStringLiteral("维修记录"));
    boxes.Clear();
    ASSERT_TRUE(typeCaption(*d, wx, QStringLiteral("维修|记录")));
    EXPECT_EQ(boxes.Count(), 1);
    EXPECT_TRUE(boxes.LastPrompt().contains(QStringLiteral("|")));
    EXPECT_EQ(g->TextMatrix(wx, g->ColIndex(QStringLiteral("TabCaption"))), QStringLiteral("维修记录"));

    // A caption with a quote, a tab hidden, and a visibility cell left empty; then 应用.
    ASSERT_TRUE(typeCaption(*d, wx, QStringLiteral("维修'记录")));
    const int plan = rowOf(*d, QStringLiteral("维修计划"));
    clickVisible(*d, plan);
    const int fuel = rowOf(*d, QStringLiteral("燃油记录"));
    g->SetTextMatrix(fuel, g->ColIndex(QStringLiteral("TabVisible")), QString());
    press(*d, "Apply");
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(rebuilt, 2);
    QList<TabRow> expected = shipped;
    for (TabRow& r : expected) {
        if (r.caption == QStringLiteral("维修记录")) r.caption = QStringLiteral("维修'记录");
        if (r.caption == QStringLiteral("维修计划")) r.visible = 0;
    }
    EXPECT_EQ(stored(), expected);

    // Every later apply writes every row again: a row changed behind the dialog is written back.
    ASSERT_TRUE(gDbSys->Execute(QStringLiteral("Update TabPropInfo Set TabCaption='别处' Where ID=1")));
    press(*d, "OK");
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(rebuilt, 3);
    EXPECT_EQ(stored(), expected);
}

TEST_P(PropSetTest, AFailedSaveLeavesEveryRowAsItWasWithoutAWord) {
    const QList<TabRow> shipped = stored();
    int rebuilt = 0;
    auto d = open([&] { ++rebuilt; });
    ASSERT_TRUE(typeCaption(*d, rowOf(*d, QStringLiteral("维修记录")), QStringLiteral("维修单")));
    ASSERT_TRUE(typeCaption(*d, rowOf(*d, QStringLiteral("备注")), QStringLiteral("说明")));
    boxes.Clear();
    gDbSys->Driver()->failAfter = 10; // partway through the rows
    press(*d, "Apply");
    gDbSys->Driver()->failAfter = 0;
    EXPECT_EQ(stored(), shipped);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(rebuilt, 1); // the list window rebuilds its tabs all the same
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();

    // Tried again, the whole save lands.
    press(*d, "Apply");
    EXPECT_EQ(rebuilt, 2);
    QStringList order;
    for (const TabRow& r : stored()) order << r.caption;
    EXPECT_EQ(order, captions(*d));
    EXPECT_TRUE(order.contains(QStringLiteral("维修单")) && order.contains(QStringLiteral("说明")));

    // OK closes the dialog even when its save fails.
    const QList<TabRow> applied = stored();
    ASSERT_TRUE(typeCaption(*d, rowOf(*d, QStringLiteral("说明")), QStringLiteral("附注")));
    gDbSys->Driver()->failAfter = 3;
    press(*d, "OK");
    gDbSys->Driver()->failAfter = 0;
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(stored(), applied);
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
}

TEST_P(PropSetTest, MovesAreStoredAtOnce) {
    auto d = open();
    struct Case {
        const char* key;
        const char* caption;
        int toRow; // the row it lands on (first data row 1)
    };
    const Case cases[] = {{"Up", "维修记录", 1},   {"Up", "维修记录", 1},     {"Down", "维修记录", 2},
                          {"Bottom", "检验计划", 20}, {"Down", "检验计划", 20}, {"Top", "备注", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.caption);
        const int row = rowOf(*d, QString::fromUtf8(c.caption));
        ASSERT_GE(row, 1);
        d->grdPage->SetRow(row);
        press(*d, c.key);
        EXPECT_EQ(rowOf(*d, QString::fromUtf8(c.caption)), c.toRow);
        // Stored before any apply: the tab order is the list's order.
        QStringList order;
        for (const TabRow& r : stored()) order << r.caption;
        EXPECT_EQ(order, captions(*d));
    }
    EXPECT_FALSE(d->Changed());
}

TEST_P(PropSetTest, TheSortColumnToggleSkipsKeysTheLayoutLacks) {
    // The shipped layout has no width or format columns: a sort order column is added here.
    ASSERT_TRUE(gDbSys->Execute(
        QStringLiteral("Insert Into GridDisp (GridType,OrderNo,Key,Caption,Name,Width,DataType,SQLFlag) "
                       "Values (112,9,'SqlNo','次序','次序',600,5,0)")));
    auto d = open();
    const int sqlNo = d->grdPage->ColIndex(QStringLiteral("SqlNo"));
    ASSERT_GE(sqlNo, 0);
    EXPECT_TRUE(d->grdPage->ColHidden(sqlNo));
    QTest::mouseClick(d->chkSqlNo, Qt::LeftButton);
    EXPECT_FALSE(d->grdPage->ColHidden(sqlNo));
    EXPECT_FALSE(d->grdPage->ColHidden(d->grdPage->ColIndex(QStringLiteral("TabCaption"))));
    QTest::mouseClick(d->chkSqlNo, Qt::LeftButton);
    EXPECT_TRUE(d->grdPage->ColHidden(sqlNo));
}

// From the equipment list, as a user: 属性页显示设置, a tab renamed, one hidden, one moved up, 应用;
// the list's tab strip shows it. Opening it again from the list re-points the one dialog.
TEST_P(PropSetTest, TheListShowsTheTabsAsSetAfterApply) {
    listtest::ProgramLinksForTest links;
    MsgBoxCapture answers; // after the program's links, which bring the message window
    ASSERT_NO_FATAL_FAILURE(rows());
    auto w = openMain();
    QAction* set = frmDocument::Button(w->tbrTab, QStringLiteral("Set"));
    ASSERT_TRUE(set);
    set->trigger();
    dlgPropSet* d = dlgPropSet::Instance();
    ASSERT_TRUE(d->isVisible());
    EXPECT_EQ(d->ParentWindow(), w.get());
    EXPECT_EQ(d->TabSet(), 6);
    EXPECT_EQ(d->GridType(), 112);

    ASSERT_TRUE(typeCaption(*d, rowOf(*d, QStringLiteral("维修记录")), QStringLiteral("维修单")));
    clickVisible(*d, rowOf(*d, QStringLiteral("维修计划")));
    d->grdPage->SetRow(rowOf(*d, QStringLiteral("检验记录")));
    press(*d, "Up");
    press(*d, "Apply");

    QTabBar* strip = w->TabPropEx;
    ASSERT_GE(strip->count(), 5);
    QStringList shown;
    for (int i = 0; i < 5; ++i) shown << strip->tabText(i);
    EXPECT_EQ(shown, (QStringList{"基本信息", "维修单", "维修计划", "检验记录", "检验计划"}));
    EXPECT_FALSE(strip->isTabVisible(2));
    EXPECT_TRUE(strip->isTabVisible(1));

    // The one dialog, pointed at the list again.
    set->trigger();
    EXPECT_EQ(dlgPropSet::Instance(), d);
    EXPECT_EQ(answers.Count(), 0) << answers.LastPrompt().toStdString();
}

VR_INSTANTIATE_DB_TEST(PropSetTest);
