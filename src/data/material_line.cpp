// Row objects of grid rows, and the goods look-ups by code.
#include "data/material_line.h"

#include "app/session.h"
#include "app/user_settings.h"
#include "core/error_block.h"
#include "platform/db/db_driver.h"
#include "platform/db/db_error.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/name_key.h"

#include <QRegularExpression>

QString gMoneyType;

namespace mdlGridEx {

RowRecordPtr RowRecordOf(const vgrid::FlexGrid* grid, int row) {
    const QVariant v = grid->RowData(row);
    return v.userType() == qMetaTypeId<RowRecordPtr>() ? v.value<RowRecordPtr>() : nullptr;
}

void SetRowRecord(vgrid::FlexGrid* grid, int row, RowRecordPtr record) {
    grid->SetRowData(row, QVariant::fromValue(std::move(record)));
}

} // namespace mdlGridEx

namespace mdlMtl {

namespace {

// The look-ups pass over a failure without a message or a log line: it reads as not found.
template <class R, class F> R quietly(R notFound, F&& body) {
    R out = notFound;
    if (!vdb::SkipFailure([&] { out = body(); })) return notFound;
    return out;
}

} // namespace

bool IsExistMtlCode(const QString& code) {
    return quietly(false, [&] {
        if (!gSession.DbConn) vb::Err().Raise(91, QStringLiteral("帐套数据库未打开"));
        const QString sql = QStringLiteral("Select Name From Pub_CJB Where Code =?");
        RecordsetPtr rs = gSession.DbConn->OpenRecordsetP(sql, {code});
        if (!rs) vdb::RaiseDbError(*gSession.DbConn);
        const bool found = rs->RecordCount() > 0;
        rs->Close();
        return found;
    });
}

QString PlainNameOrRaise(const QString& name) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(name).hasMatch())
        vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("无效的表名或字段名：") + name);
    return name;
}

void SetLastCusPrice(const QString& customer, clsMtl& line) {
    if (!gSession.DbConn) vb::Err().Raise(91, QStringLiteral("帐套数据库未打开"));
    vdb::Vollex11Conn& conn = *gSession.DbConn;
    vdb::RowsRead rows;
    if (!conn.ReadRows(QStringLiteral("Select Top 1 Price, CJPrice From v_cjio Where (OrderType=41 Or "
                                      "OrderType=44) And Customer=? And CLCode=? And Unit=? And ID<>? "
                                      "Order By BillDate Desc, ID Desc"),
                       {customer, line.Code, line.Unit, line.ID}, &rows))
        vdb::RaiseDbError(conn);
    if (rows.rows.isEmpty()) return;
    const double price = rows.rows[0][0].toDouble();
    // The list price first: set last, it would take the old discount factor over the sold price a
    // second time.
    line.SalePrice = price;
    line.SetOriginPrice(line.SalePrice);
    line.SetCJPrice(rows.rows[0][1].toDouble());
    line.SetPrice(price);
}

namespace {

// The price, currency and ID a goods row read from the view takes as a new line.
void finishGoodsLine(clsMtl& line, int mode, const QString& customer) {
    if (mode == 2) {
        switch (gSettings.DftPriceType) {
        case 1:
            line.SalePrice = line.Price1;
            break;
        case 2:
            line.SalePrice = line.Price2;
            break;
        default:
            break;
        }
        line.SetOriginPrice(line.SalePrice);
        if (gSettings.DftPriceType == 3 && !customer.isEmpty()) {
            // A goods row is no bill line: none of the customer's lines is its own last price.
            const int goodsID = line.ID;
            line.ID = -1;
            vdb::SkipFailure([&] { SetLastCusPrice(customer, line); });
            line.ID = goodsID;
        }
    } else {
        line.SetOriginPrice(line.CostPrice);
    }
    line.MoneyType = gMoneyType;
    line.ID = -1;
}

bool isAscii(const QString& text) {
    for (QChar c : text)
        if (c.unicode() >= 0x80) return false;
    return true;
}

// Text columns compare without regard to letter case on both engines; in ASCII both fold alike.
QString asciiFolded(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
    return out;
}

} // namespace

MtlPtr GetMtlByKey(const QVariant& value, int mode, const QString& customer, const QString& field,
                   bool* failed) {
    auto found = quietly(MtlPtr(), [&] {
        if (!gSession.DbConn) vb::Err().Raise(91, QStringLiteral("帐套数据库未打开"));
        auto line = std::make_shared<clsMtl>();
        RecordsetPtr rs = gSession.DbConn->OpenRecordsetP(QStringLiteral("Select * From v_PubCJB Where ") +
                                                              PlainNameOrRaise(field) + QStringLiteral(" =?"),
                                                          {value});
        if (!rs) vdb::RaiseDbError(*gSession.DbConn);
        if (rs->EOF_()) return line;
        line->Serial(true, *rs);
        rs->Close();
        finishGoodsLine(*line, mode, customer);
        return line;
    });
    if (failed) *failed = !found;
    // A failed look-up reads as not found: a new, empty line.
    return found ? found : std::make_shared<clsMtl>();
}

