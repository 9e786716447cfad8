// The import dialog as a user meets it over the equipment ledger: 导入 opens it, a workbook is
// browsed for and read, titles match the columns, a column is mapped by its drop-down, the rows go
// into the chosen group and appear in the list; the refusals; the options kept between openings.
#include "app/app_links.h"
#include "app/main_window_link.h"
#include "app/tool_buttons.h"
#include "app/user_settings.h"
#include "core/core_links.h"
#include "core/error_log.h"
#include "io/dlg_imp_data.h"
#include "io/grid_save.h"
#include "io/mdl_io.h"
#include "office/crafted_xlsx.h"
#include "platform/office/workbook.h"
#include "platform/office/xlsx_writer.h"
#include "records/commands/doc_commands.h"
#include "records/list/list_fixture.h"
#include "support/fail_each_statement.h"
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
    // An inline text cell, or (number) a plain value cell, or (error) a formula's error value.
    static QByteArray cell(const char* ref, const QString& text, const char* type = "inlineStr") {
        const QByteArray t = text.toHtmlEscaped().toUtf8();
        if (QByteArray(type) == "inlineStr")
            return QByteArray("<c r=\"") + ref + "\" t=\"inlineStr\"><is><t>" + t + "</t></is></c>";
        return QByteArray("<c r=\"") + ref + "\"" +
               (*type ? QByteArray(" t=\"") + type + "\"" : QByteArray()) + "><v>" + t + "</v></c>";
    }
    static QByteArray row(int r, const QByteArray& cells) {
        return "<row r=\"" + QByteArray::number(r) + "\">" + cells + "</row>";
    }
    // The ledger's import dialog with the file browsed for as the source of that kind.
    dlgImpData* browse(frmDocument& w, const QString& path, int kind = 0) {
        files->path = path;
        w.WinCmdMsg(1076);
        dlgImpData* d = mdlIO::OpenImportDialog();
        if (!d) return nullptr;
        QTest::mouseClick(d->optDbType[kind], Qt::LeftButton);
        QTest::mouseClick(d->cmdBrow, Qt::LeftButton);
        return d;
    }
    static void typeIn(vgrid::FlexGrid* g, int r, int c, const QString& text) {
        g->SetRow(r);
        g->SetCol(c);
        g->EditCell();
        QWidget* editor = g->EditWindow();
        ASSERT_TRUE(editor);
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line) line = editor->findChild<QLineEdit*>();
        ASSERT_TRUE(line);
        line->setText(text);
        QTest::keyClick(line, Qt::Key_Return);
        QApplication::processEvents();
    }
    int records() { return conn().Scalar(QStringLiteral("Select Count(*) From EquipMent")).toInt(); }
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
    EXPECT_EQ(g->TextMatrix(2, 0), QStringLiteral("1")); // records are numbered from 1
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

// An import stores its rows and writes no operation-log row, even with the log on.
TEST_P(ImpDialogTest, AnImportWritesNoLogRow) {
    gSettings.AutoLog = 1;
    struct Off {
        ~Off() { gSettings.AutoLog = 0; }
    } off;
    equipment(3);
    auto w = openLedger();
    ASSERT_TRUE(listtest::SettleList(*w));
    const QString codeCap = caption(*w, "Code"), nameCap = caption(*w, "Name");
    const QString path = xlsx({{codeCap, nameCap},
                               {QStringLiteral("L1"), QStringLiteral("车床")},
                               {QStringLiteral("L2"), QStringLiteral("铣床")},
                               {QStringLiteral("L3"), QStringLiteral("刨床")}});
    const int before = conn().Scalar(QStringLiteral("Select Coalesce(Max(ID), 0) From Sys_Log")).toInt();
    dlgImpData* d = browse(*w, path);
    ASSERT_TRUE(d) << boxes.LastPrompt().toStdString();
    click(d, "Import");
    ASSERT_EQ(records(), 6) << boxes.LastPrompt().toStdString();
    QStringList logged;
    auto rs = conn().OpenRecordsetP(QStringLiteral("Select BillCode, Operation, Action From Sys_Log Where ID>? Order By ID"),
                                    {before});
    for (; rs && !rs->EOF_(); rs->MoveNext())
        logged << rs->Value(0).toString() + QLatin1Char('|') + rs->Value(1).toString() + QLatin1Char('|') +
                      rs->Value(2).toString();
    EXPECT_EQ(logged, QStringList{});
}

