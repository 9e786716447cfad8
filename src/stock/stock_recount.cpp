// The recount of the stored stock rows: set-based over many (warehouse, material) pairs, inside the
// caller's transaction, so that an order's save recounts all its pairs with a handful of statements.
#include "stock/stock_sums.h"

#include "app/session.h"
#include "data/record_ids.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"

#include <QSet>

namespace mdlMtl {

namespace stocksql {

// Recomputes the stored amounts in JXC_CKCJB from the lines of the view v_cjkc. The pairs are
// first cleaned of repeats; then recountOrRaise merges the stored rows to one per pair, rewrites
// the kept rows, and sums apart the pairs that have no row. The entry points at the end differ in
// whether they test the order kind, who opens the transaction and whether missing rows are added.
// SQL picks rows by two loose lists, so results are matched back in memory by PairKey. Database
// failures raise instead of coming back as a result.
vdb::Vollex11Conn& StockConnOrRaise() {
    if (!gSession.DbConn) vb::Err().Raise(91, QStringLiteral("帐套数据库未打开"));
    return *gSession.DbConn;
}

// The separator keeps the two parts apart: without it, warehouse "ab" with code "c" and warehouse
// "a" with code "bc" would both give "abc". Nothing is trimmed here, so a padded warehouse name
// gives another key than the trimmed one.
QString PairKey(const QString& ckName, const QString& clCode) {
    return ckName.toCaseFolded() + QChar(0x1f) + clCode.toCaseFolded();
}

// Needs from < to, since an empty range would leave both In lists without a placeholder; the batch
// loops keep to that. Three pairs (A,1), (A,2), (B,1) bind two codes and two warehouses, four
// values instead of six. wanted is refilled on each call, while params only grows.
QString PairCondition(const QVector<StockPair>& pairs, int from, int to, QVariantList& params,
                      QSet<QString>& wanted) {
    wanted.clear();
    QSet<QString> codes, warehouses;
    QVariantList codeValues, ckValues;
    for (int i = from; i < to; ++i) {
        wanted.insert(PairKey(pairs[i].CKName, pairs[i].CLCode));
        if (!codes.contains(pairs[i].CLCode.toCaseFolded())) {
            codes.insert(pairs[i].CLCode.toCaseFolded());
            codeValues << pairs[i].CLCode;
        }
        if (!warehouses.contains(pairs[i].CKName.toCaseFolded())) {
            warehouses.insert(pairs[i].CKName.toCaseFolded());
            ckValues << pairs[i].CKName;
        }
    }
    // Codes go before warehouses because the placeholders in the returned text stand in that
    // order. Streaming a list into a list of the same type appends its elements, not the list as
    // one value.
    params << codeValues << ckValues;
    auto marks = [](qsizetype n) { return QStringList(n, QStringLiteral("?")).join(QLatin1Char(',')); };
    return QStringLiteral("(CLCode In (") + marks(codeValues.size()) + QStringLiteral(") And CKName In (") +
           marks(ckValues.size()) + QStringLiteral("))");
}

// The pairs must be distinct: a pair repeated in a later batch would be read again and added
// twice. With 450 pairs the loop runs three statements, for 200, 200 and 50. A pair without lines
// gets no entry, so it is read with value(), which gives 0.
QHash<QString, double> StockSumsOrRaise(vdb::Vollex11Conn& conn, const QString& view,
                                        const QVector<StockPair>& pairs, const QString& leaveOutBill) {
    QHash<QString, double> sums;
    for (int from = 0; from < pairs.size(); from += kPairsPerStatement) {
        const int to = std::min<int>(pairs.size(), from + kPairsPerStatement);
        QVariantList params;
        QSet<QString> wanted;
        QString sql = QStringLiteral("Select CKName, CLCode, Sum(Amount*IOType) As SumAmount From ") + view +
                      QStringLiteral(" Where ") + PairCondition(pairs, from, to, params, wanted);
        if (!leaveOutBill.isEmpty()) {
            // This placeholder follows those of the pair condition, so its value has to be
            // appended after theirs.
            sql += QStringLiteral(" And BillCode<>?");
            params << leaveOutBill;
        }
        sql += QStringLiteral(" Group By CKName, CLCode");
        vdb::RowsRead rows;
        if (!conn.ReadRows(sql, params, &rows)) vdb::RaiseDbError(conn);
        // Rows of pairs nobody asked for are dropped here. Names that differ only in case share
        // one key, so their sums are added; a plain assignment would keep just the last.
        for (const auto& row : rows.rows)
            if (const QString key = PairKey(row[0].toString(), row[1].toString()); wanted.contains(key))
                sums[key] += row[2].toDouble();
    }
    return sums;
}

} // namespace stocksql

using namespace stocksql;

// Both ends count: 21 and 59 recount, 20 and 60 do not. Only the two UpdateCKAmountByMtl overloads
// ask this; the other recounts run for whatever pairs they get.
bool StockKindRecounts(int orderType) {
    return orderType == 0 || (orderType >= 21 && orderType <= 59);
}

namespace {

// The pairs trimmed, without blanks codes and repeats, in the order given.
QVector<StockPair> distinctStockPairs(const QVector<StockPair>& pairs) {
    QVector<StockPair> out;
    QSet<QString> seen;
    for (const StockPair& p : pairs) {
        // Only the warehouse is trimmed; blanks around a code make it a different code. Of several
        // spellings the first survives, and it is the one written if a row is added.
        StockPair t{p.CKName.trimmed(), p.CLCode};
        if (t.CLCode.isEmpty()) continue;
        const QString key = PairKey(t.CKName, t.CLCode);
        if (seen.contains(key)) continue;
        seen.insert(key);
        out << t;
    }
    return out;
}

// A stored row read for the merge.
struct StoredStockRow {
    int id = 0;
    // A limit of 0 counts as not set in the merge, and a null column reads as 0 too.
    double up = 0, down = 0, amount = 0;
};

// Leaves one row per pair: the oldest, holding the first limits set among the pair's rows. Returns
// the kept row's ID of each pair that has one, by PairKey; its stored amount goes to before.
QHash<QString, int> mergeStockRowsOrRaise(vdb::Vollex11Conn& conn, const QVector<StockPair>& pairs,
                                          QHash<QString, double>* before) {
    // Each pair falls into a single batch and the rows come ordered by ID, so the first entry of
    // every list is the pair's smallest ID.
    QHash<QString, QVector<StoredStockRow>> byPair;
    for (int from = 0; from < pairs.size(); from += kPairsPerStatement) {
        const int to = std::min<int>(pairs.size(), from + kPairsPerStatement);
        QVariantList params;
        QSet<QString> wanted;
        const QString sql =
            QStringLiteral("Select ID, CKName, CLCode, UpAmount, DownAmount, Amount From JXC_CKCJB Where ") +
            PairCondition(pairs, from, to, params, wanted) + QStringLiteral(" Order By ID");
        vdb::RowsRead rows;
        if (!conn.ReadRows(sql, params, &rows)) vdb::RaiseDbError(conn);
        for (const auto& row : rows.rows)
            if (const QString key = PairKey(row[1].toString(), row[2].toString()); wanted.contains(key))
                byPair[key] << StoredStockRow{row[0].toInt(), row[3].toDouble(), row[4].toDouble(),
                                              row[5].toDouble()};
    }
    QHash<QString, int> kept;
    QVariantList extra;
    for (auto it = byPair.cbegin(); it != byPair.cend(); ++it) {
        const QVector<StoredStockRow>& rows = it.value();
        kept.insert(it.key(), rows.first().id);
        // This is the amount of the oldest row alone; amounts of rows about to be deleted are not
        // added. Pairs without a stored row get no entry.
        if (before) before->insert(it.key(), rows.first().amount);
        if (rows.size() < 2) continue;
        StoredStockRow first = rows.first();
        for (int i = 1; i < rows.size(); ++i) {
            // Rows 5 (up 0, down 3), 8 (up 10, down 4) and 9 (up 20, down 0) leave row 5 with up
            // 10 and down 3, while 8 and 9 are deleted.
            if (first.up == 0) first.up = rows[i].up;
            if (first.down == 0) first.down = rows[i].down;
            extra << rows[i].id;
        }
        if (first.up != rows.first().up || first.down != rows.first().down)
            conn.ExecuteOrRaise(QStringLiteral("Update JXC_CKCJB Set UpAmount=?, DownAmount=? Where ID=?"),
                                {first.up, first.down, first.id});
    }
    // The surplus IDs of all pairs are deleted together: 250 of them take two statements, 200 and
    // 50, as mid() cuts the last batch short.
    for (int from = 0; from < extra.size(); from += kPairsPerStatement) {
        const QVariantList ids = extra.mid(from, kPairsPerStatement);
        QStringList marks(ids.size(), QStringLiteral("?"));
        conn.ExecuteOrRaise(QStringLiteral("Delete From JXC_CKCJB Where ID In (") +
                                marks.join(QLatin1Char(',')) + QStringLiteral(")"),
                            ids);
    }
    return kept;
}

// Every kept row gets the full recount of its pair's lines, in one statement per batch; the amounts
// it now holds come back by ID.
QHash<int, double> rewriteStockRowsOrRaise(vdb::Vollex11Conn& conn, const QVariantList& ids) {
    QHash<int, double> amounts;
    for (int from = 0; from < ids.size(); from += kPairsPerStatement) {
        const QVariantList batch = ids.mid(from, kPairsPerStatement);
        QStringList marks(batch.size(), QStringLiteral("?"));
        vdb::RowsRead rows;
        // ReadRows runs this update because Returning hands back the new amounts without a second
        // query. Sum over no lines is null, which Coalesce turns into 0. Duplicates must be merged
        // before this, or each row of a pair would receive the full amount.
        if (!conn.ReadRows(
                QStringLiteral("Update JXC_CKCJB Set GG='1', Amount=Coalesce((Select Sum(V.Amount*V.IOType) From "
                               "v_cjkc As V Where V.CKName=JXC_CKCJB.CKName And V.CLCode=JXC_CKCJB.CLCode), 0) "
                               "Where ID In (") +
                    marks.join(QLatin1Char(',')) + QStringLiteral(") Returning ID, Amount"),
                batch, &rows))
            vdb::RaiseDbError(conn);
        for (const auto& row : rows.rows)
            amounts.insert(row[0].toInt(), row[1].toDouble());
    }
    return amounts;
}

// Expects distinct pairs that have no stored row; it does not look for one itself.
void addStockRowsOrRaise(vdb::Vollex11Conn& conn, const QVector<StockPair>& missing,
                         const QHash<QString, double>& sums) {
    if (missing.isEmpty()) return;
    mdlIndex::InsertWithNewID(conn, QStringLiteral("JXC_CKCJB"), QStringLiteral("ID"), [&](int first) {
        // Keys first, first+1 … are free: the new-key lock lasts until the caller's transaction ends.
        for (int from = 0; from < missing.size(); from += kPairsPerStatement) {
            const int to = std::min<int>(missing.size(), from + kPairsPerStatement);
            QString sql = QStringLiteral(
                "Insert Into JXC_CKCJB (ID, CKName, CLCode, Amount, UpAmount, DownAmount, GG) Values ");
            QVariantList params;
            for (int i = from; i < to; ++i) {
                if (i > from) sql += QLatin1Char(',');
                sql += QStringLiteral("(?,?,?,?,0,0,'1')");
                const StockPair& p = missing[i];
                // i counts through all batches and does not restart, so IDs stay unique: the
                // second batch begins at first+200. A pair without lines has no entry in sums and
                // is stored with 0.
                params << first + i << p.CKName << p.CLCode << sums.value(PairKey(p.CKName, p.CLCode));
            }
            if (!conn.ExecuteP(sql, params)) return false;
        }
        return true;
    });
}

} // namespace

namespace {

// distinct: distinctStockPairs(pairs), made once by the caller.
void recountOrRaise(vdb::Vollex11Conn& conn, const QVector<StockPair>& pairs,
                    const QVector<StockPair>& distinct, QVector<double>* sums, QHash<QString, double>* before,
                    bool addMissing = true) {
    if (sums) sums->clear();
    QHash<QString, double> totals;
    if (!distinct.isEmpty()) {
        // The merge comes first because the rest depends on its result: kept tells which rows to
        // rewrite and which pairs are missing.
        const QHash<QString, int> kept = mergeStockRowsOrRaise(conn, distinct, before);
        QVariantList stored;
        QVector<StockPair> missing;
        for (const StockPair& p : distinct) {
            const auto it = kept.constFind(PairKey(p.CKName, p.CLCode));
            if (it != kept.constEnd())
                stored << *it;
            else
                missing << p;
        }
        // A kept row's recount is the amount its rewrite leaves; only pairs without a row are
        // summed apart, for the rows added for them.
        const QHash<int, double> recounted = rewriteStockRowsOrRaise(conn, stored);
        // kept leads from pair key to ID and recounted from ID to amount; joined, they give the
        // totals by pair key.
        for (auto it = kept.cbegin(); it != kept.cend(); ++it)
            totals.insert(it.key(), recounted.value(it.value()));
        if (!missing.isEmpty()) {
            // This sums hides the parameter of the same name; the caller's vector is filled only
            // at the end.
            const QHash<QString, double> sums = StockSumsOrRaise(conn, QStringLiteral("v_cjkc"), missing, QString());
            for (auto it = sums.cbegin(); it != sums.cend(); ++it)
                totals.insert(it.key(), it.value());
        }
        // Without addMissing the missing pairs still have their totals, so the caller learns their
        // stock though no row is written.
        if (addMissing) addStockRowsOrRaise(conn, missing, totals);
    }
    // Runs over the pairs as given, so results line up by index: (A,x), (a,x) and (A,"") yield the
    // same total twice and then 0.
    if (sums)
        for (const StockPair& p : pairs)
            *sums << totals.value(PairKey(p.CKName.trimmed(), p.CLCode));
}

} // namespace

// sums is cleared before the kind is tested, so a kind that does not recount leaves it empty
// rather than holding old values. Callers must therefore not index it blindly. before is filled
// but not cleared.
void UpdateCKAmountByMtl(const QVector<StockPair>& pairs, int orderType, QVector<double>* sums,
                         QHash<QString, double>* before) {
    if (sums) sums->clear();
    if (!StockKindRecounts(orderType)) return;
    vdb::Vollex11Conn& conn = StockConnOrRaise();
    const QVector<StockPair> distinct = distinctStockPairs(pairs);
    // Nothing to write: no transaction either.
    if (distinct.isEmpty()) return recountOrRaise(conn, pairs, distinct, sums, before);
    vdb::RunInTransaction(conn, [&] { recountOrRaise(conn, pairs, distinct, sums, before); });
}

void stocksql::RecountStoredRowsOrRaise(const QVector<StockPair>& pairs, QVector<double>* sums) {
    vdb::Vollex11Conn& conn = StockConnOrRaise();
    const QVector<StockPair> distinct = distinctStockPairs(pairs);
    vdb::RunInTransaction(conn, [&] { recountOrRaise(conn, pairs, distinct, sums, nullptr, false); });
}

// Opens no transaction and raises when the caller has none, so the merge, rewrite and added rows
// share the caller's outcome. The order kind is not tested.
void RecountStockRowsOrRaise(const QVector<StockPair>& pairs, QVector<double>* sums,
                             QHash<QString, double>* before) {
    vdb::Vollex11Conn& conn = StockConnOrRaise();
    if (!conn.InTransaction()) vb::Err().Raise(vb::ErrNo::DbFailure, QStringLiteral("库存重算须在事务中进行"));
    recountOrRaise(conn, pairs, distinctStockPairs(pairs), sums, before);
}

// For a kind that does not recount, CurCkSumAmount keeps its value. An empty code is dropped from
// the recount and gives 0.
void UpdateCKAmountByMtl(const QString& warehouse, clsMtl& line, int orderType) {
    if (!StockKindRecounts(orderType)) return;
    QVector<double> sums;
    UpdateCKAmountByMtl({StockPair{warehouse, line.Code}}, orderType, &sums);
    line.CurCkSumAmount = sums.value(0);
}

void UpdatePHByMtl(vgrid::FlexGrid*, const QString&, clsMtl&, int, int, const QString&) {}

} // namespace mdlMtl
