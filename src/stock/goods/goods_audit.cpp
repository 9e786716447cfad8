// The goods audit of the bill-of-materials tab and the write-back of a goods object to its row.
#include "stock/goods/frm_goods.h"

#include "app/session.h"
#include "app/sys_parms.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "platform/db/recordset.h"
#include "platform/vb/vb_error.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "security/perm_check.h"

#include <QAction>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QToolBar>

// Marks the current goods item as audited or takes the mark back, and writes a goods object over
// its own table row. ProcAudit changes the shared cMtl first, hands it to UpdateMtl, and on a
// false result puts the old values back, so object and row keep agreeing. UpdateMtl reports
// failure by its return value, which SaveBOM's first-save stamp also goes through. The library
// test compares connection objects, not their contents, and is false while either connection is
// missing.
bool frmGoods::LibraryOpen() const {
    return DB && gSession.DbConn && DB.get() != gSession.DbConn.get();
}

void frmGoods::ProcAudit(int lFlag) {
    if (!cMtl) return;
    if (mdlSystem::IsOperDeniedMsg(MsgID != 0 ? MsgID : 1245, 5)) return;
    // Only a second audit stops here; a request with lFlag 0 goes on to the same-person rule
    // below.
    if (cMtl->CheckFlag == lFlag && lFlag == 1) {
        MsgBox(QStringLiteral("已经审核不能再审核！"), vbExclamation);
        return;
    }
    if (cMtl->ID == 0) {
        MsgBox(QStringLiteral("还未选择单据！请选择单据！或先保存当前单据！"), vbExclamation);
        return;
    }
    // UpdateMtl writes from the object itself, so the new values must go in before the save and
    // the old ones be kept for a failed one.
    const int oldFlag = cMtl->CheckFlag;
    const QString oldMan = cMtl->AuthMan, oldDate = cMtl->AuthDate;
    if (lFlag == 1) {
        cMtl->AuthDate = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        cMtl->AuthMan = gSession.UserName;
    } else {
        // With AuditSame at 1 only the user named in AuthMan may undo the audit; the return comes
        // before any field has changed.
        if (gParms.AuditSame == 1 && cMtl->AuthMan != gSession.UserName) {
            MsgBox(QStringLiteral("系统设置了单据审核和反审核必须是同一个人！该单据被[") + cMtl->AuthMan +
                       QStringLiteral("]审核，请联系[") + cMtl->AuthMan + QStringLiteral("反审]"),
                   vbInformation);
            return;
        }
        cMtl->AuthDate.clear();
        cMtl->AuthMan.clear();
    }
    cMtl->CheckFlag = lFlag;
    if (UpdateMtl(cMtl)) {
        if (lblFlag) lblFlag->setText(lFlag == 1 ? QStringLiteral("已审核") : QStringLiteral("未审核"));
        // The component grid is locked while the item is audited.
        grdProp[2]->setEnabled(lFlag != 1);
        MsgBox(lFlag == 1 ? QStringLiteral("单据审核成功！") : QStringLiteral("单据反审核成功！"), vbInformation);
    } else {
        // The row kept its audit values: so does the object.
        cMtl->CheckFlag = oldFlag;
        cMtl->AuthMan = oldMan;
        cMtl->AuthDate = oldDate;
        MsgBox(QStringLiteral("无法完成此操作"), vbExclamation);
    }
    for (QAction* a : tbrProp[0]->actions())
        if (a->data().toString() == QLatin1String("Audit"))
            a->setText(cMtl->CheckFlag != 0 ? QStringLiteral("反审") : QStringLiteral("审核"));
    if (txtAuthMan) txtAuthMan->setText(cMtl->AuthMan);
    if (txtAuthDate) txtAuthDate->setText(cMtl->AuthDate);
}

bool frmGoods::UpdateMtl(const MtlPtr& mtl) {
    if (!mtl || !DB) return false;
    // Written through the window's connection: an item of a goods library file never lands on the
    // account set's row that happens to have its ID.
    return ErrorBlock(this, "UpdateMtl", QStringLiteral("cOrder"), false, [&] {
        vdb::RunInTransaction(*DB, [&] {
            auto rs = DB->OpenOrRaise(QStringLiteral("Select * From ") + TableName + QStringLiteral(" Where ID=?"),
                                      {mtl->ID});
            // Without a row there is nothing to update, so a missing ID is raised as an error, not
            // passed over.
            if (rs->EOF_()) vb::Err().Raise(vb::ErrNo::ItemNotFound, QStringLiteral("商品行不存在"));
            mtl->Serial(false, *rs);
            if (!rs->Update()) vdb::RaiseDbError(*DB);
        });
        return true;
    });
}
