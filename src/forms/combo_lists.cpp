/*
 * Turns a field code into combo box entries. LoadCmbList reduces the code to its lookup family and
 * looks first in the static table of fixed lists, then in queryFamily, and goes on to generalPath
 * for the users' list when the earlier source asks for it. A source may therefore add entries of
 * its own and still let the users' list follow, and queryFamily may also change the code that list
 * is looked up by. Connections, user name and settings come from program-wide objects, and
 * exceptions stop at LoadCmbList.
 */
#include "combo_lists.h"

#include "app/kept_reads.h"
#include "app/session.h"
#include "app/soft_parm.h"
#include "combo_loaders.h"
#include "core/dates.h"
#include "core/error_log.h"
#include "data/data_scope.h"
#include "data/field_families.h"
#include "data/type_lists.h"
#include "field_fill.h"
#include "field_values.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"

#include <QComboBox>
#include <QHash>
#include <functional>
#include <vector>

namespace mdlSystem {

namespace {

// The text is a pointer to UTF-8 bytes, so it must be a literal that outlives the static table.
// The data need not be unique: several lists give more than one entry the same number, and there
// the text alone tells the entries apart.
struct Entry {
    const char* text;
    int data;
};

// A list of the program: its entries (or a maker for counted ones), then whether the first entry is
// selected and whether the users' list of the field code follows.
struct FixedList {
    // LoadCmbList adds these first and calls make afterwards, so a list could use both.
    std::vector<Entry> entries;
    bool selectFirst = false;
    bool generalPath = false;
    // Runs at each fill with the context given to LoadCmbList; left empty when the entries are
    // enough.
    std::function<void(QComboBox&, int context)> make;
};

// Goes through AddComboEntry so that adding an entry does not select it; what is selected is
// decided separately.
void add(QComboBox& combo, const QString& text, int data = 0) {
    mdlControl::AddComboEntry(combo, text, data);
}

// Both ends are included and the number itself becomes the item data; nothing is added when from
// is above to.
void counted(QComboBox& combo, int from, int to, const std::function<QString(int)>& text) {
    for (int i = from; i <= to; ++i)
        add(combo, text(i), i);
}

// Built at the first call and read-only from then on. The keys must be lower case because
// LoadCmbList looks up a lower-cased family, and a family put twice keeps just the later list.
const QHash<QString, FixedList>& fixedLists() {
    static const QHash<QString, FixedList> lists = [] {
        QHash<QString, FixedList> h;
        const auto put = [&](std::initializer_list<const char*> families, std::vector<Entry> entries,
                             bool selectFirst = false, bool generalPath = false,
                             std::function<void(QComboBox&, int)> make = {}) {
            // Each family name gets its own copy of the list, so "jcflag" and "jctype" offer the
            // same entries.
            for (const char* f : families)
                h.insert(QString::fromLatin1(f), FixedList{entries, selectFirst, generalPath, make});
        };
        const auto months = [](QComboBox& c, int) {
            counted(c, 1, 12, [](int m) { return QString::number(m); });
        };
        put({"clgy"}, {{"有", 0}, {"无", 0}});
        put({"authstatus"}, {{"未提交/未通过", 0}, {"等待办理", 0}, {"办理审结", 0}});
        put({"jffrom"}, {{"上级调拨", 0}, {"本级自筹", 1}});
        put({"checkflag"}, {{"未审核", 0}, {"已审核", 1}});
        put({"action"}, {{"Login", 1}, {"增加操作", 2}, {"修改操作", 2}, {"删除操作", 2}});
        put({"jcstate"}, {{"进行中", 1}, {"已完成", 2}});
        put({"dftpricetype"}, {{"缺省售价", 0}, {"价格1", 1}, {"价格2", 2}, {"最近客户售价", 3}});
        put({"jsstate"}, {{"闲", 0}, {"忙", 0}, {"休假", 0}});
        // Context 6060 leaves out day, month and year, so the entry selected first is then the
        // hour instead of the day. All units carry item data 0.
        put({"periodunit"}, {}, true, false, [](QComboBox& c, int context) {
            // Runs measure hours and kilometres only.
            if (context != 6060)
                for (const char* t : {"日", "月", "年"})
                    add(c, QString::fromUtf8(t));
            add(c, QStringLiteral("小时"));
            add(c, QStringLiteral("公里"));
        });
        // The year is taken at each fill and not when the table is built, so a program left
        // running over New Year offers the new range. There are 13 entries: in 2030 they run from
        // 2030 to 2042.
        put({"tjyear"}, {}, false, false, [](QComboBox& c, int) {
            const int year = Today().year();
            counted(c, year, year + 12, [](int y) { return QString::number(y); });
        });
        put({"tjmonth", "lxmonth"}, {}, false, false, months);
        put({"yxstate"}, {{"正在运行", 0}, {"结束", 1}});
        put({"jhtype"}, {{"固定时间循环", 0}, {"按运转时间循环", 1}, {"单次计划", 2}});
        put({"jhstate"}, {{"结束", 0},
                          {"有效", 1},
                          {"已过期计划", 2},
                          {"今日计划", 3},
                          {"明日计划", 4},
                          {"30日内计划", 5},
                          {"更长时间计划", 6}});
        put({"fttype"}, {{"按材料金额", 0}, {"按产品数量", 1}, {"手动分摊", 2}, {"按耗用工时", 3}});
        put({"rzstate"}, {{"已经离店", 0}, {"正在消费", 1}});
        put({"sex"}, {{"男", 0}, {"女", 0}}, true);
        put({"mtltype"}, {{"一般商品类", 0}, {"菜品类(经营性)", 3}, {"费用类", 7}}, true);
        put({"useflag"}, {{"可用", 0}, {"不可用", 0}}, true);
        put({"jstype"}, {{"往来结算", 0}, {"现款结算", 1}}, true);
        // With both flags set, the first fixed entry is selected and the users' entries are added
        // behind the fixed ones.
        put({"jcflag", "jctype"}, {{"奖励", 1}, {"惩罚", -1}, {"请假", -2}}, true, true);
        put({"jcexecflag", "execflag"}, {{"计划", 0}, {"执行", 1}, {"取消", -1}}, true, true);
        put({"sktype"}, {{"应收款", 0}, {"预收款", 1}, {"预收冲应收", 2}, {"应收转预收", 3}}, true);
        put({"fktype"}, {{"应付款", 0}, {"预付款", 1}, {"预付冲应付", 2}, {"应付转预付", 3}}, true);
        put({"zjtype", "zjmethod"},
            {{"不计提折旧", 0}, {"平均年限法", 1}, {"年数总和法", 2}, {"双倍余额法", 3}}, true);
        put({"inouttype"}, {{"入仓类", 1}, {"出仓类", -1}}, true);
        put({"stockio"}, {{"转入", 1}, {"转出", -1}}, true);
        put({"invoicetype"}, {{"收据", 0}, {"普通发票", 1}, {"增值税发票", 2}}, true);
        // Just the blank entry is fixed, with -1 as its data; the real choices come from the
        // users' list, and the blank one starts selected.
        put({"agiotype"}, {{" ", -1}}, true, true);
        put({"agioflag"}, {{"1 不启用打折", 0}, {"0 启用打折", 1}}, true, true);
        put({"zzcxtype"}, {{"组装单", 0}, {"拆卸单", 1}}, true);
        put({"tktype"}, {{"冲抵往来", 0}, {"退还货款", 1}}, true);
        put({"htsftype"}, {{"收款", 1}, {"付款", -1}}, true, true);
        put({"marrystate"}, {{"未婚", 0}, {"已婚", 1}, {"离异", 2}});
        put({"zzstate"}, {{"在职", 0}, {"离职", 1}, {"复职", 2}});
        // The same twelve months as "tjmonth", but with the users' list after them.
        put({"gzmonth"}, {}, false, true, months);
        // Gives 25 entries, from "00:00:00" to "24:00:00"; hour 7 reads "07:00:00" and has item
        // data 7.
        put({"pointtimea", "pointtimeb", "pointtimec"}, {}, false, false, [](QComboBox& c, int) {
            counted(c, 0, 24,
                    [](int h) { return QStringLiteral("%1:00:00").arg(h, 2, 10, QLatin1Char('0')); });
        });
        return h;
    }();
    return lists;
}

void selectFirst(QComboBox& combo) {
    if (combo.count() > 0) combo.setCurrentIndex(0);
}

// Rows of a query, text from "Name" (or the named column), item data the row's ID, the entry last
// chosen in this combo box selected again.
void query(QComboBox& combo, vdb::Vollex11Conn* conn, const QString& sql,
           const QString& textColumn = QStringLiteral("Name")) {
    // An empty name together with true lets the loader work out under which name the last choice
    // is kept; the name it passes back is not needed here.
    QString reg;
    mdlControl::LoadComboListBySql(combo, conn, sql, textColumn, reg, true);
}

// The loader sorts by OrderNo, so this suits only tables with that column; others go through query
// with their own statement.
void table(QComboBox& combo, const QString& name) {
    QString reg;
    mdlControl::LoadComboListByTable(combo, gSession.DbConn.get(), name, QStringLiteral("Name"), reg, true);
}

// The users' list of that code: its entries in Pub_TypeDetail (item data the entry's ID, or for member
// certificate types its Data) or the rows of the list's own table.
void generalPath(QComboBox& combo, const QString& listCode, const QString& family) {
    vdb::Vollex11Conn* conn = gSession.DbConn.get();
    // Without a connection the fixed entries already added stay as they are.
    if (!conn) return;
    // Stays empty when the list row names no table, and that selects Pub_TypeDetail as the source
    // below.
    QString ownTable;
    {
        // The list's own row is a setting: read once while nothing is written here.
        vdb::RowsRead list;
        // A code without a list row ends here without a log entry, since a field need not have a
        // users' list.
        if (!mdlKept::ReadRows(*conn, QStringLiteral("Select * From Pub_TypeList Where Code =?"), {listCode},
                               &list) ||
            list.rows.isEmpty())
            return;
        if (const int tbl = list.FieldIndex(QStringLiteral("tblName")); tbl >= 0)
            ownTable = mdlControl::ValueText(list.rows.first().at(tbl)).trimmed();
    }
    vdb::RecordsetPtr rs;
    QString sql;
    if (!ownTable.isEmpty()) {
        sql = QStringLiteral("SELECT * From ") + ownTable + QStringLiteral(" Order By  OrderNo");
        // A table name from the list row goes into the statement only as a plain name.
        if (!IsPlainName(ownTable)) {
            mdlFile::WriteErrorLog("mdlSystem", QStringLiteral("LoadCmbList"), sql, QStringLiteral("表名无效"));
            return;
        }
        rs = conn->OpenRecordset(sql);
    } else {
        // Lists whose codes differ only in letter case all match: their entries follow list by list.
        sql = QStringLiteral("SELECT D.*, L.Code FROM Pub_TypeDetail AS D INNER JOIN Pub_TypeList AS L ON "
                             "D.ObjID = L.ID  Where L.Code =? Order By L.OrderNo,D.OrderNo");
        rs = conn->OpenRecordsetP(sql, {listCode});
    }
    if (!rs) {
        mdlFile::WriteErrorLog("mdlSystem", QStringLiteral("LoadCmbList"), sql, conn->LastError());
        return;
    }
    // A list row may also name Pub_TypeDetail outright, and its rows are then read as detail rows
    // too. For another table the item data and the Tag stay 0.
    const bool detailRows = ownTable.isEmpty() || ownTable.toLower() == QLatin1String("pub_typedetail");
    const bool byData = family == QLatin1String("memcerttype");
    int objId = 0;
    // The step to the next row stands outside the guarded part, so a row that fails cannot hold up
    // the loop.
    for (; !rs->EOF_(); rs->MoveNext()) {
        vdb::SkipFailure([&] {
            const QString text = mdlControl::ValueText(rs->Value(QStringLiteral("Name")));
            int data = 0;
            if (detailRows) {
                // Guarded on its own: when the number cannot be read, the entry is still added,
                // with data 0.
                vdb::SkipFailure([&] {
                    data = mdlControl::VbInt32(mdlControl::VbVal(mdlControl::ValueText(
                        rs->Value(byData ? QStringLiteral("Data") : QStringLiteral("ID")))));
                });
                // Overwritten by each row, so if several lists match the code, the Tag ends up
                // with the list ID of the last row read.
                vdb::SkipFailure([&] {
                    objId = mdlControl::VbInt32(
                        mdlControl::VbVal(mdlControl::ValueText(rs->Value(QStringLiteral("ObjID")))));
                });
            }
            add(combo, text, data);
        });
    }
    // Also set when the list has no rows, as "0"; the earlier returns leave the Tag untouched.
    combo.setProperty("Tag", QString::number(objId));
    if (listCode.toLower() == QLatin1String("sfkmode")) selectFirst(combo);
}

// The query and renaming families; true when the operation ends there, false when the users' list
// of listCode follows.
bool queryFamily(QComboBox& combo, const QString& family, QString& listCode, int context) {
    vdb::Vollex11Conn* conn = gSession.DbConn.get();
    // Compares exactly, so the family must arrive in lower case, as LoadCmbList passes it.
    const auto is = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (family == QLatin1String(n)) return true;
        return false;
    };
    // Ends the operation without an entry, so neither a query nor the users' list fills this
    // field.
    if (is({"clcode"})) return true;
    if (is({"flowcurstep"})) {
        // In another context the users' list is used, under the field code as it was passed in.
        if (context != 6085) return false;
        query(combo, conn, QStringLiteral("Select * From OA_FlowDetail where ObjID=1 Order By OrderNo"));
        return true;
    }
    if (is({"billman"})) {
        query(combo, conn, QStringLiteral("Select * From Sys_Users Where ParentID<>0 Order By OrderNo"));
        // A list-only box refuses a name it does not hold and keeps its selection.
        if (combo.isEditable())
            combo.setEditText(gSession.UserName);
        else if (const int i = combo.findText(gSession.UserName, Qt::MatchExactly); i >= 0)
            combo.setCurrentIndex(i);
        return true;
    }
    if (is({"inck", "outck", "ckname", "ckset"})) {
        listCode = QStringLiteral("CkSet");
        QString filter;
        try {
            filter = GetGroupFilter(QStringLiteral("JXC_CK"), QStringLiteral("ID"));
        } catch (...) {
            vb::Err().Clear();
        }
        // The narrowed list replaces what the box held, even when the caller did not ask for
        // clearing, and starts on its first entry. The full list is appended and keeps the choice
        // restored by query.
        if (!filter.isEmpty()) {
            combo.clear();
            query(combo, conn,
                  QStringLiteral("Select * From JXC_CK where ") + filter +
                      QStringLiteral("  Order By OrderNo"));
            selectFirst(combo);
        } else {
            query(combo, conn, QStringLiteral("Select * From JXC_CK   Order By OrderNo"));
        }
        return true;
    }
    // The comma form runs the query and then gives the value after it: true ends the operation,
    // while false, as used further down, lets the users' list follow the queried rows.
    if (is({"color"}))
        return query(combo, conn, QStringLiteral("Select * From FZ_Color Order By OrderNo")), true;
    if (is({"sizeex"}))
        return query(combo, conn, QStringLiteral("Select * From FZ_Size Order By OrderNo")), true;
    if (is({"memcardtype"}))
        return query(combo, conn, QStringLiteral("Select * From Mem_CardType Order By OrderNo")), true;
    if (is({"inaccount", "outaccount", "accountcode", "accountname"}))
        return query(combo, conn, QStringLiteral("Select * From Pub_Bank Order By OrderNo")), true;
    // The list is cut off at 80 rows; ordering by ID makes it the same users at each fill.
    if (is({"pzempman", "oldempman", "newempman", "empman"}))
        return query(combo, conn, QStringLiteral("Select Top 80 ID,Code,Name  From Sys_Users Order By ID")),
               true;
    if (is({"customer", "j_corpname"}))
        return query(combo, conn, QStringLiteral("Select Top 50 ID,Code,Name From Pub_Customer")), true;
    // Returns false before the code mapping at the end is reached, so the entries that follow come
    // from the list whose code is the field code itself.
    if (is({"vender", "fbvender", "y_corpname"}))
        return query(combo, conn, QStringLiteral("Select Top 80 ID,Code,Name From Pub_Vender")), false;
    if (is({"ztid"})) return table(combo, QStringLiteral("GZ_ZTB")), false;
    if (is({"yhtype"})) return table(combo, QStringLiteral("Mem_YHType")), true;
    if (is({"memgrade"})) return table(combo, QStringLiteral("Mem_Grade")), true;
    if (is({"ratetype"})) {
        // These entries come from memory, so this list needs no query.
        for (const RateTypeEntry& e : gDicRateType)
            add(combo, e.name, e.ID);
        selectFirst(combo);
        return true;
    }
    if (is({"sizegroupid"})) {
        // Added before the query so that "no group", with data 0, stands at the top and can be
        // chosen like a row.
        add(combo, QStringLiteral("无尺码组设置"), 0);
        query(combo, conn, QStringLiteral("Select * From FZ_SizeGroup "));
        return true;
    }
    if (is({"colorgroupid"})) {
        add(combo, QStringLiteral("无颜色组设置"), 0);
        query(combo, conn, QStringLiteral("Select * From FZ_ColorGroup "));
        return true;
    }
    // Context 0 offers all change types; another value narrows them, so -1 reads the rows with
    // InOutType=-1.
    if (is({"changetype"})) {
        query(combo, conn,
              context == 0 ? QStringLiteral("Select * From Pub_TypeDetail Where  ObjID=72 Order By OrderNo")
                           : QStringLiteral("Select * From Pub_TypeDetail Where InOutType=") +
                                 QString::number(context) + QStringLiteral(" And ObjID=72 Order By OrderNo"));
        return true;
    }
    if (is({"sccj"})) return table(combo, QStringLiteral("SC_CJB")), false;
    if (is({"projname"})) {
        // Contracts are offered only with this setting at 1; otherwise the field uses the users'
        // list.
        if (gHTProjName != 1) return false;
        query(combo, conn, QStringLiteral("Select ID,Code,Name From HTB Order By BeginDate Desc "));
        return true;
    }
    if (is({"flowid"})) return table(combo, QStringLiteral("OA_FlowList")), true;
    if (is({"dbid"})) {
        // Reads from the system database and not the session's connection, and takes the text from
        // Caption. DBIDIndex goes into the In list as it stands, so it must hold IDs separated by
        // commas.
        query(combo, gDbSys.get(),
              QStringLiteral("Select * From DBTblList Where ID In (") + gSoftParm.DBIDIndex +
                  QLatin1Char(')'),
              QStringLiteral("Caption"));
        return true;
    }
    if (is({"department"})) {
        // For a database version below 15 the users' list is used instead of the group table.
        if (gSession.DBVer < 15) return false;
        query(combo, conn, QStringLiteral("Select * From Sys_UGroup Order By ParentID,ID"));
        return true;
    }
    if (is({"deptfirst"}))
        return query(combo, conn,
                     QStringLiteral("Select * From Sys_UGroup Where ParentID=1 Order By ParentID,ID")),
               false;
    if (is({"permid"}))
        return query(combo, conn, QStringLiteral("Select * From Sys_PermGroup Order By ParentID,ID")), true;

