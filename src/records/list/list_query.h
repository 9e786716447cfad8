#pragma once
// The one statement of the record list: the kind's view or table (or its records joined with their
// groups), the caller's condition or the chosen groups, the opener's preset condition, the user's
// data scope and the order. Conditions are text plus the values bound to their '?' placeholders;
// no value is ever spliced into the text here.
#include <QString>
#include <QVariant>

namespace mdlDoc {

// A list condition: SQL text without "Where" (or a whole SELECT statement) and its bound values.
struct ListCond {
    QString text;
    QVariantList values;
    ListCond() = default;
    ListCond(const QString& t, QVariantList v = {}) : text(t), values(std::move(v)) {}
    ListCond(const char* t) : text(QString::fromUtf8(t)) {}
    // Blanks are no condition.
    bool IsEmpty() const { return text.trimmed().isEmpty(); }
};

// What the statement is built from: the kind settings and option flags of the list window.
struct MainListSource {
    QString tableName;
    QString viewName;
    QString tableGroup;
    QString tgField;
    QString parentKey;
    QString nodeIndexs; // the chosen groups' IDs, comma-separated
    ListCond sqlCont;   // the opener's preset condition
    int gridType = 0;
    int msgID = 0;
    int authState = 0;
};

struct MainListSql {
    QString sql;
    QVariantList values;
    QString alias; // "M" for the group join, else empty
    QString cond;  // the condition as built (before the statement was put together)
};

// Top > 0 asks for that many newest records (not in the group join, which reads all).
MainListSql BuildMainListSql(const MainListSource& src, const ListCond& cond, int top);

// The views whose lists are held to the groups the user may see (outside approval lists).
bool IsGroupScopedView(const QString& view);

} // namespace mdlDoc
