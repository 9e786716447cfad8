// The batch list operations on both engines: renumbering by its three rules in one transaction, the
// detail text of a record by its layout, departments from groups, and parent links.
#include "core/msg_box.h"
#include "data/data_scope.h"
#include "data/grid_disp.h"
#include "records/equip/batch_edits.h"
#include "security/perm_cache.h"
#include "equip_fixture.h"

namespace {

// Runs the batch operations against a small table, RecT, built afresh with four rows for each
// test, and compares the whole table afterwards, so a write to a wrong row or column shows up as
// well as a missing one. The tests share the fixture's connection, session and error log, and two
// caches that live outside it: the permission cache, dropped in TearDown, and the grid layout
// cache, which the detail text test clears itself. Each writing operation is also driven into a
// failure, to prove that it then reports false or no value, and for renumbering and parent links
// that no row was changed.
class BatchEditsTest : public equiptest::AccountSetTest {
protected:
    // The base class may skip the test or fail, and then there is no connection to build the table
    // on, hence the early return.
    void SetUp() override {
        AccountSetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema(R"(
table RecT
    ID long key
    ParentID long default 0
    Code text
    CodeEx text
    BarCode text
    UseDate date
)"));
        // The refusal message in DepartmentsFromGroups names this user, so the two texts must
        // agree.
        gSession.UserName = QStringLiteral("李四");
        // Each row has a job. 42 has an empty bar code, 43 has quotes in both codes to catch
        // unescaped SQL and a bar code already filled, 44 has an empty CodeEx, and 45 is left out
        // of every renumbering to show that unselected rows stay as they are.
        exec(QStringLiteral("Insert Into RecT (ID, Code, CodeEx, BarCode) Values (42, 'OLD1', 'X9', ''), "
                            "(43, 'OLD''2', 'Y''8', 'B43'), (44, 'OLD3', '', ''), (45, 'KEEP', 'Z', 'B45')"));
    }
    void TearDown() override {
        gPermCache.reset();
        AccountSetTest::TearDown();
    }
    QStringList table() { return rows(QStringLiteral("Select ID, Code, CodeEx, BarCode From RecT Order By ID")); }
    // Reads the rows as a list would hand them over, with the codes they hold at that moment, so
    // call it right before the operation and not before other changes to RecT. The ids must exist;
    // the result keeps their order.
    std::vector<mdlDoc::ReCodeRow> selected(std::initializer_list<long> ids) {
        std::vector<mdlDoc::ReCodeRow> out;
        for (long id : ids) {
            auto rs = conn().OpenRecordsetP(QStringLiteral("Select * From RecT Where ID=?"), {qlonglong(id)});
            out.push_back({id, rs->Value(QStringLiteral("Code")).toString(), rs->Value(QStringLiteral("CodeEx")).toString(),
                           rs->Value(QStringLiteral("BarCode")).toString()});
        }
        return out;
    }
};

// Each case gives the options, the values returned and the full table expected. The returned list
// has one entry for each selected row, and a row that was passed over gets an empty string there
// while its stored value stays.
TEST_P(BatchEditsTest, RenumberingByEachRule) {
    struct Case {
        const char* what;
        mdlDoc::ReCodeOptions options;
        QStringList values; // new values of rows 42, 43, 44 in order
        QStringList table;  // ID|Code|CodeEx|BarCode afterwards
    };
    // The start number counts only with useStart: the first case passes 15 without it and still
    // begins at 1.
    auto opt = [](int rule, bool barCode, bool useStart, long start, const char* prefix, int len, bool onlyEmpty,
                  bool appendID) {
        mdlDoc::ReCodeOptions o;
        o.rule = rule;
        o.barCode = barCode;
        o.useStartNo = useStart;
        o.startNo = start;
        o.prefix = QString::fromUtf8(prefix);
        o.codeLen = len;
        o.onlyEmpty = onlyEmpty;
        o.appendID = appendID;
        return o;
    };
    // Row 45 is never selected, so every case expects it unchanged.
    const QString keep = QStringLiteral("45|KEEP|Z|B45");
    const Case cases[] = {
        {"prefix and six digits from 1", opt(0, false, false, 15, "A", 6, false, false),
         {"A000001", "A000002", "A000003"},
         {"42|A000001|X9|", "43|A000002|Y'8|B43", "44|A000003||", keep}},
        {"start 15, three digits", opt(0, false, true, 15, "设-", 3, false, false),
         {"设-015", "设-016", "设-017"},
         {"42|设-015|X9|", "43|设-016|Y'8|B43", "44|设-017||", keep}},
        {"a number longer than the mask is written in full", opt(0, false, true, 1234, "", 3, false, false),
         {"1234", "1235", "1236"},
         {"42|1234|X9|", "43|1235|Y'8|B43", "44|1236||", keep}},
        {"bar codes, only the empty ones, passed rows use no number", opt(0, true, false, 0, "B", 2, true, false),
         {"B01", "", "B02"},
         {"42|OLD1|X9|B01", "43|OLD'2|Y'8|B43", "44|OLD3||B02", keep}},
        {"code from CodeEx with the ID", opt(1, false, false, 0, "", 0, false, true),
         {"X9_42", "Y'8_43", "_44"},
         {"42|X9_42|X9|", "43|Y'8_43|Y'8|B43", "44|_44||", keep}},
        {"code from CodeEx", opt(1, false, false, 0, "", 0, false, false),
         {"X9", "Y'8", ""},
         {"42|X9|X9|", "43|Y'8|Y'8|B43", "44|||", keep}},
        {"CodeEx from code, code kept", opt(2, false, false, 0, "", 0, false, false),
         {"OLD1", "OLD'2", "OLD3"},
         {"42|OLD1|OLD1|", "43|OLD'2|OLD'2|B43", "44|OLD3|OLD3|", keep}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases write to the same rows, so the account set is rebuilt before each one; without
        // it the bar code case, for one, would no longer find OLD1 in row 42.
        TearDown();
        SetUp();
        const auto values = mdlDoc::ObjectReCode(conn(), QStringLiteral("RecT"), selected({42, 43, 44}), c.options);
        ASSERT_TRUE(values.has_value());
        EXPECT_EQ(*values, c.values);
        EXPECT_EQ(table(), c.table);
    }
    // The bar code flag chooses the target under rule 0 only as far as rule 2 is concerned: rule 2
    // writes CodeEx even with the flag set.
    EXPECT_EQ(mdlDoc::ReCodeField(opt(0, true, false, 0, "", 0, false, false)), QStringLiteral("BarCode"));
    EXPECT_EQ(mdlDoc::ReCodeField(opt(2, true, false, 0, "", 0, false, false)), QStringLiteral("CodeEx"));
}

// A write that fails half-way leaves every code as it was, and so does a table name that is no name.
TEST_P(BatchEditsTest, AFailedRenumberingChangesNothing) {
    exec(QStringLiteral("Create Unique Index ix_rect_code On RecT (Code)"));
    // Row 45 is outside the selection but holds a number the run will need. Numbering from A000001
    // writes row 42 first and then breaks the unique index at row 43, so only a rollback can bring
    // row 42 back to OLD1.
    exec(QStringLiteral("Update RecT Set Code='A000002' Where ID=45"));
    const QStringList before = table();
    mdlDoc::ReCodeOptions o;
    for (const QString& name : {QStringLiteral("RecT"), QStringLiteral("RecT; Drop Table RecT")}) {
        SCOPED_TRACE(name.toStdString());
        MsgBoxCapture boxes;
        EXPECT_FALSE(mdlDoc::ObjectReCode(conn(), name, selected({42, 43, 44}), o).has_value());
        EXPECT_EQ(table(), before);
        EXPECT_EQ(boxes.Count(), 0); // only the error log hears of it
    }
    EXPECT_TRUE(dir.ErrorLog().contains("ObjectReCode"));
}

TEST_P(BatchEditsTest, DetailTextByTheVisibleColumns) {
    // A layout of 26 columns (F1..F26), F3 hidden, the 5th keyed "groupname".
    gGridDispCache.Clear();
    // The layout is filled in place in the cache, and FillDetailInfo later finds it by the same
    // number, 9901.
    auto layout = mdlGridEx::GetGridDisp(9901);
    ASSERT_TRUE(layout);
    layout->Clear();
    QStringList fields;
    for (int i = 1; i <= 26; ++i) {
        const QString key = i == 5 ? QStringLiteral("groupname") : QStringLiteral("F%1").arg(i);
        layout->Add(key, QStringLiteral("列%1").arg(i), 800, 8, 1, QString(), i == 3, 0, 0, QString());
        // Column 7 is in the layout but not in the query, which gives a layout column without a
        // field.
        if (i != 7) fields << QStringLiteral("'v%1' As %2").arg(i).arg(key);
    }
    // The values are all literals; row 42 serves only to make the query return exactly one record.
    auto rs = conn().OpenRecordset(QStringLiteral("Select ") + fields.join(u',') + QStringLiteral(" From RecT Where ID=42"));
    ASSERT_TRUE(rs && !rs->EOF_());
    const auto text = mdlDoc::FillDetailInfo(rs.get(), 9901);
    ASSERT_TRUE(text.has_value());
    QString first, second;
    // The split goes by the column's position and not by the lines written. Positions 1 to 19 give
    // the first text 17 lines, since 3 and 5 drop out, and 20 to 25 give the second text 6. A
    // missing field still gets its line, with nothing after the colon.
    for (int i = 1; i <= 25; ++i) {
        if (i == 3 || i == 5) continue; // hidden; keyed exactly "groupname"
        const QString value = i == 7 ? QString() : QStringLiteral("v%1").arg(i); // 7: a field the record lacks
        (i <= 19 ? first : second) += QStringLiteral("列%1: %2\r\n").arg(i).arg(value);
    }
    EXPECT_EQ(text->first, first);
    EXPECT_EQ(text->second, second); // 20 to 25; the 26th, the last, never listed
    // Only the exact "groupname" is left out: "GroupName" is listed.
    auto other = mdlGridEx::GetGridDisp(9902);
    other->Clear();
    other->Add(QStringLiteral("GroupName"), QStringLiteral("分组"), 800, 8, 1, QString(), false, 0, 0, QString());
    other->Add(QStringLiteral("UseDate"), QStringLiteral("启用日期"), 800, 7, 1, QString(), false, 0, 0, QString());
    // Code is here only to be the last column, which is not listed. Without it UseDate would be
    // last and its date would never reach the text.
    other->Add(QStringLiteral("Code"), QStringLiteral("编码"), 800, 8, 1, QString(), false, 0, 0, QString());
    // Dates read as the grid shows them, on both engines: a day alone, or with its time.
    for (const auto& [time, shown] : {std::pair{QTime(0, 0), "2025-02-02"},
                                      std::pair{QTime(8, 30, 5), "2025-02-02 08:30:05"}}) {
        conn().ExecuteOrRaise(QStringLiteral("Update RecT Set UseDate=? Where ID=42"),
                              {QDateTime(QDate(2025, 2, 2), time)});
        auto grouped = conn().OpenRecordset(QStringLiteral("Select 'G1' As GroupName, UseDate, Code From RecT Where ID=42"));
        const auto groupText = mdlDoc::FillDetailInfo(grouped.get(), 9902);
        ASSERT_TRUE(groupText.has_value());
        EXPECT_EQ(groupText->first, QStringLiteral("分组: G1\r\n启用日期: ") + QString::fromLatin1(shown) +
                                        QStringLiteral("\r\n"));
    }
    // No record, whether an empty result or a null recordset, gives no value at all, which differs
    // from a pair of empty texts.
    auto none = conn().OpenRecordset(QStringLiteral("Select * From RecT Where ID=0"));
    EXPECT_FALSE(mdlDoc::FillDetailInfo(none.get(), 9901).has_value());
    EXPECT_FALSE(mdlDoc::FillDetailInfo(nullptr, 9901).has_value());
    gGridDispCache.Clear();
}

TEST_P(BatchEditsTest, DepartmentsFromGroups) {
    exec(QStringLiteral("Insert Into RS_EmpGroup (ID, ParentID, Name) Values (1, 0, '机修班'), (2, 0, '电工''班')"));
    // Employee 3 has group 0 and, below, equipment 2 has group 99. Neither group exists, which
    // tests what happens to a department without a group to copy from.
    exec(QStringLiteral("Insert Into RS_Employee (ID, Name, GroupID, Department) Values (1, '张三', 1, '旧'), "
                        "(2, '王五', 2, '旧'), (3, '赵六', 0, '旧')"));
    exec(QStringLiteral("Insert Into Equip_Group (ID, ParentID, Name) Values (7, 0, '动力')"));
    exec(QStringLiteral("Insert Into EquipMent (ID, Code, GroupID, UseDepartment) Values (1, 'E1', 7, '旧'), "
                        "(2, 'E2', 99, '旧')"));
    // Replaces the permission cache with one entry for this user and 16020. The two strings differ
    // only in the sixth letter, so the refusal and the success below depend on that right alone.
    // IsAdmin is cleared so that the entry decides.
    auto rights = [&](bool allowed) {
        gSession.IsAdmin = false;
        gPermCache = std::make_shared<PermDictionary>();
        auto p = std::make_shared<clsPerm>();
        p->UserID = gSession.PermUserID;
        p->MsgID = 16020;
        p->PermString = allowed ? QStringLiteral("AAAAAA") : QStringLiteral("AAAAAX");
        gPermCache->Add(p->key(), p);
        gPermCache->Guarded.insert(16020);
        gPermCache->Loaded = true;
    };
    const QStringList empBefore = rows(QStringLiteral("Select ID, Department From RS_Employee Order By ID"));
    {
        rights(false);
        MsgBoxCapture boxes;
        EXPECT_FALSE(mdlDoc::UpdateDeptByGroup(conn(), 16020, QStringLiteral("员工档案"), QStringLiteral("RS_Employee")));
        EXPECT_TRUE(boxes.LastPrompt().startsWith(QStringLiteral("用户李四需要有员工档案操作【执行】权限,才能批量修改数据！")));
        EXPECT_EQ(rows(QStringLiteral("Select ID, Department From RS_Employee Order By ID")), empBefore);
    }
    rights(true);
    MsgBoxCapture boxes;
    EXPECT_TRUE(mdlDoc::UpdateDeptByGroup(conn(), 16020, QStringLiteral("员工档案"), QStringLiteral("RS_Employee")));
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("批量修改成功！"));
    // A record whose group is missing loses its old department: employee 3 goes from 旧 to empty.
    EXPECT_EQ(rows(QStringLiteral("Select ID, Department From RS_Employee Order By ID")),
              (QStringList{"1|机修班", "2|电工'班", "3|"}));
    // The table name is matched in any letter case, and for equipment the column written is
    // UseDepartment.
    EXPECT_TRUE(mdlDoc::UpdateDeptByGroup(conn(), 16020, QStringLiteral("设备台账"), QStringLiteral("EQUIPMENT")));
    EXPECT_EQ(rows(QStringLiteral("Select ID, UseDepartment From EquipMent Order By ID")), (QStringList{"1|动力", "2|"}));
    // Another table has no statement; a failing statement is told as a failure.
    EXPECT_FALSE(mdlDoc::UpdateDeptByGroup(conn(), 16020, QStringLiteral("x"), QStringLiteral("RecT")));
    // With the view gone the equipment statement fails although the right is held and the table is
    // known, which separates this failure from the two refusals above.
    exec(QStringLiteral("Drop View v_equipmentex")); // stands on v_EquipMent
    exec(QStringLiteral("Drop View v_EquipMent"));
    EXPECT_FALSE(mdlDoc::UpdateDeptByGroup(conn(), 16020, QStringLiteral("设备台账"), QStringLiteral("EquipMent")));
    EXPECT_TRUE(boxes.LastPrompt().startsWith(QStringLiteral("批量修改失败！")));
}

TEST_P(BatchEditsTest, ParentsSetAndClearedTogether) {
    MsgBoxCapture boxes;
    EXPECT_TRUE(mdlDoc::ProcSetParent(conn(), QStringLiteral("RecT"), {43, 44, 45}, 42));
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("已经重新设置父节点，请重新打开后查看！"));
    EXPECT_EQ(rows(QStringLiteral("Select ID, ParentID From RecT Order By ID")),
              (QStringList{"42|0", "43|42", "44|42", "45|42"}));
    // Parent 0 clears the link and has its own message; rows not in the list, here 43 and 45, keep
    // their parent.
    EXPECT_TRUE(mdlDoc::ProcSetParent(conn(), QStringLiteral("RecT"), {44}, 0));
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("已经清除选中行的父节点了！"));
    EXPECT_EQ(rows(QStringLiteral("Select ID, ParentID From RecT Order By ID")),
              (QStringList{"42|0", "43|42", "44|0", "45|42"}));
    // The second row's write fails: the first keeps its parent too; a name that is no table name
    // writes nothing.
    exec(QStringLiteral("Update RecT Set CodeEx='Q', ParentID=1 Where ID=44"));
    // Together with row 44 this prepares a clash on the second write. 43 holds (0, Q) and 44 holds
    // (1, Q), so the index can be created; moving 43 under 42 gives (42, Q), and moving 44 there
    // gives the same pair and is refused.
    exec(QStringLiteral("Update RecT Set CodeEx='Q', ParentID=0 Where ID=43"));
    exec(QStringLiteral("Create Unique Index ix_rect_parent On RecT (ParentID, CodeEx)"));
    const QStringList before = rows(QStringLiteral("Select ID, ParentID From RecT Order By ID"));
    for (const QString& name : {QStringLiteral("RecT"), QStringLiteral("RecT x")}) {
        // The capture already holds the boxes of the two successful calls, so the count is
        // compared with its value before the call and not with zero.
        const int told = boxes.Count();
        EXPECT_FALSE(mdlDoc::ProcSetParent(conn(), name, {43, 44}, 42));
        EXPECT_EQ(boxes.Count(), told); // only the error log hears of it
        EXPECT_EQ(rows(QStringLiteral("Select ID, ParentID From RecT Order By ID")), before);
    }
    EXPECT_TRUE(dir.ErrorLog().contains("ProcSetParent"));
}

VR_INSTANTIATE_DB_TEST(BatchEditsTest);

} // namespace
