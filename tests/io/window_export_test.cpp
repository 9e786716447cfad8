// The windows that hand what they show to the export wizard, each from its 导出 button with the
// program's links installed: the category window, both grids of a type set and the system log. The
// wizard is answered as a user answers it and the written file is read back.
#include "data/dlg_type_set.h"
#include "data/dlg_type_set_ex.h"
#include "data/tree_index.h"
#include "export_fixture.h"
#include "io/dlg_export.h"
#include "io/export_entry.h"
#include "office/soffice_convert.h"
#include "platform/office/csv_file.h"
#include "platform/office/xlsx_reader.h"
#include "records/list/list_fixture.h"
#include "security/dlg_sys_log.h"
#include "shell/extern_programs.h"
#include "stock/goods/frm_goods.h"
#include "support/desktop_spy.h"

#include <QListWidget>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// Clicks the button a toolbar shows for the action.
void ClickToolButton(QAction* action) {
    // The button is clicked with the mouse instead of triggering the action, so that one the user
    // could not see fails the test. A failed ASSERT leaves only this helper, which is why callers
    // wrap it in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(action);
    for (QObject* o : action->associatedObjects())
        if (auto* bar = qobject_cast<QToolBar*>(o); bar && bar->widgetForAction(action)) {
            ASSERT_TRUE(bar->widgetForAction(action)->isVisible()) << action->text().toStdString();
            QTest::mouseClick(bar->widgetForAction(action), Qt::LeftButton);
            return;
        }
    FAIL() << "no toolbar shows " << action->text().toStdString();
}

// All cells of a file the export wrote, a row to a list.
QList<QStringList> ReadBack(const QString& path) {
    // The file's extension picks the reader. A file that cannot be read is recorded as a failure
    // but does not stop the test; the caller gets whatever rows there are.
    QList<QStringList> rows;
    if (path.endsWith(QLatin1String(".csv"))) {
        EXPECT_TRUE(voffice::ReadCsv(path, rows)) << path.toStdString();
        return rows;
    }
    voffice::Workbook book;
    QString error;
    EXPECT_TRUE(voffice::ReadXlsx(path, book, &error)) << path.toStdString() << " " << error.toStdString();
    if (!book.sheet(1)) return rows;
    const voffice::Worksheet& s = *book.sheet(1);
    // Rows and columns count from 1. Each list runs to maxCol(), so all rows of the sheet have the
    // same length.
    for (int r = 1; r <= s.maxRow(); ++r) {
        QStringList cells;
        for (int c = 1; c <= s.maxCol(); ++c) cells << s.text(r, c);
        rows << cells;
    }
    return rows;
}

// Compares whole cells, case included: a cell 设备部门 would not count as 设备部.
bool Holds(const QList<QStringList>& rows, const QString& text) {
    for (const QStringList& r : rows)
        if (r.contains(text)) return true;
    return false;
}

// Answers the wizard from inside the click that opens it. A test sets typeRow and name, clicks an
// export button, and then finds in wizardShown and proposed what the wizard did before it was
// answered.
class WindowExportTest : public exporttest::ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        // A skip or fatal failure in the base only returns from its own SetUp, so it has to be
        // asked for here before going on.
        if (IsSkipped() || HasFatalFailure()) return;
        mdlIO::ExportModalRunner() = [this](QDialog& d) {
            auto* w = dynamic_cast<dlgExport*>(&d);
            EXPECT_TRUE(w) << "the export wizard is shown";
            if (!w) return 0;
            ++wizardShown;
            // Read before AnswerWizard is given the test's own name, so this is what the wizard
            // itself suggested.
            proposed = w->txtFileName->text();
            return AnswerWizard(*w, typeRow, name);
        };
    }
    void TearDown() override {
        // A window that is already gone has turned its QPointer null, and deleting null does
        // nothing. The windows go before the base fixture's own tear-down.
        for (const QPointer<QWidget>& w : opened) delete w.data();
        ExportTest::TearDown();
    }
    void exec(const QString& sql, const QVariantList& params = {}) {
        ASSERT_TRUE(conn().ExecuteP(sql, params)) << conn().LastError().toStdString();
    }

    // Members are built in this order and destroyed in reverse, so the message capture is also
    // gone before the links are.
    listtest::ProgramLinksForTest links;
    MsgBoxCapture answers; // after the program's links, which bring the message window
    QList<QPointer<QWidget>> opened;
    QString name, proposed;
    int typeRow = 0, wizardShown = 0;
};

