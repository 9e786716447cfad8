#pragma once
// The input window's field rules: record kinds over a table of the test's own whose layout cells
// carry the field kinds the rules look at (numeric text boxes, date text boxes, check boxes), a
// shown window, and typing, leaving and pressing Enter as a person does.
#include "save_fixture.h"

#include <QApplication>
#include <QLineEdit>

namespace inputtest {

struct RuleCell {
    const char* code;
    int style = 0;    // 0 text box, 1 combo box, 2 date, 3 check box
    int dataType = 0; // 1: a numeric text box
    int notNull = 0;
    int hasButton = 0; // 1: a "..." button beside the field
};

class FieldRulesBase : public SaveTestBase {
protected:
    // A kind over table with one layout cell per field, three to a row, and its formulas.
    void addRuleKind(int kind, const char* table, const std::vector<RuleCell>& cells,
                     const QString& funcList = QString(), const QString& fieldListCalc = QString()) {
        auto& c = *cfg->conn;
        ASSERT_TRUE(c.ExecuteP(QStringLiteral("Delete From DBTblList Where ID=?"), {kind}));
        ASSERT_TRUE(c.ExecuteP(QStringLiteral("Delete From DBTblField Where ObjID=?"), {kind}));
        ASSERT_TRUE(
            c.ExecuteP(QStringLiteral("Insert Into DBTblList (ID, GridType, tblName, Caption, ParentPath, "
                                      "lblWidth, ColWidth, SpaceColWidth, RowHeight, SpaceRowHeight, "
                                      "FuncList, FieldListCalc) Values (?, ?, ?, '规则测试', '测试', 1100, "
                                      "2000, 150, 300, 80, ?, ?)"),
                       {kind, kind, QString::fromLatin1(table), funcList, fieldListCalc}))
            << c.LastError().toStdString();
        int n = 0;
        for (const RuleCell& f : cells) {
            ASSERT_TRUE(c.ExecuteP(
                QStringLiteral("Insert Into DBTblField (ID, ObjID, GridType, Row, Col, Code, Title, "
                               "Style, NotNull, RowCount, ColCount, DataType, HasButton) Values "
                               "(?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1, ?, ?)"),
                {kind * 100 + n, kind, kind, 1 + n / 3, 2 + 2 * (n % 3), QString::fromLatin1(f.code),
                 QString::fromLatin1(f.code), f.style, f.notNull, f.dataType, f.hasButton}))
                << c.LastError().toStdString();
            ++n;
        }
    }
    // The window of the kind for the operation on the record of that ID, shown and active.
    dlgInputEx& openShown(int kind, const char* table, long operation, int id, long owner = 0) {
        dlgInputEx& d = open(kind, table, operation, id, nullptr, owner);
        d.show();
        d.activateWindow();
        QTest::qWait(20);
        return d;
    }
    // Types the text over the field's text, key by key.
    static void typeOver(ControlItem* item, const QString& text) {
        ASSERT_TRUE(item && item->txtBox);
        item->txtBox->setFocus(Qt::TabFocusReason);
        item->txtBox->selectAll();
        QTest::keyClick(item->txtBox, Qt::Key_Delete);
        QTest::keyClicks(item->txtBox, text);
    }
    // The user leaves the field for another one (Tab).
    static void leave(ControlItem* from, ControlItem* to) {
        ASSERT_TRUE(from && from->txtBox && to && to->mCtrl);
        from->txtBox->setFocus(Qt::TabFocusReason);
        to->mCtrl->setFocus(Qt::TabFocusReason);
        QTest::qWait(5);
    }
    static QString text(dlgInputEx& d, const char* field) { return Field(d, field)->Text(); }
};

} // namespace inputtest
