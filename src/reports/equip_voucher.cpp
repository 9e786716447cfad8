/*
 * Prints the selected rows of a grid as one voucher. PrintPreviewGrid checks the rows against each
 * other and the template, then either reuses the CWCode they share or has BuildEquipLSM write an
 * Equip_LSM row and stamp its code on the records. The writing and the reading of the print data
 * share one transaction on gSession.DbConn, and only after it does the grid receive the code and
 * the job go to the preview. kVoucherKinds decides which record kinds can be printed and where
 * their data lies.
 */
#include "reports/equip_voucher.h"

#include "app/main_window_link.h"
#include "app/session.h"
#include "app/sys_db.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "data/record_ids.h"
#include "forms/field_values.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"
#include "records/equip/equip_amounts.h"
#include "records/records_links.h"
#include "reports/frm_preview.h"
#include "security/perm_check.h"

#include <QDateTime>
#include <QFileInfo>

namespace mdlRpt {

namespace {

// The view is read for totals and print rows, and the table receives the CWCode. amount and price
// are SQL aggregates placed in the Select as they stand, so they may name only columns of that
// view.
struct VoucherKind {
    long kind;
    const char* table;
    const char* view;
    const char* amount;
    const char* price;
};

// A kind absent from this list is refused by both EquipVoucherSource and BuildEquipLSM. Kind 6094
// reads its table directly, so both names are the same.
const VoucherKind kVoucherKinds[] = {
    {5101, "EquipMent", "v_EquipMentEx", "Sum(AmountDJ)", "Sum(AmountDJ*Price)"},
    {5106, "EquipMent", "v_EquipMentEx", "Sum(AmountDJ)", "Sum(AmountDJ*Price)"},
    {5102, "Equip_ZCIO", "v_Equip_ZCIO", "Sum(AmountEx)", "Sum(AmountEx*Price)"},
    {5103, "Equip_ZCIO", "v_Equip_ZCIO", "Sum(AmountEx)", "Sum(AmountEx*Price)"},
    {5105, "Equip_ZCCZ", "v_Equip_ZCCZ", "Sum(AmountEx)", "Sum(SumP)"},
    {5107, "Equip_ZCBG", "v_Equip_ZCBG", "Sum(AmountEx)", "Sum(SumP)"},
    {6094, "Equip_FS", "Equip_FS", "Sum(AmountEx)", "Sum(AmountEx*Price)"},
};

const VoucherKind* FindVoucherKind(long kind) {
    for (const VoucherKind& k : kVoucherKinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

// A refusal: its description is the message the user reads.
class VoucherRefusal : public vb::VbError {
public:
    explicit VoucherRefusal(const QString& text) : vb::VbError(vb::ErrNo::InvalidArgument, text) {}
};
[[noreturn]] void VoucherRefuse(const QString& text) {
    throw VoucherRefusal(text);
}

// IDs 3 and 8 give "3,8". An empty list gives empty text, which "In ()" cannot take, so
// BuildEquipLSM refuses an empty list before it gets here.
QString VoucherIdList(const QList<qint64>& ids) {
    QStringList parts;
    for (qint64 id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

// Through the records' print link, which the program fills with the preview window.
void showVoucherJob(const RecordPrintJob& job) {
    if (const auto& link = mdlLinks::Records().printPreview)
        link(mdlMainWnd::Owner(), job);
    else
        PrintPreviewJob(mdlMainWnd::Owner(), job);
}

QString VoucherText(const QVariant& v) {
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

} // namespace

// On false, table and view are left as they were.
bool EquipVoucherSource(long kind, QString& table, QString& view) {
    const VoucherKind* k = FindVoucherKind(kind);
    if (!k) return false;
    table = QString::fromLatin1(k->table);
    view = QString::fromLatin1(k->view);
    return true;
}

// Writes the voucher row, stamps its code on the records and returns the code. It opens no
// transaction itself, so the caller must hold one: otherwise a failing second statement would
// leave a voucher no record points to. table and view go into the SQL as text and must be the pair
// EquipVoucherSource gives for kind. With a null conn, gSession.DbConn must be open.
QString BuildEquipLSM(long kind, const QString& view, const QString& table, const QList<qint64>& ids,
                      vdb::Vollex11Conn* conn) {
    const VoucherKind* k = FindVoucherKind(kind);
    if (!k || ids.isEmpty()) VoucherRefuse(QStringLiteral("没有可以打印的记录"));
    vdb::Vollex11Conn& db = conn ? *conn : *gSession.DbConn;
    QString caption, tblName;
    // The caption and table name are optional: without gDbSys or a matching row they stay empty
    // and the voucher is still made.
    if (gDbSys) {
        auto list = gDbSys->OpenOrRaise(QStringLiteral("Select * From DBTblList Where GridType=?"),
                                        {qlonglong(kind)});
        if (list && !list->EOF_()) {
            caption = VoucherText(list->Value(QStringLiteral("Caption")));
            tblName = VoucherText(list->Value(QStringLiteral("tblName")));
        }
    }
    const bool change = table.compare(QLatin1String("Equip_ZCBG"), Qt::CaseInsensitive) == 0;
    // The same list serves Select and Group By, so each result row stands for one combination of
    // these columns. Equip_ZCBG adds the old departments to it.
    const QString columns =
        change ? QStringLiteral("EquipAddType,LYType, OldDepartMent,OldUseDepartMent, "
                                "DepartMent,UseDepartMent,AccountType,LBSubject")
               : QStringLiteral("EquipAddType,LYType, DepartMent,UseDepartMent,AccountType,LBSubject");
    // The IDs are whole numbers: the list cannot carry anything else into the statement.
    auto sums = db.OpenOrRaise(QStringLiteral("Select ") + columns + QStringLiteral(", ") +
                               QString::fromLatin1(k->amount) + QStringLiteral(" As TotalAmount, ") +
                               QString::fromLatin1(k->price) + QStringLiteral(" As TotalPrice From ") + view +
                               QStringLiteral(" Where ID In (") + VoucherIdList(ids) +
                               QStringLiteral(") Group By ") + columns);
    if (!sums || sums->EOF_()) VoucherRefuse(QStringLiteral("选中的记录在数据库中不存在，不能生成流水码！"));
    // The grouping is the consistency check: two records that differ only in DepartMent form two
    // groups and are refused. With one group left, its values hold for all the records found.
    if (sums->RecordCount() > 1)
        VoucherRefuse(QStringLiteral("选中的记录来源、使用部门或经费科目不一致，不能在一张凭证上打印！"));
    auto text = [&](const char* c) { return VoucherText(sums->Value(QString::fromLatin1(c))); };
    const double price = mdlControl::VbVal(text("TotalPrice"));
    const double amount = mdlControl::VbVal(text("TotalAmount"));
    const QString source = text("EquipAddType"), ly = text("LYType");
    // The price goes into one main column and one subdivision. A price of 500 with source 上级调拨 and
    // type 供应部队 puts 500 in TotalPrice1 and TotalPrice11 and 0 in the other four; a source that is
    // neither of the two leaves all six at 0.
    const bool up = source == QStringLiteral("上级调拨"), self = source == QStringLiteral("本级自筹");
    const bool army = ly == QStringLiteral("供应部队");

    // The voucher's ID is taken under the table's lock and written with the row: it is the row's own.
    if (!db.LockForNewID(QStringLiteral("Equip_LSM"))) vdb::RaiseDbError(db);
    const int id = mdlIndex::GetNewID(db, QStringLiteral("Equip_LSM"));
    // The code is the row's ID as text: ID 57 gives CWCode "57".
    const QString code = QString::number(id);
    // The values are bound by position, so their order must follow the column list of the Insert
    // below.
    const QVariantList values = {
        id,
        gSession.UserName,
        QDateTime::currentDateTime(),
        qlonglong(kind),
        caption,
        tblName,
        VoucherIdList(ids),
        code,
        amount,
        price,
        up ? price : 0.0,
        self ? price : 0.0,
        up && army ? price : 0.0,
        up && !army ? price : 0.0,
        self && army ? price : 0.0,
        self && !army ? price : 0.0,
        source,
        ly,
        text("DepartMent"),
        text("UseDepartMent"),
        text("AccountType"),
        text("LBSubject"),
        change ? text("OldDepartMent") : QString(),
        change ? text("OldUseDepartMent") : QString(),
    };
    if (!db.ExecuteP(
            QStringLiteral(
                "Insert Into Equip_LSM (ID,BillMan,BillDate,DBID,OrderCaption,tblName,ObjIDList,CWCode,"
                "TotalAmount,TotalPrice,TotalPrice1,TotalPrice2,TotalPrice11,TotalPrice12,"
                "TotalPrice21,TotalPrice22,EquipAddType,LYType,DepartMent,UseDepartMent,AccountType,"
                "LBSubject,OldDepartMent,OldUseDepartMent) Values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
                "?,?,?,?)"),
            values))
        vdb::RaiseDbError(db);
    // This code is the link between records and voucher: a later print finds it in the rows and
    // reuses the voucher.
    if (!db.ExecuteP(QStringLiteral("Update ") + table + QStringLiteral(" Set CWCode=? Where ID In (") +
                         VoucherIdList(ids) + QStringLiteral(")"),
                     {code}))
        vdb::RaiseDbError(db);
    return code;
}

// Mode 1 opens the template's design, mode 2 makes a workbook and other modes a preview.
// directToPrint counts in mode 0 only.
void PrintPreviewGrid(long kind, vgrid::FlexGrid* grid, long msgID, const QString& templateFile, int mode,
                      int directToPrint) {
    // Lives outside the block and is captured by reference, so the error report gets the statement
    // set last.
    QString lastSql;
    ErrorBlock(
        "mdlRpt", "PrintPreviewGrid", [&] { return lastSql; },
        [&] {
            if (mdlSystem::IsOperDeniedMsg(msgID, 7)) return;
            // Checked where the voucher is handed to the preview: a design opens nothing else first,
            // a print has made its voucher by then.
            auto templateMissing = [&] {
                if (QFileInfo::exists(templateFile)) return false;
                MsgBox(QStringLiteral("报表文件[") + templateFile +
                           QStringLiteral("]不存在，请在样式设计中选择相应的报表文件！"),
                       vbExclamation);
                return true;
            };
            RecordPrintJob job;
            job.templateFile = templateFile;
            // A design needs only the template, so it works without a grid, a selection or a known
            // kind.
            if (mode == 1) {
                if (templateMissing()) return;
                job.viewType = RecordPrintJob::Design;
                showVoucherJob(job);
                return;
            }
            QString table, view;
            if (!EquipVoucherSource(kind, table, view)) {
                // A kind without voucher tables has nothing to build: logged, nothing said.
                mdlFile::WriteErrorLog("mdlRpt", QStringLiteral("PrintPreviewGrid"), QString(),
                                       QStringLiteral("记录类型%1没有凭证").arg(kind));
                return;
            }
            if (!grid || !gSession.DbConn) return;
            const int n = grid->SelectedRows();
            if (n < 1) {
                MsgBox(QStringLiteral("请先选中要打印的记录！"), vbExclamation);
                return;
            }
            if (MsgBox(QStringLiteral("请确认是打印单挑还是打印多条，如果打印多条，可以选中多条,"
                                      "单页每次打印最多8条，确信打印吗？"),
                       vbQuestion + vbOKCancel) != vbOK)
                return;
            // Up to six rows need one confirmation, seven or eight a second one, and more than
            // eight end at the next check.
            if (n > 6 &&
                MsgBox(QStringLiteral(
                           "选中超过6条记录，可能导致一页无法打印，请选中不要超过6条记录,确信要打印吗?"),
                       vbQuestion + vbOKCancel) != vbOK)
                return;
            if (n > 8) {
                MsgBox(QStringLiteral("选中超过8条记录，请选中不要超过8条记录!"), vbInformation);
                return;
            }
            auto col = [&](const char* key) { return grid->ColIndex(QString::fromLatin1(key)); };
            // A missing column reads as empty text, like an empty cell. Where the difference
            // matters, need must be called first, which throws instead.
            auto cell = [&](int r, const char* key) {
                const int c = col(key);
                return c < 0 ? QString() : grid->TextMatrix(r, c);
            };
            auto need = [&](const char* key) {
                if (col(key) < 0)
                    throw vb::VbError(vb::ErrNo::ItemNotFound,
                                      QStringLiteral("网格中没有列 ") + QString::fromLatin1(key));
            };
            need("CWCode");
            // The name without folder and last suffix, which the template rules below compare.
            const QString base = QFileInfo(templateFile).completeBaseName();
            QString keptEquipType, keptIOType;
            // The first pass judges each row by itself, before any comparison between rows. For
            // kind 5101 it leaves the last row's types in keptEquipType and keptIOType, which the
            // second pass starts from.
            for (int i = 0; i < n; ++i) {
                const int r = grid->SelectedRow(i);
                // Kinds 5107 and 6094 print without the approval status, so their grid need not
                // have an AuthStatus column.
                if (kind != 5107 && kind != 6094) {
                    need("AuthStatus");
                    if (cell(r, "AuthStatus") != QStringLiteral("办理审结")) {
                        MsgBox(QStringLiteral("还未通过最后审批，暂时不能打印！"), vbExclamation);
                        return;
                    }
                }
                if (kind != 5101) continue;
                need("EquipType");
                keptEquipType = cell(r, "EquipType");
                // Without this column the template rules are skipped and keptIOType stays empty.
                if (col("ZCIOType") < 0) continue;
                keptIOType = cell(r, "ZCIOType");
                QString refusal;
                // This template takes only rows with ZCIOType 直接领用 whose EquipType is not 固定资产. A
                // template with 固定资产 in its name refuses 库存物资, and other templates are not
                // restricted here.
                if (base == QStringLiteral("库存物资直接领用单")) {
                    if (keptIOType != QStringLiteral("直接领用"))
                        refusal = QStringLiteral(
                            "资产明细这里只能打印库存物资直接领用单，出入库状态为【直接领用】才能打印！");
                    else if (keptEquipType == QStringLiteral("固定资产"))
                        refusal = QStringLiteral("库存物资才能打印库存物资直接领用单，资产类型必须为【固定资"
                                                 "产】，请在右上角选择固定资产减少报表！");
                } else if (base.contains(QStringLiteral("固定资产")) &&
                           keptEquipType == QStringLiteral("库存物资")) {
                    refusal = QStringLiteral("库存物资只能选择库存物资直接领用单，资产类型必须为【固定资产】"
                                             "，请在右上角选择固定资产减少报表！");
                }
                if (!refusal.isEmpty()) {
                    MsgBox(refusal, vbExclamation);
                    return;
                }
            }
            // Columns whose values have to agree across the selection, each with the message shown
            // when they do not. A column the grid lacks is skipped.
            struct Check {
                const char* key;
                const char* message;
            } const checks[] = {
                {"EquipType", "选定的包含库存物资和固定资产，不能混合在一起打印！"},
                {"DepartMent", "必须是同一个部门才能在一起打印，不同部门的不能混合在一起打印！"},
                {"ZCIOType", "选定的库存物资必须是都是直接领用或者都是入库的，不能混合在一起打印！"},
                {"LBSubject", "选定的库存物资列报经费科目必须一致才能一起打印！"},
                {"AccountType", "选定的库存物资经费管理部门必须一致才能一起打印！"},
                {"EquipAddType", "选定的库存物资资产来源必须一致才能一起打印！"},
            };
            QHash<QString, QString> kept;
            // For kind 5101 the comparison starts from the last row's value: with 库存物资 first and
            // 固定资产 last, the first row already differs and is refused. For other kinds the seed is
            // empty and the first row sets the value.
            kept.insert(QStringLiteral("EquipType"), keptEquipType);
            kept.insert(QStringLiteral("ZCIOType"), keptIOType);
            QList<qint64> ids;
            QString code;
            for (int i = 0; i < n; ++i) {
                const int r = grid->SelectedRow(i);
                for (const Check& c : checks) {
                    if (col(c.key) < 0) continue;
                    const QString key = QString::fromLatin1(c.key), value = cell(r, c.key);
                    QString& k = kept[key];
                    // An empty kept value accepts what follows, but a filled one does not accept
                    // an empty cell: "" then "A" passes, "A" then "" is refused.
                    if (!k.isEmpty() && k != value) {
                        MsgBox(QString::fromUtf8(c.message), vbExclamation);
                        return;
                    }
                    // ZCIOType keeps its seed, so it is compared only where the first pass filled
                    // it, which is for kind 5101.
                    if (key != QLatin1String("ZCIOType")) k = value;
                    // Agreement is not enough here: rows of kind 5101 that all lack an AccountType
                    // would pass the comparison above.
                    if (kind == 5101 && key == QLatin1String("AccountType") && value.isEmpty()) {
                        MsgBox(QStringLiteral("选定的库存物资经费管理部门不能为空，为空则不能打印！"),
                               vbExclamation);
                        return;
                    }
                }
                // Rows without a voucher ahead of rows with one print that voucher; the other order is refused.
                const QString rowCode = cell(r, "CWCode");
                if (!code.isEmpty() && rowCode != code) {
                    MsgBox(QStringLiteral("同一个流水码才能一起打印，不同部门的不能混合在一起打印！流水码[") +
                               code + QLatin1Char(',') + rowCode + QLatin1Char(']'),
                           vbExclamation);
                    return;
                }
                code = rowCode;
                need("ID");
                ids << qint64(mdlControl::VbVal(cell(r, "ID")));
            }

            vdb::Vollex11Conn& db = *gSession.DbConn;
            const int objCol = col("ObjID");
            // Recorded now because code is filled inside the transaction, after which a new
            // voucher could not be told from a reused one.
            const bool made = code.isEmpty();
            try {
                vdb::RunInTransaction(db, [&] {
                    // BuildEquipLSM is given no connection and falls back to gSession.DbConn, the
                    // same one as db. Should db ever differ, it has to be passed, or the voucher
                    // would be written outside this transaction.
                    if (made) code = BuildEquipLSM(kind, view, table, ids);
                    // Amounts are recalculated for reused vouchers too. One failure throws, which
                    // also undoes a voucher just made.
                    if (objCol >= 0)
                        for (int i = 0; i < n; ++i) {
                            const long objID =
                                long(mdlControl::VbVal(grid->TextMatrix(grid->SelectedRow(i), objCol)));
                            if (!mdlDoc::CalcEquipSBAmount(objID, kind))
                                throw vb::VbError(vb::ErrNo::InvalidArgument,
                                                  QStringLiteral("设备数量重算失败"));
                        }
                    // The print's reads belong to the work: one failing after the commit would leave a
                    // voucher made and coded that the user was never shown.
                    lastSql = QStringLiteral("Select * From Equip_LSM Where CWCode=?");
                    job.main = db.OpenOrRaise(lastSql, {code});
                    // The detail is read by code and not by the selected IDs: if a voucher covers
                    // records 3, 5 and 8 and only 5 is selected, all three are printed. Kind 6094
                    // gets an AmountDJ column computed from AmountEx.
                    lastSql = (kind == 6094 ? QStringLiteral("Select *,AmountEx*1 As AmountDJ From ")
                                            : QStringLiteral("Select * From ")) +
                              view + QStringLiteral(" Where CWCode=? Order By DepartMent, LBSubject");
                    job.detail = db.OpenOrRaise(lastSql, {code});
                });
            } catch (const VoucherRefusal& e) {
                // This handler must stand ahead of the one for vb::VbError, its base class, or a
                // refusal would be logged without the user being told.
                MsgBox(e.Description(), vbExclamation);
                return;
            } catch (const vb::VbError& e) {
                // A failure is logged and nothing is said; what was written is undone.
                mdlFile::WriteErrorLog("mdlRpt", QStringLiteral("PrintPreviewGrid"), lastSql,
                                       e.Description());
                return;
            }
            // The grid is changed only after the transaction has succeeded, so it does not show a
            // code that was rolled back.
            if (made)
                for (int i = 0; i < n; ++i)
                    grid->SetTextMatrix(grid->SelectedRow(i), col("CWCode"), code);
            if (templateMissing()) return;
            if (!job.detail) job.detail = job.main;
            job.viewType = mode == 2 ? RecordPrintJob::Workbook : RecordPrintJob::Preview;
            job.direct = mode == 0 && directToPrint != 0;
            showVoucherJob(job);
        });
}

// Calls through this link run in mode 0 without direct printing, so they end in the preview. It
// has to run before the link is first used.
void InstallVoucherLinks() {
    mdlLinks::Records().printPreviewGrid = [](int gridType, vgrid::FlexGrid* grid, long msgID,
                                              const QString& file) {
        PrintPreviewGrid(gridType, grid, msgID, file, 0, 0);
    };
}

} // namespace mdlRpt
