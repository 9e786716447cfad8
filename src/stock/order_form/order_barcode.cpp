// The order window's barcode box: one scanned code or a pasted list of codes (each with an optional
// quantity after the chosen separator) becomes goods lines; a code already on a line adds to it, a
// code no goods carries is read by the code template. The box also serves the batch and position
// mode and the mixed entry of anti-counterfeit codes.
#include "app/session.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "data/data_scope.h"
#include "data/grid_order.h"
#include "data/grid_totals.h"
#include "data/material_line.h"
#include "forms/control_items.h"
#include "forms/field_values.h"
#include "forms/field_widgets.h"
#include "platform/db/db_error.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"
#include "stock/mtl_lookup.h"
#include "stock/mtl_stock.h"
#include "stock/order_form/dlg_order.h"
#include "stock/order_form/order_barcode_batch.h"
#include "stock/order_form/order_money.h"

#include <QHash>
#include <QLineEdit>

namespace {

// The lines of a pasted text, broken at "\r\n", "\r" or "\n" as typed or copied on any system (a
// regular expression took more than the look-ups of a long list's codes).
QList<QStringView> pastedLines(const QString& text) {
    QList<QStringView> lines;
    const QStringView all(text);
    qsizetype from = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QChar c = all[i];
        if (c != u'\r' && c != u'\n') continue;
        lines.append(all.mid(from, i - from));
        if (c == u'\r' && i + 1 < all.size() && all[i + 1] == u'\n') ++i;
        from = i + 1;
    }
    lines.append(all.mid(from));
    return lines;
}

} // namespace

std::shared_ptr<clsMtl> dlgOrder::storedLineOfRow(int row) const {
    if (row < grdPage->FixedRows() || row >= grdPage->Rows()) return {};
    return std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(grdPage, row));
}

// The first line whose cell of the column holds the code exactly; -1 when none.
int dlgOrder::lineRowOfCode(const QString& key, const QString& code) const {
    const int col = grdPage->ColIndex(key);
    if (col < 0) return -1;
    if (mBarBatch && key == QLatin1String("BarCode")) {
        if (!mBarBatch->indexed) {
            mBarBatch->rowOf.clear();
            for (int r = grdPage->Rows() - 1; r >= grdPage->FixedRows(); --r)
                mBarBatch->rowOf.insert(grdPage->TextMatrix(r, col), r);
            mBarBatch->indexed = true;
        }
        const int row = mBarBatch->rowOf.value(code, -1);
        if (row >= 0 && row < grdPage->Rows() && grdPage->TextMatrix(row, col) == code) return row;
        if (row < 0) return -1;
        mBarBatch->indexed = false; // the grid changed under the index: read it again
        return lineRowOfCode(key, code);
    }
    for (int r = grdPage->FixedRows(); r < grdPage->Rows(); ++r)
        if (grdPage->TextMatrix(r, col) == code) return r;
    return -1;
}

void dlgOrder::refreshTotals() {
    // The money fields' reckoning ends with the totals grid; it is done here only when that stopped short.
    if (mBarBatch || !mdlOrderForm::CalcOrderMtlPrice(moneyView())) mdlGridEx::LoadDetailGridByRs(grdPage, grdSum);
}

void dlgOrder::txtBarCode_KeyPress(int& KeyAscii) {
    if (KeyAscii != 13) return;
    KeyAscii = 0;
    InsertMtlByCodeList();
}

