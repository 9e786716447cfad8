#include "grid_disp.h"

#include "app/session.h"
#include "app/soft_parm.h"
#include "core/text_convert.h"
#include "core/error_block.h"
#include "platform/db/vollex11_conn.h"


GridDispCache gGridDispCache;

bool GridDispCache::Add(const QString& key, std::shared_ptr<clsGridDisp> item) {
    if (m_items.contains(key)) return false;
    m_items.insert(key, std::move(item));
    return true;
}

namespace mdlGridEx {
namespace {

// A configuration number as the layouts read it: the leading number of its text, rounded half to even.
int leadingWhole(const QVariant& v) {
    return v.isNull() ? 0 : mdlConvert::LeadingOf(v.toString()).value_or(0);
}

// Errors 381 and 3265 (a field the configuration version does not have) skip the one step.
template <class F>
void fieldStep(F&& body) {
    try {
        body();
    } catch (const vb::VbError& e) {
        if (e.Number() != 381 && e.Number() != vb::ErrNo::ItemNotFound) throw;
    }
}

} // namespace

void InitGridDispFromDB() {
    ErrorBlock("mdlGridEx", "InitGridDispFromDB", {}, [] {
        if (!gDbSys) vb::Err().Raise(91, QStringLiteral("系统配置数据库未打开"));
        const QString sql = gSoftID != 0
                                ? QStringLiteral("Select * From GridList Where SoftID In (") + gSoftParm.StrGridListIndex +
                                      QStringLiteral(") Order By GridType")
                                : QStringLiteral("Select * From GridList   Order By GridType");
        RecordsetPtr rs = gDbSys->OpenRecordset(sql, 2, 3, 3, 300);
        if (!rs) vb::Err().Raise(vb::ErrNo::DbFailure, gDbSys->LastError());
        for (; !rs->EOF_(); rs->MoveNext()) {
            auto disp = std::make_shared<clsGridDisp>();
            fieldStep([&] { disp->SetFixRows(leadingWhole(rs->Value(QStringLiteral("FixRows")))); });
            if (gSession.SysDBVer > 2)
                fieldStep([&] { disp->SetFrozeCols(leadingWhole(rs->Value(QStringLiteral("FrozenCols")))); });
            fieldStep([&] { disp->SetWordWrap(leadingWhole(rs->Value(QStringLiteral("WordWrap")))); });
            fieldStep([&] { disp->SetRowHeightMin(leadingWhole(rs->Value(QStringLiteral("RowHeight")))); });
            if (gSession.SysVer > 4)
                fieldStep([&] { disp->SetFuncList(rs->Value(QStringLiteral("FuncList")).toString()); });
            const QString key = QString::number(leadingWhole(rs->Value(QStringLiteral("GridType")))) + QLatin1Char('K');
            if (!gGridDispCache.Add(key, disp)) vb::Err().Raise(457, QStringLiteral("此键已与该集合中的一个元素相关联。(%1)").arg(key));
        }
        rs->Close();
    });
}

} // namespace mdlGridEx
