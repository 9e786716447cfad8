// Serial barcodes into the order window: a list read by the import dialog becomes one goods line
// per barcode (stock-in: the goods of the quick-entry box; stock-out: the goods of the barcode's
// stock-in line), refused barcodes go to a result log. And the anti-counterfeit codes of the
// barcode box, booked to goods lines by their number of pieces.
#include "app/main_window_link.h"
#include "app/session.h"
#include "app/user_settings.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "data/grid_totals.h"
#include "data/material_line.h"
#include "forms/field_values.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"
#include "shell/extern_programs.h"
#include "stock/mtl_lookup.h"
#include "stock/order_form/dlg_order.h"
#include "stock/order_form/order_head.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QLineEdit>
#include <QSet>

namespace mdlOrderForm {

// A function-local static is built on the first call, so start-up code elsewhere may assign the
// opener through this reference without depending on initialisation order. While it is empty,
// ProcImpBarCodeList reports the import as not available.
BarCodeImportOpener& BarCodeImportLink() {
    static BarCodeImportOpener link;
    return link;
}

// Counts pieces from the length of the code, and for cartons also from its leading or trailing
// characters. A positive result is a count. 0 and -1 mean the length has no count, with -1 used
// for stock-in, and -2 means a first character that had to be a digit was not. firstIs reads at(0)
// without a check because it is reached from lengths 8 and 12 alone.
int AntiCodePieces(const QString& code, bool carton, bool stockIn) {
    const int n = int(code.size());
    auto firstIs = [&code](char digit) {
        const QChar c = code.at(0);
        if (!c.isDigit()) return -2;
        return c == QLatin1Char(digit) ? 1 : 0;
    };
    // Outside cartons the length decides alone: 9 characters give 96 pieces, 10 or 11 give 12. The
    // direction matters just for 13 characters, which the stock-in scan treats as a product
    // barcode before asking for a count.
    if (!carton) {
        switch (n) {
        case 8:
            return 48;
        case 9:
            return 96;
        case 10:
        case 11:
            return 12;
        case 13:
            return stockIn ? -1 : 0;
        default:
            return 0;
        }
    }
    switch (n) {
    case 8: {
        // The leading digit that marks 20 pieces depends on the direction: 90000001 counts 20 on
        // stock-in but 48 on stock-out, and 80000001 the reverse.
        const int hit = firstIs(stockIn ? '9' : '8');
        return hit < 0 ? hit : hit ? 20 : 48;
    }
    case 10: {
        const QString p = code.left(2);
        if (p == QLatin1String("11") || p == QLatin1String("21")) return 36;
        if (p == QLatin1String("12") || p == QLatin1String("22")) return 24;
        return 12;
    }
    case 12: {
        // The ending is tested first, so a code not ending in 00 is one piece whatever its first
        // character is. With the ending 00, 900000000100 gives 5 and 100000000100 gives 12.
        if (!code.endsWith(QLatin1String("00"))) return 1;
        const int hit = firstIs('9');
        return hit < 0 ? hit : hit ? 5 : 12;
    }
    default:
        return stockIn ? -1 : 0;
    }
}

} // namespace mdlOrderForm

namespace {

// Compares the whole text with the rows already in the detail grid, so the grid itself is the
// record of what was scanned. Without an AntiCode column nothing counts as a duplicate.
bool hasAntiCode(vgrid::FlexGrid* detail, const QString& code) {
    const int col = detail->ColIndex(QStringLiteral("AntiCode"));
    if (col < 0) return false;
    for (int r = detail->FixedRows(); r < detail->Rows(); ++r)
        if (detail->TextMatrix(r, col) == code) return true;
    return false;
}

// Turns -2 into error 13 (type mismatch) and lets 0 and -1 through. The callers ask for the count
// before they change a grid, so a code refused here adds no detail row and no quantity.
int piecesOrRaise(const QString& code, bool carton, bool stockIn) {
    const int p = mdlOrderForm::AntiCodePieces(code, carton, stockIn);
    if (p == -2) vb::Err().Raise(13, QStringLiteral("防伪码[%1]的首位不是数字").arg(code));
    return p;
}

} // namespace

// ---- serial barcode import ----

void dlgOrder::ProcImpBarCodeList() {
    ErrorBlock(this, "ProcImpBarCodeList", {}, [&] {
        const auto& open = mdlOrderForm::BarCodeImportLink();
        if (!open) {
            NotAvailableMsg(QStringLiteral("导入"));
            return;
        }
        mdlMainWnd::SetProgressOn(QStringLiteral("开始导入卡号"));
        open(this, grdPage, mlngChildGridType, mstrDetailTable, mcOrder ? mcOrder->ID : 0,
             QStringLiteral("BarCode"));
    });
    mdlMainWnd::SetProgressOff();
}

