/*
 * Builds the SQL text and bound values behind the property tabs, turns configuration rows into tab
 * records, and derives toolbar states and order headers from them. A tab set is read with
 * ModuleTabStatement or KindTabStatement, and ReadTabRow makes a clsProp of the current row; the
 * row, child-row and order-header functions then take that clsProp. Table names, column lists and
 * sort clauses go into the SQL as text, while record values travel beside it in placeholder order.
 * Nothing is kept between calls, and only CopyPropRows writes to the database.
 */
#include "records/prop/prop_rules.h"

#include "app/field_types.h"
#include "data/record_ids.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"

#include <QUrl>
#include <cmath>

namespace mdlDoc {

namespace {

// Null comes back as a null string, so the numeric reader below turns it into 0.
QString fieldText(vdb::Recordset& rs, const QString& column) {
    const QVariant v = rs.Value(column);
    return v.isNull() ? QString() : v.toString();
}

// Each column on its own: a column the row set lacks leaves the field as it was.
void readInt(vdb::Recordset& rs, const char* column, int& field) {
    const QString c = QString::fromLatin1(column);
    // Going through double accepts text such as "3.0" and cuts fractions: "2.7" gives 2,
    // unreadable text gives 0.
    if (rs.HasField(c)) field = int(fieldText(rs, c).trimmed().toDouble());
}
void readText(vdb::Recordset& rs, const char* column, QString& field) {
    const QString c = QString::fromLatin1(column);
    if (rs.HasField(c)) field = fieldText(rs, c);
}
void readBool(vdb::Recordset& rs, const char* column, bool& field) {
    const QString c = QString::fromLatin1(column);
    if (!rs.HasField(c)) return;
    // An empty or unreadable yes/no value stops the reading of the tab set.
    bool b = false;
    if (!mdlDoc::ReadBool(fieldText(rs, c), &b))
        vb::Err().Raise(vb::ErrNo::TypeMismatch, QStringLiteral("类型不匹配：") + c);
    field = b;
}

} // namespace

QString ModuleTabStatement(long propID) {
    return QStringLiteral("Select * From TabPropM  Where SoftID= ") + QString::number(propID) +
           QStringLiteral(" Order By  OrderNo");
}

// With propID -1 and kinds "3, 5" the text ends in "ID IN ( ?,?) Order By  ID" with the values 3
// and 5. In that case propTable and objID are not used.
std::optional<TabSetStatement> KindTabStatement(const QString& propTable, long propID, long objID,
                                                const QString& kinds) {
    TabSetStatement st;
    if (propID == -1) {
        // The kind list comes from configuration; only whole numbers are let into the statement.
        QStringList marks;
        // Empty parts are dropped, so "3,,5" equals "3,5"; a part of blanks only is kept, fails
        // the number test and rejects the whole list.
        for (const QString& part : kinds.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            const qlonglong id = part.trimmed().toLongLong(&ok);
            if (!ok) return std::nullopt;
            marks << QStringLiteral("?");
            st.values << id;
        }
        // A list without entries would give "IN ( )", which is not valid SQL.
        if (marks.isEmpty()) return std::nullopt;
        st.sql = QStringLiteral("Select * From DBTblList  Where ID IN ( ") + marks.join(QLatin1Char(',')) +
                 QStringLiteral(") Order By  ID");
        st.source = TabSource::Kind;
        return st;
    }
    st.sql = QStringLiteral("Select * From ") + propTable + QStringLiteral("  Where ");
    if (objID > 0) {
        // The ObjID condition and its value both go in before SoftID; the two orders must stay the
        // same because the placeholders are matched by position.
        st.sql += QStringLiteral("ObjID=? And ");
        st.values << qlonglong(objID);
    }
    st.sql += QStringLiteral(" SoftID= ? Order By  OrderNo");
    st.values << qlonglong(propID);
    return st;
}

clsProp ReadTabRow(vdb::Recordset& rs, TabSource source, int tabIndex) {
    clsProp p;
    p.TabIndex = tabIndex;
    readInt(rs, "ID", p.ID);
    // Record kinds name their columns differently (GridTypeC, tblName, TableSub) and have no
    // visibility column read here, so such a tab is always visible. TabData, OrderType and
    // GridChildWidth keep the defaults of clsProp.
    if (source == TabSource::Kind) {
        readInt(rs, "GridType", p.GridType);
        readInt(rs, "GridTypeC", p.GridChild);
        readBool(rs, "HasToolBar", p.HasToolBar);
        p.TabVisible = true;
        readText(rs, "Caption", p.TabCaption);
        readText(rs, "tblName", p.TableName);
        readText(rs, "TableSub", p.ChildTableName);
        readText(rs, "TableSubView", p.TableSubView);
        readText(rs, "TableView", p.ViewName);
        readInt(rs, "ControlType", p.ControlType);
        return p;
    }
    readInt(rs, "TabData", p.TabData);
    readInt(rs, "GridType", p.GridType);
    readInt(rs, "GridChild", p.GridChild);
    readBool(rs, "HasToolBar", p.HasToolBar);
    readBool(rs, "TabVisible", p.TabVisible);
    readText(rs, "TabCaption", p.TabCaption);
    readText(rs, "TableName", p.TableName);
    readText(rs, "ChildTableName", p.ChildTableName);
    readText(rs, "ViewName", p.ViewName);
    readInt(rs, "GridChildWidth", p.GridChildWidth);
    readInt(rs, "ControlType", p.ControlType);
    readInt(rs, "OrderType", p.OrderType);
    return p;
}

long EffectivePropID(long propID, long softID) {
    // Tested first, so module 4213 gets 34 even when propID is set.
    if (softID == 4213) return 34;
    return propID == 0 ? softID : propID;
}

// The source and condition are built apart from the select and sort clause, so that totals can run
// over fromWhere with the same values. Whatever adds a placeholder to fromWhere must append its
// value at the same moment. fieldList counts only for tabs without an order type; order tabs
// select "*".
PropRowsQuery PropRowsStatement(const clsProp& tab, qint64 recordID, long gridType, const QString& code,
                                const QString& name, const QString& fieldList, const QString& sortClause,
                                bool receiptsByCode) {
    PropRowsQuery q;
    const QString T = tab.TableName;
    const long ot = tab.OrderType;
    QString select = QStringLiteral("*");
    // These orders belong to the record either by ObjID or by matching both code and partner name.
    // The brackets around the type tests matter for 48, which also lists 41 and 44: without them
    // the later Or branches would bring in orders of other records.
    if (ot == 3 || ot == 5 || ot == 31 || ot == 48) {
        const QString partner = (ot == 3 || ot == 48) ? QStringLiteral("Customer") : QStringLiteral("Vender");
        q.fromWhere = T + QStringLiteral(" Where (ObjID=? Or (CustomerCode=? And ") + partner +
                      QStringLiteral("=?)) And ( OrderType=?");
        q.values << recordID << code << name << qlonglong(ot);
        if (ot == 48) {
            q.fromWhere += QStringLiteral("  Or OrderType=?  Or OrderType=?");
            q.values << 41 << 44;
        }
        q.fromWhere += QStringLiteral(" ) ");
    } else if (ot == 51 || ot == 3651) {
        q.fromWhere = T + QStringLiteral(" Where (ObjID=? Or  OldCode=?) And ( OrderType=?) ");
        // Tab kind 3651 is a second view of kind 51, so 51 is bound for both.
        q.values << recordID << code << 51;
    } else if (ot != 0) {
        q.fromWhere = T + QStringLiteral(" Where ObjID=? And OrderType=?");
        q.values << recordID << qlonglong(ot);
    }
    if (ot != 0 && receiptsByCode && T == QLatin1String("Hotel_SFB")) {
        q.fromWhere = T + QStringLiteral(" Where CustomerCode=?");
        // Assigned rather than appended: the branches above may already have bound values for a
        // condition that has just been replaced.
        q.values = {code};
    } else if (ot == 0) {
        const QString source = tab.ViewName.isEmpty() ? T : tab.ViewName;
        select = fieldList.isEmpty() ? QStringLiteral("*") : fieldList;
        q.fromWhere = source + QStringLiteral(" Where ObjID=? ");
        q.values << recordID;
    }
    // The approval history lists only the records of the window's own kind.
    if (T.toUpper() == QLatin1String("OA_AUTHSTEP")) {
        // Appended after the other conditions, so its value must also be the last one.
        q.fromWhere += QStringLiteral(" And DBID=?");
        q.values << qlonglong(gridType);
    }
    q.sql = QStringLiteral("Select ") + select + QStringLiteral(" From ") + q.fromWhere + sortClause;
    return q;
}

// memo wins over withDates: with both set, the result has neither FileDate nor NoteF. The one
// placeholder is the owning record's ID, which the caller binds.
QString PictureRowsStatement(const QString& table, bool withDates, bool memo, const QString& sortClause) {
    QString cols;
    if (memo)
        cols = QStringLiteral(
            "ID , ObjID, OrderNo, FileName, FilePath, FileExt, FileLength, Cont,  EmpMan, MemoF");
    else if (withDates)
        cols = QStringLiteral("ID , ObjID, OrderNo, FileName, FilePath,FileDate, FileExt, FileLength, "
                              "Cont,NoteF, EmpMan, Remark");
    else
        cols = QStringLiteral(
            "ID , ObjID, OrderNo, FileName, FilePath, FileExt, FileLength, Cont,  EmpMan, Remark");
    return QStringLiteral("Select ") + cols + QStringLiteral(" From ") + table +
           QStringLiteral(" Where ObjID=? ") + sortClause;
}

std::optional<ChildRowsQuery> ChildRowsStatement(const clsProp& tab, const QString& rowCode,
                                                 const QString& rowID, const QString& orderLineTable) {
    // Order tabs with TabData 7 or 8 take this branch even when GridChild is 0, and find their
    // lines by the order's code instead of a numeric ID.
    if (tab.OrderType != 0 && (tab.TabData == 7 || tab.TabData == 8)) {
        if (orderLineTable.isEmpty()) return std::nullopt;
        return ChildRowsQuery{QStringLiteral("Select * From ") + orderLineTable +
                                  QStringLiteral(" Where BillCode=? "),
                              {rowCode}};
    }
    if (tab.GridChild == 0) return std::nullopt;
    // The sub view, when configured, stands in for the child table and must therefore offer PID
    // too.
    const QString table = tab.TableSubView.isEmpty() ? tab.ChildTableName : tab.TableSubView;
    if (table.isEmpty()) return std::nullopt;
    // A row without a numeric ID has no child rows (the statement would not even run).
    bool ok = false;
    const qlonglong id = rowID.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return ChildRowsQuery{QStringLiteral("Select * From ") + table + QStringLiteral(" Where PID=? "), {id}};
}

// Members not assigned in a case stay nullopt, which tells the caller to leave that button alone;
// a new kind should set just what it means to change.
PropToolbarState ToolbarFor(int controlType, int gridType, int imgBrowMode) {
    PropToolbarState s;
    s.editCaption = QStringLiteral("修改");
    switch (controlType) {
    case 0:
    case 1:
    case 2:
    case 3:
        s.add = false, s.edit = true, s.del = false, s.exportBtn = false, s.design = true;
        s.toolRowTwips = 350;
        break;
    case 4:
    case 9:
        // These kinds fix only the row height, at a single twip, and leave the buttons as they
        // were.
        s.toolRowTwips = 1;
        break;
    case 5:
        s.add = true, s.edit = true, s.del = true, s.exportBtn = true, s.design = false, s.showSum = true;
        // Three outcomes: 4002 and 4020 show the import button, 3004, 3034 and 4006 leave it as it
        // was, and other grid types hide it.
        if (gridType == 4002 || gridType == 4020)
            s.import = true;
        else if (gridType != 3004 && gridType != 3034 && gridType != 4006)
            s.import = false;
        break;
    case 6:
        s.add = true, s.edit = true, s.del = true, s.find = true, s.import = false, s.exportBtn = false;
        s.design = false, s.showSum = false;
        // In the other browse modes rename stays unset, so the button keeps its earlier state.
        if (imgBrowMode == 0) s.rename = true;
        break;
    case 7:
        s.add = false, s.edit = true, s.del = false, s.import = false, s.exportBtn = false, s.design = false;
        s.showSum = false;
        s.editCaption = QStringLiteral("保存修改");
        s.toolRowTwips = 350;
        break;
    default:
        break;
    }
    return s;
}

TabOrder OrderHeaderFor(const clsProp& tab, long operation, qint64 masterID, const QString& masterCode,
                        const QString& masterName, const QString& rowCode, const QString& rowOrderType) {
    TabOrder o;
    // Only an edit names an existing order; for other operations Code stays empty.
    if (operation == 3) o.Code = rowCode;
    o.ReadType = tab.OrderType == 3651 ? 51 : tab.OrderType;
    o.ObjID = masterID;
    o.CustomerCode = masterCode;
    // The tab kind decides which field carries the master's name. Kinds 51 and 3651 link by the
    // old code and carry no name at all.
    switch (tab.OrderType) {
    case 1:
    case 5:
    case 31:
    case 32:
    case 33:
        o.Vender = masterName;
        break;
    case 51:
    case 3651:
        o.OldCode = masterCode;
        break;
    default:
        o.Customer = masterName;
        break;
    }
    o.OrderType = tab.OrderType;
    // A tab of kind 48 also lists 41 and 44, so the row's own type decides: "41" gives 41, while
    // empty text or 0 keeps 48. ReadType stays 48 in each case.
    if (tab.OrderType == 48 && !rowOrderType.isNull()) {
        const long t = long(rowOrderType.trimmed().toDouble());
        if (t != 0) o.OrderType = t;
    }
    return o;
}

QString JoinEmails(const QStringList& emails) {
    QString list;
    for (const QString& e : emails) {
        // The test looks at the joined text, not the position: "", "a", "", "b" gives "a;;b".
        if (list.isEmpty())
            list = e;
        else
            list += QLatin1Char(';') + e;
    }
    return list;
}

QString MailtoUrl(const QString& list) {
    // The encoded bytes are plain ASCII, so fromLatin1 loses nothing; "a b;c" becomes
    // "mailto:a%20b;c".
    return QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(list, "@;"));
}