    // Reached just by families without a branch above; the branches that return false earlier keep
    // the field code unchanged.
    listCode = mdlSystem::ComboListCode(family, listCode);
    return false;
}

} // namespace

void LoadCmbList(QComboBox* combo, const QString& fieldCode, bool clearFirst, int context) {
    if (!combo) return;
    if (clearFirst) combo->clear();
    const QString family = mdlControl::GetBaseField(fieldCode).toLower();
    // The family picks the source, but the users' list is looked up by the full field code unless
    // queryFamily replaces it.
    QString listCode = fieldCode;
    try {
        // The fixed table has priority: queryFamily is asked only about families that are not in
        // it.
        if (const auto it = fixedLists().constFind(family); it != fixedLists().cend()) {
            const FixedList& list = *it;
            for (const Entry& e : list.entries)
                add(*combo, QString::fromUtf8(e.text), e.data);
            if (list.make) list.make(*combo, context);
            // Done before the users' list is added, so a fixed entry gets selected whenever the
            // list has one.
            if (list.selectFirst) selectFirst(*combo);
            if (!list.generalPath) return;
        } else if (queryFamily(*combo, family, listCode, context)) {
            return;
        }
        generalPath(*combo, listCode, family);
    } catch (...) {
        // A failing step leaves the entries added so far.
        vb::Err().Clear();
    }
}

} // namespace mdlSystem
