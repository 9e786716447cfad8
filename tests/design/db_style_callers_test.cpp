// The windows that open the designer: the record list's 设计 for administrators, and the record input
// window, which reads its templates again after the designer's OK.
#include "data/data_links.h"
#include "design_fixture.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_widgets.h"
#include "records/commands/doc_commands.h"
#include "records/input/dlg_input_ex.h"
#include "records/list/frm_document.h"
#include "security/user_permissions.h"
#include "support/list_ready.h"

#include <QComboBox>
#include <QToolBar>

namespace designtest {
namespace {

// Checks both ways to the designer: the ledger's list, where the button exists but stays hidden,
// and the input window, which has to refill its template list after OK and leave it alone after
// Close. The designer comes up as a dialog, so a test queues its clicks in script() first and only
// then presses the button that opens it. SetUp supplies the permissions and commands beforehand.
class DesignerCallers : public DesignTest {
protected:
    // Built before SetUp runs, so it holds the links as they were before the permissions are
    // replaced.
    mdlLinks::KeepLinks<DataLinks> keepData{mdlLinks::Data()};
    void SetUp() override {
        DesignTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here.
        if (IsSkipped() || HasFatalFailure()) return;
        mdlLinks::Data().permissions = mdlSecurity::UserPermissions();
        mdlDoc::InstallDocCommands();
    }
    std::unique_ptr<frmDocument> openLedger() {
        auto w = std::make_unique<frmDocument>();
        w->SetSoftID(106);
        w->Init(106, nullptr);
        w->resize(1000, 700);
        w->show();
        (void)QTest::qWaitForWindowExposed(w.get());
        EXPECT_TRUE(vrtest::WaitSetUp(*w));
        return w;
    }
    static QAction* designButton(frmDocument& w) {
        // Null when the toolbar has no such action, hence the ASSERT_NE before the first use.
        for (QAction* a : w.tbrTop[1]->actions())
            if (a->objectName() == QLatin1String("Design")) return a;
        return nullptr;
    }
};

// The display set-up hides the list's 设计 for every user, administrators too.
TEST_P(DesignerCallers, TheListHidesItsDesignButton) {
    auto w = openLedger();
    ASSERT_NE(designButton(*w), nullptr);
    EXPECT_FALSE(designButton(*w)->isVisible());
    EXPECT_FALSE(frmDocument::Button(w->tbrPropEx, QStringLiteral("Design"))->isVisible());
}

TEST_P(DesignerCallers, TheInputWindowReadsItsTemplatesAgainAfterOk) {
    auto rs = conn().OpenRecordset(QStringLiteral("Select * From EquipMent Where 1=-1"));
    ASSERT_TRUE(rs);
    dlgInputEx w;
    w.Init(2, 6020, 0, nullptr, rs, QString(), nullptr, QString(), 0);
    ASSERT_TRUE(w.Load());
    w.cmbFile->setEditText(QStringLiteral("我的模板"));
    // The row made by Add is renamed straight in the database, so the window can learn 新模板 only by
    // reading the table again.
    script().steps.push_back([&](QDialog& dlg) {
        auto* d = qobject_cast<dlgDBStyle*>(&dlg);
        ASSERT_NE(d, nullptr);
        click(d->TopButton(QStringLiteral("Add")));
        const QVariant id = cfg().Scalar(QStringLiteral("Select Max(ID) From DBTblDftRpt Where ObjID=6020"));
        ASSERT_TRUE(
            cfg().ExecuteP(QStringLiteral("Update DBTblDftRpt Set FileName='新模板' Where ID=?"), {id}));
        click(d->ToolBarButton(QStringLiteral("OK")));
    });
    w.tbrTop_ButtonClick(QStringLiteral("Design"));
    EXPECT_EQ(script().shown, 1);
    EXPECT_GE(w.cmbFile->findText(QStringLiteral("新模板")), 0);
    // The text typed before the designer opened has to outlast the refill of the list.
    EXPECT_EQ(w.cmbFile->currentText(), QStringLiteral("我的模板"));

    // Closed without OK: the list stays as it was.
    ASSERT_TRUE(cfg().Execute(QStringLiteral("Update DBTblDftRpt Set FileName='再改' Where ObjID=6020")));
    // The rows of 6020 are all called 再改 by now, so finding that name afterwards would betray a
    // reread.
    script().steps.push_back(
        [&](QDialog& dlg) { click(static_cast<dlgDBStyle&>(dlg).ToolBarButton(QStringLiteral("Close"))); });
    w.tbrTop_ButtonClick(QStringLiteral("Design"));
    EXPECT_EQ(w.cmbFile->findText(QStringLiteral("再改")), -1);
}

VR_INSTANTIATE_DB_TEST(DesignerCallers);

} // namespace
} // namespace designtest
