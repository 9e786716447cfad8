// The import dialog's reading: browsing for the source, its sheet or table list and the grid laid
// out from what the readers give.
#include "app/user_settings.h"
#include "core/error_log.h"
#include "core/file_dialogs.h"
#include "core/msg_box.h"
#include "io/dlg_imp_data.h"
#include "io/imp_readers.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>

void dlgImpData::cmdBrow_Click() {
    QString folder = QFileInfo(txtFile->text().trimmed()).path();
    if (txtFile->text().trimmed().isEmpty() || !QFileInfo(folder).isDir()) folder = gSettings.DftPathOutput;
    const int kind = sourceKind();
    const QString fileKind = kind == mdlIO::ImpSheetFile    ? QStringLiteral("xlsx")
                             : kind == mdlIO::ImpDatabaseFile ? QStringLiteral("mdb")
                                                              : QStringLiteral("csv");
    txtFile->setText(mdlFile::ShowOpenFileDialog(folder + QStringLiteral("/"), fileKind));
    OpenImpFile(0);
}

void dlgImpData::tellReadFailure(const QString& error) {
    mdlFile::WriteErrorLog(this, QStringLiteral("OpenImpFile"), txtFile->text().trimmed(), error);
    // A workbook and a database file are told in their own words; a text file that cannot be read
    // (beyond the read limits, or not text) is told plainly.
    switch (sourceKind()) {
    case mdlIO::ImpSheetFile:
        MsgBox(QStringLiteral("Excel文件格式有问题，请把Excel另存为 Office97~2003格式！") + error, vbExclamation);
        break;
    case mdlIO::ImpDatabaseFile:
        MsgBox(QStringLiteral("请使用MS ACCESS 97数据库格式") + error, vbOKOnly);
        break;
    default:
        MsgBox(QStringLiteral("文件无法读取，请检查文件是否完好：\r") + error, vbExclamation);
    }
}

void dlgImpData::OpenImpFile(int mode) {
    // Whatever file the user picks, a failure to read it is told, never the end of the program.
    try {
        openImpFile(mode);
    } catch (const vb::VbError& e) {
        tellReadFailure(e.Description());
    } catch (const std::exception& e) {
        tellReadFailure(QString::fromUtf8(e.what()));
    }
}

void dlgImpData::openImpFile(int mode) {
    setImportEnabled(false);
    const QString path = txtFile->text().trimmed();
    if (path.isEmpty() || !QFileInfo(path).isFile()) return;
    const int kind = sourceKind();
    if (kind == mdlIO::ImpCsvFile) {
        cmbSheet->clear();
        loadCsv(path);
        return;
    }
    if (kind == mdlIO::ImpSheetFile && mode == 1) {
        cmbSheet->clear();
        FillTableEx(0, path);
        return;
    }
    QStringList names;
    QString error;
    if (!mdlIO::ListImpSheets(kind, path, names, &error)) {
        if (kind == mdlIO::ImpSheetFile) {
            // The workbook is tried once more by the grid's own loader, which tells its failure.
            cmbSheet->clear();
            MsgBox(error + QStringLiteral("当前导入Excel文件不是预期格式，请用Excel程序打开文件，重新保存一下再导入,"
                                          "系统将尝试另外一种打开方式，请稍后！"),
                   vbInformation);
            FillTableEx(0, path);
            return;
        }
        // The grid and the sheet list stay as they were.
        tellReadFailure(error);
        return;
    }
    cmbSheet->clear();
    cmbSheet->addItems(names);
    if (!names.isEmpty()) {
        cmbSheet->setCurrentIndex(0);
        cmbSheet_Click();
    }
}

void dlgImpData::cmbSheet_Click() {
    try {
        if (FillTable(cmbSheet->currentText())) AutoMatchCols(0);
    } catch (const vb::VbError& e) {
        tellReadFailure(e.Description());
    } catch (const std::exception& e) {
        tellReadFailure(QString::fromUtf8(e.what()));
    }
}

bool dlgImpData::FillTable(const QString& sTable) {
    QList<QStringList> rows;
    mdlIO::ImpReadNotes notes;
    QString error;
    if (!mdlIO::ReadImpTable(sourceKind(), txtFile->text().trimmed(), sTable, rows, &error, &notes)) {
        tellReadFailure(error);
        return false;
    }
    setImportEnabled(true);
    m_errorCells.clear();
    const int cols = int(rows.first().size());
    grdTbl->SetRedraw(false);
    grdTbl->SetRows(2);
    grdTbl->SetCols(1 + cols);
    grdTbl->Clear();
    grdTbl->SetFixedRows(1);
    grdTbl->SetFixedCols(1);
    grdTbl->SetRows(int(rows.size()) + 1);
    for (int c = 0; c < cols; ++c) {
        grdTbl->SetColKey(c + 1, QString());
        grdTbl->SetTextMatrix(0, c + 1, rows[0][c]);
        grdTbl->SetTextMatrix(1, c + 1, rows[0][c]);
    }
    // Record r in grid row r + 1, numbered from 1 in column 0.
    for (int r = 1; r < rows.size(); ++r) {
        grdTbl->SetTextMatrix(r + 1, 0, QString::number(r));
        for (int c = 0; c < cols; ++c) grdTbl->SetTextMatrix(r + 1, c + 1, rows[r][c]);
    }
    for (const auto& [r, c] : notes.errorCells) m_errorCells.insert({r + 1, c + 1}, rows[r].value(c));
    grdTbl->SetCell(vgrid::CellSetting::BackColor, 1, 1, 1, std::max(1, cols),
                    QVariant(qint64(vgrid::QColorToOleColor(QColor(0xFF, 0xFF, 0xE1)))));
    grdTbl->SetRedraw(true);
    return true;
}

