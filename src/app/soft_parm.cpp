/*
 * Loads the SoftParm row chosen by gSoftID into gSoftParm. It needs gDbSys open and
 * gSession.SysVer already read, since SysVer decides whether the last two columns are fetched. A
 * missing connection, a failed query or an absent row is logged and ends the program.
 */
#include "soft_parm.h"

#include "app/mdl_main.h"
#include "app/session.h"
#include "core/error_log.h"
#include "core/text_convert.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"

SoftParmRecord gSoftParm;

namespace mdlSoftParm {
namespace {
// Each caller returns right after this, so a null connection or recordset is not used even if
// EndProgram comes back.
void endWith(const QString& message) {
    mdlFile::WriteErrorLog(QStringLiteral("mdlSoftPram"), QStringLiteral("InitSoftParm"), QString(), message);
    mdlMain::EndProgram(0);
}
} // namespace

void InitSoftParm() {
    if (gSoftID == 0) return;
    if (!gDbSys) {
        endWith(QStringLiteral("gDbSys 错误数据库访问出错！") + QString::number(gSoftID));
        return;
    }
    RecordsetPtr rs = gDbSys->OpenRecordset(
        QStringLiteral("select *  From SoftParm where SoftID= ") + QString::number(gSoftID), 2, 3, 3, 300);
    if (!rs) {
        endWith(QStringLiteral("rs 为空 数据库访问出错！") + QString::number(gSoftID) + gDbSys->LastError());
        return;
    }
    if (rs->EOF_()) {
        endWith(QStringLiteral("无法读取软件配置信息"));
        return;
    }
    // Each column is read under its own SkipFailure, so one that fails does not keep the others
    // from loading. A database Null becomes an empty text.
    auto text = [&](const char* name, QString& field) {
        vdb::SkipFailure([&] {
            const QVariant v = rs->Value(QString::fromLatin1(name));
            field = v.isNull() ? QString() : v.toString();
        });
    };
    text("TableGroup", gSoftParm.TableGroup);
    text("StrIndex", gSoftParm.StrIndex);
    text("RoleStrIndex", gSoftParm.RoleStrIndex);
    text("StrGridListIndex", gSoftParm.StrGridListIndex);
    text("RptStrIndex", gSoftParm.RptStrIndex);
    text("DftDBMtlFile", gSoftParm.DftDBMtlFile);
    text("TableColor", gSoftParm.TableColor);
    text("DftCfgFile", gSoftParm.DftCfgFile);
    vdb::SkipFailure([&] {
        gSoftParm.ColorObjID =
            mdlConvert::LeadingOf(rs->Value(QStringLiteral("ColorObjID")).toString()).value_or(0);
    });
    // Below version 3 these two fields keep whatever they held before.
    if (gSession.SysVer >= 3) {
        text("DBIDIndex", gSoftParm.DBIDIndex);
        text("CheckList", gSoftParm.CheckList);
    }
    rs->Close();
}

} // namespace mdlSoftParm
