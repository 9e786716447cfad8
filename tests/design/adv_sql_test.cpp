// The advanced query window as a user meets it: its panel built from the equipment ledger's search
// columns, filled, confirmed and cancelled; the conditions it hands back picking the right records on
// each engine; and the equipment list narrowed through its "高级" button.
#include "app/tool_buttons.h"
#include "core/core_links.h"
#include "core/settings_store.h"
#include "design/dlg_adv_sql.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_widgets.h"
#include "forms/forms_links.h"
#include "platform/db/recordset.h"
#include "records/list/search_fixture.h"
#include "records/records_links.h"
#include "support/calendar_popup.h"
#include "support/wait.h"

#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <functional>
#include <gtest/gtest.h>

namespace {

class AdvSqlTest : public listtest::SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(rows());
        ASSERT_NO_FATAL_FAILURE(lookupRows());
        // The amount and the group are searched too; the start date is searched as shipped.
        ASSERT_TRUE(gDbSys->Execute(
            QStringLiteral("Update GridDisp Set SQLFlag=1 Where GridType=6020 And Key='Amount'")));
        ASSERT_TRUE(gDbSys->Execute(
            QStringLiteral("Insert Into GridDisp (GridType,OrderNo,Key,Caption,Name,Width,DataType,SQLFlag) "
                           "Values (6020,98,'GroupID','分组','分组',0,5,1)")));
        columns = conn().OpenRecordset(QStringLiteral("Select * From EquipMent Where 1=0"));
        ASSERT_TRUE(columns);
        // "Today" is a fixed day in March, so the presets pick known records.
        mdlLinks::Core().now = [] { return QDateTime(QDate(2026, 3, 5), QTime(12, 0)); };
    }

    // The window opened over the ledger's search columns, shown and laid out.
    std::unique_ptr<dlgAdvSql> open(int gridType = 6020) {
        auto d = std::make_unique<dlgAdvSql>();
        d->Init(gridType, 16020, columns.get(), QStringLiteral("Equip_Group"));
        d->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return d->IsReady(); }, vrtest::kWaitMs));
        return d;
    }
    // A date field kept in a text box (an optional date), searching the start date.
    struct DateBox {
        QWidget* made = nullptr;
        ControlItem* box = nullptr;
    };
    static DateBox addDateBox(dlgAdvSql& d) {
        DateBox b;
        b.made = d.CtrlItems()->AddCtrl(CtrlType::DTPicker, QStringLiteral("OtherDatestart"),
                                        QStringLiteral("启用日期从"), 120, 3000, 1500, 300, 0, 7, 0);
        if (!b.made) return b;
        b.box = d.CtrlItems()->Items().back();
        b.box->SetTag(QStringLiteral("BeginDate"));
        return b;
    }
    static ControlItem* field(dlgAdvSql& d, const char* name) {
        ControlItem* item = d.CtrlItems() ? d.CtrlItems()->GetItem(QString::fromLatin1(name)) : nullptr;
        EXPECT_TRUE(item) << name;
        return item;
    }
    // The user enters the field (its list fills) and picks the entry with that text.
    static void choose(dlgAdvSql& d, const char* name, const QString& text) {
        ControlItem* item = field(d, name);
        ASSERT_TRUE(item);
        auto* combo = qobject_cast<QComboBox*>(item->mCtrl.data());
        ASSERT_TRUE(combo) << name;
        combo->setFocus(Qt::MouseFocusReason);
        QTest::qWait(1);
        int i = -1;
        for (int k = 0; k < combo->count() && i < 0; ++k)
            if (combo->itemText(k).trimmed() == text) i = k;
        ASSERT_GE(i, 0) << name << " " << text.toStdString();
        combo->setCurrentIndex(i);
        emit combo->activated(i);
    }
    static void type(dlgAdvSql& d, const char* name, const QString& text) {
        ControlItem* item = field(d, name);
        ASSERT_TRUE(item);
        QWidget* w = item->mCtrl;
        auto* edit = qobject_cast<QLineEdit*>(w);
        if (!edit)
            if (auto* combo = qobject_cast<QComboBox*>(w)) edit = combo->lineEdit();
        ASSERT_TRUE(edit) << name;
        edit->setFocus(Qt::MouseFocusReason);
        edit->clear();
        // Typed through the input method, as Chinese text is.
        QInputMethodEvent typed;
        typed.setCommitString(text);
        QApplication::sendEvent(edit, &typed);
    }
    static void press(dlgAdvSql& d, const char* key) {
        QAction* a = mdlControl::ToolButton(d.tbrTop, QString::fromLatin1(key));
        ASSERT_TRUE(a) << key;
        a->trigger();
    }
    // The records the condition picks, in ID order.
    QList<qint64> picked(const QString& cond) {
        QList<qint64> ids;
        auto rs = conn().OpenRecordset(QStringLiteral("Select ID From EquipMent Where 1=1") + cond +
                                       QStringLiteral(" Order By ID"));
        EXPECT_TRUE(rs) << cond.toStdString() << " " << conn().LastError().toStdString();
        for (; rs && !rs->EOF_(); rs->MoveNext()) ids << rs->Value(0).toLongLong();
        return ids;
    }

    vdb::RecordsetPtr columns;
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
    mdlLinks::KeepLinks<RecordsLinks> keepRecords{mdlLinks::Records()};
    mdlLinks::KeepLinks<FormsLinks> keepForms{mdlLinks::Forms()};
};

} // namespace

