// Batch edit driven through the input box: the field and value chosen as a user chooses them, the
// field remembered per grid type, list values stored by ID, refusals shown; and the same for the
// lines of an order's detail grid.
#include "app/session.h"
#include "core/app_info.h"
#include "core/msg_box.h"
#include "core/settings_store.h"
#include "support/user_store.h"
#include "data/grid_batch_edit.h"
#include "data/material_line.h"
#include "modal_script.h"
#include "platform/db/recordset.h"
#include "platform/db/schema_def.h"
#include "platform/grid/flex_grid.h"
#include "support/db_test_support.h"
#include "support/program_dir.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

using vgrid::FlexGrid;
using vrtest::ModalScript;

// Drives batch edit of selected grid rows through its modal input box and checks what reaches the
// database, the grid and the line objects. Each test fills a grid and marks rows. It then puts a
// ModalScript in place before calling mdlGridEx, because the call opens the box and returns only
// after the script has pressed a button. GridBatchEdit writes to the table and to the cells, while
// GridBatchEditMtl changes the cells and the clsMtl objects behind the rows. Steps within a test
// build on the values that earlier steps left.
const char* kSchema = R"(
table Pub_TypeList
    ID long key
    Code text
    tblName text
    DataField text

table Pub_TypeDetail
    ID long key
    ObjID long
    Name text
    OrderNo long

table Dept
    ID long key
    Name text
    OrderNo long

table Item
    ID long key
    Name text
    Qty double
    GroupID long default 0
    Color text
)";

// Chooses the field entry by the caption the user reads and the value: a list entry by text, or
// typed text.
std::function<void(QWidget*)> choose(const QString& caption, const QString& value, bool fromList,
                                     bool ok = true) {
    // The captures are copies because the script runs later, when the arguments given to choose
    // may be gone.
    return [=](QWidget* box) {
        auto* field = box->findChild<QComboBox*>(QStringLiteral("cmbField"));
        auto* edit = box->findChild<QComboBox*>(QStringLiteral("cmbEdit"));
        // Entries read "Key|caption", so the bar is part of the match: "量" alone would not match
        // "Qty|数量".
        const int index = field->findText(u'|' + caption, Qt::MatchEndsWith);
        EXPECT_GE(index, 0) << caption.toStdString();
        // The field comes before the value, since choosing a field decides which entries cmbEdit
        // offers.
        field->setCurrentIndex(index);
        if (fromList)
            edit->setCurrentIndex(edit->findText(value));
        else
            edit->setEditText(value);
        QTest::mouseClick(
            box->findChild<QPushButton*>(ok ? QStringLiteral("cmdOK") : QStringLiteral("cmdCancel")),
            Qt::LeftButton);
    };
}

class GridBatchEditTest : public vrtest::DbTest {
protected:
    // Declared before userStore, so the directory holding its file is destroyed after it.
    vrtest::TestProgramDir dir;
    vrtest::UserStore userStore;
    MsgBoxCapture boxes;

