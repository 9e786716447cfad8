// The condition panel of the report window: its events, lists filled on first focus, and the pickers'
// answers written into its fields.
#include "reports/browser/frm_report.h"

#include "app/date_range_ui.h"
#include "app/session.h"
#include "core/error_block.h"
#include "data/field_families.h"
#include "data/material_line.h"
#include "data/tree_index.h"
#include "forms/combo_lists.h"
#include "forms/combo_loaders.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_click.h"
#include "forms/field_fill.h"
#include "forms/field_lookup.h"
#include "forms/field_widgets.h"
#include "forms/search_panel.h"
#include "platform/db/db_error.h"
#include "platform/db/vollex11_conn.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

// Reacts to events of the condition fields and writes values into them by field name. Focus fills
// a list and marks it with IsLoadList, so that later focuses leave it alone. A click records its
// field in m_curField, then expands a date range or hands over to the general click handler.
// SetControlText later sends a picker's answer to the fields that belong to m_curField, so the
// click has to come before the answer. A field the panel lacks is skipped, which lets panels with
// different fields share this code.
void rptPanelSet(ControlItems* items, const char* field, const QString& text) {
    if (ControlItem* item = items ? items->GetItem(QLatin1String(field)) : nullptr)
        vdb::SkipFailure([&] { item->SetText(text); });
}

// A group or department answer: a text box keeps the ID as its tag, a combo selects the entry.
void rptPanelSetGroup(ControlItem* item, const QString& text, int id) {
    if (!item) return;
    if (item->ControlType == CtrlType::TextBox) {
        item->SetText(text);
        item->SetTag(id);
    } else if (item->ControlType == CtrlType::ComboBox && item->cmbBox) {
        item->SetText(text);
        // An ID with no entry gives -1, and the combo then stays as SetText left it.
        const int at = item->cmbBox->findData(id);
        if (at >= 0) item->cmbBox->setCurrentIndex(at);
    }
}

} // namespace

void frmReport::panelKeyPress(ControlItem* item, int key) {
    // Key 13 is Enter; other keys end here, as does Enter before the window is loaded.
    if (!m_loaded || key != 13 || !item || !mCtrlItems) return;
    if (item->ControlType != CtrlType::TextBox && item->ControlType != CtrlType::ComboBox &&
        item->ControlType != CtrlType::DTPicker)
        return;
    // The lookup runs before the focus moves on, and its result is not examined, so Enter goes to
    // the next field whether or not the code was found.
    vdb::SkipFailure([&] { mdlControl::LookupItemByCode(*mCtrlItems, *item, key); });
    focusNextChild();
}

void frmReport::panelClick(ControlItem* item) {
    if (!item || !mCtrlItems) return;
    // Recorded ahead of the m_panelReady test, so SetControlText knows the field even when the
    // rest of the click is skipped.
    m_curField = item->FieldName;
    if (!m_panelReady) return;
    ErrorBlock("frmReport", "mCtrlItems_Click", {}, [&] {
        const QString tag = item->Tag().toString();
        // A combo with a tag is a date range, and the tag is the common stem of its two fields:
        // tag "Bill" stands for "Billstart" and "Billend". If the start field is missing, the
        // click does nothing more; it does not fall through to the general handler.
        if (item->ControlType == CtrlType::ComboBox && !tag.isEmpty()) {
            if (mCtrlItems->GetItem(tag + QStringLiteral("start")) && item->cmbBox)
                mdlSystem::GetDateRange([this](const QString& f, const QString& t) { rptPanelSet(mCtrlItems, f.toUtf8().constData(), t); },
                                        *item->cmbBox, tag + QStringLiteral("start"), tag + QStringLiteral("end"));
        } else if (item->ControlType == CtrlType::ComboBox || item->ControlType == CtrlType::CommandButton) {
            mdlControl::CtrlItems_Click(*mCtrlItems, *item);
        }
    });
}

