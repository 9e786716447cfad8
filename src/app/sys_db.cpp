#include "sys_db.h"
#include "app/early_open.h"

#include "app/app_links.h"
#include "app/mdl_main.h"
#include "app/run_info.h"
#include "app/rights_upgrade.h"
#include "app/session.h"
#include "core/app_info.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/file_paths.h"
#include "core/msg_box.h"
#include "core/settings_store.h"
#include "core/text_convert.h"
#include "platform/db/database_switch.h"
#include "platform/db/engine_reads.h"
#include "platform/db/schema_def.h"
#include "platform/db/sql_translate.h"
#include "platform/db/vollex11_conn.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <optional>

namespace mdlSystem {
namespace {

// A file of the data folder made writable by its owner, as the program needs to write it.
void clearAttributes(const QString& file) {
    QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
}

std::shared_ptr<vdb::Vollex11Conn> openFile(const QString& file, const QString& password) {
    if (auto early = TakeEarlyOpened(file)) {
        early->Password = password;
        return early;
    }
    auto conn = std::make_shared<vdb::Vollex11Conn>();
    conn->DBType = 0;
    conn->DataSource = file;
    conn->Password = password;
    conn->Open();
    return conn;
}

bool shellOpen(const QString& target) {
    const auto& open = mdlLinks::App().openTarget;
    return open ? open(target) : QDesktopServices::openUrl(QUrl::fromLocalFile(target));
}

void missingFile(const QString& file) {
    MsgBox(QStringLiteral("系统文件丢失【") + file + QStringLiteral("】，请重新安装软件！"), vbExclamation,
           mdlApp::AppTitle());
    mdlMain::EndProgram(0);
}

// The largest value of a version column; a missing table, row or value counts as 0.
int versionOf(vdb::Vollex11Conn& conn, const QString& sql, const QString& field) {
    try {
        RecordsetPtr rs = conn.OpenRecordset(sql, 2, 3, 3, 300);
        if (!rs || rs->EOF_()) return 0;
        const QVariant v = rs->Value(field);
        rs->Close();
        return v.isNull() ? 0 : mdlConvert::LeadingOf(v.toString()).value_or(0);
    } catch (const std::exception&) {
        vb::Err().Clear();
        return 0;
    }
}

QString& schemaDirOverride() {
    static QString s;
    return s;
}

} // namespace

QString SchemaDir() {
    return schemaDirOverride().isEmpty() ? DataPath() + QStringLiteral("schema") : schemaDirOverride();
}

void SetSchemaDir(const QString& folder) {
    schemaDirOverride() = folder;
}

namespace {

// Approval flows the template account set ships from a schema version on: an account set upgraded
// across that version gains the flow unless it has one of that kind already (an administrator's own
// flow is kept as it is).
struct ShippedFlow {
    int version;
    int kind; // OA_FlowList.DBID
};
const ShippedFlow kShippedFlows[] = {
    {8, 6003},
    // From version 9 every kind that needs approval has a flow any user may start.
    {9, 4048},
    {9, 4249},
    {9, 5003},
    {9, 5073},
    {9, 5102},
    {9, 5103},
    {9, 5105},
    {9, 5106},
    {9, 5107},
    {9, 5301},
    {9, 5302},
    {9, 5303},
    {9, 6022},
    {9, 6026},
    {9, 6027},
    {9, 6038},
    {9, 6053},
    {9, 6073},
    {9, 6074},
    {9, 6082},
    {9, 6085},
    {9, 6112},
    // From version 20 the approval bill (order kind 9) has a flow.
    {20, 9},
};

// The rows of a table as the template ships them (its rows file and its folder's files).
bool shippedRows(const vdb::SchemaDef& schema, const QString& db, const QString& table, vdb::RowsData* out,
                 QString* error) {
    QVector<vdb::RowsFile> files;
    if (!vdb::ListRowsFiles(schema, SchemaDir(), db, &files, error)) return false;
    *out = vdb::RowsData();
    for (const vdb::RowsFile& f : files) {
        if (f.table->name.compare(table, Qt::CaseInsensitive) != 0) continue;
        QString text;
        QFile file(f.path);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = f.path + QStringLiteral(": cannot be read");
            return false;
        }
        vdb::RowsData part;
        if (!vdb::ParseRows(QString::fromUtf8(file.readAll()), *f.table, &part, error, f.path)) return false;
        // Rows are read by column name: files may order their columns differently.
        for (const QVariantList& row : part.rows) {
            QVariantList named;
            if (out->columns.isEmpty()) out->columns = part.columns;
            for (const QString& c : out->columns) {
                const int i = part.columns.indexOf(c);
                named.append(i < 0 ? QVariant() : row[i]);
            }
            out->rows.append(named);
        }
    }
    return true;
}

int nextId(vdb::Vollex11Conn& conn, const QString& table, const QString& column) {
    return conn.Scalar(QStringLiteral("Select Max(%1) From %2").arg(column, table)).toInt() + 1;
}

// Inserts one shipped row with some of its values replaced.
bool insertRow(vdb::Vollex11Conn& conn, const QString& table, const vdb::RowsData& data, QVariantList row,
               const QHash<QString, QVariant>& replace) {
    QStringList marks;
    for (int i = 0; i < data.columns.size(); ++i) {
        marks.append(QStringLiteral("?"));
        if (replace.contains(data.columns[i])) row[i] = replace.value(data.columns[i]);
    }
    return conn.ExecuteP(QStringLiteral("Insert Into %1 (%2) Values (%3)")
                             .arg(table, data.columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                         row);
}

bool addShippedFlow(vdb::Vollex11Conn& conn, const vdb::SchemaDef& schema, int kind, QString* error) {
    if (conn.Scalar(QStringLiteral("Select Count(*) From OA_FlowList Where DBID=?"), {kind}).toInt() > 0)
        return true;
    vdb::RowsData flows, steps;
    if (!shippedRows(schema, QStringLiteral("tmpvr"), QStringLiteral("OA_FlowList"), &flows, error) ||
        !shippedRows(schema, QStringLiteral("tmpvr"), QStringLiteral("OA_FlowStep"), &steps, error))
        return false;
    const int flowId = flows.columns.indexOf(QStringLiteral("ID"));
    const int flowKind = flows.columns.indexOf(QStringLiteral("DBID"));
    const int stepFlow = steps.columns.indexOf(QStringLiteral("ObjID"));
    if (flowId < 0 || flowKind < 0 || (!steps.rows.isEmpty() && stepFlow < 0)) {
        *error = QStringLiteral("the shipped flows name no ID, DBID or ObjID");
        return false;
    }
    for (const QVariantList& flow : flows.rows) {
        if (flow[flowKind].toInt() != kind) continue;
        const int id = nextId(conn, QStringLiteral("OA_FlowList"), QStringLiteral("ID"));
        QHash<QString, QVariant> replace{{QStringLiteral("ID"), id}};
        if (flows.columns.contains(QStringLiteral("OrderNo")))
            replace.insert(QStringLiteral("OrderNo"),
                           nextId(conn, QStringLiteral("OA_FlowList"), QStringLiteral("OrderNo")));
        if (!insertRow(conn, QStringLiteral("OA_FlowList"), flows, flow, replace)) {
            *error = QStringLiteral("OA_FlowList: ") + conn.LastError();
            return false;
        }
        for (const QVariantList& step : steps.rows) {
            if (step[stepFlow] != flow[flowId]) continue;
            if (!insertRow(conn, QStringLiteral("OA_FlowStep"), steps, step,
                           {{QStringLiteral("ID"),
                             nextId(conn, QStringLiteral("OA_FlowStep"), QStringLiteral("ID"))},
                            {QStringLiteral("ObjID"), id}})) {
                *error = QStringLiteral("OA_FlowStep: ") + conn.LastError();
                return false;
            }
        }
    }
    return true;
}

// From configuration version 5 the equipment forms keep the depreciation code in step with the
// method chosen (the kinds' formulas) and show the months of use. A configuration made before gains
// the shipped formulas of those kinds where a kind has none, and the shipped cells their forms lack
// (a form the configuration lacks altogether arrives whole with the shipped rows).
constexpr int kCfgFormulasVersion = 5;
bool upgradeCfgFormulas(vdb::Vollex11Conn& conn, const vdb::SchemaDef& schema, int from, QString* error) {
    if (from >= kCfgFormulasVersion || schema.version < kCfgFormulasVersion) return true;
    const QList<int> kinds = {6020, 5101};
    QVector<vdb::RowsFile> files;
    if (!vdb::ListRowsFiles(schema, SchemaDir(), QStringLiteral("vrcfg"), &files, error)) return false;
    for (const vdb::RowsFile& f : files) {
        const bool list = f.table->name.compare(QLatin1String("DBTblList"), Qt::CaseInsensitive) == 0;
        const bool cells = f.table->name.compare(QLatin1String("DBTblField"), Qt::CaseInsensitive) == 0;
        if (!list && !cells) continue;
        QFile file(f.path);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = f.path + QStringLiteral(": cannot be read");
            return false;
        }
        vdb::RowsData part;
        if (!vdb::ParseRows(QString::fromUtf8(file.readAll()), *f.table, &part, error, f.path)) return false;
        const auto col = [&](const char* name) {
            return int(part.columns.indexOf(QString::fromLatin1(name)));
        };
        const int kindCol = col(list ? "ID" : "ObjID");
        const int funcCol = col("FuncList"), calcCol = col("FieldListCalc"), codeCol = col("Code");
        if (kindCol < 0 || (list && (funcCol < 0 || calcCol < 0)) || (cells && codeCol < 0)) continue;
        for (const QVariantList& row : part.rows) {
            const int kind = row[kindCol].toInt();
            if (!kinds.contains(kind)) continue;
            bool ok = true;
            if (list) {
                ok = conn.ExecuteP(
                    QStringLiteral("Update DBTblList Set FuncList=?, FieldListCalc=? Where ID=? "
                                   "And (FuncList Is Null Or FuncList='')"),
                    {row[funcCol], row[calcCol], kind});
            } else if (conn.Scalar(QStringLiteral("Select Count(*) From DBTblField Where ObjID=?"), {kind})
                               .toInt() > 0 &&
                       conn.Scalar(QStringLiteral("Select Count(*) From DBTblField Where ObjID=? And Code=?"),
                                   {kind, row[codeCol]})
                               .toInt() == 0) {
                ok = insertRow(conn, f.table->name, part, row, {});
            }
            if (!ok) {
                *error = f.table->name + QStringLiteral(": ") + conn.LastError();
                return false;
            }
        }
    }
    return true;
}

// From configuration version 6 the accessory lines of an acceptance (kind 5106, page grid 6094)
// print as vouchers. A configuration made before gains the kind's shipped template where it names
// none, and, when it has the page grid, the grid's voucher columns it lacks: without them a page
// save would drop the lines' voucher codes.
constexpr int kCfgVoucherVersion = 6;
constexpr int kCfgVoucherKind = 5106;
constexpr int kCfgVoucherGrid = 6094;
bool upgradeCfgVoucher(vdb::Vollex11Conn& conn, const vdb::SchemaDef& schema, int from, QString* error) {
    if (from >= kCfgVoucherVersion || schema.version < kCfgVoucherVersion) return true;
    vdb::RowsData kinds, columns;
    if (!shippedRows(schema, QStringLiteral("vrcfg"), QStringLiteral("DBTblList"), &kinds, error) ||
        !shippedRows(schema, QStringLiteral("vrcfg"), QStringLiteral("GridDisp"), &columns, error))
        return false;
    const auto at = [](const vdb::RowsData& d, const char* name) {
        return int(d.columns.indexOf(QString::fromLatin1(name)));
    };
    const int idCol = at(kinds, "ID"), pathCol = at(kinds, "ParentPath"), fileCol = at(kinds, "RptFileName");
    const int typeCol = at(columns, "GridType"), keyCol = at(columns, "Key");
    if (idCol < 0 || pathCol < 0 || fileCol < 0 || typeCol < 0 || keyCol < 0) {
        *error = QStringLiteral("the shipped DBTblList or GridDisp rows lack their key columns");
        return false;
    }
    for (const QVariantList& row : kinds.rows) {
        if (row[idCol].toInt() != kCfgVoucherKind) continue;
        if (!conn.ExecuteP(QStringLiteral("Update DBTblList Set ParentPath=?, RptFileName=? Where ID=? And "
                                          "(RptFileName Is Null Or RptFileName='') And (ParentPath Is Null "
                                          "Or ParentPath='')"),
                           {row[pathCol], row[fileCol], kCfgVoucherKind})) {
            *error = QStringLiteral("DBTblList: ") + conn.LastError();
            return false;
        }
    }
    if (conn.Scalar(QStringLiteral("Select Count(*) From GridDisp Where GridType=?"), {kCfgVoucherGrid})
            .toInt() == 0)
        return true; // the whole grid arrives with the shipped rows
    static const QStringList voucherKeys{"CWCode",    "DepartMent",   "UseDepartMent", "AccountType",
                                         "LBSubject", "EquipAddType", "LYType"};
    for (const QVariantList& row : columns.rows) {
        const QString key = row[keyCol].toString();
        if (row[typeCol].toInt() != kCfgVoucherGrid || !voucherKeys.contains(key, Qt::CaseInsensitive))
            continue;
        if (conn.Scalar(QStringLiteral("Select Count(*) From GridDisp Where GridType=? And Key=?"),
                        {kCfgVoucherGrid, key})
                .toInt() > 0)
            continue;
        if (!insertRow(conn, QStringLiteral("GridDisp"), columns, row, {})) {
            *error = QStringLiteral("GridDisp: ") + conn.LastError();
            return false;
        }
    }
    return true;
}

// Also from configuration version 6 order kinds carry their line grids, business types and groups,
// and reports their SQL and condition frames. Rows a configuration made before already holds gain the
// shipped values only in the cells that are empty there: what a user set stays.
bool upgradeCfgEmptyCells(vdb::Vollex11Conn& conn, const vdb::SchemaDef& schema, int from, QString* error) {
    if (from >= kCfgVoucherVersion || schema.version < kCfgVoucherVersion) return true;
    for (const QString& table : {QStringLiteral("OrderList"), QStringLiteral("AnlyList")}) {
        const vdb::TableDef* def = schema.table(table);
        vdb::RowsData shipped;
        if (!def || !shippedRows(schema, QStringLiteral("vrcfg"), table, &shipped, error)) return false;
        const int idCol = int(shipped.columns.indexOf(QStringLiteral("ID")));
        const int frameCol = int(shipped.columns.indexOf(QStringLiteral("SqlConType")));
        if (idCol < 0) continue;
        for (const QVariantList& row : shipped.rows) {
            // An analysis of a year showed the date-range frame (0) before and could not run.
            if (frameCol >= 0 && row[frameCol].toInt() > 0 &&
                !conn.ExecuteP(QStringLiteral("Update AnlyList Set SqlConType=? Where ID=? And SqlConType=0 "
                                              "And BuildType=1"),
                               {row[frameCol], row[idCol]})) {
                *error = table + QStringLiteral(": ") + conn.LastError();
                return false;
            }
            for (int c = 0; c < shipped.columns.size(); ++c) {
                const vdb::ColumnDef* col = def->column(shipped.columns[c]);
                if (c == idCol || !col || row[c].isNull() || row[c].toString().isEmpty()) continue;
                const QString& name = col->name; // from the schema text, not from a user
                const QString empty = col->type == QLatin1String("text")
                                          ? QStringLiteral("(%1 Is Null Or %1='')").arg(name)
                                          : QStringLiteral("%1 Is Null").arg(name);
                if (!conn.ExecuteP(QStringLiteral("Update %1 Set %2=? Where ID=? And ")
                                           .arg(table, name) + empty,
                                   {row[c], row[idCol]})) {
                    *error = table + QStringLiteral(": ") + conn.LastError();
                    return false;
                }
            }
        }
    }
    return true;
}

// From account-set version 20 the debt work tables take repeated IDs and read missing range figures
// as 0, and the contract work table has its whole columns: the work tables (rows of a past run only)
// are made again from the schema. The configuration gains the SQL of the money-type reports.
constexpr int kMoneyWorkTables = 20, kCfgMoneyReports = 7;
bool upgradeMoneyWorkTables(vdb::Vollex11Conn& conn, const vdb::SchemaDef& schema, int from, QString* error) {
    if (from >= kMoneyWorkTables || schema.version < kMoneyWorkTables) return true;
    const vdb::Engine engine = conn.GetEngine();
    for (const QString& name : {QStringLiteral("Anly_YSFMX"), QStringLiteral("Anly_YSF_C"),
                                QStringLiteral("Anly_YSF_V"), QStringLiteral("HT_SFJHEx")}) {
        const vdb::TableDef* def = schema.table(name);
        if (!def) continue;
        // The views over the table go with it and come back after it.
        QVector<const vdb::ViewDef*> over;
        for (const vdb::ViewDef& v : schema.views)
            if (v.sql.contains(QStringLiteral(" ") + name, Qt::CaseInsensitive) && conn.IsExistView(v.name)) over << &v;
        QStringList script;
        for (const vdb::ViewDef* v : over)
            script << QStringLiteral("Drop View ") + v->name;
        if (conn.IsExistTable(name)) script << QStringLiteral("Drop Table ") + name;
        script += vdb::CreateTableSql(*def, engine);
        bool ok = conn.ExecuteScript(script.join(QStringLiteral(";\n")));
        for (const vdb::ViewDef* v : over) {
            ok = ok && conn.Execute(QStringLiteral("Create View %1 As %2").arg(v->name, v->sql));
            if (ok && engine == vdb::Engine::PostgreSQL)
                ok = conn.ExecuteScript(QStringLiteral("COMMENT ON VIEW %1 IS %2")
                                            .arg(vdb::QuoteName(v->name, engine), vdb::SqlQuote(v->name)));
        }
        if (!ok) {
            *error = name + QStringLiteral(": ") + conn.LastError();
            return false;
        }
    }
    return true;
}
bool upgradeCfgMoneyReports(vdb::Vollex11Conn& conn, const vdb::SchemaDef& schema, int from, QString* error) {
    if (from >= kCfgMoneyReports || schema.version < kCfgMoneyReports) return true;
    vdb::RowsData shipped;
    if (!shippedRows(schema, QStringLiteral("vrcfg"), QStringLiteral("AnlyList"), &shipped, error)) return false;
    const int idCol = int(shipped.columns.indexOf(QStringLiteral("ID")));
    const int sqlCol = int(shipped.columns.indexOf(QStringLiteral("SqlQuery")));
    const int dateCol = int(shipped.columns.indexOf(QStringLiteral("DateCode")));
    if (idCol < 0 || sqlCol < 0 || dateCol < 0) return true;
    for (const QVariantList& row : shipped.rows) {
        const int id = row[idCol].toInt();
        if (id != 210 && id != 313) continue;
        if (!conn.ExecuteP(QStringLiteral("Update AnlyList Set SqlQuery=?, DateCode=? Where ID=? And "
                                          "(SqlQuery Is Null Or SqlQuery='')"),
                           {row[sqlCol], row[dateCol], id})) {
            *error = QStringLiteral("AnlyList: ") + conn.LastError();
            return false;
        }
    }
    return true;
}

// From configuration version 8 the shipped own-SQL reports carry their SQL, grid, condition frame and
// chart, and the report grids their search columns. A report whose SQL is empty (it could not run) or
// still the text an earlier build shipped takes the shipped definition; a grid that has no search
// column gains the shipped ones. Anything a user set stays.
constexpr int kCfgReportSqlVersion = 8;
bool upgradeCfgReportSql(vdb::Vollex11Conn& conn, const vdb::SchemaDef& schema, int from, QString* error) {
    if (from >= kCfgReportSqlVersion || schema.version < kCfgReportSqlVersion) return true;
    const QString retired = QStringLiteral(
        "Select Department, Count(*) As Persons From RS_Employee Group By Department Order By Department");
    vdb::RowsData reports;
    if (!shippedRows(schema, QStringLiteral("vrcfg"), QStringLiteral("AnlyList"), &reports, error)) return false;
    auto col = [](const vdb::RowsData& d, const char* name) { return int(d.columns.indexOf(QLatin1String(name))); };
    const int id = col(reports, "ID"), sql = col(reports, "SqlQuery"), grid = col(reports, "GridType"),
              frame = col(reports, "SqlConType"), date = col(reports, "DateCode"), chart = col(reports, "ChartType"),
              build = col(reports, "BuildType");
    if (std::min({id, sql, grid, frame, date, chart, build}) < 0) return true;
    for (const QVariantList& row : reports.rows) {
        if (row[build].toInt() != 0 || row[sql].toString().isEmpty()) continue;
        if (!conn.ExecuteP(QStringLiteral("Update AnlyList Set SqlQuery=?, GridType=?, SqlConType=?, DateCode=?, "
                                          "ChartType=? Where ID=? And BuildType=0 And (SqlQuery Is Null Or "
                                          "SqlQuery='' Or SqlQuery=?)"),
                           {row[sql], row[grid], row[frame], row[date], row[chart], row[id], retired})) {
            *error = QStringLiteral("AnlyList: ") + conn.LastError();
            return false;
        }
    }
    vdb::RowsData layouts;
    if (!shippedRows(schema, QStringLiteral("vrcfg"), QStringLiteral("GridDisp"), &layouts, error)) return false;
    const int type = col(layouts, "GridType"), key = col(layouts, "Key"), flag = col(layouts, "SQLFlag");
    if (std::min({type, key, flag}) < 0) return true;
    for (const int g : {6003, 6021, 6025, 7011, 5190}) {
        if (conn.Scalar(QStringLiteral("Select Count(*) From GridDisp Where GridType=? And SQLFlag=1"), {g}).toInt() > 0)
            continue;
        for (const QVariantList& row : layouts.rows)
            if (row[type].toInt() == g && row[flag].toInt() == 1 &&
                !conn.ExecuteP(QStringLiteral("Update GridDisp Set SQLFlag=1 Where GridType=? And Key=?"),
                               {g, row[key]})) {
                *error = QStringLiteral("GridDisp: ") + conn.LastError();
                return false;
            }
    }
    return true;
}

// From configuration version 9 the goods line grids of orders show each line's barcode (and batch),
// which scanned codes are matched against, and the sale order's header offers the invoice type. A
// configuration made before gains those shipped rows where it lacks them; nothing else changes.
constexpr int kCfgBarcodeVersion = 9;
bool upgradeCfgBarcodeCols(vdb::Vollex11Conn& conn, const vdb::SchemaDef& schema, int from, QString* error) {
    if (from >= kCfgBarcodeVersion || schema.version < kCfgBarcodeVersion) return true;
    static const QStringList keys{QStringLiteral("BarCode"), QStringLiteral("PiHao")};
    static const QList<int> grids{6, 9, 19, 28};
    vdb::RowsData columns, fields;
    if (!shippedRows(schema, QStringLiteral("vrcfg"), QStringLiteral("GridDisp"), &columns, error) ||
        !shippedRows(schema, QStringLiteral("vrcfg"), QStringLiteral("OrderField"), &fields, error))
        return false;
    const int typeCol = int(columns.columns.indexOf(QStringLiteral("GridType")));
    const int keyCol = int(columns.columns.indexOf(QStringLiteral("Key")));
    const int idCol = int(fields.columns.indexOf(QStringLiteral("ID")));
    const int codeCol = int(fields.columns.indexOf(QStringLiteral("Code")));
    if (typeCol < 0 || keyCol < 0 || idCol < 0 || codeCol < 0) {
        *error = QStringLiteral("the shipped GridDisp or OrderField rows lack their key columns");
        return false;
    }
    for (const QVariantList& row : columns.rows) {
        const int grid = row[typeCol].toInt();
        const QString key = row[keyCol].toString();
        if (!grids.contains(grid) || !keys.contains(key)) continue;
        // A grid the configuration lacks arrives whole with the shipped rows.
        if (conn.Scalar(QStringLiteral("Select Count(*) From GridDisp Where GridType=?"), {grid}).toInt() == 0 ||
            conn.Scalar(QStringLiteral("Select Count(*) From GridDisp Where GridType=? And Key=?"), {grid, key})
                    .toInt() > 0)
            continue;
        if (!insertRow(conn, QStringLiteral("GridDisp"), columns, row, {})) {
            *error = QStringLiteral("GridDisp: ") + conn.LastError();
            return false;
        }
    }
    for (const QVariantList& row : fields.rows) {
        if (row[idCol].toInt() != 4109) continue;
        if (conn.Scalar(QStringLiteral("Select Count(*) From OrderField Where ObjID=41")).toInt() == 0 ||
            conn.Scalar(QStringLiteral("Select Count(*) From OrderField Where ID=4109 Or (ObjID=41 And Code=?)"),
                        {row[codeCol]})
                    .toInt() > 0)
            continue;
        if (!insertRow(conn, QStringLiteral("OrderField"), fields, row, {})) {
            *error = QStringLiteral("OrderField: ") + conn.LastError();
            return false;
        }
    }
    return true;
}

// From configuration version 10 the shipped own-SQL reports that showed their bare field names have
// grids of their own: one captioned column per field, numbers added up by the total rows. A report
// still on no grid (GridType 0) takes the shipped one; a grid a user chose stays. The grids arrive
// with the shipped rows.
constexpr int kCfgReportGridsVersion = 10;
bool upgradeCfgReportGrids(vdb::Vollex11Conn& conn, const vdb::SchemaDef& schema, int from, QString* error) {
    if (from >= kCfgReportGridsVersion || schema.version < kCfgReportGridsVersion) return true;
    vdb::RowsData reports;
    if (!shippedRows(schema, QStringLiteral("vrcfg"), QStringLiteral("AnlyList"), &reports, error)) return false;
    const int id = int(reports.columns.indexOf(QStringLiteral("ID")));
    const int grid = int(reports.columns.indexOf(QStringLiteral("GridType")));
    const int build = int(reports.columns.indexOf(QStringLiteral("BuildType")));
    if (std::min({id, grid, build}) < 0) return true;
    for (const QVariantList& row : reports.rows) {
        if (row[build].toInt() != 0 || row[grid].toInt() == 0) continue;
        if (!conn.ExecuteP(QStringLiteral("Update AnlyList Set GridType=? Where ID=? And BuildType=0 And "
                                          "(GridType Is Null Or GridType=0)"),
                           {row[grid], row[id]})) {
            *error = QStringLiteral("AnlyList: ") + conn.LastError();
            return false;
        }
    }
    return true;
}

// Gives kinds the shipped value of an OrderList column where the stored one is still unset (the
// condition unset, on the column); a value a user chose stays. shipped(id, value) is the value to
// give a kind of that shipped row, none to pass it over.
bool fillUnsetOrderListColumn(vdb::Vollex11Conn& conn, const vdb::SchemaDef& schema, const QString& column,
                              const QString& unset,
                              const std::function<std::optional<QVariant>(int id, const QVariant& value)>& shipped,
                              QString* error) {
    vdb::RowsData kinds;
    if (!shippedRows(schema, QStringLiteral("vrcfg"), QStringLiteral("OrderList"), &kinds, error)) return false;
    const int idCol = int(kinds.columns.indexOf(QStringLiteral("ID")));
    const int valueCol = int(kinds.columns.indexOf(column));
    if (idCol < 0 || valueCol < 0) {
        *error = QStringLiteral("the shipped OrderList rows lack their ID or %1 column").arg(column);
        return false;
    }
    const QString sql =
        QStringLiteral("Update OrderList Set %1=? Where ID=? And (%2)").arg(column, unset);
    for (const QVariantList& row : kinds.rows) {
        const int id = row[idCol].toInt();
        const std::optional<QVariant> value = shipped(id, row[valueCol]);
        if (!value) continue;
        if (!conn.ExecuteP(sql, {*value, id})) {
            *error = QStringLiteral("OrderList: ") + conn.LastError();
            return false;
        }
    }
    return true;
}

// From configuration version 11 the order kinds that take lines from earlier orders name the layout
// of their reference list. A kind that still has none takes the shipped one.
constexpr int kCfgRelGridVersion = 11;
bool upgradeCfgRelGrids(vdb::Vollex11Conn& conn, const vdb::SchemaDef& schema, int from, QString* error) {
    if (from >= kCfgRelGridVersion || schema.version < kCfgRelGridVersion) return true;
    // The column is text: the old values were empty or "0".
    return fillUnsetOrderListColumn(
        conn, schema, QStringLiteral("RelGridType"),
        QStringLiteral("RelGridType Is Null Or RelGridType='' Or RelGridType='0'"),
        [](int, const QVariant& value) -> std::optional<QVariant> {
            const QString rel = value.toString().trimmed();
            if (rel.isEmpty() || rel == QLatin1String("0")) return std::nullopt;
            return rel;
        },
        error);
}

// From configuration version 20 the accounting voucher has its line layout (debit and credit lines):
// without it the voucher window showed no line grid and its save stored no lines. A voucher kind
// still without a layout takes the shipped one. The layout's own rows arrive with the shipped rows.
constexpr int kCfgVoucherLinesVersion = 20;
constexpr int kCfgVoucherOrderKind = 5101;
bool upgradeCfgVoucherLines(vdb::Vollex11Conn& conn, const vdb::SchemaDef& schema, int from, QString* error) {
    if (from >= kCfgVoucherLinesVersion || schema.version < kCfgVoucherLinesVersion) return true;
    return fillUnsetOrderListColumn(
        conn, schema, QStringLiteral("ChildGridType"), QStringLiteral("ChildGridType Is Null Or ChildGridType=0"),
        [](int id, const QVariant& value) -> std::optional<QVariant> {
            if (id != kCfgVoucherOrderKind || value.toInt() <= 0) return std::nullopt;
            return value.toInt();
        },
        error);
}

// From configuration version 12 the goods form's code and name take any text: they were declared
// numbers, so "PJ-001" lost its letters and a Chinese name was dropped. A cell still as shipped takes
// the text type; one a user set otherwise stays.
constexpr int kCfgTextCodesVersion = 12;
bool upgradeCfgTextCodes(vdb::Vollex11Conn& conn, const vdb::SchemaDef& schema, int from, QString* error) {
    if (from >= kCfgTextCodesVersion || schema.version < kCfgTextCodesVersion) return true;
    if (conn.Execute(QStringLiteral("Update DBTblField Set DataType=0 Where ObjID=4 And Code In ('Code','Name') "
                                    "And DataType=1 And Style=0")))
        return true;
    *error = QStringLiteral("DBTblField: ") + conn.LastError();
    return false;
}

// From account-set version 20 the approval-item templates of projects ship; an account set without
// any template gains them (one that has its own keeps them).
constexpr int kAuthTemplatesVersion = 20;
bool upgradeAuthTemplates(vdb::Vollex11Conn& conn, const vdb::SchemaDef& schema, int from, QString* error) {
    if (from >= kAuthTemplatesVersion || schema.version < kAuthTemplatesVersion) return true;
    if (conn.Scalar(QStringLiteral("Select Count(*) From HT_AUTHTemp")).toInt() > 0) return true;
    vdb::RowsData shipped;
    if (!shippedRows(schema, QStringLiteral("tmpvr"), QStringLiteral("HT_AUTHTemp"), &shipped, error)) return false;
    for (const QVariantList& row : shipped.rows)
        if (!insertRow(conn, QStringLiteral("HT_AUTHTemp"), shipped, row, {})) {
            *error = QStringLiteral("HT_AUTHTemp: ") + conn.LastError();
            return false;
        }
    return true;
}

// From account-set version 22 the contract ledger's plan, progress, settlement and invoice tabs are
// entries of the rights tree. An account set made before lacks them, and a command the tree does not
// name is guarded by nothing: each entry is added, and whoever holds the ledger's receipts tab
// (收付款) holds the new tabs alike, as an account set made now gives the administrator both.
constexpr int kContractTabRightsVersion = 22;
bool upgradeContractTabRights(vdb::Vollex11Conn& conn, const vdb::SchemaDef& schema, int from, QString* error) {
    if (from >= kContractTabRightsVersion || schema.version < kContractTabRightsVersion) return true;
    static const QList<int> kTabs{14006, 14008, 14009, 14010};
    constexpr int kReceiptsTab = 14002;
    auto fail = [&](const QString& what) {
        *error = what + QStringLiteral(": ") + conn.LastError();
        return false;
    };
    vdb::RowsData roles;
    if (!shippedRows(schema, QStringLiteral("tmpvr"), QStringLiteral("Sys_Roles"), &roles, error)) return false;
    const int idCol = int(roles.columns.indexOf(QStringLiteral("ID")));
    const int codeCol = int(roles.columns.indexOf(QStringLiteral("Code")));
    if (idCol < 0 || codeCol < 0) {
        *error = QStringLiteral("the shipped Sys_Roles rows lack their ID or Code column");
        return false;
    }
    struct Holder {
        QVariant user, permID, permString;
    };
    QVector<Holder> holders;
    vdb::RowsRead held;
    if (!conn.ReadRows(QStringLiteral("Select P.UserID, P.PermID, P.PermString From Sys_Permission As P Inner "
                                      "Join Sys_Roles As R On R.ID=P.RoleID Where R.Code=? And "
                                      "(P.IsRpt=0 Or P.IsRpt Is Null) Order By P.ID"),
                       {kReceiptsTab}, &held))
        return fail(QStringLiteral("Sys_Permission"));
    for (const auto& row : held.rows)
        holders.append({row.value(0), row.value(1), row.value(2)});
    if (!conn.LockForNewID(QStringLiteral("Sys_Roles")) || !conn.LockForNewID(QStringLiteral("Sys_Permission")))
        return fail(QStringLiteral("Sys_Roles"));
    qlonglong nextPerm = conn.Scalar(QStringLiteral("Select Max(ID) From Sys_Permission")).toLongLong() + 1;
    for (const QVariantList& row : roles.rows) {
        if (!kTabs.contains(row[codeCol].toInt())) continue;
        if (conn.Scalar(QStringLiteral("Select Count(*) From Sys_Roles Where Code=?"), {row[codeCol]}).toInt() > 0)
            continue;
        QVariant id = row[idCol];
        if (conn.Scalar(QStringLiteral("Select Count(*) From Sys_Roles Where ID=?"), {id}).toInt() > 0)
            id = conn.Scalar(QStringLiteral("Select Max(ID) From Sys_Roles")).toLongLong() + 1;
        if (!insertRow(conn, QStringLiteral("Sys_Roles"), roles, row, {{QStringLiteral("ID"), id}}))
            return fail(QStringLiteral("Sys_Roles"));
        for (const Holder& h : holders)
            if (!conn.ExecuteP(QStringLiteral("Insert Into Sys_Permission (ID, UserID, RoleID, PermID, IsRpt, "
                                              "PermString) Values (?, ?, ?, ?, 0, ?)"),
                               {nextPerm++, h.user, id, h.permID, h.permString}))
                return fail(QStringLiteral("Sys_Permission"));
    }
    return true;
}

// The entries the rights tree gained (see KindRightsVersion).
bool upgradeKindRights(vdb::Vollex11Conn& conn, const vdb::SchemaDef& schema, int from, QString* error) {
    if (from >= mdlSystem::KindRightsVersion || schema.version < mdlSystem::KindRightsVersion) return true;
    vdb::RowsData roles;
    if (!shippedRows(schema, QStringLiteral("tmpvr"), QStringLiteral("Sys_Roles"), &roles, error))
        return false;
    return mdlSystem::AddShippedRights(conn, roles, mdlSystem::KindRights(), error);
}

// From account-set version 25 the administrator holds the reports of every module, not only of the
// module the program starts in: report rights are kept per module and the module bar switches it.
// Each module's row the administrator lacks is added as shipped; rows it has stay as they are.
constexpr int kAdminReportRightsVersion = 25;
bool upgradeAdminReportRights(vdb::Vollex11Conn& conn, const vdb::SchemaDef& schema, int from, QString* error) {
    if (from >= kAdminReportRightsVersion || schema.version < kAdminReportRightsVersion) return true;
    auto fail = [&](const QString& what) {
        *error = what + QStringLiteral(": ") + conn.LastError();
        return false;
    };
    vdb::RowsData shipped;
    if (!shippedRows(schema, QStringLiteral("tmpvr"), QStringLiteral("Sys_Permission"), &shipped, error))
        return false;
    const int roleCol = int(shipped.columns.indexOf(QStringLiteral("RoleID")));
    const int rptCol = int(shipped.columns.indexOf(QStringLiteral("IsRpt")));
    const int stringCol = int(shipped.columns.indexOf(QStringLiteral("PermString")));
    if (roleCol < 0 || rptCol < 0 || stringCol < 0) {
        *error = QStringLiteral("the shipped Sys_Permission rows lack their RoleID, IsRpt or PermString column");
        return false;
    }
    vdb::RowsRead admins;
    if (!conn.ReadRows(QStringLiteral("Select ID From Sys_Users Where Name=? Order By ID"), {QStringLiteral("Admin")},
                       &admins))
        return fail(QStringLiteral("Sys_Users"));
    if (admins.rows.isEmpty()) return true;
    if (!conn.LockForNewID(QStringLiteral("Sys_Permission"))) return fail(QStringLiteral("Sys_Permission"));
    qlonglong next = conn.Scalar(QStringLiteral("Select Max(ID) From Sys_Permission")).toLongLong() + 1;
    for (const auto& admin : admins.rows) {
        const QVariant owner = admin.value(0);
        for (const QVariantList& row : shipped.rows) {
            if (row[rptCol].toInt() == 0 || row[roleCol].toLongLong() <= 100000) continue;
            const QVariant held = conn.Scalar(
                QStringLiteral("Select Count(*) From Sys_Permission Where UserID=? And RoleID=?"), {owner, row[roleCol]});
            if (!held.isValid()) return fail(QStringLiteral("Sys_Permission"));
            if (held.toInt() > 0) continue;
            if (!conn.ExecuteP(QStringLiteral("Insert Into Sys_Permission (ID, UserID, RoleID, PermID, IsRpt, "
                                              "PermString) Values (?, ?, ?, 0, 1, ?)"),
                               {next++, owner, row[roleCol], row[stringCol]}))
                return fail(QStringLiteral("Sys_Permission"));
        }
    }
    return true;
}

// The rows an account set, or the configuration, gains going from schema version `from` to the
// schema's.
// From account-set version 26 the goods lines carry their bill's date and audit state, which the
// movement views and stock analyses read: stored lines without a date take their bill's, and the
// lines of an audited bill are marked audited. Other values stay as they are.
constexpr int kOrderLinesVersion = 26;

bool upgradeOrderLines(vdb::Vollex11Conn& conn, const vdb::SchemaDef& schema, int from, QString* error) {
    if (from >= kOrderLinesVersion || schema.version < kOrderLinesVersion) return true;
    for (const auto& [header, lines] : {std::pair{QStringLiteral("JXC_IOCK"), QStringLiteral("JXC_IOCKCJB")},
                                        std::pair{QStringLiteral("JXC_Order"), QStringLiteral("JXC_OrderCJB")}}) {
        if (!conn.IsExistTable(header) || !conn.IsExistTable(lines)) continue;
        const QString bill = QStringLiteral(" From %1 As M Where M.Code=%2.BillCode").arg(header, lines);
        const bool ok =
            conn.Execute(QStringLiteral("Update %1 Set BillDate=(Select Max(M.BillDate)%2) Where BillDate Is Null "
                                        "And Exists (Select M.ID%2 And M.BillDate Is Not Null)")
                             .arg(lines, bill)) &&
            conn.Execute(QStringLiteral("Update %1 Set CheckFlag=1 Where (CheckFlag Is Null Or CheckFlag<>1) "
                                        "And Exists (Select M.ID%2 And M.CheckFlag=1)")
                             .arg(lines, bill));
        if (!ok) {
            *error = lines + QStringLiteral(": ") + conn.LastError();
            return false;
        }
    }
    return true;
}

bool upgradeRows(vdb::Vollex11Conn& conn, const vdb::SchemaDef& schema, const QString& db, int from,
                 QString* error) {
    if (db == QLatin1String("vrcfg"))
        return upgradeCfgFormulas(conn, schema, from, error) && upgradeCfgVoucher(conn, schema, from, error) &&
               upgradeCfgReportSql(conn, schema, from, error) && upgradeCfgEmptyCells(conn, schema, from, error) &&
               upgradeCfgMoneyReports(conn, schema, from, error) && upgradeCfgBarcodeCols(conn, schema, from, error) &&
               upgradeCfgReportGrids(conn, schema, from, error) &&
               upgradeCfgRelGrids(conn, schema, from, error) && upgradeCfgTextCodes(conn, schema, from, error) &&
               upgradeCfgVoucherLines(conn, schema, from, error);
    if (db != QLatin1String("tmpvr")) return true;
    if (!upgradeMoneyWorkTables(conn, schema, from, error)) return false;
    if (!upgradeAuthTemplates(conn, schema, from, error)) return false;
    if (!upgradeContractTabRights(conn, schema, from, error)) return false;
    if (!upgradeOrderLines(conn, schema, from, error)) return false;
    for (const ShippedFlow& f : kShippedFlows)
        if (from < f.version && f.version <= schema.version && !addShippedFlow(conn, schema, f.kind, error))
            return false;
    // From version 11 a right is held only where it was granted.
    constexpr int kRightsByGrant = 11;
    if (from < kRightsByGrant && kRightsByGrant <= schema.version) {
        QString why;
        if (!WriteOutDefaultRights(conn, &why)) {
            *error = QStringLiteral("rights: ") + why;
            return false;
        }
    }
    return upgradeKindRights(conn, schema, from, error) && upgradeAdminReportRights(conn, schema, from, error);
}

bool holdsSchemaTables(vdb::Vollex11Conn& conn, const vdb::SchemaDef& schema) {
    return std::any_of(schema.tables.cbegin(), schema.tables.cend(), [&](const vdb::TableDef& t) {
        return t.name.compare(schema.versionTable, Qt::CaseInsensitive) != 0 && conn.IsExistTable(t.name);
    });
}

// An account set on the server made by an earlier build keeps that build's functions, which the
// template guard does not trust: they are made again as this build's script makes them. Failing
// (the login not their owner) is logged only: the guard refuses what it cannot trust.
void refreshPgFunctions(vdb::Vollex11Conn& conn) {
    const QVariant missing = conn.Scalar(vdb::PgProgramFunctionsMissingSql());
    if (missing.isValid() && missing.toLongLong() == 0) return;
    QString error = missing.isValid() ? QString() : conn.LastError();
    if (error.isEmpty()) {
        bool ok = conn.BeginTrans() && vdb::InstallPgFunctions(conn);
        if (!ok) error = conn.LastError();
        if (ok && !conn.CommitTrans()) {
            error = QStringLiteral("commit: ") + conn.LastError();
            ok = false;
        }
        if (!ok && conn.InTransaction()) conn.RollbackTrans();
        if (ok) return;
    }
    mdlFile::WriteErrorLog("mdlSystem", QStringLiteral("UpgradeDataDb"), conn.Database,
                           QStringLiteral("server functions: ") + error);
}

// A fixed database made before it had a version row: its version table gains a row of version 0.
bool addVersionRow(vdb::Vollex11Conn& conn, const vdb::SchemaDef& schema, QString* error) {
    const vdb::TableDef* t = schema.table(schema.versionTable);
    const bool ok =
        t &&
        (conn.IsExistTable(t->name) ||
         conn.ExecuteScript(vdb::CreateTableSql(*t, conn.GetEngine()).join(QStringLiteral(";\n")))) &&
        conn.Execute(QStringLiteral("Insert Into %1 (%2) Values (0)").arg(t->name, schema.versionColumn));
    if (!ok) *error = QStringLiteral("version row: ") + conn.LastError();
    return ok;
}

} // namespace

