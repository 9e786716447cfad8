/*
 * Runs jobs over equipment rows and reports each result in a message box. The three jobs share one
 * pattern: the work runs in a transaction inside an error block, counts or texts are left in local
 * variables, and the message comes after the transaction has ended and the busy cursor is gone.
 * Scrapping and rent go over all matching rows, while building detail rows serves one asset and
 * finds its target table through the settings lookup, which reads through gDbSys instead of the
 * session's connection.
 */
#include "records/equip/equip_batch.h"

#include "app/busy_cursor.h"
#include "app/session.h"
#include "core/dates.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "data/record_ids.h"
#include "forms/field_values.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/equip/zjf_scratch.h"

#include <QStringList>
#include <cmath>
#include <limits>
#include <optional>

namespace mdlSystem {

namespace {

const QString kScrapped = QStringLiteral("已报废");
const QString kNotSubmitted = QStringLiteral("未提交/未通过");

QString batchText(const QVariant& v) {
    return mdlControl::ValueText(v);
}

} // namespace

// Picks candidates in SQL but decides the expiry in code, then updates by ID. Reading and updating
// share one transaction, so a failed batch also undoes the earlier ones.
void EquipAutoBF() {
    if (!gSession.DbConn) return;
    vdb::Vollex11Conn& conn = *gSession.DbConn;
    std::optional<BusyCursor> busy;
    // Held in an optional so that reset can end it before a message box opens, not at the end of
    // the function.
    busy.emplace();
    QStringList list;
    const bool done = ErrorBlock("mdlSystem", "EquipAutoBF", QString(), false, [&] {
        vdb::RunInTransaction(conn, [&] {
            vdb::RowsRead rows;
            if (!conn.ReadRows(
                    QStringLiteral(
                        "Select ID,Code,Name,BeginDate,UseYears From EquipMent Where BeginDate Is Not "
                        "Null And UseYears Is Not Null And UseState<>? Order By ID"),
                    {kScrapped}, &rows))
                vdb::RaiseDbError(conn);
            // The life is UseYears x 365 days (no leap days), ended when today is past it.
            const QDateTime today(mdlSystem::Today(), QTime(0, 0));
            QStringList ids;
            for (const auto& r : rows.rows) {
                const QDateTime begin = mdlControl::ParseDateValue(batchText(r[3]));
                if (!begin.isValid()) continue;
                // UseYears may be fractional, hence the milliseconds: 0.5 gives 182.5 days. From a
                // midnight start, 2 years give 730 days; on day 730 the two times are equal and
                // the asset stays, on day 731 it is scrapped.
                const double days = r[4].toDouble() * 365;
                if (!(begin.addMSecs(qint64(std::llround(days * 86400000.0))) < today)) continue;
                ids << QString::number(r[0].toLongLong());
                list << QStringLiteral("[") + batchText(r[1]) + QStringLiteral("]") + batchText(r[2]) +
                            QStringLiteral("\r");
            }
            // Batches keep the In list short: 1200 IDs run as 500, 500 and 200, and an empty list
            // runs no statement. The IDs can be joined as text because each was formed from an
            // integer.
            for (qsizetype i = 0; i < ids.size(); i += 500)
                conn.ExecuteOrRaise(QStringLiteral("Update EquipMent Set UseState=? Where ID In (") +
                                        ids.mid(i, 500).join(QLatin1Char(',')) + QLatin1Char(')'),
                                    {kScrapped});
        });
        return true;
    });
    busy.reset();
    // A failure is logged only.
    if (!done) return;
    if (list.isEmpty())
        MsgBox(QStringLiteral("无有效的报废资产信息！"), vbExclamation);
    else
        MsgBox(QStringLiteral("自动报废成功，共报废 %1个资产！\r").arg(list.size()) + list.join(QString()),
               vbExclamation);
}

// Rent is worked out afresh from JCDate and overwrites SumRent, so a second run on the same day
// gives the same figures instead of adding to them.
void EquipAutoCalcRent() {
    if (!gSession.DbConn) return;
    vdb::Vollex11Conn& conn = *gSession.DbConn;
    std::optional<BusyCursor> busy;
    busy.emplace();
    int count = 0;
    const bool done = ErrorBlock("mdlSystem", "EquipAutoCalcRent", QString(), false, [&] {
        vdb::RunInTransaction(conn, [&] {
            vdb::RowsRead rows;
            if (!conn.ReadRows(
                    QStringLiteral("Select M.DayRent,P.ObjID,P.ID,P.JCDate From v_EquipMent As M Inner Join "
                                   "Equip_IO As P On M.ID=P.ObjID Where P.ZCIOType=?"),
                    {QStringLiteral("借出")}, &rows))
                vdb::RaiseDbError(conn);
            const QDate today = mdlSystem::Today();
            for (const auto& r : rows.rows) {
                const QDateTime lent = mdlControl::ParseDateValue(batchText(r[3]));
                // Unlike the scrapping run, which passes over an unreadable date, this one stops:
                // the raise leaves the transaction and no rent of the run is kept.
                if (!lent.isValid())
                    vb::Err().Raise(vb::ErrNo::TypeMismatch,
                                    QStringLiteral("借出日期不正确：") + batchText(r[3]));
                // Calendar days count and the time of day is dropped: lent 10 days ago at 2.5 a
                // day gives 25, lent today gives 0.
                const double rent = double(lent.date().daysTo(today)) * mdlControl::VbVal(batchText(r[0]));
                conn.ExecuteOrRaise(QStringLiteral("Update Equip_IO Set SumRent=? Where ID=? And ObjID=?"),
                                    {rent, r[2], r[1]});
                ++count;
            }
        });
        return true;
    });
    busy.reset();
    // A failure is logged only.
    if (!done) return;
    if (count == 0)
        MsgBox(QStringLiteral("无有效的资产借出信息！"), vbExclamation);
    else
        MsgBox(QStringLiteral("自动计算日租金成功，共有 %1个资产！\r").arg(count), vbExclamation);
}

// Comes back with its defaults when gDbSys is not set, the query fails or no row has the ID, so
// callers must test the field they need, as the detail build does with tblName.
DBTblCodeInfo GetDBTblCodeInfo(long kind) {
    DBTblCodeInfo info;
    ErrorBlock("mdlSystem", "GetDBTblCodeInfo", kind, [&] {
        if (!gDbSys) return;
        vdb::RowsRead rows;
        if (!gDbSys->ReadRows(QStringLiteral("Select * From DBTblList Where ID=?"), {qlonglong(kind)},
                              &rows) ||
            rows.rows.isEmpty())
            return;
        const auto& r = rows.rows[0];
        const auto text = [&](const char* col) {
            const int i = rows.FieldIndex(QString::fromLatin1(col));
            return i >= 0 ? batchText(r[i]) : QString();
        };
        // The flag may be stored as a number or a word: 1 and TRUE switch it on, while 0, false
        // and empty text leave it off.
        info.AutoCode = mdlControl::VbVal(text("AutoCode")) != 0 ||
                        text("AutoCode").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        info.PreCode = text("PreCode");
        info.DateField = text("DateField");
        info.tblName = text("tblName");
        info.Format = text("Format");
    });
    return info;
}

static const QString kMadeTwiceText =
    QStringLiteral("只有未提交未审核状态才能做生成操作,切勿重复生成资产明细！");

// Checks first without the lock, so ordinary refusals do not hold up other sessions, and repeats
// the count under the lock before writing. A refusal sets told and returns true, which sets it
// apart from a failure, where no message is shown here.
void EquipAutoBuildFS(vgrid::FlexGrid* grid, long kind) {
    if (!grid || !gSession.DbConn) return;
    if (grid->Row() < grid->FixedRows()) return;
    vdb::Vollex11Conn& conn = *gSession.DbConn;
    std::optional<BusyCursor> busy;
    busy.emplace();
    QString statement;
    QString told;
    long n = 0;
    const bool done = ErrorBlock(
        "mdlSystem", "EquipAutoBuildFS", [&] { return statement; }, false,
        [&] {
            const int col = grid->ColIndex(QStringLiteral("ID"));
            if (col < 0)
                vb::Err().Raise(vb::ErrNo::ItemNotFound, QStringLiteral("the list has no ID column"));
            const long id = long(std::nearbyint(mdlControl::VbVal(grid->TextMatrix(grid->Row(), col))));
            if (id < 1) {
                told = QStringLiteral("请选定资产！");
                return true;
            }
            const QString table = GetDBTblCodeInfo(kind).tblName;
            if (table.isEmpty())
                vb::Err().Raise(vb::ErrNo::ItemNotFound,
                                QStringLiteral("no detail table of kind %1").arg(kind));
            vdb::RowsRead asset;
            if (!conn.ReadRows(
                    QStringLiteral(
                        "Select Amount,AuthStatus,ID,Code,Address,CKName From EquipMent Where ID=?"),
                    {qlonglong(id)}, &asset))
                vdb::RaiseDbError(conn);
            if (asset.rows.isEmpty())
                vb::Err().Raise(vb::ErrNo::NoCurrentRecord, QStringLiteral("no asset %1").arg(id));
            const auto& a = asset.rows[0];
            statement = QStringLiteral("Select * From ") + table + QStringLiteral(" Where 1=-1");
            // Detail rows once only: an asset that has them already is refused like a submitted one.
            const QString countStatement =
                QStringLiteral("Select Count(*) From ") + table + QStringLiteral(" Where ObjID=?");
            const QVariant existing = conn.Scalar(countStatement, {qlonglong(id)});
            if (!existing.isValid()) vdb::RaiseDbError(conn);
            if (batchText(a[1]) != kNotSubmitted || existing.toLongLong() > 0) {
                told = kMadeTwiceText;
                return true;
            }
            const QString code = batchText(a[3]);
            if (code.isEmpty()) {
                told = QStringLiteral("资产编码不能为空！");
                return true;
            }
            // Rounds to whole units; in the default rounding mode a half goes to the even number,
            // so 2.5 becomes 2 and 3.5 becomes 4.
            const double amount = std::nearbyint(mdlControl::VbVal(batchText(a[0])));
            if (!(amount >= 0)) { // negative, or no number at all
                told = QStringLiteral("无有效生成资产！");
                return true;
            }
            // The only bound is the detail rows' keys: every unit needs a whole-number ID of its own.
            const QString tooMany = QStringLiteral("资产数量过大，明细编号将超出范围，无法生成资产明细！");
            if (amount > double(std::numeric_limits<int>::max())) {
                told = tooMany;
                return true;
            }
            n = long(amount);
            // A plain return from the transaction body ends it with no rows written; these flags
            // carry the reason out to the message.
            bool madeMeanwhile = false, keysShort = false;
            vdb::RunInTransaction(conn, [&] {
                // The lock has to come before both the count and the new ID, or two sessions could
                // each see no rows and take the same first ID.
                if (!conn.LockForNewID(table)) vdb::RaiseDbError(conn);
                // Asked again under the lock: another session may have made them since the check above.
                const QVariant made = conn.Scalar(countStatement, {qlonglong(id)});
                if (!made.isValid()) vdb::RaiseDbError(conn);
                if (made.toLongLong() > 0) {
                    madeMeanwhile = true;
                    return;
                }
                const int first = mdlIndex::GetNewID(conn, table);
                // Computed in 64 bits, as the sum can pass the int range. With first 2147483600,
                // 48 rows end exactly at 2147483647 and pass; 49 do not.
                if (qint64(first) + n - 1 > std::numeric_limits<int>::max()) {
                    keysShort = true;
                    return;
                }
                mdlRpt::BulkRowInserter rows(
                    conn, table,
                    {"ID", "Code", "BarCode", "Address", "CKName", "Amount", "ObjID", "LYType", "DBState"});
                // IDs run on from first, and the values follow the order of the column names
                // above. The bar code is the asset code plus k padded to at least three digits: A1
                // gives A1001, A1002 and, for k = 1000, A11000.
                for (long k = 1; k <= n; ++k)
                    rows.Add({qlonglong(first + k - 1), code,
                              code + QStringLiteral("%1").arg(k, 3, 10, QLatin1Char('0')), batchText(a[4]),
                              batchText(a[5]), 1, qlonglong(id), QStringLiteral("入库"),
                              QStringLiteral("调拨中")});
                rows.Flush();
            });
            told = madeMeanwhile ? kMadeTwiceText
                   : keysShort   ? tooMany
                                 : QStringLiteral("自动生成，共有 %1个资产！\r").arg(n);
            return true;
        });
    busy.reset();
    // A failure is logged only.
    if (done) MsgBox(told, vbExclamation);
}

QVariant ProcSendMsg(vgrid::FlexGrid*, vdb::Recordset*) {
    BusyCursor busy;
    return {};
}

} // namespace mdlSystem
