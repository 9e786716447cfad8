// The export wizard and the export entry points as a user meets them over the equipment ledger:
// choices and refusals of the wizard, the files each type writes, the database file of the rows the
// user may see, a failure at any statement, and one column laid N values to a row.
#include "app/sys_db.h"
#include "core/error_log.h"
#include "app/user_settings.h"
#include "core/core_links.h"
#include "core/file_dialogs.h"
#include "data/data_links.h"
#include "data/dlg_input.h"
#include "export_fixture.h"
#include "io/dlg_export.h"
#include "io/export_entry.h"
#include "platform/office/csv_file.h"
#include "platform/office/xlsx_reader.h"
#include "records/commands/toolbar_commands.h"
#include "records/list/list_fixture.h"
#include "records/records_links.h"
#include "shell/extern_programs.h"
#include "shell/shell_links.h"
#include "support/desktop_spy.h"
#include "support/fail_each_statement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <sys/stat.h>

namespace {

// The user's group scope of the equipment groups: "all" or a list of group IDs.
struct ExportScopeRights : mdlSystem::PermissionSource {
    QString groups = QStringLiteral("all");
    // Equip_Group is the one table that gets a base number, whatever the case of its name; other
    // tables get 0.
    int GetGroupPermBase(const QString& table) override {
        return table.compare(QLatin1String("Equip_Group"), Qt::CaseInsensitive) == 0 ? 150000 : 0;
    }
    QString GetGroupPermList(int, int) override { return groups; }
    // No operation is denied here and the next method grants each one, so the group list alone
    // decides which rows may be seen.
    bool IsOperDenied(int, int) override { return false; }
    bool HasUserOperPerm(int, int, int) override { return true; }
};

class ExportFlowTest : public exporttest::ExportTest {
protected:
    // The wizard answered as a user would: type entry, name typed over the proposal, OK.
    void answerWizard(int typeRow, const QString& name, int* shown = nullptr) {
        // The runner is called later, during the export, so the row and the name are captured by
        // value. The counter behind shown must live until then. The fixture's TearDown puts the
        // former runner back.
        mdlIO::ExportModalRunner() = [=](QDialog& d) {
            if (shown) ++*shown;
            auto* w = dynamic_cast<dlgExport*>(&d);
            EXPECT_TRUE(w);
            // If some other dialog comes up, the test is marked failed and 0 is returned, as for a
            // wizard not confirmed, instead of using a null pointer.
            return w ? AnswerWizard(*w, typeRow, name) : 0;
        };
    }
};

TEST_P(ExportFlowTest, WizardOnFirstUse) {
    dlgExport w;
    // The bar in the title is left out of the proposed file name and today's date is added, as in
    // 设备台帐20260131 for 31 January 2026.
    w.Init(1, nullptr, QStringLiteral("设备|台帐"));
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("导出向导"));
    ASSERT_EQ(w.cmbFilePath->count(), 1);
    EXPECT_EQ(w.cmbFilePath->currentText(), out);
    EXPECT_EQ(w.lstType->currentRow(), 0);
    EXPECT_EQ(w.mlngExportType, mdlIO::ExportExcel);
    EXPECT_TRUE(w.chkExcelType->isVisible());
    EXPECT_EQ(w.lblNote->text(), QStringLiteral("导出为 Excel 文件格式"));
    EXPECT_TRUE(w.chkUseRptTemp->isChecked());
    EXPECT_EQ(w.txtFileName->text(), QStringLiteral("设备台帐") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    EXPECT_EQ(w.lstType->item(1)->text(), QStringLiteral("导出到 SQLite 数据库文件"));

    // Another type keeps the name, hides the Excel option and is remembered.
    QTest::keyClick(w.lstType, Qt::Key_Down);
    // The second step down, from row 0 through the database entry to row 2, comma text.
    QTest::keyClick(w.lstType, Qt::Key_Down);
    EXPECT_EQ(w.mlngExportType, mdlIO::ExportCsv);
    EXPECT_FALSE(w.chkExcelType->isVisible());
    EXPECT_TRUE(w.lblNote->text().isEmpty());
    EXPECT_FALSE(w.txtFileName->text().isEmpty());
    // The click unticks the box that was ticked on first use, so the second dialog can tell a
    // remembered choice from the default.
    QTest::mouseClick(w.chkUseRptTemp, Qt::LeftButton);
    dlgExport again;
    // With an empty title the proposal falls back to 导出文件. The type and the tick come from what
    // the first dialog stored, though that one was never confirmed.
    again.Init(1, nullptr, QString());
    EXPECT_EQ(again.lstType->currentRow(), 2);
    EXPECT_FALSE(again.chkUseRptTemp->isChecked());
    EXPECT_TRUE(again.txtFileName->text().startsWith(QStringLiteral("导出文件")));
}

// The wizard's 打开 opens the output folder; where the desktop cannot, nothing is said.
TEST_P(ExportFlowTest, WizardsOpenButtonOpensTheFolder) {
    dlgExport w;
    w.Init(1, nullptr, QStringLiteral("设备|台帐"));
    w.show();
    // The spy takes the place of the link that opens targets, so the click is recorded in asked
    // and no real folder window appears.
    vrtest::DesktopSpy desktop{mdlSystem::Extern().openTarget};
    boxes.Clear();
    QTest::mouseClick(w.cmdBrowFolder, Qt::LeftButton);
    EXPECT_EQ(desktop.asked, QStringList{out});
    EXPECT_EQ(boxes.Count(), 0);
    // Now the spy reports that opening failed. The request is still made, so asked grows to 2, and
    // no message may follow.
    desktop.opens = false;
    QTest::mouseClick(w.cmdBrowFolder, Qt::LeftButton);
    EXPECT_EQ(desktop.asked.size(), 2);
    EXPECT_EQ(boxes.Count(), 0);
}

TEST_P(ExportFlowTest, WizardRefusesAnEmptyNameAndAsksBeforeReplacing) {
    dlgExport w;
    w.Init(1, nullptr, QStringLiteral("设备台帐"));
    w.show();
    w.txtFileName->clear();
    QTest::mouseClick(w.cmdOK, Qt::LeftButton);
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("文件名不能为空！请重新输入！"));
    // 0 means not confirmed. The wizard stays open so that the name can be corrected.
    EXPECT_EQ(w.mRet, 0);
    EXPECT_TRUE(w.isVisible());

