// A new record of a shipped kind as a new user meets it: added under an equipment it keeps that
// equipment, the owner field takes a typed name and its button picks the equipment, the highlighted
// group is the new record's group, the user starts in the first field, and the window shows every
// field column.
#include "input_fixture.h"

#include "../pickers/pick_list.h"
#include "data/modal_script.h"
#include "support/double_click.h"
#include "support/wait.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>

using namespace inputtest;

namespace {

class InputNewRecordTest : public InputTest {
protected:
    std::unique_ptr<dlgInputEx> w;

    void TearDown() override {
        w.reset();
        InputTest::TearDown();
    }
    // A new record of the kind shown as the caller opens it: owner the owner or group ID.
    dlgInputEx& openNew(int kind, const char* table, long owner, std::shared_ptr<vdb::Recordset> parent = {},
                        const QString& tableGroup = QString()) {
        w = std::make_unique<dlgInputEx>();
        auto rs = conn().OpenRecordset(
            QStringLiteral("Select * From %1 Where ID= -1 Order By ID").arg(QString::fromLatin1(table)));
        EXPECT_TRUE(rs);
        w->Init(2, kind, owner, nullptr, rs, QString(), std::move(parent), tableGroup, 0);
        EXPECT_TRUE(w->Load());
        w->show();
        w->activateWindow();
        QTest::qWait(30);
        return *w;
    }
    // The first entry of a list field, chosen as the user chooses it.
    static void chooseFirst(ControlItem* item) {
        ASSERT_TRUE(item && item->cmbBox);
        QComboBox* combo = item->cmbBox;
        const vrtest::ShortDoubleClick shortDoubleClick;
        QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(combo->width() - 4, combo->height() / 2));
        ASSERT_GT(combo->count(), 0) << item->FieldName.toStdString();
        QAbstractItemView* view = combo->view();
        // On a loaded machine the list may take longer to show.
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, vrtest::kWaitMs))
            << item->FieldName.toStdString();
        // The open list ignores a release within the double-click interval of its showing, and on a
        // loaded machine a click may still land in it: the user clicks again while it stays open.
        for (int tries = 0; tries < 5 && view->isVisible(); ++tries) {
            QTest::qWait(QApplication::doubleClickInterval() + 50);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              view->visualRect(view->model()->index(0, combo->modelColumn())).center());
        }
        EXPECT_EQ(combo->currentIndex(), 0);
    }
    // Typed through the input method, as Chinese is typed.
    static void typeInto(QLineEdit* box, const QString& text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QInputMethodEvent typed;
        typed.setCommitString(text);
        QApplication::sendEvent(box, &typed);
    }
    // The repair record's lists filled as the user fills them.
    void fillRepairLists(dlgInputEx& d) {
        ASSERT_NO_FATAL_FAILURE(chooseFirst(Field(d, "WXType")));
        ASSERT_NO_FATAL_FAILURE(chooseFirst(Field(d, "WXState")));
    }
    int repairsOf(int equipID) {
        return scalar(QStringLiteral("Select Count(*) From Equip_WX Where ObjID=?"), {equipID}).toInt();
    }
    // The equipment name a saved repair carries, which the equipment's repair tab shows.
    QString repairOwnerName(int equipID) {
        return scalar(QStringLiteral("Select ObjName From Equip_WX Where ObjID=?"), {equipID}).toString();
    }
    // Fills the lists and presses OK: one repair saved for the equipment, carrying its name.
    void saveRepairOf(dlgInputEx& d, int equipID, const QString& name) {
        ASSERT_NO_FATAL_FAILURE(fillRepairLists(d));
        boxes().Clear();
        ClickTop(d, "OK");
        EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
        EXPECT_EQ(repairsOf(equipID), 1);
        EXPECT_EQ(repairOwnerName(equipID), name);
    }
};

TEST_P(InputNewRecordTest, ARepairAddedFromAnEquipmentsTabKeepsThatEquipment) {
    addEquipment(51, QStringLiteral("SB051"), QStringLiteral("空压机"), firstGroup().first);
    auto equipment = conn().OpenRecordset(QStringLiteral("Select * From EquipMent Where ID=51"));
    dlgInputEx& d = openNew(6003, "Equip_WX", 51, equipment);
    // The owner's name is not preset; the owner's ID is.
    EXPECT_EQ(Field(d, "ObjName")->Text(), QString());
    typeInto(Field(d, "ObjName")->txtBox, QStringLiteral("空压机"));
    ASSERT_NO_FATAL_FAILURE(saveRepairOf(d, 51, QStringLiteral("空压机")));
}

