// The cell property sheet beside the layout grid and the automatic fill of a layout: what the sheet
// shows and writes per property, and where the fill places each grid column with which style.
#include "design/layout_autofill.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "layout_grid_fixture.h"
#include "records/input/dlg_input_ex.h"
#include "support/fail_each_statement.h"

#include <QLabel>

namespace designtest {
namespace {

// Drives the designer dialog through its grids and menus and reads the result back from the
// database, so what is on screen and what is stored are checked apart from each other. The sheet
// tests add layout rows, reload, make a content cell current and then compare or edit the sheet,
// which follows the current cell of the layout grid. The fill is tested twice: PlanAutoFill alone,
// on column lists without a database, then the menu command on a prepared layout. The message-box
// capture and the failure switch are shared state, so boxes are cleared before a count and the
// switch goes back to 0 before the next read.
class LayoutProps : public LayoutGridTest {
protected:
    vgrid::FlexGrid* sheet() const { return d->grdPropEx; }
    // Makes the content cell current as the user does.
    void enter(int r, int c) {
        // Row and column change in two steps, so going from (2,3) to (3,2) passes through (3,3).
        // The event queue is run afterwards so that work the move has queued is done before the
        // sheet is read.
        g()->SetRow(r);
        g()->SetCol(c);
        QApplication::processEvents();
    }
    // Searches the captions below the header and gives the first match. It returns -1 when the
    // caption is missing, which includes a sheet emptied down to its header.
    int propRow(const QString& caption) const {
        for (int r = sheet()->FixedRows(); r < sheet()->Rows(); ++r)
            if (sheet()->TextMatrix(r, sheet()->ColIndex(QStringLiteral("Name"))) == caption) return r;
        return -1;
    }
    QString shown(const QString& caption) const {
        const int r = propRow(caption);
        return r < 0 ? QStringLiteral("<none>")
                     : sheet()->TextMatrix(r, sheet()->ColIndex(QStringLiteral("Value")));
    }
    // Opens the value's editor and picks the entry with that text, or types it and confirms.
    void pick(const QString& caption, const QString& text) {
        const int r = propRow(caption);
        // A failed ASSERT here leaves this helper but not the calling test, whose later
        // expectations still run. The caption is printed because the failing line is the same for
        // all callers.
        ASSERT_GE(r, 0) << caption.toStdString();
        sheet()->SetRow(r);
        sheet()->SetCol(sheet()->ColIndex(QStringLiteral("Value")));
        sheet()->EditCell();
        auto* combo = qobject_cast<QComboBox*>(sheet()->EditWindow());
        ASSERT_NE(combo, nullptr) << caption.toStdString();
        const int i = combo->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        combo->setCurrentIndex(i);
        // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the
        // signal is sent by hand to make this count as a pick.
        emit combo->activated(i);
        QApplication::processEvents();
        // processEvents doesn't carry out deleteLater requests made at the same event loop level.
        // They are flushed here so that an editor already given up is gone before the next cell is
        // opened.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void type(const QString& caption, const QString& text) {
        const int r = propRow(caption);
        ASSERT_GE(r, 0) << caption.toStdString();
        typeIn(sheet(), r, sheet()->ColIndex(QStringLiteral("Value")), text);
    }
};

TEST_P(LayoutProps, TheSheetShowsTheStoredPropertiesOfTheCurrentContentCell) {
    addCell(900001, 1, 2, QStringLiteral("Name"), QStringLiteral("名称"), 8);
    execCfg(
        QStringLiteral("Update DBTblField Set HasButton=2, IsLocked=1, NotNull=0, DataFormat=1, DataType=0, "
                       "RowCount=2, ColCount=3, CmbStyle=1 Where ID=900001"));
    addCell(900002, 1, 4, QStringLiteral("Code"), QStringLiteral("编号"), 3);
    addCell(900003, 2, 2, QStringLiteral("XHType"), QStringLiteral("型号"), 6);
    addCell(900004, 2, 4, QStringLiteral("Amount"), QStringLiteral("数量"));
    // Covers Null in the database: the cases below expect a Null Style to show as 文本型 and a Null
    // IsLocked as 否, not as empty text.
    execCfg(QStringLiteral("Update DBTblField Set Style=Null, IsLocked=Null Where ID=900004"));
    // The rows were written straight to the database, so the designer has to load them before a
    // cell is entered.
    reload();
    enter(1, 2);
    QStringList names, codes;
    for (int r = 1; r < sheet()->Rows(); ++r) {
        names << sheet()->TextMatrix(r, sheet()->ColIndex(QStringLiteral("Name")));
        codes << sheet()->TextMatrix(r, 1);
    }
    EXPECT_EQ(names, (QStringList{"ID", "标题", "编码", "所在行", "所在列", "行数", "列数", "控件格式",
                                  "是否有按钮", "下拉类型", "是否锁定", "是否必填", "日期样式", "文本类型"}));
    // Hidden column 1 holds the database column behind each caption, in the same order: 控件格式
    // stands beside Style and 是否锁定 beside IsLocked. Adding or moving a property means changing
    // both lists together.
    EXPECT_EQ(codes, (QStringList{"ID", "Title", "Code", "Row", "Col", "RowCount", "ColCount", "Style",
                                  "HasButton", "CmbStyle", "IsLocked", "NotNull", "DataFormat", "DataType"}));
    EXPECT_TRUE(sheet()->ColHidden(1));
    struct Case {
        int r, c;
        const char* caption;
        QString text;
    };
    // Stored codes against the text expected for them. HasButton 2 reads UpDown按钮 and Style 8
    // reads 备注说明行, while Styles 3 and 6 are expected as the bare number.
    const Case cases[] = {
        {1, 2, "ID", "900001"},
        {1, 2, "标题", "名称"},
        {1, 2, "编码", "Name"},
        {1, 2, "所在行", "1"},
        {1, 2, "所在列", "2"},
        {1, 2, "行数", "2"},
        {1, 2, "下拉类型", "1"},
        {1, 2, "控件格式", "备注说明行"},
        {1, 2, "是否有按钮", "UpDown按钮"},
        {1, 2, "是否锁定", "是"},
        {1, 2, "是否必填", "否"},
        {1, 2, "日期样式", "长整型 2008-08-08 08:08:08"},
        {1, 2, "文本类型", "普通文本型"},
        {1, 4, "控件格式", "3"},
        {2, 2, "控件格式", "6"},
        {2, 4, "控件格式", "文本型"},
        {2, 4, "是否锁定", "否"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.caption) + " at " + std::to_string(c.r) + "," + std::to_string(c.c));
        enter(c.r, c.c);
        EXPECT_EQ(shown(QString::fromUtf8(c.caption)), c.text);
    }
    // A title cell leaves the sheet as it was; a content cell without a layout row empties it.
    enter(2, 3);
    // 900004 belongs to cell (2,4), the last one the loop entered, so seeing its ID shows that the
    // title cell in column 3 didn't refill the sheet.
    EXPECT_EQ(shown(QStringLiteral("ID")), QStringLiteral("900004"));
    enter(3, 2);
    EXPECT_EQ(sheet()->Rows(), 1);
    // A query that cannot run shows nothing rather than the row shown before.
    enter(1, 2);
    // Header plus fourteen properties. Asserting the full sheet first proves that the later count
    // of 1 comes from the failed query and not from a sheet that was already empty.
    ASSERT_EQ(sheet()->Rows(), 15);
    cfg().SetFailAfter(1);
    enter(1, 4);
    cfg().SetFailAfter(0);
    EXPECT_EQ(sheet()->Rows(), 1);
}

TEST_P(LayoutProps, EachEditWritesItsOneColumn) {
    addCell(900001, 1, 2, QStringLiteral("Name"), QStringLiteral("名称"));
    addCell(900002, 1, 4, QStringLiteral("Code"), QStringLiteral("编号"));
    reload();
    enter(1, 2);
    struct Case {
        const char* caption;
        bool list;
        QString input;
        const char* column;
        QVariant stored;
        QString shown;
    };
    // The cases run in order on the same stored row, and later checks build on what they leave:
    // IsLocked 0, NotNull 1 and RowCount 0, the last from "abc", which is stored as 0 while the
    // sheet goes on showing the text typed. Reordering or adding cases can break the checks after
    // the loop.
    const Case cases[] = {
        {"控件格式", true, "上传图片型", "Style", 5, "上传图片型"},
        {"控件格式", true, "CheckBox型", "Style", 3, "CheckBox型"},
        {"是否锁定", true, "是", "IsLocked", 1, "是"},
        {"是否锁定", true, "否", "IsLocked", 0, "否"},
        {"是否必填", true, "是", "NotNull", 1, "是"},
        {"是否有按钮", true, "Button按钮", "HasButton", 1, "Button按钮"},
        {"日期样式", true, "长整型 2008-08-08 08:08:08", "DataFormat", 1, "长整型 2008-08-08 08:08:08"},
        {"文本类型", true, "数字型", "DataType", 1, "数字型"},
        {"行数", false, "3", "RowCount", 3, "3"},
        {"行数", false, "abc", "RowCount", 0, "abc"},
        {"列数", false, "2", "ColCount", 2, "2"},
        {"下拉类型", false, "1", "CmbStyle", 1, "1"},
        {"标题", false, "新 'T'; --", "Title", "新 'T'; --", "新 'T'; --"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.caption) + " " + c.input.toStdString());
        // Cleared per case, so that a box raised by one edit isn't counted against the next.
        boxes().Clear();
        if (c.list)
            pick(QString::fromUtf8(c.caption), c.input);
        else
            type(QString::fromUtf8(c.caption), c.input);
        EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
        // Both sides are compared as text, so the integer type a database driver hands back makes
        // no difference.
        EXPECT_EQ(stored(c.column, 900001).toString(), c.stored.toString());
        EXPECT_EQ(shown(QString::fromUtf8(c.caption)), c.shown);
        // Only the row of the sheet's ID.
        EXPECT_NE(stored(c.column, 900002).toString(), c.stored.toString());
    }
    // The layout grid keeps its label until the layout is loaded again; the next fill shows the
    // stored code's text.
    EXPECT_EQ(g()->TextMatrix(1, 1), QStringLiteral("名称"));
    pick(QStringLiteral("控件格式"), QStringLiteral("上传图片型"));
    // The sheet is filled when the current cell changes, so the cell is left and entered again to
    // read the stored code back. Code 5 was picked as 上传图片型 and comes back as 图片型.
    enter(1, 4);
    enter(1, 2);
    EXPECT_EQ(shown(QStringLiteral("控件格式")), QStringLiteral("图片型"));

