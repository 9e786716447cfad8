// The required-field check, the next due date and the employee fill-in on a form built at run time.
#include "app/session.h"
#include "core/app_info.h"
#include "forms/field_services.h"
#include "forms_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace formstest;

namespace {

// A form of labelled fields, laid out one a row, shown and active so the focus can move.
struct Form : FormHost {
    // Top of the next row in twips. add() moves it down 400 after each field, so rows 300 high
    // never overlap.
    int top = 0;
    // The label and the value control are added under the same code, and the pointer returned
    // comes from GetItem(), which gives the value control. With a null label no label item is
    // made, and the code stands in for the caption.
    ControlItem* add(int type, const char* code, const char* label, int notNull = 0) {
        if (label)
            items.AddCtrl(CtrlType::Label, QString::fromUtf8(code), QString::fromUtf8(label), 0, top, 1200,
                          300);
        items.AddCtrl(type, QString::fromUtf8(code), QString::fromUtf8(label ? label : code), 1300, top, 2400,
                      300, 0, 0, notNull);
        top += 400;
        return items.GetItem(QString::fromUtf8(code));
    }
    // Keyboard focus is given only to widgets of an active window, so tests that compare focused()
    // have to call this first.
    void showActive() {
        show();
        activateWindow();
        (void)QTest::qWaitForWindowActive(this);
    }
};

QWidget* focused() {
    return QApplication::focusWidget();
}

TEST(FieldServices, FormsWithoutEmptyRequiredFieldsPass) {
    {
        // An inner scope, so this form and its message capture are gone before the larger form
        // below is checked.
        Form f;
        MsgBoxCapture box;
        EXPECT_TRUE(mdlControl::IsValidData(f.items)); // no field at all
        EXPECT_EQ(box.Count(), 0);
    }
    Form f;
    f.add(CtrlType::TextBox, "Remark", "备注"); // not required, empty
    f.add(CtrlType::TextBox, "Name", "设备名称*", 1)->SetText(QStringLiteral("x"));
    f.add(CtrlType::ComboBox, "Unit", "单位*", 1);
    // setEditText() has no effect on a QComboBox that is not editable, so this has to come first.
    // The list stays empty, which means the typed text alone satisfies the check.
    f.items.GetItem(QStringLiteral("Unit"))->cmbBox->setEditable(true);
    f.items.GetItem(QStringLiteral("Unit"))->cmbBox->setEditText(QStringLiteral("台")); // typed, not chosen
    f.add(CtrlType::DTPicker, "BuyDate", "购置日期*", 1); // showing a date
    f.add(CtrlType::DTPicker, "DelDate", "报废日期*", 1)->dtp->Clear(); // a date picker is never tested
    f.add(CtrlType::CheckBox, "IsMain", "主设备*", 1);
    // Required and with nothing chosen, yet it passes.
    f.add(CtrlType::ImageCombo, "GroupID", "分组*", 1);
    // Left empty on purpose: were it enabled, this required text box would fail the check.
    ControlItem* off = f.add(CtrlType::TextBox, "Off", "停用*", 1);
    off->SetEnabled(false); // a disabled field never fails
    f.showActive();
    MsgBoxCapture box;
    EXPECT_TRUE(mdlControl::IsValidData(f.items));
    EXPECT_EQ(box.Count(), 0);
}

// Each case builds its own form through make. The expected message is the caption as shown, star
// included, followed by 不能为空.
TEST(FieldServices, TheFirstEmptyRequiredFieldIsNamedAndFocused) {
    struct Case {
        const char* name;
        std::function<void(Form&)> make;
        const char* message;
        const char* focusField;
    };
    const Case cases[] = {
        {"spaces only",
         [](Form& f) { f.add(CtrlType::TextBox, "Name", "设备名称*", 1)->SetText(QStringLiteral("   ")); },
         "设备名称*不能为空", "Name"},
        {"read-only but enabled",
         [](Form& f) { f.add(CtrlType::TextBox, "Name", "设备名称*", 1)->txtBox->setReadOnly(true); },
         "设备名称*不能为空", "Name"},
        {"no entry chosen and no text",
         [](Form& f) {
             ControlItem* unit = f.add(CtrlType::ComboBox, "Unit", "单位*", 1);
             unit->cmbBox->addItem(QStringLiteral("台"));
             // A QComboBox selects the first entry added to an empty list, so the choice has to be
             // taken back to get an empty field.
             unit->cmbBox->setCurrentIndex(-1);
         },
         "单位*不能为空", "Unit"},
        {"two empty: the first in creation order",
         [](Form& f) {
             // Also empty, but not required, so the check goes past it and stops at Spec.
             f.add(CtrlType::TextBox, "Code", "编号", 0);
             f.add(CtrlType::TextBox, "Spec", "规格*", 1);
             f.add(CtrlType::TextBox, "Name", "设备名称*", 1);
         },
         "规格*不能为空", "Spec"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Form f;
        c.make(f);
        f.add(CtrlType::TextBox, "Other", "其他");
        f.showActive();
        // Focus starts on a field that is not at fault, so finding it on focusField below proves
        // that the check moved it.
        f.items.GetItem(QStringLiteral("Other"))->SetFocus();
        MsgBoxCapture box;
        EXPECT_FALSE(mdlControl::IsValidData(f.items));
        // Fatal on failure, because LastPrompt() and Messages().back() need a captured message.
        ASSERT_EQ(box.Count(), 1);
        EXPECT_EQ(box.LastPrompt(), QString::fromUtf8(c.message));
        EXPECT_EQ(box.Messages().back().Icon(), vbExclamation);
        EXPECT_EQ(focused(), f.items.GetItemCtrl(QString::fromUtf8(c.focusField)));
    }
}

// A fault inside the check is only logged, and the form passes: a field gone, or an empty required
// field without a caption label.
TEST(FieldServices, AFaultInsideTheCheckIsLoggedAndPasses) {
    const std::function<void(Form&)> faults[] = {
        [](Form& f) {
            ControlItem* name = f.add(CtrlType::TextBox, "Name", "设备名称*", 1);
            name->SetText(QStringLiteral("泵"));
            // The text was set first, so an empty value cannot be what ends the check. Only the
            // widget goes; its ControlItem stays in the collection.
            delete name->mCtrl.data();
        },
        [](Form& f) { f.add(CtrlType::TextBox, "Model", nullptr, 1); },
    };
    for (const auto& make : faults) {
        QTemporaryDir dir;
        // The log file is expected in this folder, below the application path set on the next
        // line.
        QDir(dir.path()).mkpath(QStringLiteral("Log"));
        mdlApp::SetAppPath(dir.path());
        Form f;
        // Filled, so the check gets past it and reaches the fault.
        f.add(CtrlType::TextBox, "Code", "编号*", 1)->SetText(QStringLiteral("E-1"));
        make(f);
        f.add(CtrlType::TextBox, "Spec", "规格*", 1); // empty, but after the fault
        MsgBoxCapture box;
        EXPECT_TRUE(mdlControl::IsValidData(f.items));
        // Spec alone would have raised a message, so a count of zero shows that the check stopped
        // at the fault.
        EXPECT_EQ(box.Count(), 0);
        EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Log/ErrorOper.log"))));
        // The temporary folder is deleted when this round ends, so the application path must not
        // go on pointing to it.
        mdlApp::SetAppPath(QString());
    }
}

// 旧 is the text put in beforehand and means "left alone". Month and year steps are cut to the last
// day of the month: 2024-01-31 plus one 月 gives 2024-02-29. An unknown unit, a period of zero or
// less, or an empty or impossible last date changes nothing.
TEST(FieldServices, NextDateFromTheLastDateAndThePeriod) {
    struct Case {
        const char* last;
        const char* period;
        const char* unit;
        const char* next;
    } cases[] = {
        {"2024-01-31", "1", "月", "2024-02-29"},
        {"2024-02-29", "1", "年", "2025-02-28"},
        {"2024-01-31", "10", "日", "2024-02-10"},
        {"2024-01-31", "1", "周", "旧"},
        {"2024-01-31", "0", "月", "旧"},
        {"2024-01-31", "-2", "月", "旧"},
        {"", "1", "月", "旧"},
        {"2024-13-01", "1", "月", "旧"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.last) + " " + c.period + c.unit);
        Form f;
        f.add(CtrlType::TextBox, "DateL", "上次日期")->SetText(QString::fromUtf8(c.last));
        f.add(CtrlType::TextBox, "Period", "周期")->SetText(QString::fromUtf8(c.period));
        ControlItem* unit = f.add(CtrlType::ComboBox, "PeriodUnit", "周期单位");
        // 周 is in the list so that it can be chosen, although CalcNextDate does not act on it.
        for (const char* word : {"年", "月", "日", "小时", "周"})
            unit->cmbBox->addItem(QString::fromUtf8(word));
        unit->cmbBox->setCurrentText(QString::fromUtf8(c.unit));
        ControlItem* next = f.add(CtrlType::TextBox, "dateN", "下次日期");
        next->SetText(QStringLiteral("旧"));
        mdlControl::CalcNextDate(f.items);
        EXPECT_EQ(next->Text(), QString::fromUtf8(c.next));
    }
    Form f; // no unit field: nothing changes
    f.add(CtrlType::TextBox, "DateL", "上次日期")->SetText(QStringLiteral("2024-01-31"));
    f.add(CtrlType::TextBox, "Period", "周期")->SetText(QStringLiteral("1"));
    ControlItem* next = f.add(CtrlType::TextBox, "DateN", "下次日期");
    mdlControl::CalcNextDate(f.items);
    EXPECT_TRUE(next->Text().isEmpty());
    Form none; // no next-date field: nothing to do
    mdlControl::CalcNextDate(none.items);
}

class EmpByCodeTest : public vrtest::DbTest {
protected:
    void SetUp() override {
        // Set before the base SetUp() runs, so that the value is already in place there.
        shippedTables = QStringLiteral("tmpvr");
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp() only returns from that function, so this one
        // has to stop by itself.
        if (IsSkipped() || HasFatalFailure()) return;
        QString err;
        ASSERT_TRUE(vrtest::CreateShippedSchema(conn(), "tmpvr", &err)) << err.toStdString();
        ASSERT_TRUE(conn().Execute(QStringLiteral(
            "Insert Into RS_Employee (ID, Code, Name, NewDepartMent) Values "
            "(1, 'E01', '张三', '维修部'), (2, 'E02', '李四', Null), (3, 'O''Neil', '欧尼尔', '仓库')")))
            << conn().LastError().toStdString();
        // SetEmpByCode takes no connection argument; it works through the session's.
        gSession.DbConn = db->conn;
    }
    void TearDown() override {
        // Lets go of the session's share before the base class tears down. It also runs when
        // SetUp() stopped early.
        gSession.DbConn.reset();
        DbTest::TearDown();
    }
};

// A code that is found overwrites both fields, and a Null department empties the old text, as for
// E02. A code that is not found returns false and leaves both as they were. Quotes in a code are
// plain characters: O'Neil finds its row, and x' Or '1'='1 finds none.
TEST_P(EmpByCodeTest, FillsTheNameAndDepartmentOfThatCode) {
    struct Case {
        const char* code;
        bool found;
        const char* name;
        const char* dept;
    } cases[] = {
        {"E01", true, "张三", "维修部"},  {"e01", true, "张三", "维修部"}, // codes compare without case
        {"E02", true, "李四", ""},        {"O'Neil", true, "欧尼尔", "仓库"},
        {"E99", false, "旧名", "旧部门"}, {"x' Or '1'='1", false, "旧名", "旧部门"},
        {"", false, "旧名", "旧部门"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Form f;
        ControlItem* name = f.add(CtrlType::TextBox, "EmpMan", "姓名");
        ControlItem* dept = f.add(CtrlType::TextBox, "DepartMent", "部门");
        name->SetText(QStringLiteral("旧名"));
        dept->SetText(QStringLiteral("旧部门"));
        EXPECT_EQ(mdlControl::SetEmpByCode(f.items, QString::fromUtf8(c.code)), c.found);
        EXPECT_EQ(name->Text(), QString::fromUtf8(c.name));
        EXPECT_EQ(dept->Text(), QString::fromUtf8(c.dept));
    }
    Form f; // a form with only one of the two fields is still filled
    ControlItem* name = f.add(CtrlType::TextBox, "EmpMan", "姓名");
    EXPECT_TRUE(mdlControl::SetEmpByCode(f.items, QStringLiteral("E01")));
    EXPECT_EQ(name->Text(), QStringLiteral("张三"));
    gSession.DbConn.reset();
    // E02 exists, so the false result and the unchanged name come from the missing connection
    // alone.
    EXPECT_FALSE(mdlControl::SetEmpByCode(f.items, QStringLiteral("E02")));
    EXPECT_EQ(name->Text(), QStringLiteral("张三"));
}

VR_INSTANTIATE_DB_TEST(EmpByCodeTest);

} // namespace