TEST_P(InputNewRecordTest, TheOwnerFieldTakesATypedNameAsItStands) {
    addEquipment(51, QStringLiteral("SB051"), QStringLiteral("空压机"), firstGroup().first);
    struct Case {
        const char* typed;
        const char* message; // empty: saved, under no equipment
    };
    const Case cases[] = {
        {"", "维修设备*不能为空"},
        {"不存在的设备", ""},
        {"空压机", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        dlgInputEx& d = openNew(6003, "Equip_WX", 0);
        ASSERT_NO_FATAL_FAILURE(fillRepairLists(d));
        typeInto(Field(d, "ObjName")->txtBox, QString::fromUtf8(c.typed));
        boxes().Clear();
        const int before = scalar(QStringLiteral("Select Count(*) From Equip_WX")).toInt();
        ClickTop(d, "OK");
        if (*c.message) {
            EXPECT_EQ(boxes().LastPrompt(), QString::fromUtf8(c.message));
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Equip_WX")).toInt(), before);
        } else {
            // Only the button ties the record to an equipment.
            EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
            EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Equip_WX")).toInt(), before + 1);
            EXPECT_EQ(repairsOf(51), 0);
        }
        w.reset();
    }
}

TEST_P(InputNewRecordTest, TheOwnerFieldsButtonPicksTheEquipment) {
    addEquipment(51, QStringLiteral("SB051"), QStringLiteral("空压机"), firstGroup().first);
    dlgInputEx& d = openNew(6003, "Equip_WX", 0);
    QPushButton* button = nullptr;
    for (ControlItem* item : d.mCtrlItems->Items())
        if (item->ControlType == CtrlType::CommandButton && item->FieldName == QLatin1String("ObjName"))
            button = item->cmdButton;
    ASSERT_TRUE(button);
    const QString group = firstGroup().second;
    vrtest::ModalScript pick("dlgCustomer", [&](QWidget* win) {
        auto* list = qobject_cast<frmDocument*>(win);
        ASSERT_TRUE(list);
        ASSERT_NO_FATAL_FAILURE(picktest::ChooseGroup(*list, group));
        picktest::PickRow(win, "Code", QStringLiteral("SB051"));
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::qWait(20);
    pick.stop();
    // The window is the active one again once the picker closed.
    d.activateWindow();
    QTest::qWait(20);
    EXPECT_EQ(pick.shown, 1);
    EXPECT_EQ(Field(d, "ObjName")->Text(), QStringLiteral("空压机"));
    ASSERT_NO_FATAL_FAILURE(saveRepairOf(d, 51, QStringLiteral("空压机")));
}

TEST_P(InputNewRecordTest, ANewEquipmentTakesTheListsGroupAndARegistrationTheUsersGroup) {
    auto rs = conn().OpenRecordset(QStringLiteral("Select ID, Name From Equip_Group Order By ID Desc"));
    ASSERT_TRUE(rs && !rs->EOF_());
    const int groupID = rs->Value(0).toInt();
    const QString groupName = rs->Value(1).toString();
    for (int kind : {6020, 5101}) {
        SCOPED_TRACE(kind);
        dlgInputEx& d = openNew(kind, "EquipMent", groupID, {}, QStringLiteral("Equip_Group"));
        // A registration starts in the user's own group, which the login leaves unset.
        const bool users = kind == 5101;
        EXPECT_EQ(Field(d, "GroupID")->Text(), users ? QString() : groupName);
        typeInto(Field(d, "Code")->txtBox, QStringLiteral("G%1").arg(kind));
        typeInto(Field(d, "Name")->txtBox, QStringLiteral("新设备"));
        Field(d, "BeginDate")->dtp->setDate(QDate(2026, 1, 2));
        for (const char* list : {"EquipType", "UseDepartMent", "UseState"})
            ASSERT_NO_FATAL_FAILURE(chooseFirst(Field(d, list)));
        if (kind == 5101) {
            for (const char* list : {"EquipAddType", "AccountType"})
                ASSERT_NO_FATAL_FAILURE(chooseFirst(Field(d, list)));
        }
        boxes().Clear();
        ClickTop(d, "OK");
        // The registration kind always reminds that its flow choice is not saved.
        EXPECT_EQ(boxes().Count(), kind == 5101 ? 1 : 0) << boxes().LastPrompt().toStdString();
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(scalar(QStringLiteral("Select GroupID From EquipMent Where Code=?"),
                         {QStringLiteral("G%1").arg(kind)})
                      .toInt(),
                  users ? 0 : groupID);
        w.reset();
    }
}

TEST_P(InputNewRecordTest, TheUserStartsInTheFirstFieldTheyMayEdit) {
    struct Case {
        int kind;
        const char* table;
        const char* field;
    };
    // The repair's number is made by the program: its equipment comes first.
    const Case cases[] = {{6020, "EquipMent", "Code"}, {6003, "Equip_WX", "ObjName"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        dlgInputEx& d = openNew(c.kind, c.table, 0);
        EXPECT_EQ(QApplication::focusWidget(), Field(d, c.field)->mCtrl.data())
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                            : "none");
        w.reset();
    }
}

TEST_P(InputNewRecordTest, TheDefaultSizeShowsEveryFieldColumn) {
    for (int kind : {6020, 6080, 5101, 6003}) {
        SCOPED_TRACE(kind);
        dlgInputEx& d = openNew(kind, kind == 6003 ? "Equip_WX" : "EquipMent", 0);
        QTest::qWait(50);
        // The rightmost field of the layout lies inside what the field pane shows.
        int right = 0;
        for (ControlItem* item : d.mCtrlItems->Items())
            if (item->mCtrl && !item->mCtrl->isHidden())
                right = std::max(right, item->mCtrl->geometry().right());
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_LE(d.frameGeometry().width(), screen.width());
        // On a screen too narrow for every column, the window takes the screen's width.
        if (right > d.scrFields->viewport()->width()) {
            EXPECT_GE(d.frameGeometry().width(), screen.width() - 8) << kind;
        }
        w.reset();
    }
}

// A repair record shows its approval panel beside the form: the window opens wide enough for both
// (within the screen), also when the size kept from an earlier opening is narrower.
TEST_P(InputNewRecordTest, ARepairRecordOpensWideEnoughForItsFormAndApprovalPanel) {
    exec(QStringLiteral("Insert Into OA_FlowList (ID, DBID, Name, StepS, UserListPerm, OrderNo) "
                        "Values (9001, 6003, '维修审批', '1', '[所有人]', 1)"));
    exec(QStringLiteral("Insert Into Equip_WX (ID, BillCode, ObjID, ObjName, FlowID) Values (5, 'WX-5', 51, "
                        "'空压机', 9001)"));
    // Columns narrower than the shipped ones, so that the form and the panel fit the test's screen.
    ASSERT_TRUE(cfg->conn->Execute(QStringLiteral("Update DBTblList Set ColWidth=1000, lblWidth=600 Where ID=6003")));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (int operation : {3, 2, 3}) {
        SCOPED_TRACE(operation);
        w = std::make_unique<dlgInputEx>();
        auto rs = conn().OpenRecordset(QStringLiteral("Select * From Equip_WX Where ID=%1 Order By ID")
                                           .arg(operation == 3 ? 5 : -1));
        w->Init(operation, 6003, 0, nullptr, rs, QString(), nullptr, QString(), 0);
        ASSERT_TRUE(w->Load());
        w->show();
        QTest::qWait(80);
        dlgInputEx& d = *w;
        ASSERT_TRUE(d.elcRight->isVisible());
        int right = 0;
        for (ControlItem* item : d.mCtrlItems->Items())
            if (item->mCtrl && !item->mCtrl->isHidden())
                right = std::max(right, item->mCtrl->geometry().right());
        EXPECT_LE(d.frameGeometry().width(), screen.width());
        EXPECT_LE(right, d.scrFields->viewport()->width())
            << "window " << d.width() << ", panel " << d.elcRight->width();
        // The user narrows the window before closing it: its size is kept for the next opening.
        d.resize(480, d.height());
        QTest::qWait(20);
        w.reset();
    }
}

} // namespace

VR_INSTANTIATE_DB_TEST(InputNewRecordTest);