// Works on the selected rows of the source grid and appends the accepted ones to the order. The
// result says just that a source grid was given: it is also true when no goods were chosen or no
// row was selected, so the outcome has to be read from the message box.
bool dlgOrder::GridImpMtlByBarCode(vgrid::FlexGrid* grdSrc) {
    if (!grdSrc) return false;
    QString log;
    int imported = 0;
    ErrorBlock(this, "GridImpMtlByBarCode", {}, [&] {
        MtlPtr tmpl = std::make_shared<clsMtl>();
        tmpl->Code = txtCLCode->text();
        // For types 1 and 0 the quick-entry goods are the pattern for the imported lines and must
        // exist. For -1 the pattern is replaced per barcode below, so an empty box is accepted.
        if (mlngInOutType == 1 || mlngInOutType == 0) {
            MtlPtr goods;
            if (!txtCLCode->text().isEmpty())
                goods = mdlMtl::GetMtlByKey(txtCLCode->text(), mlngBusinessType,
                                            mcOrder ? mcOrder->Customer : QString(), QStringLiteral("Code"));
            if (!goods || goods->Code.isEmpty()) {
                MsgBox(QStringLiteral("请先选择商品，再扫描条码！"), vbExclamation);
                return;
            }
            goods->Amount = mdlControl::VbVal(txtAmount->text());
            tmpl = goods;
        }
        const double price = mdlControl::VbVal(txtPrice->text());
        tmpl->UpdatePrice(price);
        mcZZCXMtl = tmpl;
        mdlMainWnd::SetProgressOn(QStringLiteral("开始导入卡号"));
        const int n = grdSrc->SelectedRows();
        if (n == 0) return;
        const int srcCol = grdSrc->ColIndex(QStringLiteral("BarCode"));
        const int lineCol = grdPage->ColIndex(QStringLiteral("BarCode"));
        // The barcodes on the order are collected once and the set grows with each accepted row,
        // so a barcode that occurs twice in the source list is refused the second time without
        // rereading the grid.
        QSet<QString> onOrder;
        for (int r = grdPage->FixedRows(); lineCol >= 0 && r < grdPage->Rows(); ++r)
            onOrder.insert(grdPage->TextMatrix(r, lineCol));
        for (int i = 0; i < n; ++i) {
            const int r = grdSrc->SelectedRow(i);
            // A clone per row keeps the lines apart; with a shared object, setting BarCode for one
            // row would change the others.
            MtlPtr line = tmpl->Clone();
            const QString barcode = srcCol >= 0 ? grdSrc->TextMatrix(r, srcCol) : QString();
            if (barcode.isEmpty()) {
                log += QStringLiteral("行号[%1]条码为空！\r\n").arg(r);
                continue;
            }
            const QString scanned =
                QStringLiteral("已经扫描过该条码[") + barcode + QStringLiteral("]，请勿重复扫描！\r\n");
            if (onOrder.contains(barcode)) {
                log += scanned;
                continue;
            }
            // Stock-in also looks beyond this order: a barcode with a positive booked amount in
            // the detail table is refused, with the same text as a repeat on the order.
            if (mlngInOutType == 1 && mdlMtl::SumBarCodeAmountByIO(barcode, mstrDetailTable, 1) > 0) {
                log += scanned;
                continue;
            }
            // Stock-out drops the clone and takes the line stored for the barcode. Two refusals
            // are told apart: no such line, or a line whose remaining sum is below 1.
            if (mlngInOutType == -1) {
                line = mdlMtl::GetMtlByBarCode(barcode, mstrDetailTable);
                if (!line || line->Code.isEmpty()) {
                    log += QStringLiteral("条码") + barcode +
                           QStringLiteral("还未入库，请先做入库操作，再出库!\r\n");
                    continue;
                }
                if (mdlMtl::SumBarCodeAmount(barcode, mstrDetailTable) < 1) {
                    log += QStringLiteral("条码") + barcode +
                           QStringLiteral("已经扫描出库或者还未扫描入库！\r\n");
                    continue;
                }
                // The line read from the table still has the identity of its stored record.
                // Clearing the flag and ID and setting this order's number makes it a new line of
                // this order.
                line->IsSaved = false;
                line->ID = 0;
                line->BillCode = mcOrder ? mcOrder->Code : QString();
            }
            // A price of 0 leaves a stock-out line at the price it was read with; a typed price
            // replaces it.
            if (price != 0) line->UpdatePrice(price);
            line->BarCode = barcode;
            // The row count before growing is the index of the new last row.
            const int row = grdPage->Rows();
            grdPage->SetRows(row + 1);
            mdlMtl::UpdateMtlToGrid(grdPage, line, row, true);
            onOrder.insert(barcode);
            grdSrc->SetTextMatrix(r, 0, QString::number(r));
            ++imported;
            // Progress counts accepted rows against selected ones, so 3 of 8 shows 38, and refused
            // rows leave the bar below 100.
            mdlMainWnd::SetProgressValue(qRound(imported * 100.0 / n));
            // Lets the window repaint while user input stays queued, since a click or key press
            // now could change the grids whose row numbers the loop is using.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        // Totals are worked out once after the loop, not per appended row.
        CalcOrderMtlPrice();
        mdlGridEx::LoadDetailGridByRs(grdPage, grdSum);
        // The result log: one line per refused row, named by the time of the import.
        const QString folder = gSettings.DftPathLog.isEmpty() ? mdlFile::LogFolder() : gSettings.DftPathLog;
        QDir().mkpath(folder);
        const QString path =
            QDir(folder).filePath(QDateTime::currentDateTime().toString(QStringLiteral("yy-MM-dd_HHmmss")) +
                                  QStringLiteral(".txt"));
        mdlFile::WriteTextFile(log, path, false);
        if (!log.isEmpty()) mdlSystem::OpenTarget(path);
        // The refused rows are listed here too, with the log's path.
        QString text = QStringLiteral("成功导入") + QString::number(imported) + QStringLiteral("条记录!");
        if (!log.isEmpty()) {
            // Entries end in a line break, so the split leaves an empty last part that must be
            // skipped for the count to be right. With 12 refusals the box says 12, shows 10 and
            // ends in dots.
            const QStringList lines = log.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
            text += QStringLiteral("\n未导入的行（共%1条，详见日志%2）：\n").arg(lines.size()).arg(path);
            text += QStringList(lines.mid(0, 10)).join(u'\n');
            if (lines.size() > 10) text += QStringLiteral("\n……");
        }
        MsgBox(text, vbInformation);
    });
    mdlMainWnd::SetProgressOff();
    return true;
}

// ---- anti-counterfeit codes ----

void dlgOrder::addScannedCode(const QString& code, double pieces) {
    // Appends one detail row for a code, taking goods and barcode from mcZZCXMtl. Callers must
    // therefore set the working line first. It leaves the order line's quantity to them.
    const int row = grdDetail->Rows();
    grdDetail->SetRows(row + 1);
    auto put = [&](const char* key, const QString& text) {
        const int c = grdDetail->ColIndex(QString::fromLatin1(key));
        if (c >= 0) grdDetail->SetTextMatrix(row, c, text);
    };
    put("BillCode", mcOrder ? mcOrder->Code : txtCode->text());
    put("CLCode", mcZZCXMtl ? mcZZCXMtl->Code : QString());
    put("AntiCode", code);
    put("BarCode", mcZZCXMtl ? mcZZCXMtl->BarCode : QString());
    put("Amount", QString::number(qlonglong(pieces)));
    mdlGridEx::LoadDetailGridByRs(grdDetail, grdDetailSum);
}

// The goods of a product barcode becomes the working line: its line on the order, else a new line
// of quantity 0. Either becomes the grid's current line, which later codes are booked to.
void dlgOrder::chooseByBarcode(const QString& code) {
    int row = lineRowOfCode(QStringLiteral("BarCode"), code);
    if (row < 0) {
        MtlPtr goods = mdlMtl::GetMtlByKey(code, mlngBusinessType, QString(), QStringLiteral("BarCode"));
        if (goods->Code.isEmpty()) return;
        goods->Amount = 0;
        InsertMtl(*goods);
        // Searched again because the row is known only after InsertMtl has placed the line. If it
        // is still not found, the working line stays as it was.
        row = lineRowOfCode(QStringLiteral("BarCode"), code);
    }
    if (row < 0) return;
    mcZZCXMtl = storedLineOfRow(row);
    grdPage->SetRow(row);
}

void dlgOrder::InsertMtlByAntiCode(const QString& sCode) {
    ErrorBlock(this, "InsertMtlByAntiCode", sCode, [&] {
        const int n = int(sCode.size());
        // On stock-in, 13 characters choose the goods and 8 to 11 are booked to the grid's current
        // line, so the product barcode is scanned before its codes. Scanning a 9-character code
        // then adds 96 to the line.
        if (mlngInOutType == 1) {
            if (n == 13) return chooseByBarcode(sCode);
            if (n < 8 || n > 11) return;
            MtlPtr current = storedLineOfRow(grdPage->Row());
            if (!current) return;
            mcZZCXMtl = current;
            if (current->BarCode.isEmpty() || hasAntiCode(grdDetail, sCode)) return;
            const int pieces = piecesOrRaise(sCode, false, true);
            addScannedCode(sCode, pieces);
            const int row = lineRowOfCode(QStringLiteral("CLCode"), current->Code);
            if (MtlPtr line = storedLineOfRow(row)) {
                line->Amount += pieces;
                mdlMtl::UpdateMtlToGrid(grdPage, line, row, true);
                mcZZCXMtl = line;
            }
            return;
        }
        if (n < 8 || n > 11 || hasAntiCode(grdDetail, sCode)) return;
        QString barcode;
        MtlPtr stockLine;
        QString goodsCode = mdlMtl::GetMtlByAntiCode(sCode, barcode, stockLine);
        // A code of 10 or 11 characters that is not found is tried again without its last two, as
        // 8 or 9 characters.
        if (goodsCode.isEmpty() && (n == 10 || n == 11))
            goodsCode = mdlMtl::GetMtlByAntiCode(sCode.left(n - 2), barcode, stockLine);
        if (goodsCode.isEmpty()) return;
        // The count uses the full code even after the shortened search: 10 characters matched
        // through their first 8 give 12 pieces, not 48.
        const int pieces = piecesOrRaise(sCode, false, false);
        const int row = barcode.isEmpty() ? -1 : lineRowOfCode(QStringLiteral("BarCode"), barcode);
        if (MtlPtr line = storedLineOfRow(row)) {
            line->Amount += pieces;
            mdlMtl::UpdateMtlToGrid(grdPage, line, row, true);
            mcZZCXMtl = line;
        } else {
            MtlPtr goods = mdlMtl::GetMtlByKey(
                goodsCode, mlngBusinessType, mcOrder ? mcOrder->Customer : QString(), QStringLiteral("Code"));
            goods->Amount = pieces;
            if (stockLine) {
                goods->CusText1 = stockLine->CusText1;
                goods->CusText2 = stockLine->CusText2;
                goods->CusText3 = stockLine->CusText3;
            }
            InsertMtl(*goods);
            // The inserted line is expected in the last row. If no line is stored there, the goods
            // object stands in, so the detail row still gets its goods code.
            mcZZCXMtl = storedLineOfRow(grdPage->Rows() - 1);
            if (!mcZZCXMtl) mcZZCXMtl = goods;
        }
        addScannedCode(sCode, pieces);
    });
}

// Lengths 8, 10 and 12 are carton codes. Other lengths choose goods by barcode on stock-in and are
// ignored on stock-out.
void dlgOrder::InsertMtlByCartonCode(const QString& sCode) {
    ErrorBlock(this, "InsertMtlByCartonCode", sCode, [&] {
        const int n = int(sCode.size());
        const bool read = n == 8 || n == 10 || n == 12;
        if (mlngInOutType == 1) {
            if (!read) return chooseByBarcode(sCode);
            MtlPtr current = storedLineOfRow(grdPage->Row());
            if (!current) return;
            mcZZCXMtl = current;
            if (current->BarCode.isEmpty()) return;
            const int pieces = piecesOrRaise(sCode, true, true);
            if (hasAntiCode(grdDetail, sCode)) return;
            addScannedCode(sCode, pieces);
            const int row = lineRowOfCode(QStringLiteral("CLCode"), current->Code);
            if (MtlPtr line = storedLineOfRow(row)) {
                line->Amount += pieces;
                mdlMtl::UpdateMtlToGrid(grdPage, line, row, true);
                mcZZCXMtl = line;
            }
            return;
        }
        if (!read) return;
        // With no current line on an order that has lines, the last one is made current, so the
        // code has a line to go to.
        if (grdPage->Row() < grdPage->FixedRows() && grdPage->Rows() > grdPage->FixedRows())
            grdPage->SetRow(grdPage->Rows() - 1);
        MtlPtr current = storedLineOfRow(grdPage->Row());
        if (!current) return;
        mcZZCXMtl = current;
        // A longer code is also refused when its first 8 characters were booked as a code of their
        // own, because those pieces are already counted.
        if (hasAntiCode(grdDetail, sCode) || hasAntiCode(grdDetail, sCode.left(8))) return;
        int pieces = piecesOrRaise(sCode, true, false);
        // For example, 123456789012 is skipped when 123456789000 is in the detail grid.
        if (n == 12 && !sCode.endsWith(QLatin1String("00"))) {
            // A single piece of a carton already scanned is in that carton's count.
            if (hasAntiCode(grdDetail, sCode.left(10) + QStringLiteral("00"))) return;
            pieces = 1;
        }
        addScannedCode(sCode, pieces);
        // Here the quantity is brought up to date from the detail rows instead of by adding
        // pieces, so the new row must be in the grid first.
        SumDetailToLine(current->Code);
    });
}

void dlgOrder::SumDetailToLine(const QString& goodsCode) {
    UpdateMtlAmountByDetail(goodsCode);
}