    // An empty file is enough, since the question depends on the file being there and not on its
    // content.
    QFile existing(out + QStringLiteral("/台帐.xlsx"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    w.txtFileName->insert(QStringLiteral("台帐.old"));
    // One answer for each of the two clicks on OK: Cancel leaves the wizard open with its result
    // at 0, OK closes it with 1.
    boxes.Queue({vbCancel, vbOK});
    QTest::mouseClick(w.cmdOK, Qt::LeftButton);
    // The name typed was 台帐.old, yet the question is about 台帐.xlsx: the ending after the dot gives
    // way to that of the chosen type. The check has to use this final name, or an existing
    // workbook would be replaced unasked.
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("文件") + out + QStringLiteral("/台帐.xlsx已经存在！确实要覆盖吗？"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.mRet, 0);
    QTest::mouseClick(w.cmdOK, Qt::LeftButton);
    EXPECT_EQ(w.mRet, 1);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.mstrPath, out);
    // The stored name is still the text as typed; the ending is not replaced in it.
    EXPECT_EQ(w.mstrFileName, QStringLiteral("台帐.old"));

    // Only an empty box is refused: blanks are a name.
    dlgExport blank;
    blank.Init(1, nullptr, QStringLiteral("设备台帐"));
    blank.show();
    blank.txtFileName->setText(QStringLiteral("  "));
    boxes.Clear();
    QTest::mouseClick(blank.cmdOK, Qt::LeftButton);
    // No refusal, and no question about replacing either, as no file of that name is in the
    // folder.
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_EQ(blank.mRet, 1);
    EXPECT_EQ(blank.mstrFileName, QStringLiteral("  "));
}

// Under a private umask the exported files are private too: a new file is left to the umask.
TEST_P(ExportFlowTest, LedgerToWorkbookAndCommaText) {
    // The umask belongs to the whole process. The destructor puts it back even when an ASSERT
    // leaves the test early, so later tests are not affected.
    struct UmaskScope {
        mode_t old = ::umask(077);
        ~UmaskScope() { ::umask(old); }
    } scope;
    // Gives the permission bits alone, or -1 when the file is missing, which can equal no expected
    // mode.
    const auto mode = [](const QString& file) {
        struct stat st {};
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    ASSERT_NO_FATAL_FAILURE(equipment(5));
    // Gives the values 1.5, 3, 4.5, 6 and 7.5, so that a number column with fractions can be
    // checked in the workbook.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update EquipMent Set OriginValue = ID * 1.5")));
    auto w = openLedger();
    // The export is handed the grid, so the five records must be loaded into it first.
    ASSERT_GE(w->grdPage->Rows(), w->grdPage->FixedRows() + 5);
    answerWizard(0, QStringLiteral("台帐"));
    // Answers the question after the export with No, so no program is started for the file.
    boxes.Queue({vbNo});
    mdlIO::ProcExport(w.get(), w->grdPage, w->windowTitle());
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("已成功导出,是否打开相应的文件? 单击是打开相应的文件！"));
    voffice::Workbook book;
    QString error;
    ASSERT_TRUE(voffice::ReadXlsx(out + QStringLiteral("/台帐.xlsx"), book, &error)) << error.toStdString();
    const voffice::Worksheet& s = *book.sheet(1);
    int nameCol = 0, numberCol = 0;
    // The columns are found by their captions, because their place depends on the layout of the
    // list.
    for (int c = 1; c <= s.maxCol(); ++c) {
        if (s.text(1, c) == QStringLiteral("设备名称")) nameCol = c;
        if (s.text(1, c) == QStringLiteral("原值")) numberCol = c;
    }
    ASSERT_GT(nameCol, 0) << "Chinese headers";
    ASSERT_GT(numberCol, 0);
    // One heading row and five records. The loop below starts at row 2 for that reason: row 2
    // holds 设备1 with 1.5, row 6 holds 设备5 with 7.5.
    EXPECT_EQ(s.maxRow(), 6);
    for (int r = 2; r <= 6; ++r) {
        EXPECT_EQ(s.text(r, nameCol), QStringLiteral("设备%1").arg(r - 1));
        EXPECT_EQ(s.value(r, numberCol).typeId(), QMetaType::Double) << "numbers are typed";
        EXPECT_DOUBLE_EQ(s.value(r, numberCol).toDouble(), (r - 1) * 1.5);
    }

    // The same window is exported again as comma text. For this type the closing question offers
    // the folder and not the file.
    answerWizard(2, QStringLiteral("台帐"));
    boxes.Queue({vbNo});
    mdlIO::ProcExport(w.get(), w->grdPage, w->windowTitle());
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("已成功导出,是否打开相应的目录? 单击是打开相应的文件夹目录！"));
    QList<QStringList> rows;
    ASSERT_TRUE(voffice::ReadCsv(out + QStringLiteral("/台帐.csv"), rows));
    EXPECT_EQ(rows.size(), s.maxRow());
    // A new file starts from 0666, and the umask 077 takes away the bits of group and others,
    // which leaves 0600. A file made with fixed rights, or by way of a private temporary file
    // under another umask, would not follow the umask.
    EXPECT_EQ(mode(out + QStringLiteral("/台帐.xlsx")), 0600);
    EXPECT_EQ(mode(out + QStringLiteral("/台帐.csv")), 0600);
}