TEST_P(WindowExportTest, EachExportButtonGoesThroughTheWizard) {
    // The ID 51 ties the rows together: the details name it as ObjID, and the category window is
    // opened with the key 51K.
    exec(QStringLiteral("Insert Into Pub_TypeList (ID, Code, Name, GridType, IsTree, NotDropDown, OrderNo, "
                        "ParentID) Values (51, 'Department', '部门', 12, 0, 0, 11, 0)"));
    exec(QStringLiteral("Insert Into Pub_TypeDetail (ID, ObjID, ParentID, OrderNo, Code, Name) Values "
                        "(1, 51, 0, 1, '01', '设备部'), (2, 51, 0, 2, '02', '生产部')"));
    exec(QStringLiteral("Insert Into GZ_ZTB (ID, Name, OrderNo) Values (1, '默认工资账套', 1)"));
    exec(QStringLiteral(
        "Insert Into GZ_ZTDetail (ID, ObjID, OrderNo, Code, Name) Values (1, 1, 1, 'SJ', '实发工资')"));
    // The time is taken from the clock, so the entry is a minute old whenever the test runs.
    exec(QStringLiteral("Insert Into Sys_Log (ID, OccurTime, LoginUserName, Action, Operation) Values "
                        "(1, ?, 'Admin', 'Edit', '修改设备')"),
         {QDateTime::currentDateTime().addSecs(-60)});
    exec(QStringLiteral("Insert Into Pub_CJGroup (ID, ParentID, OrderNo, Code, Name, IsHide) Values (1, 0, 1, '01', '备件', 0)"));
    // The item is stored with MtlType 0 and belongs to group 1, the node clicked in the goods
    // window. None of the inserted rows holds the text 一般商品类 that the export is checked for.
    exec(QStringLiteral("Insert Into Pub_CJB (ID, Code, Name, GroupID, MtlType, Unit) Values (1, 'B01', '轴承', 1, 0, '个')"));

    const struct {
        const char* window;
        // A function and not a ready button, so that each window is opened only when its case
        // comes up in the loop.
        std::function<QAction*()> open; // opens the window, returns its 导出 button
        int typeRow;                    // 0 workbook, 2 comma text
        const char* file;
        const char* caption; // the wizard proposes the window's caption (the list's name, the set's)
        const char* shown;   // a cell the file must hold
    } cases[] = {
        {"category window",
         [&]() -> QAction* {
             dlgTypeSet* w = mdlTypeSet::ShowTypeSet(QStringLiteral("51K"), 0);
             // Noted before the null test, which is harmless as TearDown accepts null. A null
             // button then stops the test at the ASSERT in the loop.
             opened << w;
             return w ? w->Button(QStringLiteral("Export")) : nullptr;
         },
         2, "部门.csv", "部门", "设备部"},
        {"type set items",
         [&]() -> QAction* {
             dlgTypeSetEx* w = mdlTypeSet::ShowTypeSetEx(1355, nullptr);
             opened << w;
             return w ? w->GroupButton(QStringLiteral("Export")) : nullptr;
         },
         0, "账套.xlsx", "工资账套设置", "默认工资账套"},
        {"type set details",
         [&]() -> QAction* {
             dlgTypeSetEx* w = mdlTypeSet::ShowTypeSetEx(1355, nullptr);
             opened << w;
             return w ? w->DetailButton(w->PageIndex(), QStringLiteral("Export")) : nullptr;
         },
         2, "项目.csv", "工资账套设置", "实发工资"},
        {"system log",
         [&]() -> QAction* {
             dlgSysLog* w = mdlSecurity::ShowSysLog(nullptr);
             opened << w;
             return w ? w->Button(QStringLiteral("Export")) : nullptr;
         },
         0, "日志.xlsx", "系统日志", "修改设备"},
        // A column with a value list is written as the list shows it, not as its stored number.
        {"goods catalogue",
         [&]() -> QAction* {
             auto* w = new frmGoods;
             opened << w;
             w->Init(0, nullptr, nullptr);
             w->SetMsgID(1245);
             // Sized and shown before the tree is used, since the click below needs the node's
             // place on a laid-out window.
             w->resize(1100, 700);
             w->show();
             QTreeWidgetItem* group = mdlIndex::NodeByKey(w->treeGroup, QStringLiteral("1K"));
             if (!group) return nullptr;
             const QRect at = w->treeGroup->visualItemRect(group);
             // Sent to the viewport because visualItemRect gives its coordinates there, not in the
             // tree widget.
             QTest::mouseClick(w->treeGroup->viewport(), Qt::LeftButton, {}, at.center());
             for (QAction* a : w->tbrTop[0]->actions())
                 if (a->data().toString() == QLatin1String("Export")) return a;
             return nullptr;
         },
         0, "商品.xlsx", "", "一般商品类"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        QAction* button = c.open();
        ASSERT_TRUE(button);
        // Counted afresh for each case, so that 1 afterwards means this click showed the wizard
        // exactly once.
        wizardShown = 0;
        typeRow = c.typeRow;
        const QString file = QString::fromUtf8(c.file);
        // Only the part before the dot is typed: 部门.csv gives 部门. The file is later looked for
        // under its full name, so the extension has to come from the type chosen in the wizard.
        name = file.section(u'.', 0, 0);
        answers.Clear();
        // Queued before the click, because the question comes up while the click is still being
        // handled. The answer is no, so this test asks for nothing to be opened.
        answers.Queue({vbNo});
        ASSERT_NO_FATAL_FAILURE(ClickToolButton(button));
        EXPECT_EQ(wizardShown, 1);
        EXPECT_TRUE(proposed.startsWith(QString::fromUtf8(c.caption))) << proposed.toStdString();
        // The wording follows the type: a workbook offers to open the file, comma text the folder
        // it lies in.
        EXPECT_EQ(answers.LastPrompt(), c.typeRow == 0
                                          ? QStringLiteral("已成功导出,是否打开相应的文件? 单击是打开相应的文件！")
                                          : QStringLiteral("已成功导出,是否打开相应的目录? 单击是打开相应的文件夹目录！"));
        const QList<QStringList> rows = ReadBack(out + u'/' + file);
        // A file with nothing but its header has one row and fails here.
        EXPECT_GE(rows.size(), 2) << "a header and the rows";
        EXPECT_TRUE(Holds(rows, QString::fromUtf8(c.shown))) << file.toStdString();
    }

    // Another program reads the workbook the same.
    if (!vrtest::SofficeReadsOn(GetParam())) return;
    // Takes the workbook written by the system log case, so it has to come after the loop. The
    // filter numbers ask for commas (44), double quotes (34) and UTF-8 (76), and the csv ending
    // sends the result to the comma text reader in ReadBack.
    const QString csv = vrtest::SofficeConvert(out + QStringLiteral("/日志.xlsx"),
                                               QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), dir.path(),
                                               QStringLiteral("csv"));
    // Without a path there is nothing to read back, so the test stops here.
    ASSERT_FALSE(csv.isEmpty());
    EXPECT_TRUE(Holds(ReadBack(csv), QStringLiteral("修改设备")));
}