QString TemplateFile(const QString& name) {
    return DataPath() + QStringLiteral("template/") + name;
}

bool EnsureDataFile(const QString& name) {
    const QString file = DataPath() + name;
    if (QFileInfo::exists(file)) return true;
    const QString source = TemplateFile(name);
    if (!QFileInfo(source).isFile()) return false;
    // Copied under another name first: a copy cut short is never taken for the working file.
    const QString part = file + QStringLiteral(".part");
    QFile::remove(part);
    const bool copied = QFile::copy(source, part) && mdlFile::KeepPrivate(part) && QFile::rename(part, file);
    QFile::remove(part);
    if (copied)
        mdlFile::WriteInfoLog("mdlSystem", QStringLiteral("EnsureDataFile"), file,
                              QStringLiteral("由模板创建"));
    return QFileInfo::exists(file);
}

bool UpgradeDataDb(vdb::Vollex11Conn& conn, const QString& db) {
    const QString file = QDir(SchemaDir()).filePath(db + QStringLiteral(".schema"));
    if (!conn.IsOpen() || !QFileInfo::exists(file)) return false;
    vdb::SchemaDef schema;
    QString error;
    bool changed = false;
    QStringList notes;
    const QString where = conn.DBType == 1 ? conn.Database : conn.DataSource;
    auto fail = [&](int from) {
        mdlFile::WriteErrorLog("mdlSystem", QStringLiteral("UpgradeDataDb"), where, error);
        const QString step =
            schema.version > 0
                ? QStringLiteral("从版本 %1 升级到版本 %2").arg(std::max(from, 0)).arg(schema.version)
                : QStringLiteral("升级");
        MsgBox(QStringLiteral("数据库[%1]未能%2，已保持原样，仍按原来的结构打开。"
                              "\r\n\r\n原因已写入错误日志，请联系系统管理员。")
                   .arg(QDir::toNativeSeparators(where), step),
               vbExclamation);
        return false;
    };
    // A database at the file's version needs no more of it: the whole text is read only to upgrade.
    vdb::SchemaDef head;
    const bool headRead = vdb::ReadSchemaVersion(file, &head);
    int from = headRead ? vdb::StoredSchemaVersion(conn, head) : -1;
    if (conn.DBType == 1 && db == QLatin1String("tmpvr") && from >= 0) refreshPgFunctions(conn);
    if (headRead && from >= head.version) return false;
    if (!vdb::ParseSchemaFile(file, &schema, &error)) return fail(0);
    if (!headRead || head.version != schema.version || head.versionTable != schema.versionTable ||
        head.versionColumn != schema.versionColumn)
        from = vdb::StoredSchemaVersion(conn, schema);
    // A fixed database of the data folder holding the schema's tables is this schema's even when
    // made before it had a version row; an account set without one is no account set.
    if (from < 0 && (db == QLatin1String("tmpvr") || !holdsSchemaTables(conn, schema))) return false;
    if (from >= schema.version) return false;
    // The version row, the tables and the shipped rows land together or not at all.
    bool ok = conn.BeginTrans();
    if (!ok) error = conn.LastError();
    ok = ok && (from >= 0 || addVersionRow(conn, schema, &error)) &&
         vdb::UpgradeSchema(conn, schema, &error, &changed, &notes) &&
         upgradeRows(conn, schema, db, std::max(from, 0), &error) &&
         vdb::MergeShippedRows(conn, schema, SchemaDir(), db, &notes, &error);
    if (ok && !conn.CommitTrans()) {
        error = QStringLiteral("commit: ") + conn.LastError();
        ok = false;
    }
    if (!ok) {
        if (conn.InTransaction()) conn.RollbackTrans();
        return fail(from);
    }
    // What the upgrade did or left alone is information, not a failure.
    auto info = [&](const QString& text) {
        mdlFile::WriteInfoLog("mdlSystem", QStringLiteral("UpgradeDataDb"), conn.DataSource, text);
    };
    info(QStringLiteral("%1 的结构已从版本 %2 升级到版本 %3")
             .arg(db)
             .arg(std::max(from, 0))
             .arg(schema.version));
    for (const QString& note : notes)
        info(note);
    return changed;
}

