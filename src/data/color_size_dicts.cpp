/*
 * Loads the color and size groups of the session's account set, with their members, into global
 * dictionaries and builds a combo list text of the groups. InitColorSizeDicts runs
 * InitColorSizeDic once for each kind, which walks the group table in OrderNo order and has
 * InitColorSizeDicChild read the members of each group. Both loaders clear their targets first, so
 * a repeated call replaces the former contents.
 */
#include "data/color_size_dicts.h"

#include "app/session.h"
#include "core/error_block.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"

#include <QHash>
#include <cmath>

ColorSizeGroups gColorGroups;
ColorSizeGroups gSizeGroups;
QString gColorGroupList;
QString gSizeGroupList;

namespace mdlJxc {

namespace {

const char* kModule = "mdlJXC";

// Table names are built from the kind: only the two kinds the program knows.
bool knownKind(const QString& kind) {
    return kind == QLatin1String("Color") || kind == QLatin1String("Size");
}

vdb::Vollex11Conn& accountSet() {
    if (!gSession.DbConn) throw vb::VbError(91, QStringLiteral("对象变量未设置"));
    return *gSession.DbConn;
}

// The ID is rounded to a whole number, so a database value of 7 or 7.0 gives the same key "7K".
QString idKey(const QVariant& id) {
    return QString::number(std::llround(id.toDouble())) + QLatin1Char('K');
}

void addOrRaise(ColorSizeMembers& dict, const clsCalcParm& member) {
    if (!dict.Add(member.key, member))
        throw vb::VbError(457, QStringLiteral("此键已与该集合的一个元素相关联"));
}

clsCalcParm memberOf(vdb::Recordset& rs) {
    clsCalcParm m;
    m.key = idKey(rs.Value(QStringLiteral("ID")));
    m.Code = rs.Value(QStringLiteral("Code")).toString();
    m.name = rs.Value(QStringLiteral("Name")).toString();
    return m;
}

// A bound parameter cannot stand for a table name, so the kind is written into the text; callers
// must have passed it through knownKind. The group ID stays bound.
QString memberSql(const QString& kind) {
    return QStringLiteral("Select R.ObjID, B.ID, B.OrderNo, B.Code, B.Name From FZ_%1Rel As R Inner Join "
                          "FZ_%1 As B On R.ID=B.ID Where R.ObjID=? Order By B.OrderNo")
        .arg(kind);
}

} // namespace

void InitColorSizeDicChild(const QString& kind, long groupID, ColorSizeMembers& dict) {
    dict.Clear();
    if (!knownKind(kind)) return;
    ErrorBlock(kModule, "InitColorSizeDicChild", QString::number(groupID), [&] {
        auto rs = accountSet().OpenOrRaise(memberSql(kind), {qlonglong(groupID)});
        for (; !rs->EOF_(); rs->MoveNext())
            addOrRaise(dict, memberOf(*rs));
    });
}

void InitColorSizeDic(const QString& kind, ColorSizeGroups& dict, QString& list) {
    dict.Clear();
    list.clear();
    // Tested after the clearing, so an unknown kind leaves empty results and not the old ones.
    if (!knownKind(kind)) return;
    QStringList entries;
    ErrorBlock(kModule, "InitColorSizeDic", kind, [&] {
        auto rs =
            accountSet().OpenOrRaise(QStringLiteral("Select * From FZ_%1Group Order By OrderNo").arg(kind));
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QVariant id = rs->Value(QStringLiteral("ID"));
            const QString key = idKey(id);
            // Each group's members by themselves: a group whose members cannot be read keeps what was read.
            ColorSizeMembers members;
            InitColorSizeDicChild(kind, std::llround(id.toDouble()), members);
            if (!dict.Add(key, members)) throw vb::VbError(457, QStringLiteral("此键已与该集合的一个元素相关联"));
            // The key loses its "K" again: "7K" with the name 红 gives "#7;红". Added after the
            // dictionary took the key, so both hold the same groups.
            entries << QLatin1Char('#') + key.chopped(1) + QLatin1Char(';') +
                           rs->Value(QStringLiteral("Name")).toString();
        }
    });
    // Outside the block, so the groups read before a failure still reach the list.
    list = entries.join(QLatin1Char('|'));
}

void InitColorSizeDicts() {
    InitColorSizeDic(QStringLiteral("Color"), gColorGroups, gColorGroupList);
    InitColorSizeDic(QStringLiteral("Size"), gSizeGroups, gSizeGroupList);
}

} // namespace mdlJxc