TEST_P(AdvSqlTest, ConditionsPickTheRecordsAsTheFieldsSay) {
    struct Case {
        const char* what;
        bool fuzzy;
        std::function<void(AdvSqlTest&, dlgAdvSql&)> fill;
        QList<qint64> expected;
    };
    const Case cases[] = {
        // Untouched, the date range runs from the pickers' earliest day to tomorrow: the record without a
        // date is left out until 所有 is chosen.
        {"every field empty or at 所有", false, [](AdvSqlTest&, dlgAdvSql&) {}, {1, 2, 3, 4, 5}},
        {"fuzzy: contained", true, [](AdvSqlTest&, dlgAdvSql& d) { type(d, "Name", QStringLiteral("100")); },
         {3, 5}},
        {"fuzzy: % is a plain character", true,
         [](AdvSqlTest&, dlgAdvSql& d) { type(d, "Name", QStringLiteral("%")); }, {3}},
        {"exact: _ is a plain character", false,
         [](AdvSqlTest&, dlgAdvSql& d) { type(d, "Name", QStringLiteral("A_B")); }, {4}},
        {"exact: a part is not enough", false,
         [](AdvSqlTest&, dlgAdvSql& d) { type(d, "Name", QStringLiteral("100")); }, {}},
        {"a quote is a plain character", true,
         [](AdvSqlTest&, dlgAdvSql& d) { type(d, "Name", QStringLiteral("O'Brien")); }, {2}},
        {"department", false,
         [](AdvSqlTest&, dlgAdvSql& d) { type(d, "UseDepartMent", QStringLiteral("车间")); }, {5}},
        {"amount range", false,
         [](AdvSqlTest&, dlgAdvSql& d) {
             type(d, "Amountstart", QStringLiteral("2"));
             type(d, "Amountend", QStringLiteral("3"));
         },
         {1, 5}},
        {"amount from only", false,
         [](AdvSqlTest&, dlgAdvSql& d) { type(d, "Amountstart", QStringLiteral("5")); }, {2, 3}},
        {"group with its sub-groups", false,
         [](AdvSqlTest&, dlgAdvSql& d) { choose(d, "GroupID", QStringLiteral("锅炉")); }, {2, 3}},
        {"preset 本月至今", false,
         [](AdvSqlTest&, dlgAdvSql& d) { choose(d, "BeginDate", QStringLiteral("本月至今")); }, {1, 2, 5}},
        {"preset 本年至今 and a department", false,
         [](AdvSqlTest&, dlgAdvSql& d) {
             choose(d, "BeginDate", QStringLiteral("本年至今"));
             type(d, "UseDepartMent", QStringLiteral("公司"));
         },
         {2, 4}},
        {"preset 所有 keeps records without a date", false,
         [](AdvSqlTest&, dlgAdvSql& d) {
             choose(d, "BeginDate", QStringLiteral("本月至今"));
             choose(d, "BeginDate", QStringLiteral("所有"));
         },
         {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mdlReg::SaveRegSetting(mdlDesign::AdvSqlSelTypeSetting(), c.fuzzy ? 1 : 0);
        auto d = open();
        EXPECT_EQ(d->chkSelType->isChecked(), c.fuzzy);
        c.fill(*this, *d);
        press(*d, "OK");
        EXPECT_EQ(d->mRet, 1);
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(picked(d->mstrSqlCont), c.expected) << d->mstrSqlCont.toStdString();
        EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
    }
}

TEST_P(AdvSqlTest, PresetsFillBothDatesAndListsFillOnFirstFocus) {
    auto d = open();
    ControlItem* period = field(*d, "BeginDate");
    ASSERT_TRUE(period && period->cmbBox);
    // The preset list is filled when the user first enters it.
    ASSERT_NO_FATAL_FAILURE(choose(*d, "BeginDate", QStringLiteral("本年至今")));
    QStringList presets;
    for (int i = 0; i < period->cmbBox->count(); ++i) presets << period->cmbBox->itemText(i);
    EXPECT_EQ(presets, (QStringList{"所有", "本年至今", "本月至今", "自定义"}));
    EXPECT_EQ(field(*d, "BeginDatestart")->dtp->date(), QDate(2026, 1, 1));
    EXPECT_EQ(field(*d, "BeginDateend")->dtp->date(), QDate(2026, 3, 5));
    // "所有" has no start: the start shows empty.
    ASSERT_NO_FATAL_FAILURE(choose(*d, "BeginDate", QStringLiteral("所有")));
    EXPECT_TRUE(field(*d, "BeginDatestart")->dtp->IsEmpty());
    // A list field gets "所有" first, then its values, once.
    ControlItem* state = field(*d, "UseState");
    ASSERT_TRUE(state && state->cmbBox);
    EXPECT_EQ(state->cmbBox->currentText(), QStringLiteral("所有"));
    state->cmbBox->setFocus(Qt::MouseFocusReason);
    QTest::qWait(1);
    ASSERT_GE(state->cmbBox->count(), 1);
    EXPECT_EQ(state->cmbBox->itemText(0), QStringLiteral("所有"));
    EXPECT_TRUE(state->IsLoadList);
    // Loading the list clears what the panel had put in the box.
    EXPECT_EQ(state->cmbBox->currentText(), QString());
    const int count = state->cmbBox->count();
    d->chkSelType->setFocus();
    state->cmbBox->setFocus(Qt::MouseFocusReason);
    QTest::qWait(1);
    EXPECT_EQ(state->cmbBox->count(), count);
}

TEST_P(AdvSqlTest, AListEntryGivesItsIDAndAPickFillsTheObjectCondition) {
    // A numeric column searched through a list: the entry's item data is the condition.
    ASSERT_TRUE(gDbSys->Execute(
        QStringLiteral("Insert Into GridDisp (GridType,OrderNo,Key,Caption,Name,Width,DataType,SQLFlag) "
                       "Values (6020,99,'ID','序号','序号',0,8,1)")));
    auto d = open();
    ControlItem* id = field(*d, "ID");
    ASSERT_TRUE(id && id->cmbBox);
    id->cmbBox->setFocus(Qt::MouseFocusReason);
    QTest::qWait(1);
    id->cmbBox->addItem(QStringLiteral("第三台"), 3);
    id->cmbBox->setCurrentIndex(id->cmbBox->count() - 1);
    press(*d, "OK");
    EXPECT_EQ(d->mRet, 1);
    EXPECT_EQ(picked(d->mstrSqlCont), (QList<qint64>{3}));

    // A picker hands its record back into the object field.
    ASSERT_TRUE(gDbSys->Execute(
        QStringLiteral("Update GridDisp Set Key='ObjID' Where GridType=6020 And OrderNo=99")));
    auto again = open();
    again->SetControlText(QStringLiteral("E5"), QStringLiteral("AxB 100x"), 5);
    ControlItem* obj = field(*again, "ObjID");
    ASSERT_TRUE(obj && obj->cmbBox);
    EXPECT_EQ(obj->cmbBox->currentText(), QStringLiteral("AxB 100x"));
    EXPECT_EQ(obj->cmbBox->currentData().toInt(), 5);

    // The object's "..." button is offered here and a click on it opens no picker.
    int pickers = 0;
    mdlLinks::Forms().buttonClick = [&](ControlItems&, ControlItem&, const QString&) { ++pickers; };
    QPushButton* pick = nullptr;
    for (ControlItem* item : again->CtrlItems()->Items())
        if (item->ControlType == CtrlType::CommandButton && item->cmdButton) pick = item->cmdButton;
    if (!pick)
        pick = qobject_cast<QPushButton*>(again->CtrlItems()->AddCtrl(
            CtrlType::CommandButton, QStringLiteral("ObjID"), QStringLiteral("..."), 3200, 120, 350, 300));
    ASSERT_TRUE(pick);
    ASSERT_TRUE(pick->isEnabled());
    QTest::mouseClick(pick, Qt::LeftButton);
    EXPECT_EQ(pickers, 0);
    EXPECT_EQ(obj->cmbBox->currentData().toInt(), 5);
}

TEST_P(AdvSqlTest, ADateBoxWithoutADateIsToldAndTheWindowStaysOpen) {
    auto d = open();
    const auto [made, box] = addDateBox(*d);
    ASSERT_TRUE(made && box);
    ASSERT_EQ(box->ControlTypeEx, 2);

    // Entering it lays the picker over it: yesterday when it holds no date.
    box->SetText(QStringLiteral("abc"));
    made->setFocus(Qt::MouseFocusReason);
    QTest::qWait(1);
    EXPECT_TRUE(d->dtPickMain->isVisible());
    EXPECT_EQ(d->dtPickMain->geometry(), made->geometry());
    EXPECT_EQ(d->dtPickMain->date(), QDate::currentDate().addDays(-1));
    EXPECT_EQ(box->Text(), QStringLiteral("abc")); // showing the picker changes nothing
    QTest::keyClick(d->dtPickMain, Qt::Key_Escape);
    EXPECT_FALSE(d->dtPickMain->isVisible());
    EXPECT_TRUE(d->isVisible()); // Esc closed the picker only

    press(*d, "OK");
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->mRet, 2);
    EXPECT_TRUE(d->mstrSqlCont.isEmpty());
    EXPECT_EQ(boxes.Count(), 1);
    EXPECT_TRUE(boxes.LastPrompt().contains(QStringLiteral("不是日期"))) << boxes.LastPrompt().toStdString();
    EXPECT_FALSE(boxes.LastPrompt().contains(QStringLiteral("Select"), Qt::CaseInsensitive));

    // A date picked in the picker lands in the box; then OK builds the condition.
    box->SetText(QStringLiteral("2026-03-02"));
    made->setFocus(Qt::MouseFocusReason);
    QTest::qWait(1);
    ASSERT_TRUE(d->dtPickMain->isVisible());
    EXPECT_EQ(d->dtPickMain->date(), QDate(2026, 3, 2));
    d->dtPickMain->setDate(QDate(2026, 3, 3));
    EXPECT_EQ(box->Text(), QStringLiteral("2026-03-03"));
    QTest::keyClick(d->dtPickMain, Qt::Key_Return);
    EXPECT_FALSE(d->dtPickMain->isVisible());
    press(*d, "OK");
    EXPECT_EQ(d->mRet, 1);
    EXPECT_EQ(picked(d->mstrSqlCont), (QList<qint64>{2, 3}));
}

TEST_P(AdvSqlTest, EnteringADateBoxDropsTheCalendarAndTheDayChosenGoesIntoTheBox) {
    auto d = open();
    const auto [made, box] = addDateBox(*d);
    ASSERT_TRUE(made && box);
    box->SetText(QStringLiteral("2026-03-02"));
    d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
    QTest::mouseClick(made, Qt::LeftButton);
    QCalendarWidget* calendar = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (calendar = vrtest::OpenCalendar()) != nullptr; }, vrtest::kWaitMs));
    EXPECT_TRUE(d->dtPickMain->isVisible());
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 3, 2));
    vrtest::PickNextDay(calendar);
    EXPECT_EQ(vrtest::OpenCalendar(), nullptr);
    EXPECT_EQ(box->Text(), QStringLiteral("2026-03-03"));
    press(*d, "OK");
    EXPECT_EQ(d->mRet, 1);
    EXPECT_EQ(picked(d->mstrSqlCont), (QList<qint64>{2, 3}));
}

