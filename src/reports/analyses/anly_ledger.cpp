// The stock detail ledger: per goods key an opening row, the movement rows of the period and a
// closing row, written into the user's copy of Anly_CJMX; the report window pages the text returned.
#include "anly_frame.h"
#include "anly_goods.h"

#include <algorithm>
#include <iterator>

namespace mdlRpt {

namespace {

// What each line adds to the figures of the opening and closing rows, in the order of kLedgerFigures.
const char* const kLedgerLineValues[] = {"Amount*IOType",         "Amount*CostPrice*IOType",
                                         "Amount*OriginPrice*IOType", "SumP*IOType",
                                         "Amount*CusVal1*IOType", "Amount*CusVal2*IOType",
                                         "Amount*CusVal3*IOType"};
const char* const kLedgerFigures = "Amount,Sump,SumHK,SumPrice,CusVal1,CusVal2,CusVal3";

QStringList ledgerColumns(AnlyWork& w, const QString& table) {
    vdb::RecordsetPtr rs = w.Open(QStringLiteral("Select * From ") + table + QStringLiteral(" Where 1=-1"));
    QStringList out;
    for (int i = 0; i < rs->FieldCount(); ++i)
        out << rs->FieldAt(i).Name;
    return out;
}

} // namespace

QString GetCJMXFields(const QString& fieldList, const QStringList& targetColumns,
                      const QStringList& sourceColumns) {
    static const QStringList optional = {
        "empman", "custom1", "custom2",  "custom3",  "ysfy",  "originprice", "pihao",        "pinpai",
        "fcode",  "poscode", "custext4", "custext5", "memos", "remark",      "indepartment", "outdepartment"};
    const QString listed = fieldList.toLower();
    QString out;
    for (const QString& col : sourceColumns) {
        const QString lower = col.toLower();
        if (!optional.contains(lower) || listed.contains(lower)) continue;
        if (!targetColumns.contains(col, Qt::CaseInsensitive)) continue;
        out += QLatin1Char(',') + col;
    }
    return out;
}

QString AnlyCJBMX(bool byWarehouse, AnlyRs& rs, vgrid::FlexGrid*, const QString& startDate,
                  const QString& endDate, const QString& fieldList, const QString& condition, int hideIdle,
                  int sizeColour, int batch) {
    QDateTime start, end;
    if (!AnlyDateArg(startDate, &start, "AnlyCJBMX") || !AnlyDateArg(endDate, &end, "AnlyCJBMX")) return QString();
    const QDateTime endBound = AnlyEndBound(end);
    QStringList keys;
    try {
        keys = AnlyFields(fieldList);
    } catch (const std::exception&) {
        return QString();
    }
    if (byWarehouse) keys.removeAll(QStringLiteral("CKName"));
    QStringList groupKeys = keys;
    if (byWarehouse) groupKeys.prepend(QStringLiteral("CKName"));
    const QString GK = groupKeys.join(QLatin1Char(','));
    // A condition that begins with "and" filters the rows written and the ledger read; any other
    // filters only the ledger read.
    const QString cond = condition.trimmed();
    const bool andFirst = cond.left(3).compare(QLatin1String("and"), Qt::CaseInsensitive) == 0;
    const QString C = andFirst ? AnlyAndCondition(cond) : QString();
    const QString readWhere = cond.isEmpty() ? QString()
                                             : QStringLiteral("  Where ") +
                                                   (andFirst ? QStringLiteral("1=1 ") + cond : cond) +
                                                   QLatin1Char(' ');
    QString T1;
    AnlyRs empty;
    const bool done = RunAnalysisLogged(
        QStringLiteral("AnlyCJBMX"), QStringLiteral("正在进行商品库存明细统计"),
        [&](AnlyWork& w) {
            T1 = w.UserTable(QStringLiteral("Anly_CJMX"), true, QStringLiteral("1"));
            w.UserTable(QStringLiteral("Anly_CJMX"), true, QStringLiteral("2"));
            const QString T3 = w.UserTable(QStringLiteral("Anly_CJMX"), true, QStringLiteral("3"));
            const QString head = QStringLiteral(" (") + GK + QLatin1Char(',') +
                                 QLatin1String(kLedgerFigures) + QStringLiteral(",OrderCaption,BillDate) ");
            const QString keySel = AnlyKeySelect(groupKeys), keyGroup = AnlyKeyGroup(groupKeys);
            // Opening and closing sums per whole key in one grouped pass over the lines before the later
            // bound (the closing includes the end date's lines), written as two rows per key: the opening
            // row (zero for a key with no earlier lines) and, for a key with lines before the end bound,
            // the closing row. The third table holds the two row kinds (0 opening, 1 closing) with their
            // dates, so that the dates go into a date column as they are bound.
            w.Exec(QStringLiteral("Insert Into ") + T3 + QStringLiteral(" (OrderType,BillDate) Values (0,?)"),
                   {start});
            w.Exec(QStringLiteral("Insert Into ") + T3 + QStringLiteral(" (OrderType,BillDate) Values (1,?)"),
                   {end});
            QStringList sums, rowFigures;
            QVariantList params;
            for (int i = 0; i < static_cast<int>(std::size(kLedgerLineValues)); ++i) {
                const QString line = QString::fromLatin1(kLedgerLineValues[i]);
                sums << QStringLiteral("Sum(IIf(BillDate < ?,%1,0)) As O%2").arg(line).arg(i)
                     << QStringLiteral("Sum(IIf(BillDate < ?,%1,0)) As E%2").arg(line).arg(i);
                params << start << endBound;
                rowFigures << QStringLiteral("IIf(K.OrderType=0,G.O%1,G.E%1)").arg(i);
            }
            sums << QStringLiteral("Sum(IIf(BillDate < ?,1,0)) As EndLines");
            params << endBound << std::max(start, endBound);
            QStringList keyCols;
            for (const QString& k : groupKeys)
                keyCols << QStringLiteral("G.") + k;
            w.Exec(QStringLiteral("Insert Into ") + T1 + head + QStringLiteral("Select ") +
                       keyCols.join(QLatin1Char(',')) + QLatin1Char(',') + rowFigures.join(QLatin1Char(',')) +
                       QStringLiteral(",IIf(K.OrderType=0,'期初','期末'),K.BillDate From (Select ") + keySel +
                       QLatin1Char(',') + sums.join(QLatin1Char(',')) +
                       QStringLiteral(" From v_cjkc Where BillDate < ?") + C + QStringLiteral(" Group By ") +
                       keyGroup + QStringLiteral(") As G, ") + T3 +
                       QStringLiteral(" As K Where K.OrderType=0 Or G.EndLines>0"),
                   params);

            // Movement rows always carry the warehouse, colour and size.
            QStringList moveKeys = keys;
            for (const char* c : {"Color", "SizeEx"})
                if (!moveKeys.contains(QString::fromLatin1(c), Qt::CaseInsensitive))
                    moveKeys << QString::fromLatin1(c);
            const QString optional = GetCJMXFields(moveKeys.join(QLatin1Char(',')), ledgerColumns(w, T1),
                                                   ledgerColumns(w, QStringLiteral("v_cjkc")));
            QStringList moveCols = QStringList{QStringLiteral("CKName")} + moveKeys;
            w.Exec(QStringLiteral("Insert Into ") + T1 +
                       QStringLiteral(" (Customer,Vender,CorpName,BillCode,OrderType,"
                                      "OrderCaption,BillDate,") +
                       moveCols.join(QLatin1Char(',')) + optional +
                       QStringLiteral(
                           ",BarCode,Amount,CusVal1,CusVal2,CusVal3,CusText1,CusText2,CusText3,CostPrice,"
                           "Price,CJPrice,Sump,SumPrice,SumHK) Select Customer,Vender,Nz(Customer,'') & "
                           "Nz(Vender,''),BillCode,OrderType,OrderCaption,BillDate,") +
                       AnlyKeySelect(moveCols) + optional +
                       QStringLiteral(
                           ",BarCode,Amount*IOType,CusVal1*IOType,CusVal2*IOType,CusVal3*IOType,CusText1,"
                           "CusText2,CusText3,CostPrice,Price,CJPrice,Amount*CostPrice,SumP,"
                           "Amount*OriginPrice From v_cjkc Where BillDate >= ? And BillDate < ?") +
                       C,
                   {start, endBound});

            // Idle keys (only their opening and closing rows) go, matched on the whole key.
            if (hideIdle == 1) {
                w.Index(T1, groupKeys.mid(0, 3));
                QStringList match;
                for (const QString& k : groupKeys)
                    match << QStringLiteral("b.%1=%2.%1").arg(k, T1);
                w.Exec(QStringLiteral("Delete From ") + T1 +
                       QStringLiteral(" Where OrderType Is Null And Not Exists "
                                      "(Select * From ") +
                       T1 + QStringLiteral(" b Where b.OrderType Is Not Null And ") +
                       match.join(QStringLiteral(" And ")) + QLatin1Char(')'));
            }
            empty = w.Open(QStringLiteral("Select * From ") + T1 + QStringLiteral(" Where 1=-1"));
        });
    if (!done) return QString();
    rs = empty;
    // The whole key orders the rows (the field list names colour, size and batch when they are on).
    (void)sizeColour;
    (void)batch;
    QStringList order = groupKeys;
    // Opening and closing rows have no kind and come first among the rows of their date.
    order << QStringLiteral("BillDate") << QStringLiteral("Nz(OrderType,0)");
    return QStringLiteral("Select * From ") + T1 + readWhere + QStringLiteral(" Order By ") +
           order.join(QLatin1Char(','));
}

} // namespace mdlRpt