// A run the engine stops is written to the error log and ends without a message; nothing of it stays.
TEST_P(ImpDialogTest, AnImportTheEngineStopsIsLoggedWithoutAMessage) {
    equipment(1);
    auto w = openLedger();
    ASSERT_TRUE(listtest::SettleList(*w));
    const QString codeCap = caption(*w, "Code"), nameCap = caption(*w, "Name");
    dlgImpData* d = browse(*w, xlsx({{codeCap, nameCap},
                                     {QStringLiteral("F1"), QStringLiteral("车床")},
                                     {QStringLiteral("F2"), QStringLiteral("铣床")}}));
    ASSERT_TRUE(d) << boxes.LastPrompt().toStdString();
    boxes.Clear();
    const vrtest::StatementFault fault = vrtest::FaultOn(conn());
    fault.arm(1);
    click(d, "Import");
    const bool fired = fault.fired();
    fault.disarm();
    ASSERT_TRUE(fired);
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
    EXPECT_EQ(records(), 1);
    QFile log(mdlFile::LogFolder() + QStringLiteral("/ErrorOper.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("ProcInsDataEx"));
    EXPECT_TRUE(mdlControl::ToolButton(d->tbrTop, QStringLiteral("Import"))->isEnabled());
}

TEST_P(ImpDialogTest, TheImportCommandRefusesWhatItCannotImport) {
    dlgImpData* d = new dlgImpData;
    d->Init(nullptr, 1, 9999, QStringLiteral("Equip_Group"), QStringLiteral("EquipMent"), nullptr, QStringLiteral("设备"), 0);
    d->show();
    const QString nothing = QStringLiteral("无数据内容可导入！      ");
    // Import is offered before a source is read; it refuses what it cannot import.
    EXPECT_TRUE(mdlControl::ToolButton(d->tbrTop, QStringLiteral("Import"))->isEnabled());
    click(d, "Import");
    EXPECT_EQ(boxes.LastPrompt(), nothing);
    QTest::mouseClick(d->optRang[1], Qt::LeftButton);
    click(d, "Import");
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("请选定数据内容，再导入！      "));

    files->path = xlsx({{QStringLiteral("甲"), QStringLiteral("乙")}, {QStringLiteral("1"), QStringLiteral("2")}});
    mdlLinks::Core().fileDialogs = files;
    d->txtFile->setText(files->path);
    d->OpenImpFile(0);
    d->grdTbl->SetIsSelected(1, true); // the mapping row alone counts as nothing
    click(d, "Import");
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("请选定数据内容，再导入！      "));
    d->grdTbl->SetIsSelected(2, true);
    click(d, "Import");
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("请至少选定一列匹配，在第一行中下拉选择，再导入！      "));
    const size_t asked = boxes.Messages().size();

    // A damaged file: told, tried once more by the grid's workbook loader and told again, the grid as
    // it was.
    QFile bad(dir.filePath(QStringLiteral("bad.xlsx")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("PK\x03\x04broken");
    bad.close();
    d->txtFile->setText(bad.fileName());
    d->OpenImpFile(0);
    ASSERT_EQ(boxes.Messages().size(), asked + 2);
    EXPECT_TRUE(boxes.Messages()[asked].prompt.endsWith(QStringLiteral(
        "当前导入Excel文件不是预期格式，请用Excel程序打开文件，重新保存一下再导入,系统将尝试另外一种打开方式，请稍后！")));
    EXPECT_EQ(boxes.Messages()[asked].Icon(), vbInformation);
    EXPECT_TRUE(boxes.LastPrompt().startsWith(QStringLiteral("Excel文件格式有问题，请把Excel另存为 Office97~2003格式！")));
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
        EXPECT_TRUE(d.chkSkipBad->isVisible());
        QTest::mouseClick(d.chkSkipBad, Qt::LeftButton);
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
    EXPECT_TRUE(d.chkSkipBad->isChecked());
    EXPECT_FALSE(d.chkImpCol->isChecked());
    EXPECT_TRUE(d.optDbType[2]->isChecked());
    EXPECT_TRUE(d.optRang[1]->isChecked());
    // A grid's import: no group, the load-by-code option instead of the code question.
    EXPECT_FALSE(d.cmbGroup->isVisible());
    EXPECT_TRUE(d.chkCodeAuto->isVisible());
    EXPECT_FALSE(d.chkCheck->isVisible());
    // Its values are checked too, so the option to leave bad rows out is there.
    EXPECT_TRUE(d.chkSkipBad->isVisible());
}

// A title matches once upper-cased and compared exactly: a caption with lower-case letters, or a
// title with blanks around it, waits to be mapped by hand.
TEST_P(ImpDialogTest, UpperCasedTitlesMatchCaptionsExactly) {
    constexpr int kType = 98766;
    ASSERT_TRUE(gDbSys->ExecuteP(QStringLiteral("Insert Into GridList (GridType,FixRows,FrozenCols,RowHeight,WordWrap) "
                                                 "Values (?,1,0,300,0)"),
                                 {kType}));
    const char* cols[][2] = {{"SerialNo", "SN号"}, {"Name", "NAME名称"}, {"Model", "Model型号"}};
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
    d->txtFile->setText(xlsx({{QStringLiteral("sn号"), QStringLiteral("name名称"), QStringLiteral("Model型号"),
                               QStringLiteral(" SN号")},
                              {QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}}));
    d->OpenImpFile(0);
    vgrid::FlexGrid* g = d->grdTbl;
    ASSERT_EQ(g->Cols(), 5);
    EXPECT_EQ(g->ColKey(1), QStringLiteral("SerialNo"));
    EXPECT_EQ(g->TextMatrix(0, 1), QStringLiteral("SN号"));
    EXPECT_EQ(g->TextMatrix(1, 1), QStringLiteral("SN号"));
    EXPECT_EQ(g->ColKey(2), QStringLiteral("Name"));
    EXPECT_EQ(g->TextMatrix(1, 2), QStringLiteral("NAME名称"));
    EXPECT_TRUE(g->ColKey(3).isEmpty());
    EXPECT_EQ(g->TextMatrix(1, 3), QStringLiteral("Model型号"));
    EXPECT_TRUE(g->ColKey(4).isEmpty());
    delete d;
}

// A stock row found switches merging on for the dialog's later runs, until the box is clicked.
TEST_P(ImpDialogTest, AStockRowFoundKeepsMergingOnUntilTheBoxIsClicked) {
    constexpr int kType = 98767;
    ASSERT_TRUE(gDbSys->ExecuteP(QStringLiteral("Insert Into GridList (GridType,FixRows,FrozenCols,RowHeight,WordWrap) "
                                                 "Values (?,1,0,300,0)"),
                                 {kType}));
    const char* cols[][2] = {{"CLCode", "商品编码"}, {"CKName", "仓库"}, {"Amount", "数量"}, {"Name", "名称"}};
    int order = 0;
    for (const auto& c : cols)
        ASSERT_TRUE(gDbSys->ExecuteP(QStringLiteral("Insert Into GridDisp (GridType,OrderNo,Key,Caption,Name,Width,DataType,"
                                                    "IsHidden) Values (?,?,?,?,?,1000,8,0)"),
                                     {kType, ++order, QString::fromLatin1(c[0]), QString::fromUtf8(c[1]),
                                      QString::fromUtf8(c[1])}));
    gGridDispCache.Clear();
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into JXC_CKCJB (ID,CLCode,CKName,Amount) Values (7,'M1','总仓',1)")));
    dlgImpData* d = new dlgImpData;
    d->Init(nullptr, 1, kType, QString(), QStringLiteral("JXC_CKCJB"), nullptr, QString(), 0);
    d->show();
    d->txtFile->setText(xlsx({{QStringLiteral("商品编码"), QStringLiteral("仓库"), QStringLiteral("数量")},
                              {QStringLiteral("M1"), QStringLiteral("总仓"), QStringLiteral("9")}}));
    d->OpenImpFile(0);
    click(d, "Import");
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Amount From JXC_CKCJB Where ID=7")).toInt(), 9);
    EXPECT_FALSE(d->chkImpCol->isChecked());

    // The same dialog on another table still merges: the code column is asked for.
    d->Init(nullptr, 1, kType, QString(), QStringLiteral("EquipMent"), nullptr, QString(), 0);
    d->txtFile->setText(xlsx({{QStringLiteral("名称")}, {QStringLiteral("车床")}}));
    d->OpenImpFile(0);
    const int before = records();
    click(d, "Import");
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("还未选定主标识列 Code列，请在第一行下拉地方选择哪一列作为主标志列！"));
    EXPECT_EQ(records(), before);
    // Clicked on and off again: merging is off.
    QTest::mouseClick(d->chkImpCol, Qt::LeftButton);
    QTest::mouseClick(d->chkImpCol, Qt::LeftButton);
    click(d, "Import");
    EXPECT_EQ(records(), before + 1) << boxes.LastPrompt().toStdString();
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
    void SetProgressOff(const QString&) override {
        if (onOff) onOff();
    }
    bool OpenFile(int) override { return false; }
    std::function<void()> onOff;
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
        EXPECT_EQ(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor,
                  Qt::WaitCursor);
    };
    // The bar and the hourglass stay up until the closing message has been shown.
    QString shownAtOff;
    Qt::CursorShape cursorAtOff = Qt::ArrowCursor;
    probe.onOff = [&] {
        shownAtOff = boxes.LastPrompt();
        cursorAtOff = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
    };
    mdlLinks::App().mainWindow = &probe;
    click(d, "Import");
    mdlLinks::App().mainWindow = nullptr;
    EXPECT_EQ(probe.captions.value(0), QStringLiteral("正在导入数据！"));
    EXPECT_EQ(values.size(), 2);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From EquipMent")).toInt(), 3);
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("已成功导入2记录！对于重复记录系统会自动加上后缀字母"));
    EXPECT_EQ(shownAtOff, boxes.LastPrompt());
    EXPECT_EQ(cursorAtOff, Qt::WaitCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(mdlControl::ToolButton(d->tbrTop, QStringLiteral("Import"))->isEnabled());
}