TEST_P(AdvSqlTest, CancelCloseBoxAndTheKeptSwitch) {
    struct Case {
        const char* what;
        std::function<void(dlgAdvSql&)> leave;
    };
    const Case cases[] = {{"取消", [](dlgAdvSql& d) { press(d, "Cancel"); }},
                          {"close box", [](dlgAdvSql& d) { d.close(); }},
                          {"Set and Design do nothing, then cancel", [](dlgAdvSql& d) {
                               press(d, "Set");
                               press(d, "Design");
                               EXPECT_TRUE(d.isVisible());
                               press(d, "Cancel");
                           }}};
    bool fuzzy = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = open();
        EXPECT_EQ(d->GetMsgID(), 16020);
        EXPECT_EQ(d->chkSelType->isChecked(), fuzzy); // kept from the last closing
        QTest::mouseClick(d->chkSelType, Qt::LeftButton);
        fuzzy = !fuzzy;
        type(*d, "Name", QStringLiteral("100"));
        c.leave(*d);
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->mRet, 2);
        EXPECT_TRUE(d->mstrSqlCont.isEmpty());
    }
    EXPECT_EQ(mdlReg::GetRegSetting(mdlDesign::AdvSqlSelTypeSetting(), 0).toInt(), fuzzy ? 1 : 0);
}

