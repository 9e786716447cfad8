// The check of an outbound line against its warehouse's stock before the bill is saved.
#include "stock/stock_sums.h"

#include "app/sys_parms.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "core/text_convert.h"
#include "platform/db/vollex11_conn.h"

namespace mdlMtl {

namespace {

// The quantity the bill's lines before this one take of the same material (all others when the line
// is not in the list).
double earlierBillAmount(const clsMtl& line, const QVector<MtlPtr>& billLines) {
    double sum = 0;
    const QString code = line.Code.toCaseFolded();
    for (const MtlPtr& other : billLines) {
        if (!other) continue;
        if (other.get() == &line) break;
        if (other->Code.toCaseFolded() == code) sum += other->Amount;
    }
    return sum;
}

} // namespace

bool NegativeStockSkipsType(int mtlType) {
    return mtlType == 1 || mtlType == 2 || mtlType == 6;
}

QString NegativeStockText(const QString& code, const QString& name, const QString& warehouse, double stock,
                          double after) {
    using mdlConvert::NumberText;
    const QString cr = QStringLiteral("\r");
    return QStringLiteral("  商品[") + code + QStringLiteral("  ") + name + QStringLiteral("]在仓库 [") +
           warehouse + QStringLiteral("]中当前库存为 [ ") + NumberText(stock) +
           QStringLiteral("],将出现负库存") + NumberText(after) + QStringLiteral("小于零!") + cr + cr +
           QStringLiteral(
               " 因为您在系统选项中设置了不允许零库存出库,整张单据将无法保存，请您先增加该商品库存再做出库"
               "操作！") +
           cr + cr +
           QStringLiteral("您可以在【系统维护】-【系统选项】中的【常规】设置中 【仓库选项设置】中设置 "
                          "是否允许负库存出库！");
}

namespace {

// The option by the first stored row of its code (none: no row), as when the session loads the
// options. Text that is no number leaves the option as the session has it; a number, set on any
// computer, becomes the session's too.
bool negativeStockAllowedBy(const std::optional<QVariant>& first) {
    if (!first) return false;
    const std::optional<qint32> n = mdlConvert::WholeOf(first->isNull() ? QString() : first->toString());
    if (n) gParms.AllowZeroKC = *n;
    return n ? *n != 0 : gParms.AllowZeroKC != 0;
}

} // namespace

bool NegativeStockAllowedOrRaise(vdb::Vollex11Conn& conn) {
    vdb::RowsRead read;
    if (!conn.ReadRows(
            QStringLiteral("Select Value From Pub_ParmSet Where Code=? And ParentID>=0 Order By ID"),
            {QStringLiteral("AllowZeroKC")}, &read))
        vdb::RaiseDbError(conn);
    return negativeStockAllowedBy(read.rows.isEmpty() ? std::nullopt
                                                      : std::optional<QVariant>(read.rows.first().value(0)));
}

namespace {

// Bound values a statement takes at most for its IN list.
constexpr int kStockCheckCodesPerRead = 500;

// Codes compare without ASCII case on both engines (text columns are NOCASE and citext); a code with
// another cased letter is read alone, where the engines fold differently.
QString stockCheckKey(const QString& code) {
    QString key = code;
    for (QChar& ch : key) {
        if (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')) ch = QChar(ch.unicode() + 32);
    }
    return key;
}

bool stockCheckBatches(const QString& code) {
    for (const QChar ch : code)
        if (ch.unicode() > 127 && (ch.toLower() != ch || ch.toUpper() != ch)) return false;
    return true;
}

// The stock and limits of every material of billLines in the warehouse, a few statements whatever
// the number of lines.
void readStockCheck(vdb::Vollex11Conn& conn, const QString& warehouse, const QString& billCode,
                    const QVector<MtlPtr>& billLines, StockCheckReads& reads, QString& statement) {
    reads = StockCheckReads{};
    reads.warehouse = warehouse;
    reads.billCode = billCode;
    QStringList codes;
    for (const MtlPtr& l : billLines)
        if (l && !l->Code.isEmpty() && stockCheckBatches(l->Code) &&
            !reads.codes.contains(stockCheckKey(l->Code))) {
            reads.codes.insert(stockCheckKey(l->Code));
            codes << l->Code;
        }
    // One statement a chunk of codes: the stock (part 0), the limits (part 1) and, with the first
    // chunk, the negative-stock option (part 2), each part in the order of its rows' IDs.
    for (qsizetype at = 0; at < codes.size(); at += kStockCheckCodesPerRead) {
        const QStringList part = codes.mid(at, kStockCheckCodesPerRead);
        const QString in = QStringList(part.size(), QStringLiteral("?")).join(QLatin1Char(','));
        QVariantList params{warehouse, billCode};
        params << QVariantList(part.begin(), part.end()) << warehouse;
        params << QVariantList(part.begin(), part.end());
        statement = QStringLiteral("Select 0 As Part, CLCode, Sum(Amount*IOType) As SumAmount, 0 As DownAmount, 0 "
                                   "As ID From v_cjio Where CkName=? And BillCode<>? And CLCode In (") +
                    in +
                    QStringLiteral(") Group By CLCode Union All Select 1, CLCode, UpAmount, DownAmount, ID From "
                                   "JXC_CKCJB Where CKName=? And CLCode In (") +
                    in + QStringLiteral(")");
        if (at == 0) {
            statement += QStringLiteral(" Union All Select 2, Value, 0, 0, ID From Pub_ParmSet Where Code=? And "
                                        "ParentID>=0");
            params << QStringLiteral("AllowZeroKC");
        }
        statement += QStringLiteral(" Order By 1, 5");
        vdb::RowsRead read;
        if (!conn.ReadRows(statement, params, &read)) vdb::RaiseDbError(conn);
        std::optional<QVariant> option;
        for (const auto& row : read.rows) {
            const int kind = row[0].toInt();
            if (kind == 2) {
                if (!option) option = row[1];
                continue;
            }
            const QString key = stockCheckKey(row[1].toString());
            if (kind == 0)
                reads.stock.insert(key, row[2].toDouble());
            else if (!reads.limits.contains(key)) // the oldest row of a material, as the single read takes it
                reads.limits.insert(key, {row[2].toDouble(), row[3].toDouble()});
        }
        if (at == 0) reads.negativeAllowed = negativeStockAllowedBy(option);
    }
    reads.loaded = true;
}

bool checkStockLine(const QString& warehouse, clsMtl& line, int ioType, const QVector<MtlPtr>& billLines,
               StockCheckReads* reads) {
    if (ioType == 1) return true;
    QString statement;
    return ErrorBlock(
        "mdlMtl", "IsValidMtlEx", [&] { return statement; }, false,
        [&] {
            vdb::Vollex11Conn& conn = stocksql::StockConnOrRaise();
            if (reads && (!reads->loaded || reads->warehouse != warehouse || reads->billCode != line.BillCode))
                readStockCheck(conn, warehouse, line.BillCode, billLines, *reads, statement);
            double stock = 0, up = 0, down = 0;
            const QString key = stockCheckKey(line.Code);
            if (reads && reads->codes.contains(key)) {
                stock = reads->stock.value(key);
                const auto limit = reads->limits.value(key);
                up = limit.first;
                down = limit.second;
            } else {
                statement = QStringLiteral("Select Sum(Amount*IOType) as SumAmount From v_cjio Where CkName=? "
                                           "And CLCode=? And BillCode <>?");
                vdb::RowsRead saved;
                if (!conn.ReadRows(statement, {warehouse, line.Code, line.BillCode}, &saved))
                    vdb::RaiseDbError(conn);
                stock = saved.rows.isEmpty() ? 0 : saved.rows[0][0].toDouble();

                statement = QStringLiteral("Select UpAmount, DownAmount From JXC_CKCJB Where CKName =? And "
                                           "CLCode =? Order By ID");
                vdb::RowsRead limits;
                if (!conn.ReadRows(statement, {warehouse, line.Code}, &limits)) vdb::RaiseDbError(conn);
                up = limits.rows.isEmpty() ? 0 : limits.rows[0][0].toDouble();
                down = limits.rows.isEmpty() ? 0 : limits.rows[0][1].toDouble();
            }

            line.CurCkSumAmount = stock + ioType * (earlierBillAmount(line, billLines) + line.Amount);
            line.UpAmount = up;
            line.DownAmount = down;
            const QString warn = line.GetWarnMsg(warehouse);
            // The option as stored now: another computer may have changed it since this session read
            // it (once per run of checks).
            if (!NegativeStockSkipsType(line.MtlType) && line.CurCkSumAmount < 0) {
                bool allowed = false;
                if (reads && reads->negativeAllowed) {
                    allowed = *reads->negativeAllowed;
                } else {
                    allowed = NegativeStockAllowedOrRaise(conn);
                    if (reads) reads->negativeAllowed = allowed;
                }
                if (!allowed) {
                    MsgBox(NegativeStockText(line.Code, line.name, warehouse, stock, line.CurCkSumAmount),
                           vbExclamation);
                    return false;
                }
            }
            if (!warn.isEmpty()) MsgBox(warn, vbExclamation);
            return true;
        });
}

} // namespace

bool IsValidMtlEx(const QString& warehouse, clsMtl& line, int ioType, const QVector<MtlPtr>& billLines) {
    return checkStockLine(warehouse, line, ioType, billLines, nullptr);
}

bool IsValidMtlEx(const QString& warehouse, clsMtl& line, int ioType, const QVector<MtlPtr>& billLines,
                  StockCheckReads& reads) {
    return checkStockLine(warehouse, line, ioType, billLines, &reads);
}

} // namespace mdlMtl