// Whatever file is picked, reading it ends in the grid or in a message, logged, never in a crash:
// an empty CSV file, a workbook with broken XML or XML not well formed, one inflating past the limits.
TEST_P(ImpDialogTest, EmptyOrDamagedFilesAreToldAndLogged) {
    equipment(1);
    auto w = openLedger();
    ASSERT_TRUE(listtest::SettleList(*w));
    const QString empty = dir.filePath(QStringLiteral("empty.csv"));
    QFile(empty).open(QIODevice::WriteOnly);
    auto bomb = vrtest::XlsxParts("");
    bomb[2] = {QStringLiteral("xl/sharedStrings.xml"), "<sst><si><t>", QByteArray(1 << 20, 'a'), 129,
               "</t></si></sst>"};
    ASSERT_TRUE(vrtest::WriteZip(dir.filePath(QStringLiteral("bomb.xlsx")), bomb));
    struct Case {
        int kind;
        QString path;
        const char* reason;
    } cases[] = {
        {2, empty, "文件为空"},
        {0, vrtest::CraftedXlsx(dir.filePath(QStringLiteral("broken.xlsx")), row(1, "<c r=\"A1\"><v>1</v>")),
         "工作簿已损坏"},
        {0, dir.filePath(QStringLiteral("bomb.xlsx")), "文件太大"},
        {1, vrtest::CraftedXlsx(dir.filePath(QStringLiteral("notadb.mdb")), row(1, "")), ""},
    };
    // Sheets not well formed in a way the fast reader once passed over, reading a damaged cell's value
    // into the one before it or losing it: Qt's reader names the fault.
    const QByteArray titles = row(1, cell("A1", QStringLiteral("编码")) + cell("B1", QStringLiteral("数量")));
    const QByteArray notWellFormed[] = {
        titles + row(2, cell("A2", QStringLiteral("N1"))) + row(3, "<c\x01 r=\"A3\"><v>777</v></c>"),
        titles + row(2, cell("A2", QStringLiteral("N1"))) + row(3, "<# r=\"A3\"><v>777</v></#>"),
        titles + row(2, cell("A2", QStringLiteral("N1")) + "<c r=\"B2\"><v\">6</v\"></c>"),
        // A row number with a leading U+FEFF is none.
        titles + "<row r=\"\xEF\xBB\xBF" "2\">" + cell("A2", QStringLiteral("N1")) + "</row>",
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    for (const QByteArray& rows : notWellFormed)
        all.push_back({0, vrtest::CraftedXlsx(dir.filePath(QStringLiteral("form%1.xlsx").arg(all.size())), rows),
                       "工作簿已损坏"});
    // Two thousand fields filled in the first record and more than a thousand records of one value
    // each: few cells, but a grid past the cells a workbook may hold.
    QByteArray wide, first;
    for (int c = 1; c <= 2000; ++c) {
        const QByteArray col = voffice::ColumnName(c).toLatin1();
        wide += cell((col + "1").constData(), QStringLiteral("T%1").arg(c));
        first += cell((col + "2").constData(), QString::number(c), "");
    }
    wide = row(1, wide) + row(2, first);
    for (int r = 3; r <= 1600; ++r) wide += row(r, cell(("A" + QByteArray::number(r)).constData(), QString::number(r), ""));
    const QString widePath = vrtest::CraftedXlsx(dir.filePath(QStringLiteral("wide.xlsx")), wide);
    all.push_back({0, widePath, "文件太大"});
    const QString log = mdlFile::LogFolder() + QStringLiteral("/ErrorOper.log");
    for (const Case& c : all) {
        SCOPED_TRACE(c.path.toStdString());
        boxes.Clear();
        dlgImpData* d = browse(*w, c.path, c.kind);
        ASSERT_TRUE(d);
        // A workbook that does not open is told and tried once more by the grid's loader.
        ASSERT_EQ(boxes.Count(), c.kind == 0 && c.path != widePath ? 2 : 1);
        // A workbook's and a database file's failure in their own words; a text file's plainly.
        const QString told[] = {QStringLiteral("Excel文件格式有问题，请把Excel另存为 Office97~2003格式！"),
                                QStringLiteral("请使用MS ACCESS 97数据库格式"), QStringLiteral("文件无法读取")};
        EXPECT_TRUE(boxes.LastPrompt().startsWith(told[c.kind])) << boxes.LastPrompt().toStdString();
        EXPECT_TRUE(boxes.LastPrompt().contains(QString::fromUtf8(c.reason)))
            << boxes.LastPrompt().toStdString();
        EXPECT_FALSE(mdlControl::ToolButton(d->tbrTop, QStringLiteral("Import"))->isEnabled());
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().contains(QFileInfo(c.path).fileName().toUtf8()));
    }
    EXPECT_EQ(records(), 1);
}

