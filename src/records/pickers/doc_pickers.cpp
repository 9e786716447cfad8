/*
 * Opens list windows as modal pickers, each one freshly built and configured for a single kind of
 * record. Most of the pick functions give runPicker a set-up lambda; it builds the window, has
 * ShowListModal wait in a local event loop, and deletes the window afterwards. Hiding the window
 * counts as a pick and closing it as a cancel, and ShowSelParent relies on that before it reads
 * the chosen record. Category entries and goods go another way, through a dialog and a linked
 * function. ShowSelRecord chooses the picker by a field's family name, and InstallRecordPickers
 * must run before the hooks it fills are used.
 */
#include "records/pickers/doc_pickers.h"

#include "app/main_window_link.h"
#include "app/session.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "data/dlg_type_set.h"
#include "data/record_ids.h"
#include "data/type_lists.h"
#include "forms/combo_lists.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_widgets.h"
#include "forms/forms_links.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/grid/flex_grid.h"
#include "records/equip/equip_commands.h"
#include "records/list/frm_document.h"
#include "records/records_links.h"

#include <QComboBox>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <memory>

namespace mdlDoc {

namespace {

// Goes to InitEx together with a kind number; pickers that call plain Init with a small number do
// without it.
const QString kKindTable = QStringLiteral("DBTblList");

// Ends the modal loop once the window is hidden, closed or gone, and notes whether it was closed.
class HideWatch : public QObject {
public:
    explicit HideWatch(QEventLoop& loop) : m_loop(loop) {}
    // Qt delivers the Close event before the Hide that follows it, so the mark is set by the time
    // the loop ends.
    bool closed = false;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Close) closed = true;
        if (e->type() == QEvent::Hide) m_loop.quit();
        // The filter only watches: every event still reaches the window.
        return false;
    }

private:
    // Must outlive the watcher, which is why ShowListModal declares the loop first.
    QEventLoop& m_loop;
};

// A new picker window, set up by setUp, shown modally and released after it closed.
// after runs only when the window was left by a pick rather than closed.
void runPicker(const std::function<void(frmDocument&)>& setUp, QWidget* owner = nullptr,
               const std::function<void(frmDocument&)>& after = {}) {
    std::unique_ptr<frmDocument> w(new dlgCustomer);
    // Set-up is complete before the window is shown, so the list, condition and toolbar are in
    // place when it first appears.
    setUp(*w);
    const bool picked = ShowListModal(*w, owner);
    // The window still exists here, so after may read its record set.
    if (after && picked) after(*w);
}

} // namespace

// Does for a plain window what exec() does for a dialog: a nested event loop holds the caller
// until the watcher or the window's destruction ends it.
bool ShowListModal(frmDocument& w, QWidget* owner) {
    if (!owner) owner = mdlMainWnd::Owner();
    w.setParent(owner, Qt::Window);
    // Modality has to be set before show(); Qt does not apply a change to a window that is already
    // visible.
    w.setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    HideWatch watch(loop);
    // Turns null by itself when the window is deleted during the loop, so nothing below touches a
    // dead window.
    QPointer<frmDocument> alive = &w;
    QObject::connect(&w, &QObject::destroyed, &loop, &QEventLoop::quit);
    w.installEventFilter(&watch);
    w.show();
    // Showing may already have hidden or deleted the window. A quit() sent before exec() is lost,
    // so entering the loop then would wait forever.
    if (alive && w.isVisible()) loop.exec();
    // A window that was destroyed counts as closed without a pick.
    if (!alive) return false;
    w.removeEventFilter(&watch);
    return !watch.closed;
}

void ShowSelZL(QWidget* parent) {
    runPicker([&](frmDocument& w) {
        w.InitEx(4018, kKindTable, parent);
        w.SetShowNav(true);
        w.SetHideToolBar(1);
        w.SetShowProp(false);
    });
}

void ShowSelXM(QWidget* parent) {
    runPicker([&](frmDocument& w) {
        w.InitEx(4139, kKindTable, parent);
        w.SetShowNav(true);
        w.SetShowProp(false);
    });
}

