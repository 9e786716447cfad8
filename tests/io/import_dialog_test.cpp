// The import dialog as a user meets it over the equipment ledger: 导入 opens it, a workbook is
// browsed for and read, titles match the columns, a column is mapped by its drop-down, the rows go
// into the chosen group and appear in the list; the refusals; the options kept between openings.
#include "app/app_links.h"
#include "app/main_window_link.h"
#include "app/tool_buttons.h"
#include "core/core_links.h"
#include "io/dlg_imp_data.h"
#include "io/mdl_io.h"
#include "platform/office/workbook.h"
#include "records/commands/doc_commands.h"
#include "platform/office/xlsx_writer.h"
#include "records/list/list_fixture.h"
#include "support/fixed_file_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>

namespace {

using listtest::ListTest;

class ImpDialogTest : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        mdlLinks::Core().fileDialogs = files;
        mdlIO::InstallImportLinks();
        mdlDoc::InstallDocCommands();
    }
    void TearDown() override {
        if (dlgImpData* d = mdlIO::OpenImportDialog()) delete d;
        ListTest::TearDown();
    }
    QString xlsx(const QList<QStringList>& cells) {
        voffice::Workbook b;
        voffice::Worksheet& s = b.addSheet(QStringLiteral("Sheet1"));
        for (int r = 0; r < cells.size(); ++r)
            for (int c = 0; c < cells[r].size(); ++c)
                if (!cells[r][c].isEmpty()) s.setValue(r + 1, c + 1, cells[r][c]);
        const QString path = dir.filePath(QStringLiteral("in.xlsx"));
        EXPECT_TRUE(voffice::WriteXlsx(b, path));
        return path;
    }
    static void click(dlgImpData* d, const char* key) {
        QAction* a = mdlControl::ToolButton(d->tbrTop, QString::fromLatin1(key));
        ASSERT_TRUE(a);
        QTest::mouseClick(d->tbrTop->widgetForAction(a), Qt::LeftButton);
    }
    static QString caption(frmDocument& w, const char* key) {
        return w.grdPage->TextMatrix(0, w.grdPage->ColIndex(QString::fromLatin1(key)));
    }
    std::shared_ptr<vrtest::FixedFileDialog> files = std::make_shared<vrtest::FixedFileDialog>();
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
    mdlLinks::KeepLinks<RecordsLinks> keepRecords{mdlLinks::Records()};
};

TEST_P(ImpDialogTest, AWorkbookGoesIntoTheChosenGroupAndShowsInTheList) {
    equipment(3);
    auto w = openLedger();
    ASSERT_TRUE(listtest::SettleList(*w));
    const QString codeCap = caption(*w, "Code"), nameCap = caption(*w, "Name");
    ASSERT_FALSE(codeCap.isEmpty());
    ASSERT_FALSE(nameCap.isEmpty());
    files->path = xlsx({{codeCap, QStringLiteral("名字"), QStringLiteral("说明")},
                        {QStringLiteral("N1"), QStringLiteral("车床"), QStringLiteral("x")},
                        {QStringLiteral("N2"), QStringLiteral("铣床"), QString()}});

    w->WinCmdMsg(1076);
    dlgImpData* d = mdlIO::OpenImportDialog();
    ASSERT_TRUE(d) << boxes.LastPrompt().toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    EXPECT_TRUE(d->windowTitle().startsWith(QStringLiteral("导入记录[")));
    QTest::mouseClick(d->optDbType[0], Qt::LeftButton);
    QTest::mouseClick(d->cmdBrow, Qt::LeftButton);
    EXPECT_EQ(d->txtFile->text(), files->path);
    EXPECT_EQ(d->cmbSheet->currentText(), QStringLiteral("Sheet1"));
    vgrid::FlexGrid* g = d->grdTbl;
    ASSERT_EQ(g->Rows(), 4);
    ASSERT_EQ(g->Cols(), 4);
    // The code's title matched; the others wait for the user.
    EXPECT_EQ(g->ColKey(1), QStringLiteral("Code"));
    EXPECT_TRUE(g->ColKey(2).isEmpty());
    EXPECT_EQ(g->TextMatrix(2, 0), QStringLiteral("1"));
    EXPECT_EQ(g->TextMatrix(3, 2), QStringLiteral("铣床"));

    // The name's column mapped through the drop-down of the mapping row.
    g->SetRow(1);
    g->SetCol(2);
    g->EditCell();
    auto* combo = qobject_cast<QComboBox*>(g->EditWindow());
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("无"));
    combo->setCurrentIndex(combo->findText(nameCap));
    QTest::keyClick(combo, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(g->TextMatrix(0, 2), nameCap);
    EXPECT_EQ(g->ColKey(2), QStringLiteral("Name"));

    d->cmbGroup->setCurrentIndex(d->cmbGroup->findText(QStringLiteral("检测仪器")));
    click(d, "Import");
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("已成功导入2记录！对于重复记录系统会自动加上后缀字母"));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From EquipMent Where GroupID=3")).toInt(), 2);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Name From EquipMent Where Code='N2'")).toString(), QStringLiteral("铣床"));
    EXPECT_GE(w->FindRecordRow(4), w->grdPage->FixedRows());
    EXPECT_GE(w->FindRecordRow(5), w->grdPage->FixedRows());
    EXPECT_TRUE(mdlControl::ToolButton(d->tbrTop, QStringLiteral("Import"))->isEnabled());
}