// A CSV file holding only its titles, or binary junk named .csv, ends in the grid or in a message,
// never in a crash; nothing is written.
TEST_P(ImpDialogTest, AHeaderOnlyOrJunkCsvFileEndsInAMessage) {
    equipment(1);
    auto w = openLedger();
    ASSERT_TRUE(listtest::SettleList(*w));
    const auto write = [&](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    };
    const QString titles = caption(*w, "Code") + QStringLiteral(",") + caption(*w, "Name") + QStringLiteral("\r\n");
    QByteArray junk;
    for (int i = 0; i < 4096; ++i) junk.append(char((i * 131 + 7) % 256));
    QByteArray highBytes;
    for (int i = 0; i < 4096; ++i) highBytes.append(char(0x80 + (i * 37) % 0x7F));
    struct Case {
        QString path;
        const char* told; // the message of the read, empty when it fills the grid
    } cases[] = {
        {write("titles.csv", titles.toUtf8()), ""},
        {write("junk.csv", junk), "文件无法读取"},
        {write("high.csv", highBytes), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        boxes.Clear();
        dlgImpData* d = browse(*w, c.path, 2);
        ASSERT_TRUE(d);
        if (*c.told) {
            ASSERT_EQ(boxes.Count(), 1);
            EXPECT_TRUE(boxes.LastPrompt().startsWith(QString::fromUtf8(c.told))) << boxes.LastPrompt().toStdString();
            QFile log(mdlFile::LogFolder() + QStringLiteral("/ErrorOper.log"));
            ASSERT_TRUE(log.open(QIODevice::ReadOnly));
            EXPECT_TRUE(log.readAll().contains(QFileInfo(c.path).fileName().toUtf8()));
        } else {
            EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
            boxes.Clear();
            click(d, "Import");
            ASSERT_EQ(boxes.Count(), 1);
            EXPECT_TRUE(boxes.LastPrompt().startsWith(QStringLiteral("无数据内容可导入")) ||
                        boxes.LastPrompt().startsWith(QStringLiteral("请至少选定一列匹配")))
                << boxes.LastPrompt().toStdString();
        }
        EXPECT_EQ(records(), 1);
    }
}

// Blank rows between filled ones are read as records numbered with the others but add none; reading
// ends at the sixth of them, before a stray cell far down. A row filled in the grid since is imported
// like the others, without a question.
TEST_P(ImpDialogTest, BlankRowsAndAStrayCellFarDownAddNoRecords) {
    equipment(1);
    auto w = openLedger();
    ASSERT_TRUE(listtest::SettleList(*w));
    const QString codeCap = caption(*w, "Code"), nameCap = caption(*w, "Name");
    const QString path = vrtest::CraftedXlsx(
        dir.filePath(QStringLiteral("gaps.xlsx")),
        row(1, cell("A1", codeCap) + cell("B1", nameCap) + cell("C1", QStringLiteral("说明"))) +
            row(2, cell("A2", QStringLiteral("N1")) + cell("B2", QStringLiteral("车床"))) +
            row(4, cell("A4", QStringLiteral("N2")) + cell("B4", QStringLiteral("铣床"))) +
            row(5, cell("C5", QStringLiteral("只有说明"))) + row(60, cell("F60", QStringLiteral("远处"))));
    dlgImpData* d = browse(*w, path);
    ASSERT_TRUE(d) << boxes.LastPrompt().toStdString();
    vgrid::FlexGrid* g = d->grdTbl;
    ASSERT_EQ(g->Rows(), 11);
    ASSERT_EQ(g->Cols(), 7);
    QStringList numbers;
    for (int r = 2; r < g->Rows(); ++r)
        numbers << g->TextMatrix(r, 0);
    EXPECT_EQ(numbers, (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    EXPECT_EQ(g->TextMatrix(4, 2), QStringLiteral("铣床"));
    EXPECT_EQ(g->TextMatrix(5, 3), QStringLiteral("只有说明"));
    ASSERT_EQ(g->ColKey(2), QStringLiteral("Name"));
    click(d, "Import");
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("已成功导入2记录！对于重复记录系统会自动加上后缀字母"));
    EXPECT_EQ(records(), 3);

    // A CSV file (the first field of each line in the fixed column, as our export writes a grid) with
    // a blank line; nothing is matched by itself, and a code typed into the blank line makes three
    // records of two filled rows.
    const QString csv = dir.filePath(QStringLiteral("gaps.csv"));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write((QStringLiteral(",") + codeCap + QStringLiteral(",") + nameCap + QStringLiteral("\r\n1,N3,甲\r\n\r\n3,N4,乙\r\n"))
                .toUtf8());
    f.close();
    files->path = csv;
    QTest::mouseClick(d->optDbType[2], Qt::LeftButton);
    QTest::mouseClick(d->cmdBrow, Qt::LeftButton);
    ASSERT_EQ(g->Rows(), 5);
    ASSERT_EQ(g->Cols(), 3);
    EXPECT_EQ(g->TextMatrix(0, 1), codeCap);
    EXPECT_TRUE(g->TextMatrix(1, 1).isEmpty());
    EXPECT_TRUE(g->ColKey(1).isEmpty());
    EXPECT_EQ(g->TextMatrix(4, 0), QStringLiteral("3"));
    for (const auto& [col, cap] : {std::pair{1, codeCap}, {2, nameCap}}) {
        g->SetRow(1);
        g->SetCol(col);
        g->EditCell();
        auto* combo = qobject_cast<QComboBox*>(g->EditWindow());
        ASSERT_TRUE(combo);
        combo->setCurrentIndex(combo->findText(cap));
        QTest::keyClick(combo, Qt::Key_Return);
        QApplication::processEvents();
    }
    typeIn(g, 3, 1, QStringLiteral("N5"));
    ASSERT_EQ(g->TextMatrix(3, 1), QStringLiteral("N5"));
    boxes.Clear();
    click(d, "Import");
    EXPECT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("已成功导入3记录！对于重复记录系统会自动加上后缀字母"));
    EXPECT_EQ(records(), 6);
}

// A grid written by our CSV export, its fixed row and column included, comes back in the same
// places, the empty mapping row after the title row; 导入 is open.
TEST_P(ImpDialogTest, AGridWrittenAsCsvComesBackInItsPlaces) {
    equipment(1);
    auto w = openLedger();
    ASSERT_TRUE(listtest::SettleList(*w));
    vgrid::FlexGrid out;
    out.SetRows(4);
    out.SetCols(4);
    out.SetFixedRows(1);
    out.SetFixedCols(1);
    const QList<QStringList> texts{{"", "编码", "名称", "说明"},
                                   {"1", "E1", "车床", "带, 逗号"},
                                   {"2", "E2", "", "\"引号\"\n换行"},
                                   {"3", "", "铣床", ""}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.SetTextMatrix(r, c, texts[r][c]);
    const QString path = dir.filePath(QStringLiteral("grid.csv"));
    ASSERT_TRUE(mdlIO::SaveGridCsv(out, path));
    dlgImpData* d = browse(*w, path, 2);
    ASSERT_TRUE(d);
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
    vgrid::FlexGrid* g = d->grdTbl;
    ASSERT_EQ(g->Rows(), 5);
    ASSERT_EQ(g->Cols(), 4);
    EXPECT_EQ(g->FixedRows(), 1);
    EXPECT_EQ(g->FixedCols(), 1);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(g->TextMatrix(0, c), texts[0][c]) << c;
        EXPECT_TRUE(g->TextMatrix(1, c).isEmpty()) << c;
        EXPECT_TRUE(g->ColKey(c).isEmpty()) << c;
        for (int r = 1; r < 4; ++r) EXPECT_EQ(g->TextMatrix(r + 1, c), texts[r][c]) << r << "," << c;
    }
    EXPECT_TRUE(mdlControl::ToolButton(d->tbrTop, QStringLiteral("Import"))->isEnabled());
}

// 重新载入 reads the whole first sheet with the grid's workbook loader: the sheet list emptied, the
// title row matched and removed (an unmatched column keeps no title), every row kept, column 0 the
// rows' positions before the title row went.
TEST_P(ImpDialogTest, ReloadReadsTheWholeFirstSheetAndRemovesItsTitleRow) {
    equipment(1);
    auto w = openLedger();
    ASSERT_TRUE(listtest::SettleList(*w));
    const QString codeCap = caption(*w, "Code");
    dlgImpData* d = browse(*w, xlsx({{codeCap, QStringLiteral("说明")},
                                     {QStringLiteral("N1"), QStringLiteral("甲")},
                                     {},
                                     {},
                                     {},
                                     {},
                                     {},
                                     {},
                                     {QStringLiteral("N2"), QString()}}));
    ASSERT_TRUE(d);
    ASSERT_EQ(d->cmbSheet->count(), 1);
    vgrid::FlexGrid* g = d->grdTbl;
    ASSERT_EQ(g->Rows(), 9); // the table reader stopped at the sixth empty record
    QTest::mouseClick(d->cmdBrowEx, Qt::LeftButton);
    EXPECT_EQ(d->cmbSheet->count(), 0);
    ASSERT_EQ(g->Rows(), 10);
    ASSERT_EQ(g->Cols(), 3);
    EXPECT_EQ(g->FixedCols(), 1);
    EXPECT_EQ(g->ColKey(1), QStringLiteral("Code"));
    EXPECT_EQ(g->TextMatrix(0, 1), codeCap.toUpper());
    EXPECT_EQ(g->TextMatrix(1, 1), codeCap.toUpper());
    EXPECT_TRUE(g->ColKey(2).isEmpty());
    EXPECT_TRUE(g->TextMatrix(0, 2).isEmpty());
    EXPECT_TRUE(g->TextMatrix(1, 2).isEmpty());
    EXPECT_EQ(g->TextMatrix(2, 1), QStringLiteral("N1"));
    EXPECT_EQ(g->TextMatrix(2, 2), QStringLiteral("甲"));
    EXPECT_EQ(g->TextMatrix(9, 1), QStringLiteral("N2"));
    QStringList numbers;
    for (int r = 1; r < g->Rows(); ++r) numbers << g->TextMatrix(r, 0);
    EXPECT_EQ(numbers, (QStringList{"1", "3", "4", "5", "6", "7", "8", "9", "10"}));
    EXPECT_TRUE(mdlControl::ToolButton(d->tbrTop, QStringLiteral("Import"))->isEnabled());
    click(d, "Import");
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("已成功导入2记录！对于重复记录系统会自动加上后缀字母"));
    EXPECT_EQ(records(), 3);
}