    void SetUp() override {
        DbTest::SetUp();
        // A skip or fatal failure in the base only returns from the base SetUp; without this test
        // the lines below would run with no usable database.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kSchema));
        // Drops settings held from an earlier test before this test names its own files; otherwise
        // a remembered field could leak in.
        mdlReg::ResetForTest();
        userStore.Use(dir.filePath(QStringLiteral("user.ini")));
        mdlReg::InitRegPath(QStringLiteral("SOFTWARE\\Vantor\\vrtest"), QStringLiteral("Postion"),
                            QStringLiteral("Setting"));
        mdlReg::SetRegIni(dir.filePath(QStringLiteral("Config.ini")));
        // The batch edit calls take no connection, so the one in the session has to be set for
        // them.
        gSession.DbConn = db->conn;
        // The code 'Color' equals the column key, and the details belong to it through ObjID 1.
        // Their OrderNo runs against their ID, so the order of the offered list shows which of the
        // two sorts it.
        exec("Insert Into Pub_TypeList (ID, Code, tblName, DataField) Values (1, 'Color', '', '')");
        exec("Insert Into Pub_TypeDetail (ID, ObjID, Name, OrderNo) Values (11, 1, '红', 2), (12, 1, '蓝', "
             "1), "
             "(13, 1, '', 3)");
        exec("Insert Into Dept (ID, Name, OrderNo) Values (1, '甲', 2), (2, '乙', 1)");
        exec(
            "Insert Into Item (ID, Name, Qty, GroupID, Color) Values (1, 'a', 1, 0, ''), (2, 'b', 2, 0, ''), "
            "(3, 'c', 3, 0, '')");
    }
    void TearDown() override {
        // The session's reference goes before the base tears the database down, or the connection
        // would outlive the test.
        gSession.DbConn.reset();
        mdlReg::ResetForTest();
        DbTest::TearDown();
    }
    // A failed ASSERT here leaves only exec; the calling test is marked failed but carries on.
    void exec(const char* sql) {
        ASSERT_TRUE(conn().Execute(QString::fromUtf8(sql))) << conn().LastError().toStdString();
    }
    // The column name goes into the SQL text because a placeholder can stand only for a value. A
    // failed query or missing row gives an invalid QVariant, which toInt turns into 0.
    QVariant field(int id, const char* name) {
        auto rs = conn().OpenRecordsetP(QStringLiteral("Select %1 From Item Where ID = ?").arg(name), {id});
        return rs && !rs->EOF_() ? rs->Value(0) : QVariant();
    }
    // The list grid of the items, rows 1 and 3 selected.
    std::unique_ptr<FlexGrid> listGrid() {
        auto g = std::make_unique<FlexGrid>();
        const QStringList keys{"ID", "Name", "Qty", "GroupID", "Color"};
        const QStringList captions{"序号", "名称", "数量", "分组", "颜色"};
        g->SetCols(6);
        g->SetRows(4);
        g->SetTag(QStringLiteral("700"));
        for (int c = 0; c < 5; ++c) {
            g->SetColKey(c + 1, keys[c]);
            g->SetTextMatrix(0, c + 1, captions[c]);
        }
        // Qty repeats the stored numbers 1, 2 and 3. The check for records changed meanwhile
        // depends on this match between grid and table.
        for (int r = 1; r <= 3; ++r) {
            g->SetTextMatrix(r, 1, QString::number(r));
            g->SetTextMatrix(r, 3, QString::number(r));
        }
        // Rows are marked one by one, which leaves row 2 between them as the control that must
        // stay unchanged.
        g->SetSelectionMode(vgrid::SelMode::ListBox);
        g->SetIsSelected(1, true);
        g->SetIsSelected(3, true);
        return g;
    }
};