TEST_P(ExportFlowTest, CancelledWizardWritesAndAsksNothing) {
    auto w = openLedger();
    mdlIO::ExportModalRunner() = [](QDialog& d) {
        auto* e = dynamic_cast<dlgExport*>(&d);
        e->show();
        QTest::mouseClick(e->cmdCancel, Qt::LeftButton);
        return int(e->mRet);
    };
    mdlIO::ProcExport(w.get(), w->grdPage, w->windowTitle());
    EXPECT_EQ(boxes.Count(), 0);
    // Hidden files are listed too, so that a temporary file left behind would be noticed.
    EXPECT_TRUE(QDir(out).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A workbook that cannot be written (a folder stands where it would go) ends the export: logged,
// neither a failure nor a success is said.
TEST_P(ExportFlowTest, AWriteThatFailsIsLoggedWithoutAMessage) {
    auto w = openLedger();
    // The folder bears the very name of the workbook. The wizard finds it and asks about
    // replacing; after OK the write itself cannot succeed.
    ASSERT_TRUE(QDir(out).mkpath(QStringLiteral("台帐.xlsx")));
    answerWizard(0, QStringLiteral("台帐"));
    boxes.Clear();
    boxes.Queue({vbOK}); // 覆盖
    mdlIO::ProcExport(w.get(), w->grdPage, w->windowTitle());
    // The one box is the wizard's question. A second would be a message about the outcome.
    ASSERT_EQ(boxes.Count(), 1) << boxes.LastPrompt().toStdString();
    EXPECT_TRUE(boxes.LastPrompt().endsWith(QStringLiteral("已经存在！确实要覆盖吗？"))) << boxes.LastPrompt().toStdString();
    QFile log(mdlFile::LogFolder() + QStringLiteral("/ErrorOper.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("ProcExport"));
}

TEST_P(ExportFlowTest, DatabaseFileOnlyFromARecordList) {
    // A plain widget that is no record list, so there are no tables from which a database could be
    // filled.
    QWidget notAList;
    notAList.setObjectName(QStringLiteral("dlgTypeSet"));
    vgrid::FlexGrid grid;
    answerWizard(1, QStringLiteral("库"));
    // Without the template there is nothing to copy: the export ends without a word.
    boxes.Clear();
    mdlIO::ProcExport(&notAList, &grid, QStringLiteral("分类"));
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
    // The target is made by copying the template, so without a template no file may appear.
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/库.db")));
    // With it, the copy is made and the window refused.
    const QString tpl = mdlSystem::TemplateFile(QStringLiteral("tmpvr.sys"));
    // QFile::copy neither creates folders nor replaces a file, so the folder is made first.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(tpl).path()));
    ASSERT_TRUE(QFile::copy(vrtest::BinaryPath("/Data/template/tmpvr.sys"), tpl));
    answerWizard(1, QStringLiteral("库"));
    mdlIO::ProcExport(&notAList, &grid, QStringLiteral("分类"));
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("当前窗体的内容不支持导出到Access 操作！"));
    EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/库.db"))) << "the template's copy stays as the target";
}

TEST_P(ExportFlowTest, DatabaseFileHoldsOnlyTheUsersRows) {
    ASSERT_NO_FATAL_FAILURE(equipment(9)); // 3, 6 and 9 in group 6, the others in group 1
    for (int id = 1; id <= 9; ++id)
        ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into Equip_BY (ID,ObjID,BYCont) Values (?,?,?)"),
                                    {id, id, QStringLiteral("保养%1").arg(id)}));
    // Groups 2, 5 and 6 are allowed, but of these only group 6 has equipment: records 3, 6 and 9.
    ExportScopeRights rights;
    rights.groups = QStringLiteral("2,5,6");
    // The link holds the address of a local object, so rights has to exist for as long as the
    // export reads it.
    mdlLinks::Data().permissions = &rights;
    mdlIO::DatabaseExportSource source{QStringLiteral("Equip_Group"), QStringLiteral("EquipMent"),
                                       QStringLiteral("Equip_BY"), QStringLiteral("GroupID"), 16020};
    const QString file = out + QStringLiteral("/scope.db");
    QString error;
    ASSERT_TRUE(mdlIO::ExportDatabase(conn(), source, vrtest::BinaryPath("/Data/template/tmpvr.sys"), file, &error))
        << error.toStdString();
    // The file is read through a connection of its own, so the checks see what was really stored.
    Vollex11Conn back;
    back.DataSource = file;
    ASSERT_TRUE(back.Open());
    EXPECT_EQ(back.Scalar(QStringLiteral("Select Count(*) From EquipMent")).toInt(), 3);
    EXPECT_EQ(back.Scalar(QStringLiteral("Select Count(*) From EquipMent Where GroupID<>6")).toInt(), 0);
    // Each maintenance row has the ID of its equipment as ObjID, so the sum 18 shows that just the
    // rows of 3, 6 and 9 came along.
    EXPECT_EQ(back.Scalar(QStringLiteral("Select Sum(ObjID) From Equip_BY")).toInt(), 3 + 6 + 9);
    // The groups are the three allowed ones, including those without equipment.
    EXPECT_EQ(back.Scalar(QStringLiteral("Select Count(*) From Equip_Group")).toInt(), 3);
}

TEST_P(ExportFlowTest, DatabaseFileFailingAtAnyStatementLeavesNoFile) {
    ASSERT_NO_FATAL_FAILURE(equipment(4));
    for (int id = 1; id <= 2; ++id)
        ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into Equip_BY (ID,ObjID) Values (?,?)"), {id, id}));
    mdlIO::DatabaseExportSource source{QStringLiteral("Equip_Group"), QStringLiteral("EquipMent"),
                                       QStringLiteral("Equip_BY"), QStringLiteral("GroupID"), 16020};
    const QString file = out + QStringLiteral("/fail.db");
    // An earlier export stands at the target. Its content serves as the mark that a failed run has
    // not touched it.
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("previous export");
    old.close();
    bool succeeded = false;
    // The export opens the connection to the new file itself, so the test cannot reach it
    // beforehand. The hook hands over that connection once it is open, and the failures are set up
    // on it.
    const int failed = vrtest::FailEachStatementInTurn(
        vrtest::FaultOnOpened(
            [](std::function<void(Vollex11Conn&)> hook) { mdlIO::ExportDbOpenedHook() = std::move(hook); }),
        {.op =
             [&] {
                 // The assignment keeps the result of the latest run while also returning it, so
                 // the check after the loop speaks of the last run.
                 return succeeded = mdlIO::ExportDatabase(
                            conn(), source, vrtest::BinaryPath("/Data/template/tmpvr.sys"), file);
             },
         .afterFailure =
             [&](int) {
                 QFile f(file);
                 // An ASSERT inside a lambda leaves only the lambda. The failure is still recorded
                 // for the test.
                 ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                 EXPECT_EQ(f.readAll(), QByteArray("previous export"));
             }});
    EXPECT_TRUE(succeeded);
    // Four equipment rows and two maintenance rows make six statements by themselves. A lower
    // bound is used, so further statements do not break the test.
    EXPECT_GE(failed, 9) << "every row is a statement of its own";
    Vollex11Conn back;
    back.DataSource = file;
    ASSERT_TRUE(back.Open());
    EXPECT_EQ(back.Scalar(QStringLiteral("Select Count(*) From EquipMent")).toInt(), 4);
    EXPECT_EQ(back.Scalar(QStringLiteral("Select Count(*) From Equip_BY")).toInt(), 2);
    // Closed before the folder is listed, because an open SQLite database can keep side files next
    // to its own.
    back.Close();
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("fail.db")})
        << "no temporary file is left";
}