void ShowSelEquip(QWidget* parent, long flag, const QString& cond, const QVariantList& values) {
    runPicker([&](frmDocument& w) {
        w.Init(6, parent);
        w.SetHideToolBar(1);
        w.SetMulInsert(flag);
        w.SetShowProp(false);
        w.SetSqlCont(cond, values);
    });
}

void ShowSelEmp(QWidget* parent, long flag) {
    runPicker([&](frmDocument& w) {
        w.Init(7, parent);
        w.SetShowProp(false);
        w.SetMulInsert(flag);
    });
}

void ShowSelUser(QWidget* parent, long flag) {
    runPicker([&](frmDocument& w) {
        // Kind and navigation switch together: UseGroup 1 gives kind 523 with navigation, anything
        // else gives 533 without it.
        const bool grouped = gSession.UseGroup == 1;
        w.InitEx(grouped ? 523 : 533, kKindTable, parent);
        w.SetShowNav(grouped);
        w.SetMulInsert(flag);
        w.SetHideToolBar(1);
    });
}

void ShowSelUserEx(QWidget* parent) {
    // Unlike in ShowSelUser, the calling window is also the modal owner here, and no multi-insert
    // flag is set.
    runPicker(
        [&](frmDocument& w) {
            const bool grouped = gSession.UseGroup == 1;
            w.InitEx(grouped ? 5121 : 533, kKindTable, parent);
            w.SetShowNav(grouped);
            if (grouped) w.SetShowTree(1);
            w.SetHideToolBar(1);
        },
        parent);
}

void ShowSelCustomer(QWidget* parent, long flag, const QString& caption, long kind) {
    // Called from the member module, customers are members from then on.
    if (gSoftID == 22) gUseMember = 1;
    runPicker([&](frmDocument& w) {
        // Init comes first and InitEx is applied over it when a kind is given: with gUseMember 1
        // and kind 0 only Init(3) runs.
        w.Init(gUseMember == 1 ? 3 : 2, parent);
        if (kind > 0) w.InitEx(kind, kKindTable, parent);
        if (!caption.isEmpty()) w.SetParm(caption);
        w.SetShowNav(true);
        w.SetHideToolBar(1);
        w.SetMulInsert(flag);
        w.SetShowProp(false);
    });
}

void ShowSelObj(QWidget* parent, long kind, long flag) {
    runPicker([&](frmDocument& w) {
        w.InitEx(kind, kKindTable, parent);
        w.SetShowNav(true);
        w.SetMulInsert(flag);
        w.SetHideToolBar(1);
    });
}

bool ShowSelOwner(QWidget* parent, long kind) {
    // Both ends are included, and the gaps between the ranges matter: 2998 leads to the customers,
    // while 2999, 4000, 5000 and 7000 match nothing and return false.
    const auto inRange = [kind](long from, long to) { return kind >= from && kind <= to; };
    long listKind = 0, baseKind = 0;
    if (inRange(2001, 2998))
        baseKind = 2;
    else if (inRange(3001, 3998))
        baseKind = 3;
    else if (inRange(7001, 7998))
        baseKind = 7;
    else if (inRange(4001, 4999))
        listKind = 4247;
    else if (inRange(5001, 6999))
        listKind = 5011;
    else
        return false;
    runPicker(
        [&](frmDocument& w) {
            // Just one of baseKind and listKind is set. Kind 2150 gives baseKind 2 and a plain
            // Init; kind 4300 gives listKind 4247 and the list with navigation.
            if (baseKind > 0) {
                w.Init(baseKind, parent);
                return;
            }
            w.InitEx(listKind, kKindTable, parent);
            w.SetShowNav(true);
            w.SetShowProp(false);
            w.SetHideToolBar(1);
        },
        mdlMainWnd::Owner());
    // True says that a list was shown, not that a record was picked.
    return true;
}

void ShowSelVender(QWidget* parent, long flag, const QString& caption) {
    runPicker([&](frmDocument& w) {
        w.Init(1, parent);
        if (!caption.isEmpty()) w.SetParm(caption);
        w.SetHideToolBar(1);
        w.SetShowProp(false);
        w.SetMulInsert(flag);
    });
}

