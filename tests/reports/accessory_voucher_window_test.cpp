// An acceptance record's accessory page printed as a user prints it, on both engines: the lines
// selected in the input window's page grid, its 打印 clicked, the shipped voucher template filled
// and printed (a PDF without a printer, read back with pdftotext), the lines keeping their code
// through the next save of the page.
#include "platform/report/china_excel.h"
#include "records/input/save_fixture.h"
#include "reports/equip_voucher.h"
#include "reports/frm_preview.h"
#include "reports/rpt_fill_steps.h"
#include "reports/word_print.h"
#include "support/wait.h"

#include <QProcess>
#include <QStandardPaths>
#include <QToolBar>

namespace {

using namespace inputtest;

class AccessoryVoucherWindowTest : public SaveTestBase {
protected:
    QTemporaryDir out;
    void SetUp() override {
        SaveTestBase::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        gSettings.DftPathRpt = vrtest::SourcePath("/resources/Report");
        mdlRpt::InstallReportServices();
        mdlRpt::InstallReportLinks();
        mdlRpt::InstallVoucherLinks();
        vrpt::SetPdfOutputFolder(out.path());
        // The preview, shown modally, is printed by its own key.
        mdlLinks::Records().runModal = [](QDialog& d) {
            if (auto* w = qobject_cast<frmPreview*>(&d))
                w->tbPreview->findChild<QAction*>(QStringLiteral("Print"))->trigger();
        };
    }
    void TearDown() override {
        vrpt::SetPdfOutputFolder(QString());
        SaveTestBase::TearDown();
    }
    QString pdfText() {
        const QStringList files = QDir(out.path()).entryList({"*.pdf"}, QDir::Files);
        EXPECT_EQ(files.size(), 1);
        if (files.isEmpty()) return QString();
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QDir(out.path()).filePath(files.first()), QStringLiteral("-")});
        p.waitForFinished(vrtest::kWaitMs);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

TEST_P(AccessoryVoucherWindowTest, SelectedLinesPrintTheShippedVoucherAndKeepTheirCode) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "poppler-utils missing";
    const int group = firstGroup().first;
    addEquipment(80, QStringLiteral("E80"), QStringLiteral("液压泵"), group);
    addEquipment(81, QStringLiteral("E81"), QStringLiteral("控制柜"), group);
    addEquipment(90, QStringLiteral("REC"), QStringLiteral("验收记录"), group);
    exec(QStringLiteral("Update EquipMent Set AmountDJ=10 Where ID In (80, 81)"));
    // The page prints once the acceptance is approved to its end.
    exec(QStringLiteral(
             "Update EquipMent Set AuthStatus='办理审结', EquipType='固定资产', ZCIOType='直接领用', "
             "UseDepartMent='设备部', BGMan='张三', BeginDate=? Where ID=90"),
         {QStringLiteral("2024-03-05")});
    for (int id : {1, 2})
        exec(QStringLiteral(
                 "Insert Into Equip_FS (ID, PID, ObjID, Code, Name, AmountEx, Price, SumP, DepartMent, "
                 "UseDepartMent, AccountType, LBSubject, EquipAddType, LYType) Values (?, 90, ?, ?, ?, "
                 "2, 50, 100, '设备部', '一车间', '财务处', '维修费', '本级自筹', '供应部队')"),
             {id, 79 + id, QStringLiteral("E8%1").arg(id - 1),
              id == 1 ? QStringLiteral("液压泵") : QStringLiteral("控制柜")});

    dlgInputEx& d = open(5106, "EquipMent", 3, 90);
    d.show();
    vgrid::FlexGrid* g = d.grdPage;
    ASSERT_EQ(g->Rows() - g->FixedRows(), 2);
    const int codeCol = g->ColIndex(QStringLiteral("CWCode"));
    ASSERT_GE(codeCol, 0) << "the page shows the voucher code";
    for (int r = g->FixedRows(); r < g->Rows(); ++r)
        g->SetIsSelected(r, true);
    QAction* print = d.PropButton(QStringLiteral("Print"));
    ASSERT_TRUE(print);
    boxes().Clear();
    ASSERT_TRUE(d.tbrProp->isEnabled() && print->isEnabled());
    QTest::mouseClick(d.tbrProp->widgetForAction(print), Qt::LeftButton);

    const QString code = scalar(QStringLiteral("Select Max(ID) From Equip_LSM")).toString();
    ASSERT_FALSE(code.isEmpty()) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(
        scalar(QStringLiteral("Select Count(*) From Equip_FS Where PID=90 And CWCode=?"), {code}).toInt(), 2);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("Select TotalPrice21 From Equip_LSM")).toDouble(), 200);
    EXPECT_EQ(g->TextMatrix(g->FixedRows(), codeCol), code);
    const QString text = pdfText();
    for (const QString& expected :
         {QStringLiteral("附属资产凭证"), code, QStringLiteral("液压泵"), QStringLiteral("控制柜"),
          QStringLiteral("设备部"), QStringLiteral("贰佰元整")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();

    // The page is written whole on a save: the lines keep their voucher and its grouping values.
    ASSERT_TRUE(d.ProcSave(true)) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Equip_FS Where PID=90 And CWCode=? And "
                                    "LYType='供应部队'"),
                     {code})
                  .toInt(),
              2);
}

VR_INSTANTIATE_DB_TEST(AccessoryVoucherWindowTest);

} // namespace