TEST_P(ExportFlowTest, OneColumnLaidNToARow) {
    ASSERT_NO_FATAL_FAILURE(equipment(7));
    auto w = openLedger();
    int wizard = 0;
    // Answers the second dialog of this export. It captures by reference, which holds because the
    // locals outlive the call to ProcExportField.
    auto wizardAnswer = [&](QDialog& d) {
        ++wizard;
        auto* e = dynamic_cast<dlgExport*>(&d);
        e->show();
        e->txtFileName->setText(QStringLiteral("编号"));
        QTest::mouseClick(e->cmdOK, Qt::LeftButton);
        return int(e->mRet);
    };
    // Both dialogs come through the same runner: first the box for the column and the number of
    // values to a row, then the wizard. The type of the dialog tells them apart.
    mdlIO::ExportModalRunner() = [&](QDialog& d) {
        auto* box = dynamic_cast<dlgInput*>(&d);
        if (!box) return wizardAnswer(d);
        box->show();
        EXPECT_EQ(box->txtEdit->text(), QStringLiteral("3"));
        // An entry starts with the field name and a bar, so the search includes the bar; "Code"
        // alone could also match a longer field name.
        const int code = box->cmbField->findText(QStringLiteral("Code|"), Qt::MatchStartsWith);
        EXPECT_GE(code, 0);
        box->cmbField->setCurrentIndex(code);
        box->txtEdit->setText(QStringLiteral("2个")); // the number the text begins with
        QTest::mouseClick(box->cmdOK, Qt::LeftButton);
        return int(box->mRet);
    };
    boxes.Queue({vbNo});
    mdlIO::ProcExportField(w.get(), w->grdPage, w->windowTitle());
    EXPECT_EQ(wizard, 1);
    voffice::Workbook book;
    ASSERT_TRUE(voffice::ReadXlsx(out + QStringLiteral("/编号.xlsx"), book));
    const voffice::Worksheet& s = *book.sheet(1);
    const vgrid::FlexGrid* g = w->grdPage;
    // The column is looked up by its key, so the comparison holds wherever the list shows it.
    const int codeCol = g->ColIndex(QStringLiteral("Code"));
    // With two values to a row, each value takes two sheet columns. Counting values from 0, value
    // i stands in row i / 2 + 1 and column (i % 2) * 2 + 1: value 1 at (1,3), value 2 at (2,1),
    // and the seventh, value 6, alone at (4,1).
    EXPECT_EQ(s.text(1, 1), g->TextMatrix(g->FixedRows(), codeCol));
    EXPECT_EQ(s.text(1, 3), g->TextMatrix(g->FixedRows() + 1, codeCol));
    EXPECT_EQ(s.text(2, 1), g->TextMatrix(g->FixedRows() + 2, codeCol));
    EXPECT_EQ(s.text(4, 1), g->TextMatrix(g->FixedRows() + 6, codeCol));
    // Column 5 is where a third value would stand, so its being empty shows that 2 was used and
    // not the proposed 3.
    EXPECT_TRUE(s.text(1, 5).isEmpty());
}