long ShowSelParent(long kind) {
    long picked = 0;
    runPicker(
        [&](frmDocument& w) {
            // No parent window is given: the choice comes back as the return value.
            w.InitEx(kind, kKindTable, nullptr);
            w.SetSqlCont(QStringLiteral(" ParentID =0 "));
            // Flag 0 keeps this to a single pick.
            w.SetMulInsert(0);
            w.SetBrowState(1);
            w.SetSelState(1);
            w.SetHideToolBar(1);
        },
        nullptr,
        [&](frmDocument& w) {
            // The pick leaves the chosen record in the window's record set. A window closed without
            // a pick answers none, whatever row was current.
            vdb::SkipFailure([&] {
                // An empty record set has no current row to read; then, or when the read fails,
                // the answer stays 0.
                if (w.mAdoRs && !w.mAdoRs->EOF_() && !w.mAdoRs->BOF())
                    picked = long(mdlIndex::ReadIDNumber(w.mAdoRs->Value(QStringLiteral("ID")).toString()));
            });
        });
    return picked;
}

void ShowSelTypeDetail(ControlItems& items, ControlItem* item) {
    // The field is looked up again by name, so the work is done on the entry that items holds.
    ControlItem* field = item ? items.GetItem(item->FieldName) : nullptr;
    if (!field) return;
    // The list's ID is kept in the field's Tag, so the lookup by field name is needed only while
    // the Tag holds no ID.
    if (mdlIndex::ReadIDNumber(field->Tag().toString()) == 0)
        field->SetTag(mdlSystem::GetTypeListIDByField(field->FieldName));
    dlgTypeSet dlg(mdlMainWnd::Owner());
    // The ID goes in as text with a K behind it: 35 becomes 35K.
    dlg.Init(QString::number(long(mdlIndex::ReadIDNumber(field->Tag().toString()))) + u'K', gSession.DbConn,
             QStringLiteral("Pub_TypeDetail"), false);
    dlg.SetParentInfo(items.mForm, field);
    if (!dlg.Form_Load()) return;
    dlg.exec();
    if (dlg.ModalResult != 1) return;
    if (field->cmbBox) {
        // The drop-down is loaded again before the text is set, so the new text meets a current
        // list.
        field->IsLoadList = false;
        mdlSystem::LoadCmbList(field->cmbBox, field->FieldName, true, 0);
    }
    vgrid::FlexGrid* grid = dlg.grdPage;
    const int row = grid->Row(), nameCol = grid->ColIndex(QStringLiteral("Name"));
    // The dialog lives on the stack, so its grid can still be read after exec(). A heading row, a
    // row out of range or a missing Name column leaves the text alone.
    if (row >= grid->FixedRows() && row < grid->Rows() && nameCol >= 0)
        field->SetText(grid->TextMatrix(row, nameCol));
}

void ShowSelGoods(QWidget* parent, long modal) {
    if (const auto& link = mdlLinks::Records().showGoods)
        link(parent, modal == 1);
    else
        NotAvailableMsg(QStringLiteral("物料选择"));
}

void ShowSelRecord(const QString& family, QWidget* host, ControlItems& items, ControlItem* item,
                   const QString& caption) {
    // Families are compared in lower case, so HTCode and htcode both open the category entries; an
    // unknown family opens nothing.
    const QString f = family.toLower();
    if (f == QLatin1String("customer") || f == QLatin1String("j_corpname"))
        ShowSelCustomer(host, 0, caption, 0);
    else if (f == QLatin1String("vender") || f == QLatin1String("y_corpname"))
        ShowSelVender(host, 0, caption);
    else if (f == QLatin1String("xmname"))
        ShowSelXM(host);
    else if (f == QLatin1String("zlcode") || f == QLatin1String("zlname"))
        ShowSelZL(host);
    else if (f == QLatin1String("empman") || f == QLatin1String("userlistsee"))
        ShowSelEmp(host, 0);
    else if (f == QLatin1String("htcode") || f == QLatin1String("projname"))
        ShowSelTypeDetail(items, item);
    else if (f == QLatin1String("clcode") || f == QLatin1String("clname"))
        ShowSelGoods(host, 1);
}

void InstallRecordPickers() {
    // The window's own kind is passed on, so a parent is chosen among records of the same kind.
    ParentPicker() = [](frmDocument& w) { return ShowSelParent(w.GetGridTye()); };
    mdlLinks::Forms().showSelRecord = &ShowSelRecord;
}

} // namespace mdlDoc