QString DataPath() {
    return DataPathFor(gSession.RunInfo, mdlApp::AppPath());
}

QString DataPathFor(int runInfo, const QString& appPath) {
    const QString base = runInfo == 1 ? mdlFile::GetParentPath(appPath) : appPath;
    return mdlApp::PathJoin({base, QStringLiteral("Data")}) + QLatin1Char('/');
}

QString CfgDbPassword() {
    return mdlReg::GetRegSetting(QStringLiteral("CfgDbPassword"), QStringLiteral("qx807")).toString();
}

QString DataDbPassword() {
    return mdlReg::GetRegSetting(QStringLiteral("DataDbPassword"), QStringLiteral("kelbra_907158"))
        .toString();
}

bool OpenDbSys() {
    const QString file = DataPath() + QStringLiteral("vrcfg.sys");
    bool opened = false;
    const bool ok = ErrorBlock(
        "mdlSystem", "OpenDbSys", file,
        [&] {
            gDbSys = std::make_shared<vdb::Vollex11Conn>();
            if (!EnsureDataFile(QStringLiteral("vrcfg.sys"))) {
                missingFile(file);
                return;
            }
            clearAttributes(file);
            gDbSys = openFile(file, CfgDbPassword());
            OpenDbLan();
            opened = gDbSys->IsOpen();
        },
        ErrOptions{0, [](int, const QString&) {
                       RegisterComponents();
                       shellOpen(mdlApp::PathJoin(mdlApp::AppPath(), QStringLiteral("说明.txt")));
                   }});
    if (!ok) mdlMain::EndProgram(0);
    return opened;
}