int CopyPropRows(vdb::Vollex11Conn& conn, const QString& table, const QList<qint64>& sourceIDs,
                 const QList<qint64>& targets, qint64 master, const std::function<void(int)>& progress) {
    // Checked before the transaction starts, since an empty list would produce "In ()".
    if (sourceIDs.isEmpty())
        vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("没有选定要拷贝的属性行"));
    QStringList marks;
    QVariantList ids;
    for (qint64 id : sourceIDs) {
        marks << QStringLiteral("?");
        ids << id;
    }
    int written = 0;
    vdb::RunInTransaction(conn, [&] {
        // The lock must come before GetNewID below, because the new IDs are counted up locally
        // from that one reading.
        if (!conn.LockForNewID(table)) vdb::RaiseDbError(conn);
        vdb::RecordsetPtr src =
            conn.OpenOrRaise(QStringLiteral("Select * From ") + table + QStringLiteral(" Where ID In (") +
                                 marks.join(QLatin1Char(',')) + QStringLiteral(") Order By ID"),
                             ids);
        // The rows in the order they were selected.
        QList<QVariantList> rows;
        QStringList fields;
        for (int f = 0; f < src->FieldCount(); ++f)
            fields << src->FieldAt(f).Name;
        // The query returns rows by ID, so they are looked up here to restore the selection order.
        // A source row that no longer exists is skipped, and an ID given twice is copied twice.
        QHash<qint64, QVariantList> byID;
        const int idField = src->FieldIndex(QStringLiteral("ID"));
        const int objField = src->FieldIndex(QStringLiteral("ObjID"));
        if (idField < 0 || objField < 0)
            vb::Err().Raise(vb::ErrNo::ItemNotFound, table + QStringLiteral(" 没有 ID 或 ObjID 字段"));
        for (; !src->EOF_(); src->MoveNext()) {
            QVariantList v;
            for (int f = 0; f < fields.size(); ++f)
                v << src->Value(f);
            byID.insert(src->Value(idField).toLongLong(), v);
        }
        for (qint64 id : sourceIDs)
            if (byID.contains(id)) rows << byID.value(id);
        QStringList cols, qs;
        for (const QString& f : fields) {
            cols << f;
            qs << QStringLiteral("?");
        }
        const QString insert = QStringLiteral("Insert Into ") + table + QStringLiteral(" (") +
                               cols.join(QLatin1Char(',')) + QStringLiteral(") Values (") +
                               qs.join(QLatin1Char(',')) + QStringLiteral(")");
        int next = mdlIndex::GetNewID(conn, table);
        // With next at 101, two rows, targets 7, 8, 9 and master 8, record 7 gets 101 and 102,
        // record 9 gets 103 and 104, and the result is 4.
        for (int i = 0; i < targets.size(); ++i) {
            if (targets[i] != master) {
                // v is a copy per target, so replacing ObjID and ID leaves the source rows intact
                // for the next one.
                for (QVariantList v : rows) {
                    v[objField] = targets[i];
                    v[idField] = next++;
                    conn.ExecuteOrRaise(insert, v);
                    ++written;
                }
            }
            // Called inside the open transaction, for the skipped master too. Three targets report
            // 0, 33 and 67, so 100 is never reached and the caller must finish its own display.
            if (progress) progress(int(std::lround(i * 100.0 / targets.size())));
        }
    });
    return written;
}

} // namespace mdlDoc
