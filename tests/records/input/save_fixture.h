#pragma once
// The input window's save tests: record kinds made on the spot over tables of the test's own, a
// window loaded for an operation on one record, and what the tables hold afterwards.
#include "input_fixture.h"

#include "records/input/save_steps.h"

namespace inputtest {

struct FieldDef {
    const char* code;
    int style = 0; // 0 text box, 1 combo box, 2 date picker, 3 check box
    int notNull = 0;
    int rowCount = 1;  // more than one: a multi-line box
    int hasButton = 0; // 1: a "..." button beside the field
};

class SaveTestBase : public InputTest {
protected:
    std::unique_ptr<dlgInputEx> w;
    mdlLinks::KeepLinks<mdlDoc::InputSaveSteps> keepSteps{mdlDoc::InputSave()};
    static constexpr long kMsg = 19911;

    void SetUp() override {
        InputTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        mdlDoc::InputSave() = {};
    }
    void TearDown() override {
        w.reset();
        InputTest::TearDown();
    }

    // A record kind over table with its fields in a row each of three.
    void addKind(int kind, const char* table, std::initializer_list<FieldDef> fields, bool autoCode = false) {
        auto& c = *cfg->conn;
        ASSERT_TRUE(c.ExecuteP(QStringLiteral("Delete From DBTblList Where ID=?"), {kind}));
        ASSERT_TRUE(c.ExecuteP(QStringLiteral("Delete From DBTblField Where ObjID=?"), {kind}));
        ASSERT_TRUE(
            c.ExecuteP(QStringLiteral("Insert Into DBTblList (ID, GridType, tblName, Caption, ParentPath, "
                                      "PreCode, Format, AutoCode, lblWidth, ColWidth, SpaceColWidth, "
                                      "RowHeight, SpaceRowHeight) Values (?, ?, ?, '保存测试', '测试', "
                                      "'S', '0000', ?, 1100, 2000, 150, 300, 80)"),
                       {kind, kind, QString::fromLatin1(table), autoCode ? 1 : 0}))
            << c.LastError().toStdString();
        int col = 0;
        for (const FieldDef& f : fields) {
            ASSERT_TRUE(c.ExecuteP(
                QStringLiteral("Insert Into DBTblField (ID, ObjID, GridType, Row, Col, Code, "
                               "Title, Style, NotNull, RowCount, ColCount, HasButton) Values "
                               "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?)"),
                {kind * 100 + col, kind, kind, 1 + col / 3, 2 + 2 * (col % 3), QString::fromLatin1(f.code),
                 QString::fromLatin1(f.code), f.style, f.notNull, f.rowCount, f.hasButton}))
                << c.LastError().toStdString();
            ++col;
        }
    }

    // A window of the kind loaded for the operation on the record of that ID (-1: none) of table.
    dlgInputEx& open(int kind, const char* table, long operation, int id, vgrid::FlexGrid* grid = nullptr,
                     long owner = 0, std::shared_ptr<vdb::Recordset> parent = nullptr,
                     const QString& tableGroup = QString()) {
        w = std::make_unique<dlgInputEx>();
        auto rs = conn().OpenRecordset(
            QStringLiteral("Select * From %1 Where ID=%2").arg(QString::fromLatin1(table)).arg(id));
        EXPECT_TRUE(rs);
        w->Init(operation, kind, owner, grid, rs, QString(), std::move(parent), tableGroup, kMsg);
        EXPECT_TRUE(w->Load());
        return *w;
    }
    int count(const char* table) {
        return scalar(QStringLiteral("Select Count(*) From %1").arg(QString::fromLatin1(table))).toInt();
    }
};

} // namespace inputtest