TEST_P(GridBatchEditTest, ChoosingAFieldAndAValueSetsTheSelectedRows) {
    auto g = listGrid();
    QStringList fields, values;
    QString prompt;
    {
        ModalScript script("dlgInput", [&](QWidget* box) {
            prompt = box->findChild<QLabel*>(QStringLiteral("lblInput"))->text();
            EXPECT_FALSE(box->findChild<QLineEdit*>(QStringLiteral("txtEdit"))->isVisibleTo(box));
            auto* field = box->findChild<QComboBox*>(QStringLiteral("cmbField"));
            // The entries are read before choose runs, because its click closes the box.
            for (int i = 0; i < field->count(); ++i)
                fields << field->itemText(i);
            choose("分组", "甲", true)(box);
        });
        // "Item" is the table written to; "Dept" supplies the names and IDs offered for GroupID.
        mdlGridEx::GridBatchEdit(g.get(), "Item", "Dept");
    }
    EXPECT_EQ(prompt, "请选择对应的字段信息进行批量修改");
    EXPECT_EQ(fields, QStringList({"ID|序号", "Name|名称", "Qty|数量", "GroupID|分组", "Color|颜色"}));
    EXPECT_EQ(field(1, "GroupID").toInt(), 1); // the group's ID
    EXPECT_EQ(field(2, "GroupID").toInt(), 0);
    EXPECT_EQ(field(3, "GroupID").toInt(), 1);
    EXPECT_EQ(g->TextMatrix(3, 4), "甲"); // and its name in the grid

    // The box offers the field chosen last for the grid type; a lookup list holds its names, none
    // chosen at first.
    int restored = -1;
    {
        ModalScript script("dlgInput", [&](QWidget* box) {
            restored = box->findChild<QComboBox*>(QStringLiteral("cmbField"))->currentIndex();
            QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("cmdCancel")), Qt::LeftButton);
        });
        mdlGridEx::GridBatchEdit(g.get(), "Item", "Dept");
    }
    // Entries count from 0: ID, Name, Qty, GroupID, so 3 is the field confirmed in the first box.
    EXPECT_EQ(restored, 3);
    {
        ModalScript script("dlgInput", [&](QWidget* box) {
            auto* edit = box->findChild<QComboBox*>(QStringLiteral("cmbEdit"));
            auto* field = box->findChild<QComboBox*>(QStringLiteral("cmbField"));
            field->setCurrentIndex(4);
            for (int i = 0; i < edit->count(); ++i)
                values << edit->itemText(i);
            choose("颜色", "蓝", true)(box);
        });
        mdlGridEx::GridBatchEdit(g.get(), "Item", "Dept");
    }
    // 蓝 has OrderNo 1 and 红 has 2; the detail with an empty name is not offered.
    EXPECT_EQ(values, QStringList({"蓝", "红"}));
    EXPECT_EQ(field(1, "Color").toString(), "蓝"); // not a list key: the text itself
    EXPECT_EQ(g->TextMatrix(1, 5), "蓝");

    // A group typed as text is stored as typed; a name typed over a chosen entry is no ID, and the
    // number field stores its leading number (none: 0) while the grid shows the name.
    {
        // 2 is also the ID of 乙, yet the grid goes on to show "2": typed text is not looked up in
        // the list.
        ModalScript script("dlgInput", choose("分组", "2", false));
        mdlGridEx::GridBatchEdit(g.get(), "Item", "Dept");
    }
    EXPECT_EQ(field(1, "GroupID").toInt(), 2);
    EXPECT_EQ(g->TextMatrix(1, 4), "2");
    {
        ModalScript script("dlgInput", [](QWidget* box) {
            auto* field = box->findChild<QComboBox*>(QStringLiteral("cmbField"));
            auto* edit = box->findChild<QComboBox*>(QStringLiteral("cmbEdit"));
            field->setCurrentIndex(3);
            edit->setCurrentIndex(edit->findText(QStringLiteral("乙")));
            // Replacing the text leaves the combo's current index on 乙, so the index alone would
            // still lead to ID 2.
            edit->setEditText(QStringLiteral("丙"));
            QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
        });
        mdlGridEx::GridBatchEdit(g.get(), "Item", "Dept");
    }
    // The step before stored 2, so 0 proves that this box wrote the field.
    EXPECT_EQ(field(1, "GroupID").toInt(), 0);
    EXPECT_EQ(g->TextMatrix(1, 4), "丙");
    EXPECT_EQ(boxes.Count(), 0);

    // Cancel changes nothing.
    {
        ModalScript script("dlgInput", choose("数量", "9", false, false));
        mdlGridEx::GridBatchEdit(g.get(), "Item", "Dept");
    }
    EXPECT_DOUBLE_EQ(field(1, "Qty").toDouble(), 1.0);
    EXPECT_EQ(g->TextMatrix(1, 3), "1");
}

