/*
 * Checks the form of a list of formulas, each ended by a semicolon, without computing them or
 * looking up whether the fields exist. CheckFuncList splits the text, formulaFault takes off an
 * optional condition and tests the field before the equals sign, and expressionFault walks the
 * rest token by token. The two helpers return an empty string for a sound formula or the first
 * fault found, which becomes one numbered message.
 */
#include "design/formula_check.h"

#include <QRegularExpression>

namespace mdlDesign {
namespace {

// Why an expression of numbers, field names, + - * / and parentheses is malformed; empty when fine.
QString expressionFault(const QString& expr) {
    static const QRegularExpression token(
        QStringLiteral(R"(\s*(?:(\d+(?:\.\d*)?|\.\d+)|([\p{L}_][\p{L}\p{N}_]*)|([-+*/])|(\()|(\)))\s*)"));
    if (expr.trimmed().isEmpty()) return QStringLiteral("等号后没有表达式");
    int depth = 0;
    // Operands and operators must take turns, and this flag says which is due. "2a" is read as 2
    // and then a, and fails because no operator came between.
    bool wantOperand = true; // at the start, after an operator or "("
    int pos = 0;
    while (pos < expr.size()) {
        // Anchored at pos, so the search cannot jump over a character it does not know.
        const auto m = token.match(expr, pos, QRegularExpression::NormalMatch,
                                   QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch() || m.capturedLength() == 0) {
            if (expr.mid(pos).trimmed().isEmpty()) break;
            return QStringLiteral("表达式中有不能识别的字符[") + expr.mid(pos).trimmed().left(1) +
                   QStringLiteral("]");
        }
        pos += m.capturedLength();
        if (!m.captured(1).isEmpty() || !m.captured(2).isEmpty()) {
            if (!wantOperand) return QStringLiteral("两个数值或字段之间缺少运算符");
            wantOperand = false;
        } else if (!m.captured(3).isEmpty()) {
            // A sign may stand where an operand is due, and the operand stays due: "-a" and "a*-b"
            // pass, "*a" does not.
            const bool sign = m.captured(3) == QLatin1String("-") || m.captured(3) == QLatin1String("+");
            if (wantOperand && !sign)
                return QStringLiteral("运算符[") + m.captured(3) + QStringLiteral("]前缺少数值或字段");
            wantOperand = true;
        } else if (!m.captured(4).isEmpty()) {
            if (!wantOperand) return QStringLiteral("括号前缺少运算符");
            ++depth;
        } else {
            // "()" and "(a+)" stop here, while "a)" takes the depth to -1.
            if (wantOperand) return QStringLiteral("括号内缺少数值或字段");
            if (--depth < 0) return QStringLiteral("括号不配对");
        }
    }
    if (depth != 0) return QStringLiteral("括号不配对");
    if (wantOperand) return QStringLiteral("表达式以运算符结尾");
    return QString();
}

QString formulaFault(const QString& formula) {
    static const QRegularExpression cond(
        QStringLiteral(R"(^(.*?)\bwhere\s*\[([^\]]+)\]\s*=\s*'([^']*)'\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression target(QStringLiteral(R"(^[\p{L}_][\p{L}\p{N}_]*$)"));
    QString body = formula;
    // The condition has an equals sign of its own, so it is cut off first: "A=B*2 where [K]='x'"
    // leaves "A=B*2 ".
    const auto m = cond.match(formula);
    if (m.hasMatch()) {
        body = m.captured(1);
        if (m.captured(2).trimmed().isEmpty()) return QStringLiteral("条件中的字段名为空");
    } else if (formula.contains(QLatin1String("where"), Qt::CaseInsensitive)) {
        return QStringLiteral("条件应写成 where [字段]='值'");
    }
    const int eq = body.indexOf(QLatin1Char('='));
    if (eq < 0) return QStringLiteral("缺少等号");
    const QString name = body.left(eq).trimmed();
    if (!target.match(name).hasMatch()) return QStringLiteral("等号前应为一个字段名");
    const QString expr = body.mid(eq + 1);
    if (expr.contains(QLatin1Char('='))) return QStringLiteral("一个公式只能有一个等号");
    return expressionFault(expr);
}

} // namespace

QStringList CheckFuncList(const QString& text) {
    QString flat = text;
    flat.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    QStringList problems;
    const QStringList parts = flat.split(QLatin1Char(';'));
    for (int i = 0; i < parts.size(); ++i) {
        const QString formula = parts[i].trimmed();
        if (formula.isEmpty()) continue;
        QString fault = formulaFault(formula);
        // Text that ends in ";" has an empty last part, so a formula found there lacks its
        // terminator: "A=B;C=D" faults the second.
        if (fault.isEmpty() && i == parts.size() - 1) fault = QStringLiteral("缺少结束符;");
        // Empty parts count too, so in "A=B;;C;" the faulty C is number 3. Formula and fault go in
        // by one arg call, so a "%3" typed in the formula is not replaced.
        if (!fault.isEmpty()) problems << QStringLiteral("第%1个公式[%2]：%3").arg(i + 1).arg(formula, fault);
    }
    return problems;
}

} // namespace mdlDesign