// 导出选定字段 to a database file, chosen from the list's 导出 button: one column makes no database,
// so nothing is written and the folder question comes as after any export.
TEST_P(ExportFlowTest, OneColumnToADatabaseFileWritesNothing) {
    listtest::ProgramLinksForTest links;
    MsgBoxCapture answers; // after the program's links, which bring the message window
    ASSERT_NO_FATAL_FAILURE(equipment(3));
    auto w = openLedger();
    QAction* button = frmDocument::Button(w->tbrTop[1], QStringLiteral("Export"));
    ASSERT_TRUE(button && button->menu());
    QAction* oneField = nullptr;
    // The entry is found by its object name, which does not depend on the caption checked
    // afterwards.
    for (QAction* item : button->menu()->actions())
        if (item->objectName() == QLatin1String("ExportField")) oneField = item;
    ASSERT_TRUE(oneField);
    EXPECT_EQ(oneField->text(), QStringLiteral("导出选定字段"));
    int wizard = 0;
    mdlIO::ExportModalRunner() = [&](QDialog& d) {
        auto* box = dynamic_cast<dlgInput*>(&d);
        if (!box) {
            ++wizard;
            auto* e = dynamic_cast<dlgExport*>(&d);
            EXPECT_TRUE(e);
            // Type entry 1 is the database file. The name is typed as for any other type, but no
            // file of that name may result.
            return e ? AnswerWizard(*e, 1, QStringLiteral("编号")) : 0;
        }
        box->show();
        box->cmbField->setCurrentIndex(box->cmbField->findText(QStringLiteral("Code|"), Qt::MatchStartsWith));
        QTest::mouseClick(box->cmdOK, Qt::LeftButton);
        return int(box->mRet);
    };
    // The question is answered with Yes below, so the folder really is requested; the spy records
    // this in place of the desktop.
    vrtest::DesktopSpy desktop{mdlSystem::Extern().openTarget};
    answers.Queue({vbYes});
    oneField->trigger();
    EXPECT_EQ(wizard, 1);
    ASSERT_EQ(answers.Count(), 1);
    EXPECT_EQ(answers.LastPrompt(),
              QStringLiteral("已成功导出,是否打开相应的目录? 单击是打开相应的文件夹目录！"));
    EXPECT_EQ(desktop.asked, QStringList{out});
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_P(ExportFlowTest, SaveAsWorkbookFromAWindowsGrid) {
    // The column settings hand their grid over this way.
    struct SaveAnswer : mdlFile::FileDialogProvider {
        QString path, filter;
        int asked = 0;
        // The export is expected to use SaveFile alone; this method and Folder are there because
        // the interface asks for them, and they answer with nothing chosen.
        QStringList OpenFiles(const mdlFile::FileDialogRequest&) override { return {}; }
        QString SaveFile(const mdlFile::FileDialogRequest& r) override {
            ++asked;
            filter = r.filter;
            // The path is empty until the test sets it, and an empty path means the user
            // cancelled.
            return path;
        }
        QString Folder(const mdlFile::FolderDialogRequest&) override { return {}; }
    };
    // Shared with the link, while the test keeps its own pointer to change the path and read what
    // was asked.
    auto dialogs = std::make_shared<SaveAnswer>();
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
    mdlLinks::Core().fileDialogs = dialogs;
    // Fills the link through which other windows reach the export. The test calls that link and
    // not the function behind it.
    mdlIO::InstallExportLinks();
    ASSERT_TRUE(mdlLinks::Data().procExportExcel);
    vgrid::FlexGrid grid;
    grid.SetRows(3);
    grid.SetCols(2);
    grid.SetTextMatrix(0, 0, QStringLiteral("日期"));
    grid.SetTextMatrix(1, 0, QStringLiteral("登录"));
    QWidget window;
    window.setWindowTitle(QStringLiteral("系统日志"));

    mdlLinks::Data().procExportExcel(&window, &grid); // cancelled
    EXPECT_EQ(dialogs->asked, 1);
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_TRUE(dialogs->filter.contains(QStringLiteral("*.xlsx")));

    // Chosen without an ending; the workbook is then expected at 日志.xlsx.
    dialogs->path = out + QStringLiteral("/日志");
    boxes.Queue({vbNo});
    mdlLinks::Data().procExportExcel(&window, &grid);
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("已成功导出,是否打开相应的文件? 单击是打开相应的文件！"));
    voffice::Workbook book;
    ASSERT_TRUE(voffice::ReadXlsx(out + QStringLiteral("/日志.xlsx"), book));
    // The grid counts from 0 and the sheet from 1, so the grid's row 1, column 0 is the sheet's
    // row 2, column 1.
    EXPECT_EQ(book.sheet(1)->text(2, 1), QStringLiteral("登录"));
}

