/*
 * Fills a template combo from the configuration database's rows for one order kind, in OrderNo
 * sequence, and settles which entry is shown.
 */
#include "forms/default_reports.h"

#include "app/kind_tables.h"
#include "app/session.h"
#include "app/window_placement.h"
#include "forms/combo_loaders.h"

#include <QComboBox>

namespace mdlRpt {

void LoadDftRptList(int orderType, const QString& sFileName, QComboBox& cmbFile) {
    const QString table = mdlKind::OrderKindTables().dftRpt;
    const QString sql = QStringLiteral("Select * From ") + table + QStringLiteral(" Where ObjID=") +
                        QString::number(orderType) + QStringLiteral(" Order By OrderNo");
    cmbFile.clear();
    const QWidget* form = cmbFile.window();
    QString regName = (form ? mdlReg::FormName(*form) : QString()) + cmbFile.objectName() + QString::number(orderType);
    mdlControl::LoadComboListBySql(cmbFile, gDbSys.get(), sql, QStringLiteral("FileName"), regName, true);
    // Must follow the load: a match on sFileName replaces the selection the loader made, and
    // without one that selection stays. The comparison is case-sensitive, and the first equal
    // entry wins.
    for (int i = 0; i < cmbFile.count(); ++i)
        if (cmbFile.itemText(i) == sFileName) {
            cmbFile.setCurrentIndex(i);
            break;
        }
    if (cmbFile.count() == 0) {
        cmbFile.addItem(sFileName);
        cmbFile.setCurrentIndex(0);
    }
}

} // namespace mdlRpt
