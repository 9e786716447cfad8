/*
 * Turns stored settings into a struct of numbers, and three mode numbers into visible or hidden
 * toolbar buttons. The two entry points share no state: one reads the settings store, the other
 * changes the toolbars handed to it. The button rules overwrite each other, so their order is part
 * of the result, and a button that no rule names keeps the visibility it had.
 */
#include "records/list/list_display.h"

#include "app/tool_buttons.h"
#include "core/msg_box.h"
#include "core/period_dates.h"
#include "core/settings_store.h"

#include <QAction>
#include <QToolBar>

namespace mdlDoc {
namespace {

// The setting is read as text and then as a double, so 600, " 600 " and 600.7 all give 600. Text
// that is no number gives 0, not dft.
long whole(const QString& key, long dft) {
    return long(mdlReg::GetRegSetting(key, qlonglong(dft)).toString().trimmed().toDouble());
}

// A button the bar lacks (a kind whose toolbar lost it) fails its statement: the user is told and
// the next one runs.
void show(QToolBar* bar, std::initializer_list<const char*> keys, bool visible) {
    // A null bar is skipped in silence, unlike a missing button, so a caller may leave out bars it
    // does not have.
    if (!bar) return;
    for (const char* k : keys) {
        if (QAction* a = mdlControl::ToolButton(bar, QString::fromLatin1(k)))
            a->setVisible(visible);
        else
            MsgBox(QStringLiteral("未找到元素"), vbExclamation);
    }
}

} // namespace

ListSavedOptions ReadListOptions(const QString& formName, long gridType, long softID) {
    ListSavedOptions o;
    const QString gt = QString::number(gridType);
    o.showSum = whole(formName + QStringLiteral("chkShowSum"), 0);
    o.showPropSum = whole(formName + QStringLiteral("chkShowPropSum"), 0);
    o.sqlUnion = whole(formName + QStringLiteral("chkSqlUnion"), 0);
    o.gridCollapsed = whole(QStringLiteral("GridCollapsed") + gt, 0);
    o.pageSize = whole(formName + QStringLiteral("PageSize"), 600);
    o.showSelGroup = whole(formName + QString::number(softID) + QStringLiteral("chkShowSelGroup"), 0);
    o.selType = whole(formName + QStringLiteral("chkSelType"), 1);
    // Taken as the number the text begins with ("abc" counts as 0).
    o.fieldIndex = long(mdlSystem::LeadingNumber(
        mdlReg::GetRegSetting(QStringLiteral("cmbField") + gt, qlonglong(0)).toString()));
    // Unsaved: the group with ID 2, where the shipped group tables keep their first group.
    o.curGroupIndex = whole(formName + QStringLiteral("CurGroupIndex") + gt, 2);
    return o;
}

void ApplyListModeRules(const ListToolbars& b, long authState, long authBatch, long browState) {
    if (authState == 1) {
        show(b.top1, {"Audit"}, true);
        show(b.top1, {"Add", "AddLike", "Edit", "DelNull", "Delete", "Design", "Import", "Export", "impSep"},
             false);
        show(b.top0, {"ReCode", "SearchOrder", "PrintPreview"}, false);
        show(b.propEx, {"Import", "Export", "Design"}, false);
    } else if (authState == 2) {
        show(b.top1, {"Audit"}, true);
    }
    if (authBatch == 1) {
        show(b.top0, {"BatchSubmit"}, true);
        // Audit may just have been shown by the authState rules; batch mode takes it away again,
        // so this has to run after them.
        show(b.top1, {"Audit", "First", "Pre", "Next", "Last"}, false);
    }
    if (browState == 1) {
        // A visible action does not bring back a hidden bar, so the bar itself is shown too.
        if (b.top0) b.top0->setVisible(true);
        show(b.top0, {"PrintPreview"}, true);
        show(b.top1, {"Export"}, true);
        show(b.top1, {"Add", "AddLike", "Edit", "DelNull", "Audit", "Design", "Import", "impSep"}, false);
        show(b.top0, {"ReCode", "SearchOrder", "BatchSubmit"}, false);
        show(b.propEx, {"Import", "Export", "Design"}, false);
    }
}

} // namespace mdlDoc