// Another user changed a selected record's field, or deleted a selected record, after the list was
// read: the batch writes nothing at all and offers to load the list again.
TEST_P(GridBatchEditTest, ARecordChangedOrDeletedSinceTheListWasReadStopsTheWholeBatch) {
    auto g = listGrid();
    // The answer is queued first because the message box opens inside the call. The result is true
    // only when the user agrees to reload: No gives false, and so does a batch that was written.
    auto batch = [&](int answer) {
        boxes.Queue({answer});
        ModalScript script("dlgInput", choose("数量", "9", false));
        return mdlGridEx::GridBatchEdit(g.get(), "Item", "Dept");
    };
    exec("Update Item Set Qty=30 Where ID=3");
    EXPECT_FALSE(batch(vbNo));
    EXPECT_TRUE(boxes.LastPrompt().contains("已被其他用户修改")) << boxes.LastPrompt().toStdString();
    // Row 1 still matched its record, but the conflict in row 3 kept it from being written too.
    EXPECT_DOUBLE_EQ(field(1, "Qty").toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(field(3, "Qty").toDouble(), 30.0);
    EXPECT_EQ(g->TextMatrix(1, 3), "1");

    // The record holds 30 and the cell "30.00"; the last batch below accepts the pair, so the
    // comparison goes by number and not by text.
    g->SetTextMatrix(3, 3, "30.00"); // the list shows the stored value again
    exec("Delete From Item Where ID=1");
    EXPECT_TRUE(batch(vbYes));
    EXPECT_DOUBLE_EQ(field(3, "Qty").toDouble(), 30.0);

    g->SetIsSelected(1, false);
    // The next batch queues an answer that nobody asks for, so an unchanged count shows that no
    // box appeared.
    const int asked = boxes.Count();
    EXPECT_FALSE(batch(vbYes));
    EXPECT_EQ(boxes.Count(), asked);
    EXPECT_DOUBLE_EQ(field(3, "Qty").toDouble(), 9.0);
    EXPECT_EQ(g->TextMatrix(3, 3), "9");
}

// No table is named here: the edit goes to the cells and to the line objects only. The second box
// shows that a Double column takes text that is no number.
TEST_P(GridBatchEditTest, OrderLinesTakeTheValueInTheGridAndTheirObjects) {
    FlexGrid g;
    g.SetCols(4);
    g.SetRows(4);
    // This column gets no caption, so its entry in the box reads "Code|" with nothing after the
    // bar.
    g.SetColKey(1, QStringLiteral("Code"));
    g.SetColKey(2, QStringLiteral("Amount"));
    g.SetColDataType(2, vgrid::DataType::Double);
    g.SetColKey(3, QStringLiteral("Remark"));
    g.SetTextMatrix(0, 2, QStringLiteral("数量"));
    g.SetTextMatrix(0, 3, QStringLiteral("备注"));
    // Keeps hold of the objects handed to the grid, so edits show up here. Grid rows start at 1,
    // so row 2 is lines[1].
    std::vector<MtlPtr> lines;
    for (int r = 1; r <= 3; ++r) {
        auto line = std::make_shared<clsMtl>();
        line->Code = QStringLiteral("M%1").arg(r);
        line->Amount = r;
        lines.push_back(line);
        mdlMtl::UpdateMtlToGrid(&g, line, r);
    }
    g.SetSelectionMode(vgrid::SelMode::ListBox);
    g.SetIsSelected(2, true);
    g.SetIsSelected(3, true);
    QStringList fields;
    {
        ModalScript script("dlgInput", [&](QWidget* box) {
            auto* field = box->findChild<QComboBox*>(QStringLiteral("cmbField"));
            for (int i = 0; i < field->count(); ++i)
                fields << field->itemText(i);
            choose("数量", "5", false)(box);
        });
        mdlGridEx::GridBatchEditMtl(&g, 5201);
    }
    EXPECT_EQ(fields, QStringList({"Code|", "Amount|数量", "Remark|备注"}));
    EXPECT_EQ(g.TextMatrix(2, 2), "5");
    EXPECT_DOUBLE_EQ(lines[1]->Amount, 5);
    EXPECT_DOUBLE_EQ(lines[2]->Amount, 5);
    EXPECT_DOUBLE_EQ(lines[0]->Amount, 1);
    {
        ModalScript script("dlgInput", choose("数量", "五", false));
        mdlGridEx::GridBatchEditMtl(&g, 5201);
    }
    EXPECT_DOUBLE_EQ(lines[1]->Amount, 0); // the text as it stands, read as a number by the line
    EXPECT_EQ(g.TextMatrix(2, 2), "五");
    EXPECT_EQ(boxes.Count(), 0);
    {
        ModalScript script("dlgInput", choose("备注", "加急", false));
        mdlGridEx::GridBatchEditMtl(&g, 5201);
    }
    EXPECT_EQ(lines[2]->Remark, "加急");
    EXPECT_EQ(g.TextMatrix(3, 3), "加急");
    EXPECT_TRUE(lines[0]->Remark.isEmpty());
}

// TEST_P bodies run only once parameters are supplied; without this line no test above would run.
VR_INSTANTIATE_DB_TEST(GridBatchEditTest);

} // namespace
