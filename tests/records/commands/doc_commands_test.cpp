// The list window's command table as a user meets it in the equipment ledger: each command's one
// right check whatever sends it (menu, toolbar), its refusal message, and the commands of later
// layers saying they are not available yet; member cards reported lost and found.
#include "commands_fixture.h"

#include "data/dlg_input.h"
#include "records/commands/doc_commands.h"
#include "security/password_hash.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <QMenu>
#include <QTreeWidget>
#include <map>

using namespace cmdtest;

namespace {

class DocCommandsTest : public CommandsTest {};

const QString kAll = QStringLiteral("AAAAAAA");
constexpr long kLedger = 16020; // the ledger's command id

QString at(int position) { // every right but the one at that position (1-based)
    QString s = kAll;
    s[position - 1] = u'0';
    return s;
}

} // namespace

TEST_P(DocCommandsTest, EachCommandChecksItsOneRightAndSaysWhy) {
    ASSERT_NO_FATAL_FAILURE(equipment(3));
    auto w = openLedger();
    ASSERT_EQ(w->GetMsgID(), kLedger);
    ASSERT_EQ(w->RecordCount(), 3);
    const QString grant = QString(QChar(13)) + QChar(13) +
                          QStringLiteral("您也可以 单击 【文件】再选择【用户设置】或者【操作员管理】进行操作授权！");
    const QString denied = QStringLiteral("没有对该操作的权限");
    bool exported = false;
    mdlLinks::Records().exportGrid = [&](QWidget*, vgrid::FlexGrid* g, const QString&) {
        exported = g == w->grdPage;
    };
    struct Case {
        const char* what;
        std::map<long, QString> rights;
        std::function<void()> send;
        QString says; // the refusal, or the message of the action; empty: nothing said
        std::function<bool()> acted;
    };
    const auto cmd = [&](long id) { return [&w, id] { w->WinCmdMsg(id); }; };
    const auto button = [&](int bar, const char* key) { return [&w, bar, key] { click(w->tbrTop[size_t(bar)], key); }; };
    const auto noRowGone = [&] { return count(QStringLiteral("EquipMent")) == 3; };
    const bool second = listtest::OnSecondForm();
    const QString operatorsOnly = QStringLiteral("用户Admin需要有操作员管理权限,才能导出数据！") + grant;
    const auto exportAll = [&w] {
        QAction* button = frmDocument::Button(w->tbrTop[1], QStringLiteral("Export"));
        ASSERT_TRUE(button && button->menu());
        QAction* all = button->menu()->findChild<QAction*>(QStringLiteral("Export"));
        ASSERT_TRUE(all);
        EXPECT_EQ(all->text(), QStringLiteral("导出所有"));
        all->trigger();
    };
    const Case cases[] = {
        {"delete, record commands refused", {{1133, at(4)}}, cmd(1137), denied, noRowGone},
        {"toolbar delete, record commands refused", {{1133, at(4)}}, button(1, "Delete"), denied, noRowGone},
        {"delete-empty, the window's id refused", {{kLedger, at(4)}}, cmd(1138), denied, noRowGone},
        {"toolbar delete-empty, the window's id refused", {{kLedger, at(4)}}, button(1, "DelNull"), denied, noRowGone},
        {"batch edit", {{kLedger, at(6)}}, cmd(-2),
         QStringLiteral("用户Admin需要有设备台账操作【执行】权限,才能批量修改数据！") + grant, nullptr},
        {"import", {{kLedger, at(6)}}, cmd(1076),
         QStringLiteral("用户Admin需要有设备台账操作【执行】权限,才能批量导入数据！") + grant, nullptr},
        {"toolbar import", {{kLedger, at(6)}}, button(1, "Import"),
         QStringLiteral("用户Admin需要有设备台账操作【执行】权限,才能批量导入数据！") + grant, nullptr},
        {"rights settings", {{1073, at(1)}}, cmd(1034),
         QStringLiteral("用户Admin没有对该操作的权限，请联系管理员为您开通权限！") + grant, nullptr},
        {"group deletion", {{1249, at(1)}}, cmd(1037),
         QStringLiteral("您没有权限执行此项操作，请联系管理员为您开通此权限， 只有管理员才有此权限！在【文件】-【操作员管"
                        "理】或【用户管理】可以设置权限管理！"),
         [&] { return count(QStringLiteral("Equip_Group")) == 6; }},
        {"group toolbar deletion", {{1073, at(1)}}, [&] { click(w->tbrGroup, "GroupDel"); },
         QStringLiteral("您没有权限执行此项操作，请联系管理员为您开通此权限， 只有管理员才有此权限！在【文件】-【操作员管"
                        "理】或【用户管理】可以设置权限管理！"),
         [&] { return count(QStringLiteral("Equip_Group")) == 6; }},
        {"export refused", {{kLedger, at(7)}}, cmd(1094), denied, [&] { return !exported; }},
        {"toolbar export refused", {{kLedger, at(7)}}, button(1, "Export"), denied, [&] { return !exported; }},
        {"export field refused", {{kLedger, at(7)}}, cmd(2), denied, [&] { return !exported; }},
        {"export", {}, cmd(1094), QString(), [&] { return exported; }},
        // The second form's button and its 导出所有 item also need the operator-management rights.
        {"toolbar export, operator management refused", {{1073, at(7)}}, button(1, "Export"),
         second ? operatorsOnly : QString(), [&] { return exported != second; }},
        {"导出所有, operator management refused", {{1249, at(1)}}, exportAll,
         second ? operatorsOnly : QString(), [&] { return exported != second; }},
        {"导出所有, the window's id refused", {{kLedger, at(7)}}, exportAll, denied, [&] { return !exported; }},
        {"pinyin codes refused", {{kLedger, at(6)}}, cmd(1092), denied,
         [&] { return scalar(QStringLiteral("Select Count(*) From EquipMent Where SName Is Not Null")).toInt() == 0; }},
        {"new order numbers refused", {{kLedger, at(6)}}, cmd(3), denied, nullptr},
        {"automatic calculation refused", {{kLedger, at(6)}}, cmd(1515), denied, nullptr},
        {"automatic scrapping refused", {{kLedger, at(6)}}, cmd(1467), denied, nullptr},
        {"daily rent refused", {{kLedger, at(6)}}, cmd(1468), denied, nullptr},
        {"asset details refused", {{kLedger, at(6)}}, cmd(1829), denied, nullptr},
        {"automatic scrapping", {}, cmd(1467), QStringLiteral("【自动报废】功能暂未提供。"), nullptr},
        {"report browser", {}, cmd(1077), QStringLiteral("【统计查询】功能暂未提供。"), nullptr},
        {"card exchange, the card kind refused", {{13008, at(1)}}, cmd(20033), denied,
         [&] { return script.shown == 0; }},
        {"an id of no command", {}, cmd(4242), QString(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every right the commands ask is held, but the one the case takes away.
        std::map<long, QString> rights;
        for (long id : {kLedger, 1133L, 1073L, 1249L, 13008L})
            rights[id] = QString(15, QLatin1Char('A'));
        for (const auto& [id, perm] : c.rights)
            rights[id] = perm;
        listtest::SetRights(false, rights);
        w->SetMsgID(kLedger);
        boxes.Clear();
        exported = false;
        script.shown = 0;
        selectRecords(*w, {1});
        c.send();
        if (c.says.isEmpty())
            EXPECT_EQ(boxes.Count(), 0) << allSaid().toStdString();
        else if (c.says == denied)
            EXPECT_TRUE(said(denied)) << allSaid().toStdString();
        else
            EXPECT_EQ(boxes.LastPrompt(), c.says);
        if (c.acted) {
            EXPECT_TRUE(c.acted());
        }
    }
}

TEST_P(DocCommandsTest, AWindowWithoutItsOwnIdChecksTheRecordCommandsAndKeepsThatId) {
    ASSERT_NO_FATAL_FAILURE(equipment(2));
    auto w = openLedger();
    w->SetMsgID(0);
    listtest::SetRights(false, {{1133, at(6)}});
    w->WinCmdMsg(-2);
    EXPECT_TRUE(boxes.LastPrompt().contains(QStringLiteral("批量修改"))) << boxes.LastPrompt().toStdString();
    EXPECT_EQ(w->GetMsgID(), 1133);
}

TEST_P(DocCommandsTest, LaterRegistrationsReplaceACommand) {
    ASSERT_NO_FATAL_FAILURE(equipment(1));
    auto w = openLedger();
    constexpr long kTestID = 99901; // an id no command of the program uses
    int ran = 0;
    mdlDoc::RegisterDocCommand(kTestID, mdlDoc::WindowRight(6), [&](frmDocument&, const QVariant&) { ran = 1; });
    mdlDoc::RegisterDocCommand(kTestID, mdlDoc::WindowRight(6), [&](frmDocument&, const QVariant&) { ran = 2; });
    listtest::SetRights(false, {{kLedger, at(6)}});
    w->WinCmdMsg(kTestID);
    EXPECT_EQ(ran, 0);
    listtest::SetRights(false, {{kLedger, QStringLiteral("AAAAAA")}});
    w->WinCmdMsg(kTestID);
    EXPECT_EQ(ran, 2);
}

TEST_P(DocCommandsTest, AMemberCardIsReportedLostAndFoundAfterItsPassword) {
    // The shipped member table keeps the card state as its text.
    ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into Member (ID, Code, UseFlag) Values (1, 'M1', ?)"),
                                {QStringLiteral("不可用")}))
        << conn().LastError().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("Select UseFlag From Member Where ID=1")).toString(), QStringLiteral("不可用"));

    // The ledger stands in for a card list: its records get a card state and a password.
    ASSERT_NO_FATAL_FAILURE(equipment(2));
    for (const char* column : {"UseFlag", "pwd"})
        ASSERT_TRUE(conn().Execute(QStringLiteral("Alter Table EquipMent Add Column %1 text").arg(QLatin1String(column))))
            << conn().LastError().toStdString();
    ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Update EquipMent Set UseFlag=?, pwd=? Where ID=1"),
                                {QStringLiteral("可用"), mdlPassword::HashPassword(QStringLiteral("1234"))}));
    auto w = openLedger();
    w->SetSoftID(3); // member cards ask for the card's password
    vgrid::FlexGrid* g = w->grdPage;
    const int col = g->Cols();
    g->SetCols(col + 1);
    g->SetColKey(col, QStringLiteral("UseFlag"));
    ASSERT_NO_FATAL_FAILURE(selectRecords(*w, {1}));
    g->SetTextMatrix(g->Row(), col, QStringLiteral("可用"));
    const auto stored = [&] {
        return scalar(QStringLiteral("Select UseFlag From EquipMent Where ID=1")).toString();
    };
    struct Case {
        long id;
        const char* typed;
        const char* says; // empty: nothing said
        const char* state; // stored and shown after
    };
    const Case cases[] = {
        {20031, "9999", "密码错误，请重新输入！", "可用"},
        {20031, "1234", "", "不可用"},
        {20031, "1234", "该卡已经挂失!", "不可用"},
        {20032, "1234", "", "可用"},
        {20032, "1234", "该卡还未挂失!", "可用"},
    };
    for (const Case& c : cases) {
        const QString typed = QString::fromLatin1(c.typed);
        script.steps.push_back([typed](QDialog& d) {
            auto& box = dynamic_cast<dlgInput&>(d);
            QTest::keyClicks(box.txtEdit, typed);
            QTest::mouseClick(box.cmdOK, Qt::LeftButton);
        });
        boxes.Clear();
        w->WinCmdMsg(c.id);
        const std::string label = std::to_string(c.id) + " " + c.typed;
        EXPECT_EQ(boxes.Count() ? boxes.LastPrompt() : QString(), QString::fromUtf8(c.says)) << label;
        EXPECT_EQ(stored(), QString::fromUtf8(c.state)) << label;
        EXPECT_EQ(g->TextMatrix(g->Row(), col), QString::fromUtf8(c.state)) << label;
    }
    EXPECT_TRUE(script.steps.empty());
}

VR_INSTANTIATE_LIST_FORMS_TEST(DocCommandsTest);
