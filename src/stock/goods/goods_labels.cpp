// The goods window's prints: the selected goods as a list or barcode labels (template chosen in
// cmbFile, "商品条码标签" by default) and the current goods item with its component lines
// ("物料结构清单"), previewed or opened in the designer.
#include "stock/goods/frm_goods.h"

#include "app/session.h"
#include "app/user_settings.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "data/tree_index.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"
#include "records/records_links.h"
#include "security/perm_check.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>

namespace mdlGoods {

// The template file of a name: the report folder, the folder and the name without any folder part
// or extension, ".tab".
QString GoodsTemplatePath(const QString& reportFolder, const QString& folder, const QString& name) {
    QString base = name;
    base.replace(u'\\', u'/');
    base = QFileInfo(base).completeBaseName();
    return QDir(reportFolder).filePath(folder + QStringLiteral("/") + base + QStringLiteral(".tab"));
}

// The company's parameters: "l_" and the lower-case code of each Sys_Info row, its text as value.
// A code repeated in another letter case gives the key twice: that raises, and the print ends.
QVariantMap CompanyPrintParms(vdb::Vollex11Conn& conn) {
    QVariantMap parms;
    auto rs = conn.OpenOrRaise(QStringLiteral("Select Code, Cont From Sys_Info Order By ID"));
    for (; !rs->EOF_(); rs->MoveNext()) {
        const QString key = QStringLiteral("l_") + rs->Value(0).toString().toLower();
        if (parms.contains(key))
            throw vb::VbError(457, QStringLiteral("此关键字已经与该集合的一个元素相关联：") + key);
        parms.insert(key, rs->Value(1).isNull() ? QString() : rs->Value(1).toString());
    }
    return parms;
}

} // namespace mdlGoods

namespace {

bool startPrint(frmGoods& w, QVariantMap& parms, QString& folder) {
    parms.clear();
    if (mdlSystem::IsOperDeniedMsg(w.MsgID != 0 ? w.MsgID : 1245, 7)) return false;
    if (!gSession.DbConn) return false;
    parms = mdlGoods::CompanyPrintParms(*gSession.DbConn);
    folder = QStringLiteral("仓库管理");
    return true;
}

bool templateThere(const QString& path) {
    if (QFileInfo(path).isFile()) return true;
    MsgBox(QStringLiteral("报表文件[") + QDir::toNativeSeparators(path) +
               QStringLiteral("]不存在，请在样式设计中选择相应的报表文件！"),
           vbExclamation);
    return false;
}

void openPreview(QWidget* owner, int lType, bool bDirect, const QString& path, std::shared_ptr<vdb::Recordset> main,
                 std::shared_ptr<vdb::Recordset> detail, const QVariantMap& parms) {
    RecordPrintJob job;
    job.viewType = lType == 1 ? RecordPrintJob::Design : RecordPrintJob::Preview;
    job.direct = lType == 0 && bDirect;
    job.templateFile = path;
    job.connection = gSession.DbConn->ConnectionString();
    job.main = std::move(main);
    job.detail = detail ? std::move(detail) : job.main;
    job.parms = parms;
    const auto& preview = mdlLinks::Records().printPreview;
    if (!preview) {
        NotAvailableMsg(QStringLiteral("打印"));
        return;
    }
    preview(owner, job);
}

} // namespace

void frmGoods::ProcPrintMain(int lType, bool bDirect) {
    ErrorBlock(mdlFile::LogSource(QStringLiteral("frmGoods")), "ProcPrintMain", {}, [&] {
        if (!startPrint(*this, PrintParms, RptFolder)) return;
        if (RptFileName.isEmpty()) {
            RptFileName = QStringLiteral("商品条码标签");
            cmbFile->setEditText(RptFileName);
        }
        const QString path = mdlGoods::GoodsTemplatePath(gSettings.DftPathRpt, RptFolder, RptFileName);
        if (!templateThere(path)) return;
        // Without a current goods row the report gets the goods of the last print (none at first).
        const int row = grdPage->Row();
        const int idCol = grdPage->ColIndex(QStringLiteral("ID"));
        PropMtl.reset();
        if (row >= grdPage->FixedRows() && row < grdPage->Rows() && idCol >= 0) {
            PropMtl = MtlOfRow(row);
            QList<int> rows;
            for (int i = 0; i < grdPage->SelectedRows(); ++i) rows << grdPage->SelectedRow(i);
            if (rows.isEmpty()) rows << row;
            QVariantList ids;
            QStringList marks;
            for (int r : rows) {
                ids << qint64(mdlJxc::NumberOfValue(grdPage->TextMatrix(r, idCol)));
                marks << QStringLiteral("?");
            }
            rsMtl = gSession.DbConn->OpenOrRaise(
                QStringLiteral("Select * From v_Pub_Cjb Where ID In (") + marks.join(u',') + QStringLiteral(")"), ids);
        }
        std::shared_ptr<vdb::Recordset> rs = rsMtl;
        openPreview(this, lType, bDirect, path, rs, rs, PrintParms);
    });
}

void frmGoods::ProcPrintPreview(int lType, bool bDirect) {
    ErrorBlock(mdlFile::LogSource(QStringLiteral("frmGoods")), "ProcPrintPreview", {}, [&] {
        if (!startPrint(*this, PrintParms, RptFolder)) return;
        const QString path = mdlGoods::GoodsTemplatePath(gSettings.DftPathRpt, RptFolder, PropPrintTitle);
        if (!templateThere(path)) return;
        std::shared_ptr<vdb::Recordset> main, detail;
        const int row = grdPage->Row();
        const int idCol = grdPage->ColIndex(QStringLiteral("ID"));
        PropMtl.reset();
        if (row >= grdPage->FixedRows() && row < grdPage->Rows() && idCol >= 0) {
            PropMtl = MtlOfRow(row);
            rsMtl = mdlJxc::OpenRsByID(int(mdlJxc::NumberOfValue(grdPage->TextMatrix(row, idCol))),
                                       gSession.DbConn.get(), TableName);
        }
        if (PropGridType > 0) {
            main = rsMtl;
            if (CurTab == 2 && PropMtl)
                detail = gSession.DbConn->OpenOrRaise(
                    QStringLiteral("Select * From SC_BOM Where ParentCode=? Order By OrderNo"), {PropMtl->Code});
        }
        openPreview(this, lType, bDirect, path, main, detail, PrintParms);
    });
}