void frmReport::panelFocus(ControlItem* item) {
    if (!item || !mCtrlItems) return;
    const QString field = item->FieldName.toLower();
    vdb::SkipFailure([&] {
        if (item->ControlType == CtrlType::ComboBox && item->cmbBox) {
            // These two return before IsLoadList is set, so their loader is called again on each
            // focus.
            if (field == QLatin1String("corpcountry") || field == QLatin1String("corpprovince")) {
                mdlControl::LoadItemListOnFocus(*mCtrlItems, *item, 0);
                return;
            }
            if (field == QLatin1String("corpcity") || item->IsLoadList) return;
            if (field == QLatin1String("groupid")) {
                // The group table depends on the grid type. With no table or no connection the
                // list stays unmarked, and the next focus tries again.
                m_groupTable = mdlControl::GetGroupTable(m_gridType);
                if (m_groupTable.isEmpty() || !gSession.DbConn) return;
                QString reg;
                mdlControl::LoadComboListBySql(*item->cmbBox, gSession.DbConn.get(),
                                               QStringLiteral("Select * From ") + m_groupTable +
                                                   QStringLiteral("  Order By OrderNo"),
                                               QStringLiteral("Name"), reg, false);
            } else {
                item->cmbBox->clear();
                // A tag marks a date range here as in panelClick, so the combo gets the range
                // presets instead of a base list.
                if (!item->Tag().toString().isEmpty()) {
                    mdlSystem::InitDateRangeCombo(*item->cmbBox);
                } else {
                    item->cmbBox->addItem(QStringLiteral("所有"));
                    mdlSystem::LoadCmbList(item->cmbBox, mdlControl::GetBaseField(item->FieldName), false, 0);
                }
            }
            // Set only after the fill; setting it earlier would keep a list that could not be
            // loaded from being tried again.
            item->IsLoadList = true;
        } else if (item->ControlType == CtrlType::ImageCombo && item->cmbTree && !item->IsLoadList && gSession.DbConn) {
            QString table;
            if (field == QLatin1String("groupid"))
                table = m_groupTable = mdlControl::GetGroupTable(m_gridType);
            else if (field == QLatin1String("department"))
                table = QStringLiteral("sys_ugroup");
            // Only groupid and department have a table here; a tree of another field is left
            // unfilled and unmarked.
            if (table.isEmpty()) return;
            // LoadIndexCmb gets no table name among its arguments, so the name is put on the tree
            // before the call.
            item->cmbTree->setProperty("Tag", table);
            item->SetTag(table);
            mdlIndex::LoadIndexCmb(item->cmbTree, *gSession.DbConn, 1, 0, QString(), false);
            item->IsLoadList = true;
        }
    });
}

// Replaces the BGMan list by the users of one group whose AuthGrade is above 0. The ID is an int,
// so only a number can enter the SQL text.
void frmReport::refillBGMan(int id) {
    ControlItem* man = mCtrlItems ? mCtrlItems->GetItem(QStringLiteral("BGMan")) : nullptr;
    if (!man || !man->cmbBox || !gSession.DbConn) return;
    man->cmbBox->clear();
    QString reg;
    mdlControl::LoadComboListBySql(*man->cmbBox, gSession.DbConn.get(),
                                   QStringLiteral("Select * From v_Sys_users where GroupID=%1 And AuthGrade>0").arg(id),
                                   QStringLiteral("Name"), reg, true);
    // Without this mark the next focus would run panelFocus's fill and replace the group's users
    // with the general list.
    man->IsLoadList = true;
}

