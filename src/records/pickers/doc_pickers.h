#pragma once
// The record pickers: each opens a new list window (the second form, "dlgCustomer") modally,
// configured for one kind of pick, and returns when it closes. The picked rows reach the calling
// window through its mdlDoc::PickTarget (list_grid_events.h), so every caller passes itself as the
// parent. Category entries are picked in the category window, goods in the goods catalogue.
#include <QString>
#include <QVariantList>
#include <functional>

class ControlItem;
class ControlItems;
class QWidget;
class frmDocument;

namespace mdlDoc {

// Shows the list window modally as a picker over owner (the main window when null) and returns once
// it is hidden or closed; the window is left to the caller. True when it was left by a pick (hidden)
// rather than closed.
bool ShowListModal(frmDocument& w, QWidget* owner = nullptr);

// The configured lists, each on a new window released after it closed. flag: the multi-insert flag
// (1: several rows may be handed back, the window stays open after each).
void ShowSelZL(QWidget* parent);
void ShowSelXM(QWidget* parent);
// cond: a preset condition of the equipment list, its values bound to its '?' marks.
void ShowSelEquip(QWidget* parent, long flag, const QString& cond, const QVariantList& values = {});
void ShowSelEmp(QWidget* parent, long flag);
// The users (grouped with navigation when user groups are on).
void ShowSelUser(QWidget* parent, long flag);
void ShowSelUserEx(QWidget* parent);
// Customers, or members once a call came from the member module (gUseMember); kind > 0 shows that
// record kind's list in the customer window. caption: the caption of the field's label.
void ShowSelCustomer(QWidget* parent, long flag, const QString& caption, long kind);
void ShowSelObj(QWidget* parent, long kind, long flag);
// The owning record of a record of the kind, by the kind's range: customers (2001-2998), members
// (3001-3998), contracts (4001-4999), equipment (5001-6999), employees (7001-7998). False (nothing
// shown) for a kind outside them.
bool ShowSelOwner(QWidget* parent, long kind);
void ShowSelVender(QWidget* parent, long flag, const QString& caption);
// A new parent record among the top records of the kind; its ID, 0 when none was picked.
long ShowSelParent(long kind);
// The category entry of a field with a lookup list; a cancelled pick leaves the field as it was.
void ShowSelTypeDetail(ControlItems& items, ControlItem* item);
// The goods catalogue in single pick mode; modal 1 waits for it to close, 0 leaves it open.
void ShowSelGoods(QWidget* parent, long modal);

// The record picker of a field's lookup family ("customer", "vender", "xmname", "zlcode", …) for
// the button of that field.
void ShowSelRecord(const QString& family, QWidget* host, ControlItems& items, ControlItem* item,
                   const QString& caption);

// Fills the picker hooks of the list commands and the field controls (once, at start-up).
void InstallRecordPickers();

} // namespace mdlDoc
