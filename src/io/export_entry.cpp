/*
 * Exports a grid, one of its columns or the tables behind a record list to a workbook, CSV or
 * database file. The entry points ask for the target, write it and then offer to open the file or
 * its folder. Failures travel as error text from the writers to FailExport, which raises them into
 * the entry point's ErrorBlock. Dialogs run through ExportModalRunner, and InstallExportLinks
 * makes the entry points reachable from the other modules.
 */
#include "io/export_entry.h"

#include "app/busy_cursor.h"
#include "app/main_window_link.h"
#include "app/session.h"
#include "app/sys_db.h"
#include "app/user_settings.h"
#include "core/error_block.h"
#include "core/file_dialogs.h"
#include "core/msg_box.h"
#include "data/data_links.h"
#include "data/data_scope.h"
#include "data/dlg_input.h"
#include "forms/field_values.h"
#include "io/copy_table.h"
#include "io/dlg_export.h"
#include "io/grid_save.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"
#include "platform/office/safe_file.h"
#include "platform/office/xlsx_writer.h"
#include "records/list/frm_document.h"
#include "records/records_links.h"
#include "shell/extern_programs.h"
#include "shell/shell_links.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <cmath>
#include <cstdlib>

namespace mdlIO {

namespace {

// The two closing questions of an export; where the desktop cannot open what was written, the user
// is told instead of nothing happening.
void OfferOpenFile(const QString& file) {
    if (MsgBox(QStringLiteral("已成功导出,是否打开相应的文件? 单击是打开相应的文件！"), vbYesNo + vbQuestion) == vbYes)
        mdlSystem::OpenTarget(file);
}

void OfferOpenFolder(const QString& folder) {
    if (MsgBox(QStringLiteral("已成功导出,是否打开相应的目录? 单击是打开相应的文件夹目录！"), vbYesNo + vbQuestion) ==
        vbYes)
        mdlSystem::OpenTarget(folder);
}

// A write that failed ends the export as a run-time error does: logged by the entry point, not told.
[[noreturn]] void FailExport(const QString& why) {
    vb::Err().Raise(vb::ErrNo::InvalidArgument, why.isEmpty() ? QStringLiteral("导出失败") : why);
}

// The wizard for one export; false when the user did not confirm it.
bool RunExportWizard(dlgExport& dlg, QWidget* form, const QString& caption) {
    // The wizard's mRet decides, not what the modal runner returns, so a replaced runner has to
    // see that mRet is set to 1 for the export to go on.
    dlg.Init(1, form, caption);
    ExportModalRunner()(dlg);
    return dlg.mRet == 1;
}

QString WizardTarget(const dlgExport& dlg) {
    return ExportTargetPath(dlg.mstrPath, dlg.mstrFileName, dlg.mlngExportType);
}

// True only when the database was written; the caller offers the folder on that alone. A refused
// window and a missing connection give false, while a failed write raises an error instead.
bool ExportRecordList(QWidget* form, const QString& target) {
    auto* doc = qobject_cast<frmDocument*>(form);
    // The cast gives null for a null form as well as for a window of another class, and even a
    // frmDocument must carry one of these two form names.
    if (!doc || (doc->FormName() != QLatin1String("frmDocument") && doc->FormName() != QLatin1String("dlgCustomer"))) {
        // The template is copied first; a refused window leaves that copy as the target file. Without
        // a copy there is nothing to open and the export ends without a word.
        QFile::remove(target);
        // QFile::copy does not overwrite, which is why the old target is removed first.
        if (!QFile::copy(mdlSystem::TemplateFile(QStringLiteral("tmpvr.sys")), target)) return false;
        MsgBox(QStringLiteral("当前窗体的内容不支持导出到Access 操作！"), vbOKOnly);
        return false;
    }
    if (!gSession.DbConn) return false;
    DatabaseExportSource source;
    source.groupTable = doc->GetTableGroup();
    source.mainTable = doc->GetTableName();
    source.propList = doc->GetTablePropList();
    source.groupField = doc->TGField();
    source.msgID = doc->GetMsgID();
    QString error;
    BusyCursor busy;
    // ExportDatabase keeps its errors to itself and hands back only the text, so the failure is
    // raised again here to reach the ErrorBlock of ProcExport.
    if (!ExportDatabase(*gSession.DbConn, source, mdlSystem::TemplateFile(QStringLiteral("tmpvr.sys")), target, &error)) {
        FailExport(error);
        return false;
    }
    return true;
}

} // namespace

// Returned by reference so that a caller can assign it. It is empty by default; when set,
// ExportDatabase calls it with the output connection after opening and before any table is copied.
std::function<void(vdb::Vollex11Conn&)>& ExportDbOpenedHook() {
    static std::function<void(vdb::Vollex11Conn&)> hook;
    return hook;
}

// Assigning another function here replaces exec() for the export dialogs, which lets an export run
// without a user. The static is built on the first call, so start-up order does not matter.
std::function<int(QDialog&)>& ExportModalRunner() {
    static std::function<int(QDialog&)> runner = [](QDialog& d) { return d.exec(); };
    return runner;
}

void ProcExportExcel(QWidget* form, vgrid::FlexGrid* grid) {
    ErrorBlock(form, "ProcExportExcel", {}, [&] {
        if (!grid) return;
        // The window title becomes the proposed file name; without a form only the folder is
        // proposed.
        const QString proposed = mdlFile::JoinPath(gSettings.DftPathOutput, form ? form->windowTitle() : QString());
        QString file = mdlFile::ShowSaveFileDialog(proposed, QStringLiteral("xlsx"));
        if (file.isEmpty()) return;
        // The ending is added, not exchanged: "list.xls" becomes "list.xls.xlsx", while
        // "LIST.XLSX" stays as it is.
        if (!file.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) file += QStringLiteral(".xlsx");
        QString error;
        bool written = false;
        {
            // The inner block gives the normal cursor back before the question about opening the
            // file appears.
            BusyCursor busy;
            written = SaveGridXlsx(*grid, file, &error);
        }
        if (!written) return FailExport(error);
        OfferOpenFile(file);
    });
    // The early returns above leave only the lambda, so the progress display is also switched off
    // after a cancelled dialog.
    mdlMainWnd::SetProgressOff(QString());
}

void ProcExport(QWidget* form, vgrid::FlexGrid* grid, const QString& caption) {
    ErrorBlock(form, "ProcExport", {}, [&] {
        if (!grid) return;
        dlgExport dlg(mdlMainWnd::Owner());
        if (!RunExportWizard(dlg, form, caption)) return;
        const QString target = WizardTarget(dlg);
        QString error;
        switch (dlg.mlngExportType) {
        case ExportExcel: {
            bool written = false;
            {
                BusyCursor busy;
                written = SaveGridXlsx(*grid, target, &error, dlg.ExcelTidy());
            }
            if (!written) return FailExport(error);
            OfferOpenFile(target);
            break;
        }
        case ExportDbFile:
            // The folder, not the file, is offered for a database, and only after a completed
            // export.
            if (ExportRecordList(form, target)) OfferOpenFolder(dlg.mstrPath);
            break;
        case ExportCsv:
            if (!SaveGridCsv(*grid, target, &error)) return FailExport(error);
            OfferOpenFolder(dlg.mstrPath);
            break;
        default: break;
        }
    });
    mdlMainWnd::SetProgressOff(QString());
}

// Finds the 1-based sheet cell for the value at a 0-based index. perRow loses its sign and 0
// counts as 1. With 3 per row and firstRow 2, indexes 0 and 1 stand for grid rows 2 and 3 and go
// to sheet row 1, columns 1 and 3; index 2 is grid row 4 and starts sheet row 2 at column 1.
SheetPlace FieldValuePlace(int index, int perRow, int firstRow) {
    // A sheet row ends after each grid row whose number is a multiple of n, so with the values
    // starting elsewhere than grid row 1 the first sheet row holds fewer of them.
    const int n = perRow == 0 ? 1 : std::abs(perRow);
    // C++ division rounds toward zero, which would put row -1 in the same group as row 0. For n =
    // 3 and a = -1 this gives -((1 + 2) / 3) = -1 instead of 0.
    auto floorDiv = [n](int a) { return a >= 0 ? a / n : -((-a + n - 1) / n); };
    const int j = firstRow + index;
    const int row = 1 + floorDiv(j - 1) - floorDiv(firstRow - 1);
    // The grid row that opens this sheet row; the first group may begin before firstRow and is cut
    // off there, so its values still start at column 1.
    const int start = std::max(firstRow, floorDiv(j - 1) * n + 1);
    // Values take every other column, 1, 3, 5 and so on, leaving an empty one between them.
    return {row, 1 + 2 * (j - start)};
}

bool WriteFieldValues(const QStringList& values, int perRow, const QString& path, QString* error, int firstRow) {
    // Rows are written in order, so the stream keeps only one row in memory.
    voffice::XlsxStream out(path, QStringLiteral("Sheet1"));
    // Stops at the first failed write. The places never go back to an earlier row, as the stream
    // needs.
    for (int i = 0; i < values.size() && out.ok(); ++i) {
        const SheetPlace p = FieldValuePlace(i, perRow, firstRow);
        out.write(p.row, p.col, TypedCellValue(values[i], 0));
    }
    // Runs after a broken-off loop too, and its result is the one returned; the error text is read
    // only afterwards.
    const bool written = out.close();
    if (!written && error) *error = out.error();
    return written;
}

void ProcExportField(QWidget* form, vgrid::FlexGrid* grid, const QString& caption) {
    ErrorBlock(form, "ProcExport", {}, [&] {
        if (!grid) return;
        int column = -1, perRow = 1;
        {
            // The block destroys the input box before the wizard opens; the returns inside it end
            // the whole export.
            dlgInput box(mdlMainWnd::Owner());
            if (!box.Init(9, grid->Tag(), QString())) return;
            box.cmbField->clear();
            // Fixed columns are not offered. An item reads key, bar, title, as in "Price|Unit
            // price", with the title taken from the last fixed row.
            for (int c = grid->FixedCols(); c < grid->Cols(); ++c)
                box.cmbField->addItem(grid->ColKey(c) + u'|' +
                                      (grid->FixedRows() > 0 ? grid->TextMatrix(grid->FixedRows() - 1, c) : QString()));
            box.RegLoadCmbField();
            box.txtEdit->setText(QStringLiteral("3"));
            ExportModalRunner()(box);
            if (box.mRet != 1) return;
            // Only the part before the bar names the column. A column without a key therefore
            // cannot be found again, and the export ends quietly below.
            const QString key = box.cmbField->currentText().section(u'|', 0, 0);
            column = key.isEmpty() ? -1 : grid->ColIndex(key);
            // The number the text begins with, halves to the even one; no number counts as 1.
            const double n = std::nearbyint(mdlControl::VbVal(box.txtEdit->text()));
            // Limited before the conversion, because turning a double beyond int's range into an
            // int is undefined. "2.5" gives 2 and "5000000000" gives 1000000; a negative number
            // keeps its sign until FieldValuePlace drops it.
            perRow = std::abs(n) > 1e6 ? 1000000 * (n < 0 ? -1 : 1) : int(n);
            // Reached by texts such as "0.4", which round to 0.
            if (perRow == 0) perRow = 1;
        }
        if (column < 0) return;
        dlgExport dlg(mdlMainWnd::Owner());
        if (!RunExportWizard(dlg, form, caption)) return;
        const QString target = WizardTarget(dlg);
        QString error;
        switch (dlg.mlngExportType) {
        case ExportExcel: {
            QStringList values;
            for (int r = grid->FixedRows(); r < grid->Rows(); ++r) values << grid->TextMatrix(r, column);
            bool written = false;
            {
                BusyCursor busy;
                // One fixed row gives firstRow 1 and full sheet rows from the start. Without fixed
                // rows it is 0, and grid row 0 then stands alone in the first sheet row.
                written = WriteFieldValues(values, perRow, target, &error, grid->FixedRows());
            }
            if (!written) return FailExport(error);
            OfferOpenFile(target);
            break;
        }
        case ExportCsv:
            if (!SaveGridCsv(*grid, target, &error)) return FailExport(error);
            OfferOpenFolder(dlg.mstrPath);
            break;
        case ExportDbFile:
            // One column makes no database: nothing is written, the folder is offered as after any export.
            OfferOpenFolder(dlg.mstrPath);
            break;
        default: break;
        }
    });
    mdlMainWnd::SetProgressOff(QString());
}

// Fills a copy of the template and puts it in place of the target only when everything has
// succeeded. On failure it returns false and passes the description on through error, which may be
// null.
bool ExportDatabase(vdb::Vollex11Conn& account, const DatabaseExportSource& source, const QString& templateFile,
                    const QString& path, QString* error) {
    QString why;
    const bool ok = ErrorBlock("mdlIO", "ExportDatabase", path, false, [&] {
        if (!QFileInfo::exists(templateFile)) throw vb::VbError(53, QStringLiteral("找不到模板文件：") + templateFile);
        // All writing goes to the temporary path; an exception before commit() leaves the target
        // path unwritten.
        voffice::ReplaceOnCommit target(path);
        if (target.tempPath().isEmpty()) throw vb::VbError(75, target.error());
        // Clears the way for QFile::copy, which refuses an existing file.
        QFile::remove(target.tempPath());
        if (!QFile::copy(templateFile, target.tempPath()))
            throw vb::VbError(75, QStringLiteral("无法写入文件：") + path);
        // The copy takes over the template's permissions, so a read-only template would give a
        // database that cannot be written.
        QFile::setPermissions(target.tempPath(), QFile::ReadOwner | QFile::WriteOwner);
        {
            // The connection lives in its own block so that the file is released before commit()
            // moves it, also when an exception ends the block.
            vdb::Vollex11Conn out;
            out.DBType = 0;
            out.DataSource = target.tempPath();
            if (!out.Open()) throw vb::VbError(3051, QStringLiteral("无法打开导出的数据库文件"));
            if (ExportDbOpenedHook()) ExportDbOpenedHook()(out);
            // Groups and records are copied in one transaction, so a failure in the second table
            // does not leave the first one committed alone.
            vdb::RunInTransaction(out, [&] {
                const QString groupField = source.groupField.isEmpty() ? QStringLiteral("GroupID") : source.groupField;
                if (!source.groupTable.isEmpty()) {
                    CopyScope groups{mdlSystem::GetGroupFilter(source.groupTable, QStringLiteral("ID"), 0,
                                                               int(source.msgID), 1),
                                     {}};
                    CopyTable(CopyExport, account, out, source.groupTable, QString(), groups);
                }
                CopyScope records;
                // Without a group table there is nothing to filter by, and mainWhere stays empty.
                if (!source.groupTable.isEmpty())
                    records.mainWhere =
                        mdlSystem::GetGroupFilter(source.groupTable, groupField, 0, int(source.msgID), 0);
                CopyTable(CopyExport, account, out, source.mainTable, source.propList, records);
            });
            out.Close();
        }
        if (!target.commit()) throw vb::VbError(75, target.error());
        // Reached only after the commit; the callback behind it fills why when something above
        // throws.
        return true;
    }, ErrOptions{0, [&](int, const QString& description) { why = description; }});
    if (!ok && error) *error = why;
    return ok;
}

// Has to run before other modules export through these links. The shell passes the grid by
// reference and the owner last, so a small lambda reorders the arguments for ProcExport.
void InstallExportLinks() {
    mdlLinks::Data().procExportExcel = ProcExportExcel;
    mdlLinks::Data().procExport = ProcExport;
    mdlLinks::Records().exportGrid = ProcExport;
    mdlLinks::Records().exportField = ProcExportField;
    mdlLinks::Shell().exportGrid = [](vgrid::FlexGrid& grid, const QString& caption, QWidget* owner) {
        ProcExport(owner, &grid, caption);
    };
}

} // namespace mdlIO