QHash<NameKey, MtlPtr> GetMtlsByKeys(const QStringList& values, int mode, const QString& customer,
                                     const QString& field, QHash<NameKey, int>* agioOf, bool* failed) {
    constexpr int kChunk = 400;
    if (failed) *failed = false;
    QHash<NameKey, MtlPtr> out;
    QStringList wanted = values;
    wanted.removeAll(QString());
    wanted.removeDuplicates();
    QHash<NameKey, MtlPtr> byFolded;
    // One goods a code at most: made large enough at once, not grown step by step.
    byFolded.reserve(wanted.size());
    out.reserve(wanted.size());
    // The goods rows are copies of one new line: the time it is stamped with is taken once.
    const clsMtl blank;
    const bool read = quietly(false, [&] {
        if (!gSession.DbConn) vb::Err().Raise(91, QStringLiteral("帐套数据库未打开"));
        vdb::Vollex11Conn& conn = *gSession.DbConn;
        // The discount flag of the goods whose code is the line's (its line code, else its code; the
        // lowest ID of that code), as GetAgioFlagByCode reads it: the row's own when the line's code is
        // its code and no goods of that code comes before it.
        const QString flag =
            agioOf ? QStringLiteral(
                         ", Case When (V.CLCode Is Null Or V.CLCode='' Or V.CLCode=V.Code) And Not Exists(Select 1 "
                         "From Pub_CJB As B Where B.Code=V.Code And B.ID<V.ID) Then V.AgioFlag Else (Select "
                         "A.AgioFlag From Pub_CJB As A Where A.ID=(Select Min(B.ID) From Pub_CJB As B Where "
                         "B.Code=Coalesce(NullIf(V.CLCode,''),V.Code))) End As LineAgioFlag")
                   : QString();
        const QString head = QStringLiteral("Select V.*") + flag + QStringLiteral(" From v_PubCJB As V Where V.") +
                             PlainNameOrRaise(field) + QStringLiteral(" In (");
        for (qsizetype at = 0; at < wanted.size(); at += kChunk) {
            const qsizetype n = qMin<qsizetype>(kChunk, wanted.size() - at);
            QVariantList params;
            params.reserve(n);
            for (qsizetype i = 0; i < n; ++i)
                params << wanted[at + i];
            QString sql = head;
            sql += QStringLiteral("?,").repeated(n);
            sql.chop(1);
            sql += QStringLiteral(")");
            // Each row goes straight into its line as it is read; of goods sharing a key the lowest
            // ID is kept (picked here: the engine need not sort).
            struct Kept {
                qint64 id;
                MtlPtr line;
                int flag;
            };
            QHash<NameKey, Kept> first;
            first.reserve(n);
            QStringList fields;
            int keyAt = -1, idAt = -1, flagAt = -1;
            const auto named = [&](const QStringList& names) {
                fields = names;
                // The first of equal names, letter case aside.
                const auto indexOf = [&](const QString& name) {
                    for (int i = 0; i < fields.size(); ++i)
                        if (fields[i].compare(name, Qt::CaseInsensitive) == 0) return i;
                    return -1;
                };
                keyAt = indexOf(field);
                idAt = indexOf(QStringLiteral("ID"));
                flagAt = agioOf ? indexOf(QStringLiteral("LineAgioFlag")) : -1;
            };
            QString keyText;
            const auto take = [&](const vdb::RowCells& cells) {
                if (keyAt < 0)
                    keyText.clear();
                else if (!cells.text(keyAt, &keyText))
                    keyText = cells.value(keyAt).toString();
                const QString key = asciiFolded(keyText);
                if (byFolded.contains(key)) return;
                const qint64 id = idAt >= 0 ? cells.value(idAt).toLongLong() : 0;
                const auto found = first.find(key);
                if (found != first.end() && !(idAt >= 0 && id < found->id)) return;
                auto line = std::make_shared<clsMtl>(blank);
                line->LoadCells(fields, cells);
                double flag = 0;
                if (flagAt >= 0 && !cells.number(flagAt, &flag)) flag = cells.value(flagAt).toDouble();
                const Kept kept{id, std::move(line), qRound(flag)}; // the number, not its text
                if (found == first.end())
                    first.insert(key, kept);
                else
                    *found = kept;
            };
            if (!conn.VisitRows(sql, params, named, take)) vdb::RaiseDbError(conn);
            for (auto it = first.begin(); it != first.end(); ++it) {
                clsMtl& line = *it->line;
                finishGoodsLine(line, mode, customer);
                if (flagAt >= 0 && !line.Code.isEmpty()) agioOf->insert(line.Code, it->flag);
                byFolded.insert(it.key(), std::move(it->line));
            }
        }
        return true;
    });
    for (const QString& v : std::as_const(wanted)) {
        if (MtlPtr line = byFolded.value(asciiFolded(v))) {
            out.insert(v, line);
        } else if (!read || !isAscii(v)) {
            // Beyond ASCII the engines fold letter case each their own way: asked alone.
            bool alone = false;
            line = GetMtlByKey(v, mode, customer, field, &alone);
            if (alone && failed) *failed = true;
            if (!line->Code.isEmpty()) out.insert(v, line);
        }
    }
    return out;
}

} // namespace mdlMtl
