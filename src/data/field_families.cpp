/*
 * Answers two lookups from fixed tables that are filled on the first call and then kept: the
 * family a field name belongs to, and the list code a family reads. A miss is not reported; it
 * hands back a value the caller passed in. GetBaseField folds the name's case itself, while
 * ComboListCode compares the family exactly and so needs it in lower case already.
 */
#include "field_families.h"

#include <QHash>

namespace mdlControl {

QString GetBaseField(const QString& fieldName) {
    static const QHash<QString, QString> families = [] {
        QHash<QString, QString> h;
        const auto put = [&](std::initializer_list<const char*> names, const char* family) {
            for (const char* n : names)
                h.insert(QString::fromLatin1(n), QString::fromLatin1(family));
        };
        put({"oldgwtype", "newgwtype"}, "gwtype");
        put({"jyknowledge"}, "knowledge");
        // Names are listed in lower case because the lookup lowers the field name first. Listing
        // "empman" under itself makes "EmpMan" come back as "empman".
        put({"empman", "lrman", "reqman", "bxman", "lyman", "wxman", "pzman"}, "empman");
        put({"bgman", "newbgman", "linkman"}, "bgman");
        put({"newaddress", "address", "sgaddress", "syaddress"}, "address");
        put({"newteam", "oldteam"}, "useteam");
        put({"jsdw", "vender", "fbvender", "factory", "skcorp", "y_corpname"}, "vender");
        put({"wxdepartment", "bydepartment", "jsdepartment", "indepartment", "outdepartment", "usedepartment",
             "fkdepartment", "newdepartment", "olddepartment"},
            "department");
        put({"newprojname", "oldprojname"}, "projname");
        put({"customer", "j_corpname", "kpcorp"}, "customer");
        return h;
    }();
    return families.value(fieldName.toLower(), fieldName);
}

} // namespace mdlControl

namespace mdlSystem {

QString ComboListCode(const QString& family, const QString& fieldCode) {
    static const QHash<QString, QString> renamed = {
        {QStringLiteral("headship"), QStringLiteral("HeadShip")},
        {QStringLiteral("oldheadship"), QStringLiteral("HeadShip")},
        {QStringLiteral("newheadship"), QStringLiteral("HeadShip")},
        {QStringLiteral("tech"), QStringLiteral("Tech")},
        {QStringLiteral("zcname"), QStringLiteral("Tech")},
        {QStringLiteral("pyzw"), QStringLiteral("headship")},
        {QStringLiteral("zzmm"), QStringLiteral("Visage")},
        {QStringLiteral("skmode"), QStringLiteral("SFKMode")},
        {QStringLiteral("fkmode"), QStringLiteral("SFKMode")},
        {QStringLiteral("certtype"), QStringLiteral("certtype")},
        {QStringLiteral("idclass"), QStringLiteral("certtype")}};
    // One step only: "pyzw" gives "headship", which is not looked up again to become "HeadShip".
    return renamed.value(family, fieldCode);
}

} // namespace mdlSystem
