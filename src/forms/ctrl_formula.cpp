#include "forms/ctrl_formula.h"

#include "core/calc_parm.h"
#include "core/text_convert.h"
#include "forms/control_items.h"
#include "forms/field_values.h"
#include "platform/db/recordset.h"

namespace mdlControl {

namespace {

bool isFormulaNumberType(int type) {
    using namespace vdb::FieldType;
    // Numeric is how the engines report a decimal column.
    return type == Single || type == Double || type == Currency || type == Decimal || type == Numeric;
}

// One formula of the text; false when it cannot be read and the evaluation must stop.
bool runFormula(ControlItems& items, clsCalc& calc, QString piece) {
    piece = piece.toLower();
    piece.remove(u'\r');
    piece.remove(u'\n');
    const qsizetype eq = piece.indexOf(u'=');
    if (eq < 0) return false;
    const QString target = piece.left(eq).trimmed();
    const QString rest = piece.mid(eq + 1);
    QString expr = rest;
    const qsizetype where = rest.indexOf(QLatin1String("where"));
    if (where >= 0) {
        expr = rest.left(where).trimmed();
        // The condition runs to the end less its last character, the closing quote of the value.
        const qsizetype from = where + 5;
        const qsizetype length = rest.size() - 1 - from;
        if (length < 0) return false;
        QString cond = rest.mid(from, length);
        cond.remove(u'[');
        cond.remove(u']');
        const qsizetype ceq = cond.indexOf(u'=');
        if (ceq < 0) return false;
        const QString field = cond.left(ceq).trimmed();
        QString value = cond.mid(ceq + 1);
        value.remove(u'\'');
        ControlItem* condItem = items.GetItem(field);
        if (!condItem) return false;
        if (condItem->Text() != value) return true;
    }
    expr.remove(u' ');
    const double result = calc.Value(expr);
    calc.Add(target, result);
    if (ControlItem* item = items.GetItem(target)) item->SetText(mdlConvert::NumberText(result));
    return true;
}

} // namespace

double CalcCtrlFormula(ControlItems& items, vdb::Recordset* rs, const QString& fieldName,
                       const QString& funcList) {
    Q_UNUSED(fieldName);
    if (funcList.isEmpty()) return 0;
    clsCalc calc;
    for (ControlItem* item : items.Items()) {
        // A field's "..." button carries the field's name but no value of it.
        if (!item || !rs || item->ControlType == CtrlType::CommandButton) continue;
        const int index = rs->FieldIndex(item->FieldName);
        if (index < 0 || !isFormulaNumberType(rs->FieldAt(index).Type)) continue;
        calc.Add(item->FieldName, VbVal(item->Text()));
    }
    const QStringList pieces = funcList.split(u';');
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i)
        if (!runFormula(items, calc, pieces[i])) break;
    return 0;
}

} // namespace mdlControl