// 是 after an export opens the file (a workbook) or the folder (comma text); where the desktop cannot
// open it, nothing more is said.
TEST_P(WindowExportTest, OpeningTheWrittenFileIsAskedOnceWhetherTheDesktopCanOrNot) {
    exec(QStringLiteral("Insert Into Sys_Log (ID, OccurTime, LoginUserName, Action, Operation) Values "
                        "(1, ?, 'Admin', 'Edit', '修改设备')"),
         {QDateTime::currentDateTime().addSecs(-60)});
    // One window serves all the cases, so this also covers exporting again from a window that has
    // exported before.
    dlgSysLog* w = mdlSecurity::ShowSysLog(nullptr);
    opened << w;
    ASSERT_TRUE(w);
    // Takes over the link that opens files and folders, so no real program starts. asked collects
    // the targets, and opens sets whether the opening works.
    vrtest::DesktopSpy desktop{mdlSystem::Extern().openTarget};
    const struct {
        int typeRow;
        const char* file;
        bool opens;
        QString target; // what 是 asks the desktop to open
        QString told;   // the last message, empty for the offer itself
    } cases[] = {
        {0, "日志.xlsx", false, out + QStringLiteral("/日志.xlsx"), QString()},
        {0, "日志2.xlsx", true, out + QStringLiteral("/日志2.xlsx"), QString()},
        {2, "日志.csv", false, out, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        typeRow = c.typeRow;
        name = QString::fromUtf8(c.file).section(u'.', 0, 0);
        desktop.opens = c.opens;
        // Emptied for each case, since the comparison below is with a list of exactly one target.
        desktop.asked.clear();
        answers.Clear();
        answers.Queue({vbYes});
        ASSERT_NO_FATAL_FAILURE(ClickToolButton(w->Button(QStringLiteral("Export"))));
        EXPECT_EQ(desktop.asked, QStringList{c.target});
        // A count of 1 means the offer was the only message, also in the cases where the desktop
        // could not open the target.
        if (c.told.isEmpty()) EXPECT_EQ(answers.Count(), 1);
        else EXPECT_EQ(answers.LastPrompt(), c.told);
    }
}

VR_INSTANTIATE_DB_TEST(WindowExportTest);

} // namespace