    // A text that is no entry of the list stores nothing, without a word; the sheet keeps the edit.
    boxes().Clear();
    type(QStringLiteral("是否锁定"), QStringLiteral("也许"));
    EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(stored("IsLocked", 900001).toInt(), 0);
    EXPECT_EQ(shown(QStringLiteral("是否锁定")), QStringLiteral("也许"));
    // A number no integer column holds is not stored: too large, or no finite number.
    for (const char* typed : {"1e30", "inf", "nan", "-1e10", "1e400", "9e99abc"}) {
        SCOPED_TRACE(typed);
        boxes().Clear();
        type(QStringLiteral("行数"), QString::fromLatin1(typed));
        EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
        EXPECT_EQ(stored("RowCount", 900001).toString(), QStringLiteral("0"));
        EXPECT_EQ(shown(QStringLiteral("行数")), QString::fromLatin1(typed));
    }
    // A failed update says nothing; the database keeps the value while the sheet shows the edit.
    boxes().Clear();
    cfg().SetFailAfter(1);
    pick(QStringLiteral("是否必填"), QStringLiteral("否"));
    cfg().SetFailAfter(0);
    EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(stored("NotNull", 900001).toInt(), 1);
    EXPECT_EQ(shown(QStringLiteral("是否必填")), QStringLiteral("否"));
    // The names, the ID, the position and the code are not edited here.
    for (const char* caption : {"ID", "所在行", "所在列", "编码"}) {
        SCOPED_TRACE(caption);
        // Clears away an editor still waiting for deletion, so that the null check below can't
        // meet one left from an earlier edit.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        sheet()->SetRow(propRow(QString::fromUtf8(caption)));
        sheet()->SetCol(sheet()->ColIndex(QStringLiteral("Value")));
        sheet()->EditCell();
        EXPECT_EQ(sheet()->EditWindow(), nullptr);
    }
    // The value of 标题 can be edited, as the cases above show, so a refusal in this row must come
    // from the Name column and not from the row.
    sheet()->SetRow(propRow(QStringLiteral("标题")));
    sheet()->SetCol(sheet()->ColIndex(QStringLiteral("Name")));
    sheet()->EditCell();
    EXPECT_EQ(sheet()->EditWindow(), nullptr);
    EXPECT_EQ(stored("Code", 900001).toString(), QStringLiteral("Name"));
}

