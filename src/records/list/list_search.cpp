/*
 * Turns the choices made in the query panel and the navigation tree into conditions whose text
 * carries '?' placeholders and whose values travel beside it. PanelCondition and NavCondition
 * return nullopt with a message when the input does not suit. Both add the chosen groups through
 * groupSuffix once IsIdList has passed the ID list, because that list becomes part of the text.
 * The remaining functions supply the column or the source behind a navigation list and the
 * statement that finds duplicates.
 */
#include "records/list/list_search.h"

#include "data/pop_code_list.h"
#include "platform/db/sql_translate.h"

#include <QRegularExpression>

namespace mdlDoc {

namespace {

// The IDs become SQL text and not bound values, so a caller must run IsIdList on them first. A key
// of GroupID with "3,14" gives "GroupID In (3,14)".
QString groupSuffix(const QString& parentKey, const QString& nodeIndexs) {
    return parentKey + QStringLiteral(" In (") + nodeIndexs + QStringLiteral(")");
}

// A whole number stays whole, so it compares exactly with an integer column.
std::optional<QVariant> numberOf(const QString& text) {
    bool ok = false;
    // "12" is bound as the integer 12; "12.5" fails here and is read as a double below; "abc" and
    // an empty text fail both ways and give nullopt.
    const qlonglong whole = text.trimmed().toLongLong(&ok);
    if (ok) return QVariant(whole);
    const double v = text.trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
    return QVariant(v);
}

} // namespace

bool IsIdList(const QString& ids) {
    // "7" and "3, 14" pass, as does an empty text; "3,,14", "3," and "-3" do not.
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d+\\s*(,\\s*\\d+\\s*)*)?$"));
    return re.match(ids).hasMatch();
}

std::optional<ListCond> PanelCondition(const PanelQuery& q, QString* error) {
    ListCond c;
    const auto like = [&](const QString& text) {
        c.text = q.col + QStringLiteral(" like ? Escape '!'");
        c.values = {mdlGridEx::LikeContainsPattern(text)};
    };
    if (q.mode == 0) {
        if (q.col.isEmpty()) return ListCond();
        // A bare date covers its whole day: from its first to its last second. An empty or invalid
        // bound sets no limit: bound as a value, the engines would disagree on what it finds.
        const bool hasStart = q.start.date().isValid(), hasEnd = q.end.date().isValid();
        const QDateTime start = q.startHasTime ? q.start : QDateTime(q.start.date(), QTime(0, 0, 0));
        const QDateTime end = q.endHasTime ? q.end : QDateTime(q.end.date(), QTime(23, 59, 59));
        if (hasStart && hasEnd) {
            c.text = QStringLiteral(" ") + q.col + QStringLiteral(">= ? And ") + q.col + QStringLiteral("<=? ");
            c.values = {start, end};
        } else if (hasStart) {
            c.text = QStringLiteral(" ") + q.col + QStringLiteral(">= ? ");
            c.values = {start};
        } else if (hasEnd) {
            c.text = QStringLiteral(" ") + q.col + QStringLiteral("<=? ");
            c.values = {end};
        }
    } else if (q.mode == 1 && q.listShown) {
        // Tested before the column is looked at, so "所有" sets no value condition for a card type
        // either and needs no chosen item.
        if (q.text == QStringLiteral("所有")) {
        } else if (q.col.toLower() == QLatin1String("memcardtype")) {
            // A card type is compared by the item's data, not by its text. Typed text, a blank one
            // included, has no data to bind and is refused.
            if (!q.listItemChosen) {
                if (error) *error = QStringLiteral("请从列表中选择【") + q.caption + QStringLiteral("】。");
                return std::nullopt;
            }
            c.text = q.col + QStringLiteral("=?");
            c.values = {q.itemData};
        } else if (q.text.isEmpty()) {
        } else if (q.numeric) {
            c.text = q.col + QStringLiteral("=?");
            if (q.listItemChosen) {
                // Item data that reads as a number is bound as one; other data is bound as it
                // stands. Typed text gets no such leniency and is refused below.
                c.values = {numberOf(q.itemData.toString()).value_or(q.itemData)};
            } else if (const auto n = numberOf(q.text)) {
                c.values = {*n};
            } else {
                if (error)
                    *error = QStringLiteral("【") + q.caption + QStringLiteral("】只能输入数字，“") + q.text +
                             QStringLiteral("”不是数字。");
                return std::nullopt;
            }
        } else {
            like(q.text);
        }
    } else if (q.mode == 1) {
        if (!q.text.isEmpty()) like(q.text);
    }
    if (!q.nodeIndexs.isEmpty() && q.showSelGroup) {
        if (!IsIdList(q.nodeIndexs)) {
            if (error) *error = QStringLiteral("选定的分组无效，无法查询。");
            return std::nullopt;
        }
        c.text += QStringLiteral(" and  ") + groupSuffix(q.parentKey, q.nodeIndexs);
    }
    return c;
}