void dlgOrder::InsertMtlByCodeList() {
    ErrorBlock(this, "InsertMtlByCodeList", {}, [&] {
        const QString text = txtBarCode->text();
        if (gAnitCodeMode == 2) {
            InsertMtlByCode();
            return;
        }
        // A pasted list's lines are drawn once, when they are all in and numbered.
        struct Redraw {
            vgrid::FlexGrid* grid;
            bool was;
            ~Redraw() {
                if (was && !grid->Redraw()) grid->SetRedraw(true);
            }
        } restore{grdPage, grdPage->Redraw()};
        if (mlngBarCodeMode != 0) {
            if (gAnitCodeMode == 1)
                InsertMtlByCartonCode(text);
            else
                InsertMtlByAntiCode(text);
        } else {
            const QString sep = mstrBarCodeSep == QStringLiteral("Tab键")  ? QStringLiteral("\t")
                                : mstrBarCodeSep == QStringLiteral("逗号") ? QStringLiteral(",")
                                                                           : QString();
            BarCodeBatch batch;
            mBarBatch = &batch;
            struct Release {
                BarCodeBatch*& slot;
                ~Release() { slot = nullptr; }
            } release{mBarBatch};
            QList<QPair<QString, double>> entries;
            for (const QStringView line : pastedLines(text)) {
                QStringView code = line;
                double amount = 1;
                const qsizetype at = sep.isEmpty() ? -1 : line.indexOf(sep);
                if (at >= 0) {
                    code = line.left(at);
                    amount = mdlControl::VbVal(line.mid(at + sep.size()).toString());
                }
                // An empty line of a pasted list is no code.
                if (code.isEmpty()) continue;
                entries.append({code.toString(), amount});
            }
            if (entries.size() > 1) prefetchBarCodeGoods(batch, entries);
            if (entries.size() > 1 && restore.was) grdPage->SetRedraw(false);
            // The rows made ahead and not filled go, whatever ends the list.
            struct DropSpare {
                vgrid::FlexGrid* grid;
                BarCodeBatch& batch;
                ~DropSpare() {
                    if (batch.spare <= 0 || batch.spareFrom + batch.spare > grid->Rows()) return;
                    QVector<int> rows;
                    for (int r = batch.spareFrom; r < batch.spareFrom + batch.spare; ++r)
                        rows << r;
                    vdb::SkipFailure([&] { grid->RemoveItems(rows); });
                    batch.spare = 0;
                }
            } dropSpare{grdPage, batch};
            for (qsizetype i = 0; i < entries.size(); ++i) {
                batch.remaining = int(entries.size() - i);
                InsertMtlByCodeOne(entries[i].first, entries[i].second);
            }
            // The current row moves once, to the last line added.
            if (batch.lastRow >= grdPage->FixedRows() && batch.lastRow < grdPage->Rows())
                vdb::SkipFailure([&] { grdPage->SetRow(batch.lastRow); });
        }
        mBarBatch = nullptr;
        mdlGridEx::RefreshGridRowNo(grdPage);
        refreshTotals();
        txtBarCode->clear();
    });
}

void dlgOrder::prefetchBarCodeGoods(BarCodeBatch& batch, const QList<QPair<QString, double>>& entries) {
    QStringList codes;
    for (const auto& e : entries)
        codes << e.first;
    // The discount flags come with the goods, in the same statements.
    batch.agioOf.reserve(codes.size());
    // A value that cannot be read at all is logged and reads as no goods.
    batch.goodsOf =
        mdlMtl::GetMtlsByKeys(codes, int(mlngBusinessType), QString(), QStringLiteral("BarCode"), &batch.agioOf);
    // Codes no goods carries are read by the code template.
    QStringList templated;
    for (const QString& c : std::as_const(codes))
        if (!batch.goodsOf.contains(c)) {
            QString code;
            double quantity = 0, money = 0;
            mdlSystem::ParseCodeByTemplate(c, code, quantity, money);
            if (!code.isEmpty()) templated << code;
        }
    if (!templated.isEmpty())
        batch.byCode =
            mdlMtl::GetMtlsByKeys(templated, int(mlngBusinessType), QString(), QStringLiteral("Code"), &batch.agioOf);
    // Goods asked alone (a code beyond ASCII, a failed read) have their flags read apart.
    QStringList unflagged;
    for (const MtlPtr& g : std::as_const(batch.goodsOf))
        if (!batch.agioOf.contains(g->Code)) unflagged << g->Code;
    for (const MtlPtr& g : std::as_const(batch.byCode))
        if (!batch.agioOf.contains(g->Code)) unflagged << g->Code;
    if (!unflagged.isEmpty()) {
        const QHash<QString, int> flags = mdlMtl::GetAgioFlagsByCodes(unflagged);
        for (auto it = flags.begin(); it != flags.end(); ++it)
            batch.agioOf.insert(it.key(), it.value());
    }
    batch.prefetched = true;
}