// Writes a picked material into the fields the panel has and changes the caller's object on the
// way: its Amount is 1 on return, whatever it was before.
void frmReport::SetMtl(clsMtl& goods) {
    ControlItems* items = mCtrlItems;
    if (items && items->GetItem(QStringLiteral("CLCode"))) {
        rptPanelSet(items, "CLCode", goods.Code);
    } else {
        rptPanelSet(items, "Custom10", goods.Code);
        // Only a panel without CLCode turns a zero amount into 1, and the later writes see that:
        // Custom9, JGAmount and Amount all get "1". With CLCode a zero is written as "0".
        if (goods.Amount == 0) goods.Amount = 1;
        rptPanelSet(items, "Custom9", QString::number(goods.Amount));
        rptPanelSet(items, "Custom8", goods.name);
    }
    rptPanelSet(items, "CLName", goods.name);
    rptPanelSet(items, "Unit", goods.Unit);
    rptPanelSet(items, "XHType", goods.XHType);
    rptPanelSet(items, "JGAmount", QString::number(goods.Amount));
    rptPanelSet(items, "Amount", QString::number(goods.Amount));
    goods.Amount = 1;
}

// Distributes one answer by the field clicked last. Which of code, text and id is used depends on
// the branch; the field name is compared in lower case.
void frmReport::SetControlText(const QString& code, const QString& text, int id) {
    if (!mCtrlItems) return;
    const QString field = m_curField.toLower();
    ControlItem* current = mCtrlItems->GetItem(m_curField);
    if (field == QLatin1String("objid") || field == QLatin1String("objname")) {
        // Holds for 4001 to 4998 without 4261. For other grid types an objid or objname answer
        // writes nothing, because the final branch is no longer reached.
        if (m_gridType > 4000 && m_gridType < 4999 && m_gridType != 4261)
            vdb::SkipFailure([&] {
                mdlControl::SetObjCtrlText(m_gridType == 4262 ? QStringLiteral("HT_SB") : QStringLiteral("HTB"),
                                           *mCtrlItems, QString(), id);
            });
    } else if (field == QLatin1String("htcode") || field == QLatin1String("projname") ||
               field == QLatin1String("xmname")) {
    } else if (field == QLatin1String("zlcode") || field == QLatin1String("zlname")) {
        rptPanelSet(mCtrlItems, "zlcode", code);
        rptPanelSet(mCtrlItems, "zlname", text);
    } else if (field == QLatin1String("yzcode") || field == QLatin1String("yzname")) {
        rptPanelSet(mCtrlItems, "yzcode", code);
        rptPanelSet(mCtrlItems, "yzname", text);
    } else if (field == QLatin1String("authmanlist") || field == QLatin1String("userlistsee") ||
               field == QLatin1String("userlistperm")) {
        // The answer is added to a comma list: "A" followed by "B" gives "A,B". Text that already
        // occurs in the field is not added again.
        if (current) {
            const QString now = current->Text();
            if (now.isEmpty())
                current->SetText(text);
            else if (!now.contains(text))
                current->SetText(now + QLatin1Char(',') + text);
        }
    } else if (field == QLatin1String("groupid") || field == QLatin1String("usedepartment")) {
        vdb::SkipFailure([&] { rptPanelSetGroup(current, text, id); });
        // A usedepartment answer always renews the BGMan list; a groupid answer does so only when
        // UseGroup is 1.
        if (field == QLatin1String("usedepartment") || gSession.UseGroup == 1) vdb::SkipFailure([&] { refillBGMan(id); });
    } else if (field == QLatin1String("empman")) {
        if (current) vdb::SkipFailure([&] { current->SetText(text); });
        vdb::RowsRead read;
        if (gSession.DbConn &&
            gSession.DbConn->ReadRows(QStringLiteral("Select NewDepartMent, Tel,MobileTel From RS_Employee Where Name=?"),
                                      {text}, &read) &&
            !read.rows.isEmpty()) {
            // Only the first employee of that name counts. The department goes to both field
            // names, and the panel shows it in whichever it has.
            const QString dept = read.rows[0].value(0).toString();
            rptPanelSet(mCtrlItems, "DepartMent", dept);
            rptPanelSet(mCtrlItems, "NewDepartMent", dept);
        }
    } else if (current) {
        vdb::SkipFailure([&] { current->SetText(text); });
    }
}