TEST_P(LayoutProps, AFieldPlacedAndMadeRequiredShowsSoInThePreview) {
    reload();
    choose(1, 2, QStringLiteral("@规格型号"));
    typeIn(g(), 1, 1, QStringLiteral("型号"));
    enter(1, 2);
    pick(QStringLiteral("是否必填"), QStringLiteral("是"));
    type(QStringLiteral("列数"), QStringLiteral("2"));
    // Start at -1, a value no count or flag should have, so a preview step that never ran fails
    // the checks below instead of passing as zero.
    int fields = -1, notNull = -1;
    QString caption;
    // Queued before the click because the preview takes control until it is closed: the step reads
    // the controls while the dialog is alive and then rejects it so that the click can return. It
    // captures locals by reference, so it has to run within this test.
    script().steps.push_back([&](QDialog& dlg) {
        if (auto* input = qobject_cast<dlgInputEx*>(&dlg); input && input->mCtrlItems) {
            fields = input->mCtrlItems->Count();
            if (ControlItem* item = input->mCtrlItems->GetItem(QStringLiteral("XHType"))) {
                notNull = item->NotNull;
                caption = item->Caption;
            }
        }
        dlg.reject();
    });
    // The designer is loaded again first, so the preview is built from what the edits stored. The
    // field chosen as @规格型号 is looked up there under its code, XHType.
    reloadDesigner(*d);
    click(d->ToolBarButton(QStringLiteral("PrintPreview")));
    EXPECT_EQ(fields, 1);
    EXPECT_EQ(notNull, 1);
    EXPECT_TRUE(caption.contains(QStringLiteral("型号"))) << caption.toStdString();
}