bool dlgOrder::InsertMtlByCodeOne(const QString& sCode, double& dAmount) {
    return ErrorBlock(this, "InsertMtlByCodeOne", sCode, false, [&] {
        const int row = lineRowOfCode(QStringLiteral("BarCode"), sCode);
        if (row >= 0) {
            MtlPtr line = storedLineOfRow(row);
            if (!line) return false;
            if (mlngOrderType == 56) {
                // A stock count takes the counted quantity as scanned, and recounts the stock.
                line->PDAmount = dAmount;
                ControlItem* ck = mCtrlItems ? mCtrlItems->GetItem(QStringLiteral("InCK")) : nullptr;
                mdlMtl::UpdateCKKC(grdPage, ck ? ck->Text() : QString(), *line, row, txtCode->text());
                mdlMtl::UpdateTailGridByRow(grdPage, row);
            } else {
                line->Amount += dAmount;
                mdlMtl::UpdateMtlToGrid(grdPage, line, row, true);
            }
            return true;
        }
        MtlPtr goods;
        if (mBarBatch)
            if (const auto known = mBarBatch->goodsOf.constFind(sCode); known != mBarBatch->goodsOf.constEnd())
                goods = *known;
        if (!goods && mBarBatch && mBarBatch->prefetched) goods = std::make_shared<clsMtl>();
        if (!goods) {
            // A read that fails is logged and reads as no goods.
            goods = mdlMtl::GetMtlByKey(sCode, mlngBusinessType, QString(), QStringLiteral("BarCode"));
            if (mBarBatch) mBarBatch->goodsOf.insert(sCode, goods);
        }
        MtlPtr line = goods->Clone();
        line->Amount = dAmount;
        if (line->Code.isEmpty()) {
            QString code;
            double quantity = 0, money = 0;
            mdlSystem::ParseCodeByTemplate(sCode, code, quantity, money);
            dAmount = quantity;
            const MtlPtr known = mBarBatch && mBarBatch->prefetched ? mBarBatch->byCode.value(code) : MtlPtr();
            if (known)
                line = known->Clone();
            else if (mBarBatch && mBarBatch->prefetched)
                line = std::make_shared<clsMtl>();
            else
                line = mdlMtl::GetMtlByKey(code, mlngBusinessType, QString(), QStringLiteral("Code"));
            if (quantity != 0) {
                line->Amount = quantity;
                if (money != 0) {
                    line->SalePrice = money / quantity;
                    line->SetCJPrice(line->SalePrice);
                }
            } else if (money != 0) {
                if (line->OriginPrice() == 0)
                    vb::Err().Raise(11, QStringLiteral("商品[%1]没有单价，无法由金额算出数量").arg(code));
                line->Amount = money / line->OriginPrice();
            }
            if (line->Code.isEmpty()) return false;
        }
        // The line was made for this row alone: it goes in as it is.
        insertOwnLine(std::move(line));
        if (mBarBatch && mBarBatch->indexed) {
            const int last = mBarBatch->lastRow >= 0 ? mBarBatch->lastRow : grdPage->Rows() - 1;
            const int col = grdPage->ColIndex(QStringLiteral("BarCode"));
            const QString added =
                col >= 0 && last >= grdPage->FixedRows() ? grdPage->TextMatrix(last, col) : QString();
            if (!added.isEmpty() && !mBarBatch->rowOf.contains(added)) mBarBatch->rowOf.insert(added, last);
        }
        return true;
    });
}

void dlgOrder::InsertMtlByCode() {
    ErrorBlock(this, "InsertMtlByCode", {}, [&] {
        const QString code = txtBarCode->text();
        if (code.size() == 8) {
            // A batch already on the order stays in the box.
            if (lineRowOfCode(QStringLiteral("PiHao"), code) >= 0) return;
            MtlPtr line = mdlMtl::GetMtlByField(code, QStringLiteral("JXC_IOCKCJB"), QStringLiteral("PiHao"));
            if (line && !line->Code.isEmpty()) {
                if (!mstrPosCode.isEmpty()) line->PosCode = mstrPosCode;
                InsertMtl(*line);
            }
        } else if (code.size() == 10 || code.size() == 11) {
            mstrPosCode = code.left(10);
        }
        txtBarCode->clear();
    });
}