bool OpenDbLan() {
    const QString file = DataPath() + QStringLiteral("vrLan.sys");
    return ErrorBlock("mdlSystem", "OpenDbLan", file, false, [&] {
        gDbLan = std::make_shared<vdb::Vollex11Conn>();
        if (gSession.LanMul.toInt() != 1 || !EnsureDataFile(QStringLiteral("vrLan.sys"))) return false;
        clearAttributes(file);
        gDbLan = openFile(file, CfgDbPassword());
        // The captions a user changed stay; the language tables of this build are added.
        if (gDbLan->IsOpen()) UpgradeDataDb(*gDbLan, QStringLiteral("vrLan"));
        return gDbLan->IsOpen();
    });
}

bool OpenDbTemp() {
    // The pristine template: in run mode 1 the data folder's tmpvr.sys is the working account set.
    const QString file = TemplateFile(QStringLiteral("tmpvr.sys"));
    bool opened = false;
    const bool ok = ErrorBlock("mdlSystem", "OpenDbTemp", file, [&] {
        gDbTemp = std::make_shared<vdb::Vollex11Conn>();
        if (!QFileInfo::exists(file)) {
            missingFile(file);
            return;
        }
        clearAttributes(file);
        gDbTemp = openFile(file, DataDbPassword());
        opened = gDbTemp->IsOpen();
    });
    if (!ok) mdlMain::EndProgram(0);
    return opened;
}

