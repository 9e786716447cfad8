/*
 * Works out what the logged-in user may see and hands it to the windows as SQL conditions, next to
 * helpers for search codes, password checks, query rewriting and scale barcodes. Rights are asked
 * through the permissions link at each call, so a link set later takes effect at once. Queries run
 * on the session's account set, and a missing connection or a failed query raises an error.
 * GetGroupFilter carries the group and department rules; GetUserCKList applies it to the warehouse
 * table and leaves the result in gUserCKList.
 */
#include "data/data_scope.h"

#include "app/main_window_link.h"
#include "app/session.h"
#include "app/sys_parms.h"
#include "core/msg_box.h"
#include "core/text_convert.h"
#include "core/text_helpers.h"
#include "data/data_links.h"
#include "data/tree_index.h"
#include "platform/db/sql_functions.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"

#include <QHash>
#include <QStringList>

QString gUserCKList;

namespace mdlSystem {
namespace {

PermissionSource* perms() {
    return mdlLinks::Data().permissions;
}

vdb::Vollex11Conn& AccountSet() {
    if (!gSession.DbConn) vb::Err().Raise(91, QStringLiteral("帐套数据库未打开"));
    return *gSession.DbConn;
}

// OpenRecordsetP reports a failure as a null record set. Here it becomes an error with the
// database's message and the SQL, so callers can use the result without testing it.
RecordsetPtr OpenOrRaise(vdb::Vollex11Conn& conn, const QString& sql, const QVariantList& params = {}) {
    auto rs = conn.OpenRecordsetP(sql, params);
    if (!rs) vb::Err().Raise(vb::ErrNo::DbFailure, conn.LastError() + QStringLiteral(" (") + sql + u')');
    return rs;
}

// Without a permissions link the answer is false, meaning not denied.
bool Denied(int commandId, int position) {
    return perms() && perms()->IsOperDenied(commandId, position);
}

// The closing 0 keeps the SQL valid for an empty list and lets rows without a group through: "3,5"
// gives "ID In (3,5,0)", an empty text gives "ID In (0)".
QString InList(const QString& field, const QString& ids) {
    return field + QStringLiteral(" In (") + (ids.isEmpty() ? QString() : ids + u',') + QStringLiteral("0)");
}

} // namespace

bool RightDenied(int commandId, int position) {
    return Denied(commandId, position);
}

void ShowRightRefusal(const QString& reason) {
    MsgBox(QStringLiteral("用户") + gSession.UserName + reason + QStringLiteral("\n\n") +
               QStringLiteral("您也可以 单击 【文件】再选择【用户设置】或者【操作员管理】进行操作授权！"),
           vbExclamation);
}

bool RightDeniedMsg(int commandId, int position, const QString& reason) {
    if (!Denied(commandId, position)) return false;
    ShowRightRefusal(reason);
    return true;
}

QString GetGroupFilter(const QString& table, const QString& field, int moduleId, int, int includeAncestors) {
    QString filter;
    PermissionSource* const perm = perms();
    // Without a permissions link the base is 0, which skips the group rule just as for a table
    // that has no group rights.
    const int base = perm ? perm->GetGroupPermBase(table) : 0;
    if (base != 0) {
        const QString list = perm->GetGroupPermList(base, moduleId).trimmed();
        // A user granted no group sees the records without one, never every group's.
        if (list.compare(QLatin1String("all"), Qt::CaseInsensitive) != 0)
            filter = InList(field, mdlString::IdList(list));
    }

    const QString lower = table.toLower();
    if ((lower == QLatin1String("v_equipmentex") || lower == QLatin1String("sys_ugroup")) &&
        Denied(1811, 5)) {
        auto& conn = AccountSet();
        // The table is one of the two names tested above, so it can be joined into the SQL; the
        // department name is data and is bound.
        auto rs =
            OpenOrRaise(conn, QStringLiteral("select * from ") + table + QStringLiteral(" Where Name =?"),
                        {gSession.UserDept});
        if (rs->IsEmpty()) return filter;
        const int dept = int(mdlConvert::LeadingValue(rs->Value(QStringLiteral("ID")).toString()));
        QString ids = QString::number(dept);
        // The ancestors go before the department itself: a chain "1,4" and department 12 give
        // "1,4,12".
        if (includeAncestors == 1) {
            const QString chain = mdlIndex::GetParentChain(gSession, dept, table);
            if (!chain.isEmpty()) ids = chain + u',' + ids;
        }
        // A group restriction found above takes precedence; the department is used when there is
        // none.
        if (filter.isEmpty()) filter = InList(field, ids);
    }
    return filter;
}

QString GetBillManFilter(int, int commandId) {
    if (!Denied(commandId, 5)) return QString();
    // The condition is handed out as plain text with no place for a bound value, so the user name
    // has to be quoted here.
    return QStringLiteral("billman = ") + vdb::SqlQuote(gSession.UserName);
}

void GetUserCKList() {
    const QString filter = GetGroupFilter(QStringLiteral("JXC_CK"), QStringLiteral("ID"), 0, 0, 0);
    // An empty filter means no restriction, which an empty list passes on to the callers.
    if (filter.isEmpty()) {
        gUserCKList.clear();
        return;
    }
    auto rs = OpenOrRaise(AccountSet(), QStringLiteral("Select * From JXC_CK where ") + filter +
                                            QStringLiteral("  Order By OrderNo"));
    // Each name is quoted by itself, so the joined text can stand inside In (...) as it is.
    QStringList names;
    for (; !rs->EOF_(); rs->MoveNext())
        names << vdb::SqlQuote(rs->Value(QStringLiteral("Name")).toString());
    // Permitted warehouses that are all gone leave the user none, not every one.
    gUserCKList = names.isEmpty() ? QStringLiteral("NULL") : names.join(QLatin1Char(','));
}

void MakePYCode(PYCodeGrid& grid, const QString& table) {
    const int rows = grid.Rows();
    // Besides skipping an empty grid, this keeps the divisor rows - 1 of the progress value above
    // zero.
    if (rows <= 1) return;
    const int idCol = grid.ColIndex(QStringLiteral("ID"));
    const int nameCol = grid.ColIndex(QStringLiteral("Name"));
    const int snameCol = grid.ColIndex(QStringLiteral("SName"));
    mdlMainWnd::SetProgressOn(QStringLiteral("开始转换，请耐心等待！"));
    for (int r = grid.FixedRows(); r < rows; ++r) {
        if (idCol >= 0 && nameCol >= 0 && gSession.DbConn) {
            bool ok = false;
            const int id = grid.TextMatrix(r, idCol).trimmed().toInt(&ok);
            // Rows whose ID cell is no whole number, such as blank ones, are passed over; they
            // still move the progress on.
            if (ok) {
                const QString code = mdlString::GetPYFirstLetters(grid.TextMatrix(r, nameCol));
                // The grid cell changes after the table took the code, so a failed update leaves
                // the old code on screen. A grid without an SName column still gets its table
                // updated.
                if (gSession.DbConn->ExecuteP(QStringLiteral("Update ") + table +
                                                  QStringLiteral(" Set SName=? Where ID=?"),
                                              {code, id}) &&
                    snameCol >= 0)
                    grid.SetTextMatrix(r, snameCol, code);
            }
        }
        // Widened to 64 bits because r * 100 could overflow an int in a very long grid. Row 100 of
        // 201 rows gives 50.
        mdlMainWnd::SetProgressValue(int(qint64(r) * 100 / (rows - 1)));
    }
    MsgBox(QStringLiteral("拼音码生成成功！"), vbInformation);
    mdlMainWnd::SetProgressOff(QString());
}

bool CheckUserPwd(const QString& userName, const QString& password, int rightCode, int rightPosition,
                  bool& hasRight) {
    auto rs = OpenOrRaise(AccountSet(), QStringLiteral("Select * From Sys_Users Where Name =?"), {userName});
    const QString refused =
        QStringLiteral("用户") + userName + QStringLiteral("不存在或者密码错误！请重新输入");
    const PasswordVerifier verify = mdlLinks::Data().verifyPassword;
    // The order matters: the stored password is read when a row exists, and an empty verifier is
    // caught before the call, which would throw. Unknown user, missing verifier and wrong password
    // end in the same message.
    if (rs->IsEmpty() || !verify || !verify(rs->Value(QStringLiteral("Pwd")).toString(), password)) {
        MsgBox(refused, vbExclamation);
        return false;
    }
    // With right code 0 hasRight keeps the caller's value. Without a permissions link it becomes
    // false, unlike Denied, where a missing link denies nothing.
    if (rightCode != 0)
        hasRight = perms() && perms()->HasUserOperPerm(rs->Value(QStringLiteral("ID")).toInt(), rightCode,
                                                       rightPosition);
    return true;
}

// Several kinds can share one id, for example 3, 41 and 48 all give 1084, so an id does not lead
// back to a single kind.
int GetMsgIDByOrderType(int orderType) {
    // Every shipped order kind has its place in the rights tree: the id the main window's command of
    // that kind opens it with, or an entry of its own (production, member and voucher kinds).
    static const QHash<int, int> kIds = {
        {1, 1221},    {2, 1083},    {3, 1084},    {5, 1603},    {6, 1485},    {7, 1474},    {8, 1475},
        {9, 1611},    {10, 1613},   {11, 1421},   {31, 1381},   {32, 1605},   {33, 1080},   {35, 1079},
        {36, 1081},   {41, 1084},   {42, 1086},   {43, 1087},   {44, 1089},   {45, 1088},   {46, 1422},
        {47, 1426},   {48, 1084},   {51, 1090},   {52, 1047},   {53, 1091},   {54, 1049},   {55, 1051},
        {56, 1382},   {57, 1094},   {58, 1092},   {61, 1063},   {62, 1064},   {63, 1095},   {64, 1268},
        {65, 1089},   {66, 1081},   {71, 1082},   {72, 1082},   {81, 1085},   {82, 1085},   {101, 1612},
        {2451, 1602}, {2453, 1601}, {4701, 1420}, {4702, 1423}, {4703, 1425}, {4704, 1424}, {4831, 1403},
        {4841, 1402}, {4871, 1401}, {4881, 1400}, {5101, 1427},
    };
    return kIds.value(orderType, 0);
}

// Scans a copy of the text once from left to right and appends each piece to out: quoted or
// bracketed parts whole, date literals and clock calls rewritten, the rest unchanged. For example
// "D<#2020-1-5# And E<now()" gets a quoted date and getdate().
QString ToSqlServerSql(QString& sql) {
    const QString src = sql;
    const int n = int(src.size());
    QString out;
    out.reserve(n + 16);
    auto identChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; };
    int i = 0;
    while (i < n) {
        const QChar c = src[i];
        if (c == u'\'' || c == u'"' || c == u'[') {
            // A literal or a bracketed name is copied as it stands.
            const QChar close = c == u'[' ? QChar(u']') : c;
            int j = i + 1;
            for (; j < n; ++j) {
                if (src[j] != close) continue;
                // A doubled quote stands for one quote inside the literal, so 'it''s' is a single
                // piece. A bracketed name ends at its first closing bracket.
                if (close != u']' && j + 1 < n && src[j + 1] == close) {
                    ++j;
                    continue;
                }
                break;
            }
            // Steps past the closing mark; an unclosed literal is copied up to the end of the
            // text.
            j = qMin(j + 1, n);
            out += QStringView(src).mid(i, j - i);
            i = j;
        } else if (c == u'#') {
            const int close = src.indexOf(u'#', i + 1);
            if (close < 0) {
                out += c; // no date literal: leave it for the engine to refuse
                ++i;
                continue;
            }
            const QString inner = src.mid(i + 1, close - i - 1);
            vdb::DateParts d;
            // The canonical stored form, so the literal compares alike on both engines.
            out += vdb::ParseDateText(inner.trimmed().toStdString(), &d)
                       ? vdb::SqlQuote(QString::fromStdString(vdb::DatePartsText(d)))
                       : vdb::SqlQuote(inner);
            i = close + 1;
        } else if (identChar(c)) {
            // Whole words are compared, so the "date" inside "mydate()" is not taken for the clock
            // call.
            int j = i;
            while (j < n && identChar(src[j]))
                ++j;
            const QStringView word = QStringView(src).mid(i, j - i);
            // The brackets must follow directly and be empty; date(x) keeps its meaning. The test
            // for a dot below leaves a qualified name such as t.date() alone.
            const bool call = j + 1 < n && src[j] == u'(' && src[j + 1] == u')';
            if (call && (word == u"time" || word == u"now" || word == u"date") &&
                (i == 0 || src[i - 1] != u'.')) {
                out += QStringLiteral("getdate()");
                i = j + 2;
            } else {
                out += word;
                i = j;
            }
        } else {
            out += c;
            ++i;
        }
    }
    sql = out;
    return sql;
}

// Walks the code and the template side by side and sorts each character by the template letter at
// its place. With the default template "2012345006789" gives goods code "12345" and digits
// "00678", a quantity of 6.78; the first two and the last character are dropped.
void ParseCodeByTemplate(const QString& code, QString& goodsCode, double& quantity, double& money) {
    // The default is written back to gParms, so later readers of the setting see it too.
    if (gParms.StrBarCodeMode.isEmpty()) gParms.StrBarCodeMode = QStringLiteral("FFWWWWWNNNNNC");
    const QString& tpl = gParms.StrBarCodeMode;
    QString goods, qty, amount;
    for (int i = 0; i < code.size(); ++i) {
        // Characters beyond the end of the template get a null letter, which matches no branch,
        // and are dropped.
        const QChar letter = i < tpl.size() ? tpl[i] : QChar();
        if (letter == u'W')
            goods += code[i];
        else if (letter == u'N')
            qty += code[i];
        else if (letter == u'E')
            amount += code[i];
    }
    goodsCode = goods;
    quantity = mdlConvert::LeadingValue(qty) / 100.0;
    money = mdlConvert::LeadingValue(amount) / 100.0;
}

} // namespace mdlSystem