void dlgImpData::loadCsv(const QString& path) {
    QList<QStringList> rows;
    QString error;
    if (!mdlIO::ReadImpRows(mdlIO::ImpCsvFile, path, QString(), rows, &error)) {
        tellReadFailure(error);
        return;
    }
    // Fixed cells included: the first line is the title row, the first field of each line the
    // fixed column, so a grid written out as CSV comes back in its places. The mapping row goes in
    // after the title row; nothing is matched by itself.
    m_errorCells.clear();
    const int cols = int(rows.first().size());
    grdTbl->SetRedraw(false);
    grdTbl->SetRows(2);
    grdTbl->SetCols(cols);
    grdTbl->Clear();
    grdTbl->SetFixedRows(1);
    grdTbl->SetFixedCols(1);
    grdTbl->SetRows(int(rows.size()) + 1);
    for (int c = 0; c < cols; ++c) grdTbl->SetColKey(c, QString());
    for (int r = 0; r < rows.size(); ++r) {
        const int at = r == 0 ? 0 : r + 1;
        for (int c = 0; c < cols; ++c) grdTbl->SetTextMatrix(at, c, rows[r].value(c));
    }
    grdTbl->SetRedraw(true);
    setImportEnabled(true);
}

bool dlgImpData::FillTableEx(int iSheetNumber, const QString& strFile) {
    QStringList names;
    QString error;
    QList<QStringList> rows;
    mdlIO::ImpReadNotes notes;
    if (!mdlIO::ListImpSheets(mdlIO::ImpSheetFile, strFile, names, &error) ||
        !mdlIO::ReadImpRows(mdlIO::ImpSheetFile, strFile, names.value(iSheetNumber), rows, &error, &notes)) {
        tellReadFailure(error);
        return false;
    }
    m_errorCells.clear();
    const int cols = int(rows.first().size());
    grdTbl->SetRedraw(false);
    grdTbl->SetRows(2);
    grdTbl->SetCols(1);
    grdTbl->Clear();
    grdTbl->SetFixedRows(1);
    grdTbl->SetFixedCols(0);
    // The sheet from grid row 1 and column 0, its columns side by side.
    grdTbl->SetCols(cols);
    grdTbl->SetRows(int(rows.size()) + 1);
    for (int c = 0; c < cols; ++c) grdTbl->SetColKey(c, QString());
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < cols; ++c) grdTbl->SetTextMatrix(r + 1, c, rows[r][c]);
    const int lastRow = grdTbl->Rows() - 1, lastCol = grdTbl->Cols() - 1;
    grdTbl->SetCell(vgrid::CellSetting::BackColor, 1, 0, lastRow, lastCol,
                    QVariant(qint64(vgrid::QColorToOleColor(QColor(0xFF, 0xFF, 0xE1)))));
    grdTbl->SetCell(vgrid::CellSetting::ForeColor, 1, 0, lastRow, lastCol,
                    QVariant(qint64(vgrid::QColorToOleColor(Qt::black))));
    grdTbl->SetCell(vgrid::CellSetting::FontSize, 1, 0, lastRow, lastCol, 9);
    grdTbl->SetCell(vgrid::CellSetting::FontBold, 1, 0, lastRow, lastCol, false);
    // The mapping row goes in front of the sheet's rows, and the row numbers in front of its columns.
    grdTbl->AddItem(QString(), 1);
    setImportEnabled(false);
    grdTbl->SetCols(cols + 1);
    grdTbl->SetColPosition(cols, 0);
    grdTbl->SetColWidth(0, 100);
    grdTbl->SetFixedCols(1);
    for (int r = 1; r < grdTbl->Rows(); ++r) grdTbl->SetTextMatrix(r, 0, QString::number(r));
    for (int c = 1; c < grdTbl->Cols(); ++c) grdTbl->SetTextMatrix(0, c, grdTbl->TextMatrix(1, c));
    // The sheet's title row (grid row 2) is matched and then removed.
    AutoMatchCols(1);
    for (const auto& [r, c] : notes.errorCells)
        if (r >= 1) m_errorCells.insert({r + 1, c + 1}, rows[r].value(c));
    setImportEnabled(true);
    grdTbl->SetRedraw(true);
    return true;
}