void InitDbSys() {
    const bool ok = ErrorBlock("mdlSystem", "InitDbSys", mdlApp::AppPath(), [] {
        if (!OpenDbSys()) {
            MsgBox(QStringLiteral("初始化系统文件失败，请修复系统!可以到软件的安装目录点击强制绿化！"), vbInformation);
            // The shell's "open" of no file, in the program folder: the folder is shown.
            shellOpen(mdlApp::AppPath());
            mdlMain::EndProgram(0);
            return;
        }
        gSession.SysDBVer = GetSysDBVer(*gDbSys);
        gSession.SysVer = GetSysVer(*gDbSys);
        UpgradeSysDb(*gDbSys);
        UpgradeDataDb(*gDbSys, QStringLiteral("vrcfg"));
        gSession.SysDBVer = std::max(gSession.SysDBVer, GetSysDBVer(*gDbSys));
    });
    if (!ok) mdlMain::EndProgram(0);
}

namespace {
bool hasColumn(vdb::Vollex11Conn& conn, const QString& table, const QString& column) {
    RecordsetPtr rs =
        conn.OpenRecordset(QStringLiteral("Select * From ") + table + QStringLiteral(" Where 1=-1"));
    return rs && rs->HasField(column);
}

// Records a configuration version reached: on the newest DBInfo row, or a first row when there is none.
void raiseVersion(vdb::Vollex11Conn& conn, int version) {
    conn.ExecuteOrRaise(
        QStringLiteral("Update DBInfo Set DBSysVer=%1 Where DBVer=(select Max(DBVer) From DBInfo)")
            .arg(version));
    if (conn.RowsAffected() == 0)
        conn.ExecuteOrRaise(
            QStringLiteral("Insert Into DBInfo (DBVer, DBSysVer) Values (0, %1)").arg(version));
}
} // namespace