TEST_P(AdvSqlTest, AKindWithoutSearchColumnsGivesAnEmptyPanelAndCondition) {
    auto d = open(116);
    ASSERT_TRUE(d->CtrlItems());
    EXPECT_EQ(d->CtrlItems()->Count(), 0);
    press(*d, "OK");
    EXPECT_EQ(d->mRet, 1);
    EXPECT_TRUE(d->mstrSqlCont.isEmpty());
}

// From the equipment list, as a user: 高级, a date preset and a department, OK; the list narrows.
// The search fields of the list and the batch edit still work after it.
TEST_P(AdvSqlTest, TheEquipmentListIsNarrowedThroughItsAdvancedButton) {
    listtest::ProgramLinksForTest links;
    MsgBoxCapture answers; // after the program's links, which bring the message window
    auto w = openMain();
    ASSERT_EQ(listed(*w), (QList<qint64>{1, 2, 3, 4, 5, 6}));
    int shown = 0;
    bool cancel = false;
    mdlLinks::Records().runModal = [&](QDialog& dlg) {
        auto* d = qobject_cast<dlgAdvSql*>(&dlg);
        ASSERT_TRUE(d);
        ++shown;
        dlg.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return d->IsReady(); }, vrtest::kWaitMs));
        if (cancel) {
            press(*d, "Cancel");
            return;
        }
        ASSERT_NO_FATAL_FAILURE(choose(*d, "BeginDate", QStringLiteral("本月至今")));
        ASSERT_NO_FATAL_FAILURE(type(*d, "UseDepartMent", QStringLiteral("设备部")));
        press(*d, "OK");
    };
    QAction* adv = frmDocument::Button(w->tbrTop[2], QStringLiteral("AdvSql"));
    ASSERT_TRUE(adv);
    adv->trigger();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(listed(*w), (QList<qint64>{1}));

    // Cancelled: the list stays as it is.
    cancel = true;
    w->WinCmdMsg(1144);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(listed(*w), (QList<qint64>{1}));

    // The list's own search fields still search.
    w->TabNav->setCurrentIndex(1);
    ASSERT_TRUE(w->SearchItems());
    ControlItem* dept = w->SearchItems()->GetItem(QStringLiteral("UseDepartMent"));
    ASSERT_TRUE(dept);
    dept->SetText(QStringLiteral("车间"));
    QAction* byFields = frmDocument::Button(w->tbrTop[3], QStringLiteral("AdvSqlFind"));
    ASSERT_TRUE(byFields);
    byFields->trigger();
    EXPECT_EQ(listed(*w), (QList<qint64>{5})); // the untouched date range leaves out the dateless 6

    // The batch edit of departments runs on the list.
    w->WinCmdMsg(-4);
    EXPECT_EQ(answers.LastPrompt(), QStringLiteral("批量修改成功！"));
}

VR_INSTANTIATE_DB_TEST(AdvSqlTest);