TEST(LayoutAutoFill, ColumnsArePlacedRowByRowWithLongTextsOnRowsOfTheirOwn) {
    // Builds columns of data type 8 whose caption is 标 plus the key, so the loop below can work
    // out the expected title and field from the code alone.
    const auto plain = [](std::initializer_list<const char*> keys) {
        QVector<mdlDesign::AutoFillColumn> cols;
        for (const char* k : keys)
            cols.push_back({QString::fromUtf8(k), QStringLiteral("标") + QString::fromUtf8(k), 8});
        return cols;
    };
    struct Case {
        const char* name;
        int cols;
        QVector<mdlDesign::AutoFillColumn> columns;
        QStringList placed; // "code@row,col" and "+rowCount,colCount" for a long text
    };
    // With 4 columns the content cells are columns 2 and 4. In the first case A and B fill row 1,
    // Remark starts row 2 with a height of 3 and a width of 4/2 = 2, and D follows on row 3: the
    // height doesn't push the next row down. The skip list ignores surrounding spaces but not
    // case, so " ObjID " is dropped and "id" is placed. A skipped column uses up no cell.
    const Case cases[] = {
        {"a remark between",
         4,
         plain({"A", "B", "Remark", "D"}),
         {"A@1,2", "B@1,4", "Remark@2,2+3,2", "D@3,2"}},
        {"a remark after one", 4, plain({"A", "Remark", "B"}), {"A@1,2", "Remark@2,2+3,2", "B@3,2"}},
        {"seven in rows of three",
         6,
         plain({"A", "B", "C", "D", "E", "F", "G"}),
         {"A@1,2", "B@1,4", "C@1,6", "D@2,2", "E@2,4", "F@2,6", "G@3,2"}},
        {"two columns", 2, plain({"A", "Remark", "B"}), {"A@1,2", "Remark@2,2+3,1", "B@4,2"}},
        {"the skip list",
         4,
         plain({"ID", "A", " ObjID ", "WorkYears", "SumJSMoney", "B", "id"}),
         {"A@1,2", "B@1,4", "id@2,2"}},
        {"skipped columns after a remark",
         4,
         plain({"Remark", "WorkYears", "PerYSF", "A"}),
         {"Remark@1,2+3,2", "A@2,2"}},
        {"odd Cols", 5, plain({"A", "B"}), {}},
        {"no Cols", 0, plain({"A"}), {}},
        {"nothing to place", 4, plain({"ID"}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList placed;
        // The empty last argument leaves out the list-code lookup, so placement is checked apart
        // from the style rules. The result is compared as a list, so the order of the cells counts
        // too.
        for (const auto& cell : mdlDesign::PlanAutoFill(c.cols, c.columns, {})) {
            QString p = cell.code + QLatin1Char('@') + QString::number(cell.row) + QLatin1Char(',') +
                        QString::number(cell.col);
            // A valid rowCount marks a long text. Ordinary cells carry an invalid QVariant there
            // and get no "+" part.
            if (cell.rowCount.isValid())
                p +=
                    QLatin1Char('+') + cell.rowCount.toString() + QLatin1Char(',') + cell.colCount.toString();
            placed << p;
            EXPECT_EQ(cell.title, QStringLiteral("标") + cell.code);
            EXPECT_EQ(cell.field, QStringLiteral("@标") + cell.code);
        }
        EXPECT_EQ(placed, c.placed);
    }
}

TEST(LayoutAutoFill, StylesFollowTheNameAndTypeInRuleOrder) {
    struct Case {
        const char* key;
        int dataType;
        QVariant style, hasButton, dataTypeWritten;
    };
    // An empty {} means the plan sets nothing for that column. The name test heeds case: UseDate
    // with type 8 gets style 2 and mydate doesn't, yet mydate with type 7 gets it from the type. A
    // later rule wins over an earlier one: ZJMethod also has type 7 but ends with style 1 and a
    // written data type of 1.
    const Case cases[] = {
        {"BillDate", 8, 2, {}, {}}, {"UseDate", 8, 2, {}, {}},       {"mydate", 8, {}, {}, {}},
        {"mydate", 7, 2, {}, {}},   {"UseDepartMent", 8, 1, {}, {}}, // its family is a list code
        {"GroupID", 8, 11, {}, {}}, {"Vender", 8, 0, 1, {}},         // rule 5 after the list-code rule
        {"JSDW", 8, 0, 1, {}},                                       // a vendor field by its family
        {"Customer", 8, 0, 1, {}},  {"GDFlag", 8, 3, {}, {}},        {"HTSFType", 8, 1, {}, 1},
        {"ZJMethod", 7, 1, {}, 1},  {"Amount", 5, {}, {}, {}},
    };
    // Knows just two codes, in lower case and matched exactly. UseDepartMent gets its style only
    // if the plan asks for "department", with the leading Use removed and the case folded.
    const auto isList = [](const QString& code) {
        return code == QLatin1String("department") || code == QLatin1String("vender");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const auto cells = mdlDesign::PlanAutoFill(
            4, {{QString::fromUtf8(c.key), QStringLiteral("标题"), c.dataType}}, isList);
        // Stops the test when the plan is empty, since cells[0] is read right after.
        ASSERT_EQ(cells.size(), 1);
        EXPECT_EQ(cells[0].style, c.style);
        EXPECT_EQ(cells[0].hasButton, c.hasButton);
        EXPECT_EQ(cells[0].dataType, c.dataTypeWritten);
        EXPECT_FALSE(cells[0].rowCount.isValid());
    }
}

class LayoutAutoFillDb : public LayoutGridTest {
protected:
    void SetUp() override {
        LayoutGridTest::SetUp();
        // A skip or fatal failure in the base SetUp ends only that function. Going on from there
        // would use a dialog or database that may not be ready.
        if (IsSkipped() || HasFatalFailure()) return;
        struct Col {
            const char* key;
            const char* caption;
            int dataType;
            int hidden;
        };
        // Ten columns, chosen so that some must be left out: hidden ones, one without a caption
        // and one from the skip list. GroupID is hidden and has no caption but is placed all the
        // same, while the visible GroupName is not.
        const Col cols[] = {{"ID", "序号", 5, -1},       {"Name", "名称", 8, 0},   {"Secret", "隐藏", 8, -1},
                            {"GroupName", "分组", 8, 0}, {"GroupID", "", 5, -1},   {"BillDate", "日期", 7, 0},
                            {"WorkYears", "工龄", 5, 0}, {"Remark", "备注", 8, 0}, {"Amount", "数量", 5, 0},
                            {"Blank", "", 8, 0}};
        int order = 1;
        for (const Col& c : cols)
            execCfg(
                QStringLiteral("Insert Into GridDisp (GridType, OrderNo, [Key], Caption, DataType, IsHidden) "
                               "Values (99001, ?, ?, ?, ?, ?)"),
                {order++, QString::fromUtf8(c.key), QString::fromUtf8(c.caption), c.dataType, c.hidden});
        d->mlngGridType = 99001;
        // One old cell, so that a test can tell a replaced layout from one left alone.
        addCell(900001, 1, 2, QStringLiteral("Old"), QStringLiteral("旧字段"));
        setKind(3, 4);
        reload();
    }
    // Gives one string per stored cell, in reading order. Null becomes "-", which keeps it apart
    // from an empty text such as the title of GroupID.
    QStringList filled(const QString& table = QStringLiteral("DBTblField"), long kind = kKind) {
        QStringList out;
        vdb::RowsRead rs;
        EXPECT_TRUE(
            cfg().ReadRows(QStringLiteral("Select Code, Title, Field, Row, Col, Style, RowCount, ColCount, "
                                          "GridType From ") +
                               table + QStringLiteral(" Where ObjID=? Order By Row, Col"),
                           {qlonglong(kind)}, &rs));
        for (const auto& v : rs.rows) {
            QStringList parts;
            for (const QVariant& x : v)
                parts << (x.isNull() ? QStringLiteral("-") : x.toString());
            out << parts.join(QLatin1Char('|'));
        }
        return out;
    }
    void autoFill(int answer) {
        boxes().Clear();
        // The answer must be queued before the command runs, because the question comes up during
        // the trigger.
        boxes().Queue({answer});
        const auto menu = d->ShowPopupMenu(1, false);
        // The command is found by its position, the fourth entry, so a new entry above it in the
        // menu would make these tests trigger something else.
        menu->actions().at(3)->trigger();
        QApplication::processEvents();
    }
};

TEST_P(LayoutAutoFillDb, AConfirmedFillRebuildsTheLayoutAndTheGrid) {
    const QStringList before = filled();
    autoFill(vbCancel);
    ASSERT_EQ(boxes().Count(), 1);
    EXPECT_EQ(boxes().Messages().front().prompt,
              QStringLiteral("自动填充功能是根据当前列设置自动填充，生成录入界面，将会删除以前的录入样式!\r"
                             "请慎重使用此功能，单击确定自动填充！"));
    EXPECT_EQ(filled(), before);
    EXPECT_EQ(g()->TextMatrix(1, 1), QStringLiteral("旧字段"));

    // Of the ten columns five are stored. Name and GroupID fill row 1, BillDate starts row 2,
    // Remark needs a row of its own and takes row 3, and Amount follows on row 4. The last part of
    // each string, GridType, is the layout's kind 6020 and not the 99001 the columns were read
    // from.
    autoFill(vbOK);
    EXPECT_EQ(boxes().Count(), 1);
    // The account set keeps a lookup list "Remark": a drop-down of three rows.
    EXPECT_EQ(filled(), (QStringList{"Name|名称|@名称|1|2|0|1|1|6020", "GroupID||@|1|4|11|1|1|6020",
                                     "BillDate|日期|@日期|2|2|2|1|1|6020", "Remark|备注|@备注|3|2|1|3|2|6020",
                                     "Amount|数量|@数量|4|2|0|1|1|6020"}));
    // The grid shows the new layout at once, grown to its highest row.
    EXPECT_EQ(g()->Rows(), 5);
    // GroupID has no caption, so its pair of cells reads as an empty title and a bare "@".
    EXPECT_EQ(rowText(g(), 1), QStringLiteral("名称|@名称||@"));
    EXPECT_EQ(rowText(g(), 4), QStringLiteral("数量|@数量||"));
}

TEST_P(LayoutAutoFillDb, AKindThatCannotBeFilledOrAFailureKeepsTheOldLayout) {
    const QStringList before = filled();
    // An odd or no column count is refused before anything is deleted.
    for (int cols : {5, 0}) {
        SCOPED_TRACE(cols);
        setKind(3, cols);
        autoFill(vbOK);
        // Two boxes: the question, answered with OK, and then the refusal.
        ASSERT_EQ(boxes().Count(), 2);
        EXPECT_TRUE(boxes().LastPrompt().contains(QStringLiteral("不是大于0的偶数")))
            << boxes().LastPrompt().toStdString();
        EXPECT_EQ(filled(), before);
    }
    // Back to an even count, so that the failures below can't come from the column check.
    setKind(3, 4);
    // With no kind current the fill is asked for, then fails without a further word.
    const long kind = d->mlngSelObj;
    // filled() reads by the fixed kind, not by this member, so the old layout can still be checked
    // while no kind is current. The saved value is put back for the rounds below.
    d->mlngSelObj = 0;
    autoFill(vbOK);
    EXPECT_EQ(boxes().Count(), 1) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(filled(), before);
    d->mlngSelObj = kind;
    // Each statement of the fill fails in turn: the old layout stays, in the table and the grid.
    const int failed = vrtest::FailEachStatementInTurn(
        cfg(), {.prepare =
                    [&] {
                        boxes().Clear();
                        boxes().Queue({vbOK});
                    },
                .op =
                    [&] {
                        const auto menu = d->ShowPopupMenu(1, false);
                        menu->actions().at(3)->trigger();
                        return true;
                    },
                .landed = [&] { return filled() != before; },
                .afterFailure =
                    [&](int) {
                        // Logged only: the question is the one box.
                        EXPECT_EQ(g()->TextMatrix(1, 1), QStringLiteral("旧字段"));
                        EXPECT_EQ(boxes().Count(), 1) << boxes().LastPrompt().toStdString();
                        EXPECT_EQ(filled(), before);
                    },
                .maxRounds = 39});
    EXPECT_GE(failed, 6); // the reads, the deletion and the five new rows
    // The run ends with a fill that went through, so the five new rows have replaced the old cell.
    EXPECT_EQ(filled().size(), 5);
}

TEST_P(LayoutAutoFillDb, OrderKindsGetNeitherGridTypeNorOrderType) {
    execCfg(QStringLiteral("Insert Into OrderList (ID, OrderType, GridType, Caption, Rows, Cols, tblName) "
                           "Values (990, 990, 99001, '测试单', 2, 4, 'T_Order')"));
    // Points the designer at the order tables. The kind has GridType 99001, so the fill reads the
    // same ten columns as the record kind does.
    d->mTables.list = QStringLiteral("OrderList");
    d->mTables.field = QStringLiteral("OrderField");
    d->mlngSelObj = 990;
    autoFill(vbOK);
    const QStringList rows = filled(QStringLiteral("OrderField"), 990);
    ASSERT_EQ(rows.size(), 5);
    // GridType is the last column read, so a string ending in "|-" means it was stored as Null.
    for (const QString& r : rows)
        EXPECT_TRUE(r.endsWith(QLatin1String("|-"))) << r.toStdString();
    EXPECT_EQ(count(QStringLiteral("OrderField"), QStringLiteral("ObjID=990 And OrderType Is Not Null"), {}),
              0);
    // The record kind's layout is not touched.
    EXPECT_EQ(count(QStringLiteral("DBTblField"), QStringLiteral("ObjID=6020"), {}), 1);
}

// Tests written with TEST_P run only for a fixture that is instantiated, so a new database fixture
// needs its own line here. The LayoutAutoFill tests are plain TESTs and need none.
VR_INSTANTIATE_DB_TEST(LayoutProps);
VR_INSTANTIATE_DB_TEST(LayoutAutoFillDb);

} // namespace
} // namespace designtest