void UpgradeSysDb(vdb::Vollex11Conn& conn) {
    const int version = GetSysDBVer(conn);
    // Each step tests before it changes and raises the version in the same transaction, so an
    // upgrade completes in one start and a second start changes nothing.
    if (version < 1) {
        vdb::RunInTransaction(conn, [&] {
            if (!hasColumn(conn, QStringLiteral("AnlyList"), QStringLiteral("IsHide")))
                conn.ExecuteOrRaise(QStringLiteral("Alter Table AnlyList Add IsHide int "));
            raiseVersion(conn, 1);
        });
    }
    if (version < 2) {
        vdb::RunInTransaction(conn, [&] {
            if (!hasColumn(conn, QStringLiteral("GridDisp"), QStringLiteral("Name")))
                conn.ExecuteOrRaise(QStringLiteral("Alter Table GridDisp Add Name Varchar(250) "));
            conn.ExecuteOrRaise(QStringLiteral("Update GridDisp Set Name=Caption Where Name Is Null"));
            raiseVersion(conn, 2);
        });
    }
    conn.Execute(QStringLiteral("Update AnlyList Set IsHide=0 Where IsHide Is Null"), 600);
}

int GetSysDBVer(vdb::Vollex11Conn& conn) {
    return versionOf(
        conn, QStringLiteral("Select * From DBInfo Where DBSysVer=(select Max(DBSysVer) from DBInfo) "),
        QStringLiteral("DBSysVer"));
}

