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

RecordsetPtr OpenOrRaise(vdb::Vollex11Conn& conn, const QString& sql, const QVariantList& params = {}) {
    auto rs = conn.OpenRecordsetP(sql, params);
    if (!rs) vb::Err().Raise(vb::ErrNo::DbFailure, conn.LastError() + QStringLiteral(" (") + sql + u')');
    return rs;
}

bool Denied(int commandId, int position) {
    return perms() && perms()->IsOperDenied(commandId, position);
}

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
        auto rs =
            OpenOrRaise(conn, QStringLiteral("select * from ") + table + QStringLiteral(" Where Name =?"),
                        {gSession.UserDept});
        if (rs->IsEmpty()) return filter;
        const int dept = int(mdlConvert::LeadingValue(rs->Value(QStringLiteral("ID")).toString()));
        QString ids = QString::number(dept);
        if (includeAncestors == 1) {
            const QString chain = mdlIndex::GetParentChain(gSession, dept, table);
            if (!chain.isEmpty()) ids = chain + u',' + ids;
        }
        if (filter.isEmpty()) filter = InList(field, ids);
    }
    return filter;
}

QString GetBillManFilter(int, int commandId) {
    if (!Denied(commandId, 5)) return QString();
    return QStringLiteral("billman = ") + vdb::SqlQuote(gSession.UserName);
}

void GetUserCKList() {
    const QString filter = GetGroupFilter(QStringLiteral("JXC_CK"), QStringLiteral("ID"), 0, 0, 0);
    if (filter.isEmpty()) {
        gUserCKList.clear();
        return;
    }
    auto rs = OpenOrRaise(AccountSet(), QStringLiteral("Select * From JXC_CK where ") + filter +
                                            QStringLiteral("  Order By OrderNo"));
    QStringList names;
    for (; !rs->EOF_(); rs->MoveNext())
        names << vdb::SqlQuote(rs->Value(QStringLiteral("Name")).toString());
    // Permitted warehouses that are all gone leave the user none, not every one.
    gUserCKList = names.isEmpty() ? QStringLiteral("NULL") : names.join(QLatin1Char(','));
}

void MakePYCode(PYCodeGrid& grid, const QString& table) {
    const int rows = grid.Rows();
    if (rows <= 1) return;
    const int idCol = grid.ColIndex(QStringLiteral("ID"));
    const int nameCol = grid.ColIndex(QStringLiteral("Name"));
    const int snameCol = grid.ColIndex(QStringLiteral("SName"));
    mdlMainWnd::SetProgressOn(QStringLiteral("开始转换，请耐心等待！"));
    for (int r = grid.FixedRows(); r < rows; ++r) {
        if (idCol >= 0 && nameCol >= 0 && gSession.DbConn) {
            bool ok = false;
            const int id = grid.TextMatrix(r, idCol).trimmed().toInt(&ok);
            if (ok) {
                const QString code = mdlString::GetPYFirstLetters(grid.TextMatrix(r, nameCol));
                if (gSession.DbConn->ExecuteP(QStringLiteral("Update ") + table +
                                                  QStringLiteral(" Set SName=? Where ID=?"),
                                              {code, id}) &&
                    snameCol >= 0)
                    grid.SetTextMatrix(r, snameCol, code);
            }
        }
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
    if (rs->IsEmpty() || !verify || !verify(rs->Value(QStringLiteral("Pwd")).toString(), password)) {
        MsgBox(refused, vbExclamation);
        return false;
    }
    if (rightCode != 0)
        hasRight = perms() && perms()->HasUserOperPerm(rs->Value(QStringLiteral("ID")).toInt(), rightCode,
                                                       rightPosition);
    return true;
}

int GetMsgIDByOrderType(int orderType) {
    switch (orderType) {
    case 1:
        return 1221;
    case 2:
        return 1083;
    case 3:
    case 41:
    case 48:
        return 1084;
    case 9:
        return 1611;
    case 31:
        return 1381;
    case 32:
        return 1605;
    case 33:
        return 1080;
    case 35:
        return 1079;
    case 36:
        return 1081;
    case 42:
        return 1086;
    case 43:
        return 1087;
    case 44:
        return 1089;
    case 45:
        return 1088;
    case 51:
        return 1090;
    case 52:
        return 1047;
    case 53:
        return 1091;
    case 54:
        return 1049;
    case 55:
        return 1051;
    case 56:
        return 1382;
    case 57:
        return 1094;
    case 58:
        return 1092;
    case 71:
        return 1082;
    case 81:
        return 1085;
    case 101:
        return 1612;
    case 2451:
        return 1602;
    case 4701:
        return 1420;
    case 4702:
        return 1423;
    case 4703:
        return 1425;
    case 4704:
        return 1424;
    default:
        return 0;
    }
}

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
                if (close != u']' && j + 1 < n && src[j + 1] == close) {
                    ++j;
                    continue;
                }
                break;
            }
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
            int j = i;
            while (j < n && identChar(src[j]))
                ++j;
            const QStringView word = QStringView(src).mid(i, j - i);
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

void ParseCodeByTemplate(const QString& code, QString& goodsCode, double& quantity, double& money) {
    if (gParms.StrBarCodeMode.isEmpty()) gParms.StrBarCodeMode = QStringLiteral("FFWWWWWNNNNNC");
    const QString& tpl = gParms.StrBarCodeMode;
    QString goods, qty, amount;
    for (int i = 0; i < code.size(); ++i) {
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
