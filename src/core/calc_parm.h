#pragma once
// Named numbers and the arithmetic formulas that refer to them (entry-form formulas), with the
// expression evaluator behind them.
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

// One named value; also used elsewhere as a plain record of key, code and name.
struct clsCalcParm {
    QString key;
    QString Code;
    QString name;
    QString Func;
    double Value = 0;
    QString Format;
};

// Evaluates decimal numbers with + - * /, parentheses and unary signs. *ok is false (and 0 is
// returned) for text it cannot read, a division by zero or a result that is no finite number.
double EvaluateExpr(const QString& text, bool* ok = nullptr);

class clsCalc {
public:
    using Record = std::shared_ptr<clsCalcParm>;

    // Adds or replaces the value of the name (any letter case); a replaced name moves to the end.
    // The variable form leaves the caller's name in upper case.
    void Add(QString& sName, double dValue);
    void Add(const QString& sName, double dValue);
    // The record of the name in any letter case; throws when the name is not present.
    Record Item(const QVariant& IndexKey) const;
    int Count() const { return int(m_items.size()); }
    // A 1-based position (a number) or a full key (a name followed by "K"); throws when missing.
    void Remove(const QVariant& vntIndex);
    // The records in order of addition.
    const QList<Record>& NewEnum() const { return m_items; }
    QList<Record>::const_iterator begin() const { return m_items.begin(); }
    QList<Record>::const_iterator end() const { return m_items.end(); }

    // The formula's value with every whole operand that is a name replaced by its value; 0 on any
    // failure. The variable form leaves the caller's text in upper case without blanks.
    double Value(QString& sExpr) const;
    double Value(const QString& sExpr) const;
    bool Exist(const QVariant& sParm) const;
    void Clear() { m_items.clear(); }
    clsCalc Clone() const;

private:
    qsizetype IndexOfKey(const QString& key) const;
    QList<Record> m_items;
};