int GetSysVer(vdb::Vollex11Conn& conn) {
    return versionOf(conn,
                     QStringLiteral("Select * From SysVer Where ValueF=(select Max(ValueF) from SysVer) "),
                     QStringLiteral("ValueF"));
}

int LoadDBVer(vdb::Vollex11Conn& conn) {
    const int v = versionOf(
        conn, QStringLiteral("Select * From Sys_DBInfo  Where DBVer=(select Max(DBVer) from Sys_DBInfo)"),
        QStringLiteral("DBVer"));
    gSession.DBVer = v;
    if (v > 14) gSession.UsePermGroup = 1;
    return v;
}

// A server account set that is missing because a restore was cut off between its renames is put
// back as it was before that restore. True when it was.
static bool repairCutSwitch(const vdb::Vollex11Conn& conn) {
    if (conn.DBType != 1) return false;
    vdb::Vollex11Conn server;
    server.ConfigureLike(conn, QStringLiteral("master"));
    // A server that cannot be reached is the open's own failure, which writes no log line.
    const bool repaired = vdb::RepairCutSwitch(server, conn.Database);
    if (repaired)
        mdlFile::WriteErrorLog("mdlSystem", QStringLiteral("DBAdoConnect"),
                               conn.DataSource + QLatin1Char('/') + conn.Database,
                               QStringLiteral("恢复中断，已放回恢复前的账套"));
    return repaired;
}

