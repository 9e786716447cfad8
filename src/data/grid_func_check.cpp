#include "data/grid_func_check.h"

#include "app/session.h"
#include "core/calc_parm.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"

#include <QRegularExpression>
#include <iterator>

namespace mdlControl {
namespace {

const QRegularExpression& nameRe() {
    static const QRegularExpression re(
        QStringLiteral("[A-Za-z_\\x{4e00}-\\x{9fff}][A-Za-z0-9_\\x{4e00}-\\x{9fff}]*"));
    return re;
}

bool isName(const QString& text) {
    return nameRe().match(text, 0, QRegularExpression::NormalMatch,
                          QRegularExpression::AnchorAtOffsetMatchOption)
                   .capturedLength() == text.size() &&
           !text.isEmpty();
}

// The fault of one formula (already lower case, without line breaks), empty when it is right.
QString formulaFault(const QString& formula, const QStringList& fields) {
    static const QRegularExpression cond(
        QStringLiteral("^(.*?)\\bwhere\\s*\\[([^\\]]*)\\]\\s*=\\s*'(.*)'\\s*$"));
    const auto known = [&](const QString& name) {
        return fields.isEmpty() || fields.contains(name, Qt::CaseInsensitive);
    };
    QString body = formula;
    if (formula.contains(QRegularExpression(QStringLiteral("\\bwhere\\b")))) {
        const auto m = cond.match(formula);
        if (!m.hasMatch()) return QStringLiteral("条件应写作 where [字段]='值'");
        const QString field = m.captured(2).trimmed();
        if (!isName(field) || !known(field)) return QStringLiteral("条件字段【%1】不存在").arg(field);
        body = m.captured(1);
    }
    const qsizetype eq = body.indexOf(u'=');
    if (eq < 0) return QStringLiteral("缺少等号");
    const QString target = body.left(eq).trimmed();
    QString expr = body.mid(eq + 1);
    expr.remove(u' ');
    expr.remove(u'\t');
    if (!isName(target)) return QStringLiteral("计算字段【%1】不是字段名").arg(target);
    if (!known(target)) return QStringLiteral("计算字段【%1】不存在").arg(target);
    if (expr.isEmpty()) return QStringLiteral("缺少表达式");
    // Each name stands for a distinct prime, so a division by a name is not a division by zero.
    static const int primes[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53};
    QStringList names;
    QString numeric;
    qsizetype pos = 0;
    for (auto it = nameRe().globalMatch(expr); it.hasNext();) {
        const auto m = it.next();
        // A name glued to a number ("2a") is no name of its own.
        if (m.capturedStart() > 0 &&
            (expr[m.capturedStart() - 1].isDigit() || expr[m.capturedStart() - 1] == u'.'))
            return QStringLiteral("表达式【%1】有误").arg(expr);
        const QString name = m.captured().toLower();
        if (!known(name)) return QStringLiteral("字段【%1】不存在").arg(m.captured());
        if (!names.contains(name)) names << name;
        numeric += expr.mid(pos, m.capturedStart() - pos) +
                   QString::number(primes[names.indexOf(name) % int(std::size(primes))]);
        pos = m.capturedEnd();
    }
    numeric += expr.mid(pos);
    bool ok = false;
    EvaluateExpr(numeric, &ok);
    if (!ok) return QStringLiteral("表达式【%1】无法计算").arg(expr);
    return QString();
}

} // namespace

QStringList GridFuncErrors(const QString& funcList, const QStringList& fields) {
    QString text = funcList.toLower();
    text.remove(u'\r');
    text.remove(u'\n');
    QStringList faults;
    int n = 0;
    for (const QString& part : text.split(u';')) {
        const QString formula = part.trimmed();
        if (formula.isEmpty()) continue;
        ++n;
        const QString fault = formulaFault(formula, fields);
        if (!fault.isEmpty()) faults << QStringLiteral("第%1个公式 %2：%3").arg(n).arg(formula, fault);
    }
    return faults;
}

QStringList CheckGridFunc(const QString& table, int recordID, int gridType, const QString& funcList,
                          int recordID2) {
    Q_UNUSED(recordID);
    Q_UNUSED(recordID2);
    QStringList fields;
    if (!table.trimmed().isEmpty() && gSession.DbConn && gSession.DbConn->IsOpen()) {
        // The table name comes from the grid type's configuration.
        RecordsetPtr rs = gSession.DbConn->OpenRecordset(QStringLiteral("Select * From ") + table +
                                                         QStringLiteral(" Where 1=-1"));
        if (rs)
            for (int i = 0; i < rs->FieldCount(); ++i)
                fields << rs->FieldAt(i).Name;
    }
    const QStringList faults = GridFuncErrors(funcList, fields);
    for (const QString& f : faults)
        mdlFile::WriteErrorLog("mdlControl", QStringLiteral("CheckGridFunc"),
                               QStringLiteral("GridType=%1").arg(gridType), f);
    if (faults.isEmpty())
        MsgBox(QStringLiteral("公式完全正确"), vbInformation);
    else
        MsgBox(QStringLiteral("公式有错误：请仔细检查\r") + faults.join(QLatin1Char('\r')), vbExclamation);
    return faults;
}

void ApplyGridFunc(const QString&, qint64, long, const QString&, qint64) {}

} // namespace mdlControl