TEST_P(ImpDialogTest, TheImportCommandRefusesWhatItCannotImport) {
    dlgImpData* d = new dlgImpData;
    d->Init(nullptr, 1, 9999, QStringLiteral("Equip_Group"), QStringLiteral("EquipMent"), nullptr, QStringLiteral("设备"), 0);
    d->show();
    const QString nothing = QStringLiteral("无数据内容可导入！      ");
    // Import is greyed until a source is read; the command itself still refuses.
    EXPECT_FALSE(mdlControl::ToolButton(d->tbrTop, QStringLiteral("Import"))->isEnabled());
    d->CheckImpData();
    EXPECT_EQ(boxes.LastPrompt(), nothing);
    QTest::mouseClick(d->optRang[1], Qt::LeftButton);
    d->CheckImpData();
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("请选定数据内容，再导入！      "));

    files->path = xlsx({{QStringLiteral("甲"), QStringLiteral("乙")}, {QStringLiteral("1"), QStringLiteral("2")}});
    mdlLinks::Core().fileDialogs = files;
    d->txtFile->setText(files->path);
    d->OpenImpFile(0);
    d->grdTbl->SetIsSelected(1, true); // the mapping row alone counts as nothing
    d->CheckImpData();
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("请选定数据内容，再导入！      "));
    d->grdTbl->SetIsSelected(2, true);
    d->CheckImpData();
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("请至少选定一列匹配，在第一行中下拉选择，再导入！      "));
    const size_t asked = boxes.Messages().size();

    // A damaged file: told, the grid as it was.
    QFile bad(dir.filePath(QStringLiteral("bad.xlsx")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("PK\x03\x04broken");
    bad.close();
    d->txtFile->setText(bad.fileName());
    d->OpenImpFile(0);
    ASSERT_EQ(boxes.Messages().size(), asked + 1);
    EXPECT_TRUE(boxes.LastPrompt().startsWith(QStringLiteral("文件无法读取")));
    EXPECT_EQ(d->grdTbl->TextMatrix(2, 1), QStringLiteral("1"));
    delete d;
}

TEST_P(ImpDialogTest, OptionsAreKeptBetweenOpeningsButMergingStartsOff) {
    {
        dlgImpData d;
        d.Init(nullptr, 2, 77, QStringLiteral("Equip_Group"), QStringLiteral("EquipMent"), nullptr, QString(), 0);
        d.show();
        EXPECT_EQ(d.cmbGroup->currentText(), QStringLiteral("动力设备"));
        EXPECT_TRUE(d.chkCheck->isVisible());
        EXPECT_FALSE(d.chkCodeAuto->isVisible());
        QTest::mouseClick(d.chkAutoGroup, Qt::LeftButton);
        EXPECT_FALSE(d.cmbGroup->isEnabled());
        QTest::mouseClick(d.chkCheck, Qt::LeftButton);
        QTest::mouseClick(d.chkImpCol, Qt::LeftButton);
        QTest::mouseClick(d.optDbType[2], Qt::LeftButton);
        QTest::mouseClick(d.optRang[1], Qt::LeftButton);
        d.setAttribute(Qt::WA_DeleteOnClose, false);
        d.close();
    }
    dlgImpData d;
    d.setAttribute(Qt::WA_DeleteOnClose, false);
    d.InitEx(nullptr, nullptr, 77, QStringLiteral("T"), 5, QString());
    d.show();
    EXPECT_TRUE(d.chkAutoGroup->isChecked());
    EXPECT_TRUE(d.chkCheck->isChecked());
    EXPECT_FALSE(d.chkImpCol->isChecked());
    EXPECT_TRUE(d.optDbType[2]->isChecked());
    EXPECT_TRUE(d.optRang[1]->isChecked());
    // A grid's import: no group, the load-by-code option instead of the code question.
    EXPECT_FALSE(d.cmbGroup->isVisible());
    EXPECT_TRUE(d.chkCodeAuto->isVisible());
    EXPECT_FALSE(d.chkCheck->isVisible());
}

// Titles match the target captions whatever their letter case; an unmatched title waits.
TEST_P(ImpDialogTest, TitlesMatchCaptionsWithoutRegardToLetterCase) {
    constexpr int kType = 98766;
    ASSERT_TRUE(gDbSys->ExecuteP(QStringLiteral("Insert Into GridList (GridType,FixRows,FrozenCols,RowHeight,WordWrap) "
                                                 "Values (?,1,0,300,0)"),
                                 {kType}));
    const char* cols[][2] = {{"SerialNo", "SN号"}, {"Name", "Name名称"}};
    int order = 0;
    for (const auto& c : cols)
        ASSERT_TRUE(gDbSys->ExecuteP(QStringLiteral("Insert Into GridDisp (GridType,OrderNo,Key,Caption,Name,Width,DataType,"
                                                    "IsHidden) Values (?,?,?,?,?,1000,8,0)"),
                                     {kType, ++order, QString::fromLatin1(c[0]), QString::fromUtf8(c[1]),
                                      QString::fromUtf8(c[1])}));
    gGridDispCache.Clear();
    dlgImpData* d = new dlgImpData;
    d->Init(nullptr, 1, kType, QString(), QStringLiteral("EquipMent"), nullptr, QString(), 0);
    d->show();
    d->txtFile->setText(xlsx({{QStringLiteral("sn号"), QStringLiteral(" NAME名称 "), QStringLiteral("名称")},
                              {QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("b")}}));
    d->OpenImpFile(0);
    vgrid::FlexGrid* g = d->grdTbl;
    ASSERT_EQ(g->Cols(), 4);
    EXPECT_EQ(g->ColKey(1), QStringLiteral("SerialNo"));
    EXPECT_EQ(g->TextMatrix(0, 1), QStringLiteral("SN号"));
    EXPECT_EQ(g->ColKey(2), QStringLiteral("Name"));
    EXPECT_TRUE(g->ColKey(3).isEmpty());
    EXPECT_EQ(g->TextMatrix(0, 3), QStringLiteral("名称"));
    delete d;
}

// While a run goes on the window stays usable, but Import is greyed and a second click starts
// nothing; the progress follows the rows.
struct ImpProgressProbe : mdlMainWnd::MainWindowLink {
    std::function<void(int)> onValue;
    QStringList captions;
    QWidget* Window() override { return nullptr; }
    void SetProgressOn(const QString& caption) override { captions << caption; }
    void SetProgressValue(int value) override { onValue(value); }
    void SetProgressOff(const QString&) override {}
    bool OpenFile(int) override { return false; }
};

TEST_P(ImpDialogTest, ImportIsClosedWhileARunGoesOn) {
    equipment(1);
    auto w = openLedger();
    ASSERT_TRUE(listtest::SettleList(*w));
    files->path = xlsx({{caption(*w, "Code")}, {QStringLiteral("R1")}, {QStringLiteral("R2")}});
    w->WinCmdMsg(1076);
    dlgImpData* d = mdlIO::OpenImportDialog();
    ASSERT_TRUE(d);
    QTest::mouseClick(d->cmdBrow, Qt::LeftButton);
    ImpProgressProbe probe;
    QList<int> values;
    probe.onValue = [&](int v) {
        if (!d->mbInseting) return; // the list's own loading after the run
        values << v;
        EXPECT_FALSE(mdlControl::ToolButton(d->tbrTop, QStringLiteral("Import"))->isEnabled());
        d->CheckImpData(); // a second click while the first run goes on
    };
    mdlLinks::App().mainWindow = &probe;
    click(d, "Import");
    mdlLinks::App().mainWindow = nullptr;
    EXPECT_EQ(probe.captions.value(0), QStringLiteral("正在导入数据！"));
    EXPECT_EQ(values.size(), 2);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From EquipMent")).toInt(), 3);
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("已成功导入2记录！对于重复记录系统会自动加上后缀字母"));
    EXPECT_TRUE(mdlControl::ToolButton(d->tbrTop, QStringLiteral("Import"))->isEnabled());
}

VR_INSTANTIATE_DB_TEST(ImpDialogTest);

} // namespace