// The list's export button: the file holds the grid's fixed header row and its fixed row-number
// column before the list's columns, in a workbook and in comma text alike.
TEST_P(ExportFlowTest, ExportButtonHoldsTheFixedRowsAndTheRowNumberColumn) {
    mdlLinks::KeepLinks<RecordsLinks> keepRecords{mdlLinks::Records()};
    mdlLinks::KeepLinks<DataLinks> keepData{mdlLinks::Data()};
    mdlLinks::KeepLinks<ShellLinks> keepShell{mdlLinks::Shell()};
    mdlIO::InstallExportLinks();
    mdlDoc::InstallToolbarCommands();
    ASSERT_NO_FATAL_FAILURE(equipment(3));
    auto w = openLedger();
    vgrid::FlexGrid* g = w->grdPage;
    ASSERT_GE(g->FixedCols(), 1);
    QStringList heads;
    // Hidden columns and those of width 0 are left out of the expected headings, as the file must
    // not contain them. Column 0, the row number, is included.
    for (int c = 0; c < g->Cols(); ++c)
        if (!g->ColHidden(c) && g->ColWidth(c) != 0) heads << g->TextMatrix(0, c);
    ASSERT_GE(heads.size(), 2);
    QAction* button = frmDocument::Button(w->tbrTop[1], QStringLiteral("Export"));
    // A click needs a widget, and the action has one only through the toolbar that shows it.
    ASSERT_TRUE(button && w->tbrTop[1]->widgetForAction(button));
    const struct {
        int typeRow;
        const char* file;
    } cases[] = {{0, "/清单.xlsx"}, {2, "/清单.csv"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        answerWizard(c.typeRow, QStringLiteral("清单"));
        boxes.Queue({vbNo});
        // Clicks the button itself without opening its menu, so the whole list is exported and not
        // one field.
        QTest::mouseClick(w->tbrTop[1]->widgetForAction(button), Qt::LeftButton);
        QList<QStringList> rows;
        const QString path = out + QString::fromUtf8(c.file);
        // Both formats are read into the same list of rows, so one set of checks serves for the
        // two files.
        if (c.typeRow == 0) {
            voffice::Workbook book;
            ASSERT_TRUE(voffice::ReadXlsx(path, book));
            const voffice::Worksheet& s = *book.sheet(1);
            for (int r = 1; r <= s.maxRow(); ++r) {
                QStringList cells;
                for (int col = 1; col <= s.maxCol(); ++col) cells << s.text(r, col);
                rows << cells;
            }
        } else {
            ASSERT_TRUE(voffice::ReadCsv(path, rows));
        }
        // One heading row and the three records.
        ASSERT_EQ(rows.size(), 4);
        EXPECT_EQ(rows[0], heads);
        for (int r = 1; r < 4; ++r) {
            EXPECT_EQ(rows[r].size(), heads.size()) << r;
            // File row r belongs to grid row FixedRows() + r - 1, since file row 0 is the heading.
            // Its first cell is the row number: file row 1 shows 1.
            EXPECT_EQ(rows[r].value(0), g->TextMatrix(g->FixedRows() + r - 1, 0)) << r;
            EXPECT_EQ(rows[r].value(0), QString::number(r)) << r;
        }
    }
}

VR_INSTANTIATE_DB_TEST(ExportFlowTest);

} // namespace