static QString& lastConnectError() {
    static QString s;
    return s;
}

bool DBAdoConnect(std::shared_ptr<vdb::Vollex11Conn>& conn) {
    lastConnectError().clear();
    return ErrorBlock("mdlSystem", "DBAdoConnect", {}, false, [&] {
        conn = gSession.DBType == 0 ? TakeEarlyOpened(gSession.DBSource) : nullptr;
        if (!conn) conn = std::make_shared<vdb::Vollex11Conn>();
        conn->DBType = gSession.DBType;
        conn->DataSource = gSession.DBSource;
        conn->Database = gSession.DBName;
        conn->User = gSession.DBUser;
        conn->Password = conn->DBType == 1 ? gSession.DBPwd : DataDbPassword();
        if (conn->IsOpen() || conn->Open() || (repairCutSwitch(*conn) && conn->Open())) {
            // An account set made by an earlier build gains the tables and columns of this one.
            UpgradeDataDb(*conn, QStringLiteral("tmpvr"));
            return true;
        }
        lastConnectError() = conn->LastError();
        if (gSession.DBType == 0) {
            MsgBox(QStringLiteral("连接失败！") + lastConnectError());
            conn->Close();
            conn.reset();
        }
        return false;
    });
}

QString DBAdoLastError() {
    return lastConnectError();
}

QString ConnectFailedText(const QString& head) {
    const QString reason = lastConnectError();
    return reason.isEmpty() ? head : head + QStringLiteral("\r\n\r\n错误信息：") + reason;
}

void DBAdoDelTable(vdb::Vollex11Conn& conn, const QString& table) {
    ErrorBlock("mdlSystem", "DBAdoDelTable", {}, [&] {
        conn.Execute((conn.DBType == 1 ? QStringLiteral("Delete  From ") : QStringLiteral("Delete * From ")) +
                         table,
                     600);
    });
}

bool IsExistRs(const QString& table, const QString& value, const QString& fieldName) {
    return ErrorBlock("mdlSystem", "IsExistRs", value, false, [&] {
        if (!gSession.DbConn) vb::Err().Raise(91, QStringLiteral("帐套未连接"));
        // The value is bound: an apostrophe in it is just a character.
        RecordsetPtr rs =
            gSession.DbConn->OpenRecordsetP(QStringLiteral("Select * From ") + table +
                                                QStringLiteral(" Where ") + fieldName + QStringLiteral(" =?"),
                                            {value});
        if (!rs) vb::Err().Raise(vb::ErrNo::DbFailure, gSession.DbConn->LastError());
        const bool found = rs->RecordCount() > 0;
        rs->Close();
        return found;
    });
}

QString MakeUserTable(const QString& table, bool force, const QString& suffix) {
    if (!force && !(gSession.DbConn && gSession.DbConn->DBType == 1)) return table;
    if (!gSession.DbConn) vb::Err().Raise(91, QStringLiteral("帐套未连接"));
    // A copy that could not be made again raises: the caller would fill an old one.
    return MakeUserTable(*gSession.DbConn, table, true, suffix);
}

QString MakeUserTable(vdb::Vollex11Conn& conn, const QString& table, bool force, const QString& suffix) {
    if (!force && conn.DBType != 1) return table;
    const QString copy = table + QStringLiteral("%1").arg(gSession.UserID, 3, 10, QLatin1Char('0')) + suffix;
    if (conn.IsExistTableEx(copy)) conn.ExecuteOrRaise(QStringLiteral("Drop Table ") + copy);
    conn.ExecuteOrRaise(QStringLiteral("Select   *   into   ") + copy + QStringLiteral("   From   ") + table);
    return copy;
}

int GetRsCount(const QString& text) {
    try {
        if (!gSession.DbConn) return 0;
        RecordsetPtr rs =
            gSession.DbConn->OpenRecordset(QStringLiteral("Select Count(*) From ") + text, 2, 3, 3, 300);
        if (!rs || rs->EOF_()) return 0;
        const int n = rs->Value(0).toInt();
        rs->Close();
        return n;
    } catch (const std::exception&) {
        vb::Err().Clear();
        return 0;
    }
}

} // namespace mdlSystem