QString NavColumn(const QString& tableName, const QString& code) {
    const QString table = tableName.toLower();
    if (code.toLower() == QLatin1String("department")) {
        if (table == QLatin1String("equipment")) return QStringLiteral("UseDepartMent");
        if (table == QLatin1String("rs_employee")) return QStringLiteral("NewDepartMent");
    }
    return code;
}

// The result is either a bare table name or a whole Select statement, and the caller has to tell
// them apart.
QString NavEntrySource(const QString& tblName, const QString& contractScope) {
    if (tblName.isEmpty()) return QStringLiteral("Pub_TypeDetail");
    if (tblName == QLatin1String("HTB Where SBIOType<>1")) {
        // This tblName already ends in a Where clause, so the contract scope can be joined with
        // "and".
        QString sql = QStringLiteral("Select * from ") + tblName;
        if (!contractScope.isEmpty()) sql += QStringLiteral(" and ") + contractScope;
        return sql;
    }
    // A row whose Data is empty is no hidden row either.
    if (tblName == QLatin1String("Equip_TypeX"))
        return QStringLiteral("Select * from Equip_TypeX Where (Data<>1 Or Data Is Null) order by OrderNo");
    return QStringLiteral("Select * from ") + tblName;
}

// A node kind other than 'C' or 'K' leaves the condition empty, and then the group is not added
// either.
std::optional<ListCond> NavCondition(const NavClick& c, QString* error) {
    ListCond out;
    if (c.nodeKind == QLatin1Char('C')) {
        const QString col = NavColumn(c.tableName, c.listCode);
        // The list's code goes into the statement as a column name: a name only. A name the kind
        // lacks fails in the list's query, which tells it.
        if (!vdb::IsPlainName(col)) {
            if (error)
                *error = QStringLiteral("导航项目的字段“") + col + QStringLiteral("”不是字段名，无法按它查询。");
            return std::nullopt;
        }
        out = ListCond(col + QStringLiteral(" =?"), {c.text});
    } else if (c.nodeKind == QLatin1Char('K')) {
        // A condition that holds for every record: it is not empty, so the group can follow it
        // with "And", as in "1=1  And GroupID In (3,14)".
        out = ListCond(QStringLiteral("1=1"));
    }
    // Without a chosen group (or without a condition) there is nothing to combine.
    if (c.sqlUnion && !out.IsEmpty() && !c.nodeIndexs.isEmpty()) {
        if (!IsIdList(c.nodeIndexs)) {
            if (error) *error = QStringLiteral("选定的分组无效，无法查询。");
            return std::nullopt;
        }
        out.text += QStringLiteral("  And ") + groupSuffix(c.parentKey, c.nodeIndexs);
    }
    return out;
}

// The result is a complete Select without bound values, so both names enter the text as given.
// Records whose field is Null are not found, because In does not match Null.
ListCond SameRecordsStatement(const QString& table, const QString& field) {
    return ListCond(QStringLiteral("SELECT * From ") + table + QStringLiteral(" WHERE (((") + field +
                    QStringLiteral(") In (SELECT [") + field + QStringLiteral("] FROM [") + table +
                    QStringLiteral("] As Tmp GROUP BY [") + field +
                    QStringLiteral("] HAVING Count(*)>1 )))  Order By  ") + field);
}

} // namespace mdlDoc