// The table reader, on a workbook and on a database file: fields up to the eleventh one empty in the
// first record, records up to the sixth empty one (counted over the whole source; blanks are not
// empty, values beyond the fields taken do not count), numbered from 1, values trimmed of blanks.
TEST_P(ImpDialogTest, ReadingTakesTenEmptyFieldsAndEndsAtTheSixthEmptyRecord) {
    equipment(1);
    auto w = openLedger();
    ASSERT_TRUE(listtest::SettleList(*w));
    const auto titles = [](int n) {
        QStringList t;
        for (int c = 1; c <= n; ++c) t << QStringLiteral("T%1").arg(c);
        return t;
    };
    const auto record = [](std::initializer_list<std::pair<int, const char*>> cells) {
        QStringList r(15, QString());
        for (const auto& [c, text] : cells) r[c - 1] = QString::fromUtf8(text);
        return r;
    };
    const QStringList e = record({});
    struct Case {
        const char* name;
        QList<QStringList> cells;
        int rows, cols;
        QList<std::tuple<int, int, const char*>> shown; // grid row, column, text
    } cases[] = {
        // Fields 3 to 12 are the ten empty ones taken. Empty records: 2, 4, 5, 7, 8 (a value only in
        // field 14) and 9, the last read; record 10 is not.
        {"fields and records",
         {titles(15), record({{1, "A"}, {2, " 乙 "}}), e, record({{3, "C"}}), e, e, record({{1, "   "}}), e,
          record({{14, "右"}}), e, record({{1, "未读"}})},
         11, 13, {{2, 1, "A"}, {2, 2, "乙"}, {4, 3, "C"}, {7, 1, ""}, {10, 0, "9"}, {10, 1, ""}}},
        {"titles only", {titles(15)}, 2, 11, {{0, 10, "T10"}, {1, 10, "T10"}}},
        {"an empty record among few", {titles(3), record({{1, "x"}}), e, record({{3, "y"}})}, 5, 4,
         {{3, 0, "2"}, {4, 0, "3"}, {4, 3, "y"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.Clear();
        dlgImpData* d = browse(*w, xlsx(c.cells));
        ASSERT_TRUE(d);
        EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
        vgrid::FlexGrid* g = d->grdTbl;
        EXPECT_EQ(g->Rows(), c.rows);
        EXPECT_EQ(g->Cols(), c.cols);
        for (const auto& [r, col, text] : c.shown) EXPECT_EQ(g->TextMatrix(r, col), QString::fromUtf8(text)) << r << "," << col;
        EXPECT_TRUE(mdlControl::ToolButton(d->tbrTop, QStringLiteral("Import"))->isEnabled());
    }

    // A database file: its first table is read, and choosing the next one reads the file again.
    const QString db = dir.filePath(QStringLiteral("src.db"));
    {
        Vollex11Conn c;
        c.DataSource = db;
        c.CreateIfMissing = true;
        ASSERT_TRUE(c.Open());
        QString cols, script;
        for (int i = 1; i <= 12; ++i) cols += QStringLiteral("%1F%2 TEXT").arg(i > 1 ? "," : "").arg(i);
        script = QStringLiteral("CREATE TABLE Blank (%1);\nCREATE TABLE Many (%1);\n"
                                "INSERT INTO Many (F1) VALUES ('x');\n").arg(cols);
        for (int i = 0; i < 7; ++i) script += QStringLiteral("INSERT INTO Many (F2) VALUES (NULL);\n");
        script += QStringLiteral("INSERT INTO Many (F1) VALUES ('未读');\n");
        ASSERT_TRUE(c.ExecuteScript(script));
    }
    boxes.Clear();
    dlgImpData* d = browse(*w, db, 1);
    ASSERT_TRUE(d);
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
    vgrid::FlexGrid* g = d->grdTbl;
    ASSERT_EQ(d->cmbSheet->currentText(), QStringLiteral("Blank"));
    EXPECT_EQ(g->Rows(), 2);
    EXPECT_EQ(g->Cols(), 11);
    d->cmbSheet->setFocus();
    QTest::keyClick(d->cmbSheet, Qt::Key_Down);
    ASSERT_EQ(d->cmbSheet->currentText(), QStringLiteral("Many"));
    EXPECT_EQ(g->Rows(), 9);
    EXPECT_EQ(g->Cols(), 12);
    EXPECT_EQ(g->TextMatrix(1, 11), QStringLiteral("F11"));
    EXPECT_EQ(g->TextMatrix(8, 0), QStringLiteral("7"));
    EXPECT_EQ(g->TextMatrix(2, 1), QStringLiteral("x"));
}

// Values the ledger's fields cannot take are told by row and column and nothing is written;
// "跳过有错误的行" writes the other rows and reports the refused ones.
TEST_P(ImpDialogTest, ValuesTheFieldsCannotTakeAreToldByRowAndColumn) {
    equipment(1);
    auto w = openLedger();
    ASSERT_TRUE(listtest::SettleList(*w));
    const QString codeCap = caption(*w, "Code"), priceCap = caption(*w, "OriginValue"),
                  dayCap = caption(*w, "BeginDate");
    ASSERT_FALSE(priceCap.isEmpty());
    ASSERT_FALSE(dayCap.isEmpty());
    const QString path = vrtest::CraftedXlsx(
        dir.filePath(QStringLiteral("values.xlsx")),
        row(1, cell("A1", codeCap) + cell("B1", priceCap) + cell("C1", dayCap)) +
            row(2, cell("A2", QStringLiteral("N1")) + cell("B2", QStringLiteral("12.5"), "") +
                       cell("C2", QStringLiteral("2023-01-05"))) +
            row(3, cell("A3", QStringLiteral("N2")) + cell("B3", QStringLiteral("abc"))) +
            row(4, cell("A4", QStringLiteral("N3")) + cell("B4", QStringLiteral("1e20"), "")) +
            row(5, cell("A5", QStringLiteral("N4")) + cell("C5", QStringLiteral("2023-02-30"))) +
            row(6, cell("A6", QStringLiteral("N5")) + cell("B6", QStringLiteral("#DIV/0!"), "e")) +
            row(7, cell("A7", QStringLiteral("N6")) + cell("B7", QStringLiteral("NaN"), "")));
    dlgImpData* d = browse(*w, path);
    ASSERT_TRUE(d) << boxes.LastPrompt().toStdString();
    ASSERT_EQ(d->grdTbl->ColKey(2), QStringLiteral("OriginValue"));
    ASSERT_EQ(d->grdTbl->ColKey(3), QStringLiteral("BeginDate"));
    boxes.Clear();
    click(d, "Import");
    ASSERT_EQ(boxes.Count(), 1);
    const QString told = boxes.LastPrompt();
    EXPECT_TRUE(told.startsWith(QStringLiteral("以下内容无法导入，本次未导入任何记录：")))
        << told.toStdString();
    for (const QString& line :
         {QStringLiteral("行号：2，[%1]：[abc]不是有效的数字").arg(priceCap),
          QStringLiteral("行号：3，[%1]：[1e+20]超出了字段能保存的范围").arg(priceCap),
          QStringLiteral("行号：4，[%1]：[2023-02-30]不是有效的日期").arg(dayCap),
          QStringLiteral("行号：5，[%1]：[#DIV/0!]是公式的错误值，不是有效的内容").arg(priceCap),
          QStringLiteral("行号：6，[%1]：[NaN]不是有效的数字").arg(priceCap)})
        EXPECT_TRUE(told.contains(line)) << line.toStdString();
    EXPECT_EQ(records(), 1);

    QTest::mouseClick(d->chkSkipBad, Qt::LeftButton);
    boxes.Clear();
    click(d, "Import");
    ASSERT_EQ(boxes.Count(), 2);
    EXPECT_EQ(boxes.Messages()[0].prompt,
              QStringLiteral("已成功导入1记录！对于重复记录系统会自动加上后缀字母"));
    EXPECT_EQ(boxes.LastPrompt().count(QStringLiteral("未导入")), 5) << boxes.LastPrompt().toStdString();
    EXPECT_EQ(records(), 2);
    EXPECT_DOUBLE_EQ(
        conn().Scalar(QStringLiteral("Select OriginValue From EquipMent Where Code='N1'")).toDouble(), 12.5);
}

// A workbook of more rows than go to the engine at once, one bad value in the middle of the first
// batch: with 跳过有错误的行 the others land in a few statements and the bad one is named.
TEST_P(ImpDialogTest, ManyRowsGoInBatchesAndTheBadOneIsNamed) {
    equipment(1);
    auto w = openLedger();
    ASSERT_TRUE(listtest::SettleList(*w));
    const QString codeCap = caption(*w, "Code"), priceCap = caption(*w, "OriginValue");
    const int n = mdlIO::kImpBatchRows + 1;
    QList<QStringList> cells{{codeCap, priceCap}};
    for (int i = 1; i <= n; ++i) cells << QStringList{QStringLiteral("B%1").arg(i), QString::number(i)};
    cells[500][1] = QStringLiteral("abc"); // the 500th record
    dlgImpData* d = browse(*w, xlsx(cells));
    ASSERT_TRUE(d) << boxes.LastPrompt().toStdString();
    ASSERT_EQ(d->grdTbl->ColKey(2), QStringLiteral("OriginValue"));
    QTest::mouseClick(d->chkSkipBad, Qt::LeftButton);
    boxes.Clear();
    const int sent = vrtest::StatementsSent(conn(), [&] { click(d, "Import"); });
    ASSERT_EQ(boxes.Count(), 2);
    EXPECT_EQ(boxes.Messages()[0].prompt,
              QStringLiteral("已成功导入%1记录！对于重复记录系统会自动加上后缀字母").arg(n - 1));
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("行号：500，[%1]：[abc]不是有效的数字，未导入").arg(priceCap));
    EXPECT_EQ(records(), n);
    EXPECT_DOUBLE_EQ(conn().Scalar(QStringLiteral("Select OriginValue From EquipMent Where Code=?"),
                                   {QStringLiteral("B%1").arg(n)})
                         .toDouble(),
                     n);
    EXPECT_LT(sent, 50);
}

// After an import the ledger reads its list again: the page line counts the new rows, and 后页, 末页
// and 首页 page through the new query's rows, not the old query's with the new ones stuck on.
TEST_P(ImpDialogTest, AfterAnImportTheListIsReadAgainAndItsPagesHoldTheNewRows) {
    equipment(4);
    auto w = openLedger();
    ASSERT_TRUE(listtest::SettleList(*w));
    const auto press = [&](QToolBar* bar, const char* key) {
        QAction* a = frmDocument::Button(bar, QString::fromLatin1(key));
        ASSERT_TRUE(a) << key;
        QTest::mouseClick(bar->widgetForAction(a), Qt::LeftButton);
        ASSERT_TRUE(listtest::SettleList(*w)) << key;
    };
    const auto shown = [&] {
        QStringList codes;
        const int c = w->grdPage->ColIndex(QStringLiteral("Code"));
        for (int r = w->grdPage->FixedRows(); r < w->grdPage->Rows(); ++r) codes << w->grdPage->TextMatrix(r, c);
        return codes;
    };
    // Ten to a page, as typed, and the list searched again with it.
    w->txtPageSize->selectAll();
    QTest::keyClicks(w->txtPageSize, QStringLiteral("10"));
    press(w->tbrTop[2], "Find");
    ASSERT_EQ(shown().size(), 4);

    QList<QStringList> cells{{caption(*w, "Code")}};
    for (int i = 1; i <= 21; ++i) cells << QStringList{QStringLiteral("N%1").arg(i, 2, 10, QLatin1Char('0'))};
    dlgImpData* d = browse(*w, xlsx(cells));
    ASSERT_TRUE(d) << boxes.LastPrompt().toStdString();
    click(d, "Import");
    ASSERT_EQ(records(), 25);
    ASSERT_TRUE(listtest::SettleList(*w));
    EXPECT_EQ(w->lblPageInfo->text(), QStringLiteral("当前页[1]共[3]页：共[25]条记录"));
    const QStringList first = shown();
    EXPECT_EQ(first.size(), 10);

    boxes.Clear();
    QStringList all = first;
    press(w->tbrPage, "Next");
    EXPECT_EQ(shown().size(), 10);
    all << shown();
    press(w->tbrPage, "Last");
    const QStringList last = shown();
    EXPECT_EQ(last.size(), 5);
    all << last;
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), 25) << all.join(u',').toStdString();
    for (const char* code : {"E1", "E4", "N01", "N21"}) EXPECT_TRUE(all.contains(QString::fromLatin1(code))) << code;
    press(w->tbrPage, "First");
    EXPECT_EQ(shown(), first);
    EXPECT_EQ(w->lblPageInfo->text(), QStringLiteral("当前页[1]共[3]页：共[25]条记录"));
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
}

VR_INSTANTIATE_DB_TEST(ImpDialogTest);

} // namespace
