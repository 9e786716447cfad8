// The query panel above the list: the field chooser, the value boxes and the date range, the
// condition they make, the "Find" button with its date-range menu, the advanced and the
// search-field searches and the duplicate search.
#include "records/list/frm_document.h"

#include "app/busy_cursor.h"
#include "app/session.h"
#include "core/dates.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "data/field_families.h"
#include "data/grid_disp.h"
#include "data/tree_index.h"
#include "forms/combo_lists.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_click.h"
#include "forms/field_widgets.h"
#include "forms/search_panel.h"
#include "forms/search_sql.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/equip/equip_scrap.h"
#include "records/list/list_search.h"
#include "records/records_links.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// Enter in a value box.
class EnterFilter : public QObject {
public:
    // The window is both the QObject parent and the target, so the filter is deleted together with
    // the window it calls and m_doc needs no null check.
    EnterFilter(frmDocument* doc) : QObject(doc), m_doc(doc) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(e)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                // Return and the keypad Enter are both passed on as 13, the one code
                // cmbValue_KeyPress acts on. Returning true ends the key press here, so the value
                // box and its parents do not react to it as well.
                m_doc->cmbValue_KeyPress(13);
                return true;
            }
        }
        return QObject::eventFilter(o, e);
    }

private:
    frmDocument* m_doc;
};

// Button keys are compared without regard to case, so "find" and "Find" name the same command.
bool sameKey(const QString& a, const char* b) {
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Marks a menu that already holds the date-range items, see cmbField_Click.
const char* const kDateItemProperty = "vrDateRangeItem";

} // namespace

// Must run after setupUi, since it uses the widgets made there without checking them.
void frmDocument::connectQueryEvents() {
    // The activated signal comes from the user's choice only. Setting the index in code does not
    // run these slots.
    connect(cmbField, qOverload<int>(&QComboBox::activated), this, [this] { cmbField_Click(); });
    connect(cmbFile, qOverload<int>(&QComboBox::activated), this, [this] { cmbFile_Click(); });
    auto* enter = new EnterFilter(this);
    // The value list takes typed text as it stands: no completion, no new items.
    cmbValue->setEditable(true);
    cmbValue->setCompleter(nullptr);
    cmbValue->setInsertPolicy(QComboBox::NoInsert);
    cmbValue->installEventFilter(enter);
    // Typing in an editable combo box goes to its inner line edit, so the filter is needed there
    // as well as on the box. lineEdit() is null until setEditable(true) has run, which fixes the
    // order of these lines.
    cmbValue->lineEdit()->installEventFilter(enter);
    txtValue->installEventFilter(enter);
    connect(treeNavigate, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { treeNavigate_NodeClick(item); });
    connect(treeNavigate, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { treeNavigate_Expand(item); });
    connect(TabNav, &QTabWidget::currentChanged, this, [this](int index) {
        // Page 1 is the search-field page. Its controls are made when it is first shown; later
        // visits return at once.
        if (index == 1) buildSearchItems();
    });

    // The handlers take the window as an argument and capture nothing, so one set serves every
    // window. The static initialiser installs them when the first window connects; without it each
    // new window would add another copy.
    static const bool installed = [] {
        ButtonHandlers().push_back([](frmDocument& w, QToolBar* bar, const QString& key) {
            // The same keys occur on other bars: "Find" is also a button of tbrPropEx. The bar is
            // therefore tested before the key, and false reports that the click was not handled.
            if (bar != w.tbrTop[2] && bar != w.tbrTop[3]) return false;
            if (sameKey(key, "Find")) {
                w.FindClick();
            } else if (sameKey(key, "AdvSql")) {
                w.ProcAdvSearch(0);
            } else if (sameKey(key, "AdvSqlFind")) {
                w.ProcAdvSearch(1);
            } else {
                return false;
            }
            return true;
        });
        // The menu commands share the methods of the buttons: 1144 does what the "AdvSql" button
        // does, and the duplicate searches differ only in the field name they pass.
        CommandHandlers().push_back([](frmDocument& w, long id, const QVariant&, const QVariant&) {
            switch (id) {
            case 1144:
                w.ProcAdvSearch(0);
                return true;
            case 1152:
                w.FindSameRecords(QStringLiteral("Code"));
                return true;
            case 1146:
                w.FindSameRecords(QStringLiteral("Name"));
                return true;
            case 1147:
                w.FindSameRecords(QStringLiteral("Mobile"));
                return true;
            case 1148:
                w.FindSameRecords(QStringLiteral("Email"));
                return true;
            case 1153:
                w.FindSameRecords(QStringLiteral("CorpName"));
                return true;
            case 1123:
                w.SelectNavigate();
                return true;
            default:
                return false;
            }
        });
        return true;
    }();
    (void)installed;
}

// Prepares the panel for the chosen field. The field is found by its caption among the columns of
// the current grid type; the first match decides which frame is shown, fills the value list and
// leaves the column key for GetSqlContent.
void frmDocument::cmbField_Click() {
    if (cmbField->currentIndex() < 0) return;
    const QString chosen = cmbField->currentText();
    // A return in this block leaves only the lambda, so the value box is still switched on at the
    // end of the method.
    vdb::SkipFailure([&] {
        const auto disp = mdlGridEx::GetGridDisp(int(mGridType));
        if (!disp) return;
        for (const auto& colPtr : *disp) {
            const clsGridCol& col = *colPtr;
            if (col.Caption != chosen) continue;
            cmbValue->clear();
            // This entry has to stay at index 0: GetSqlContent counts only a higher index as a
            // chosen item.
            cmbValue->addItem(QStringLiteral("所有"));
            // Type 7 takes the two date pickers and mode 0; every other type takes the value list
            // and mode 1. mQueryMode must change along with the frames, because the condition is
            // built from it and not from what is visible.
            if (col.DataType == 7) {
                FrameSql[0]->show();
                FrameSql[1]->hide();
                mQueryMode = 0;
            } else {
                mdlSystem::LoadCmbList(cmbValue, col.key, false);
                FrameSql[0]->hide();
                FrameSql[1]->show();
                mQueryMode = 1;
            }
            // The date ranges of "Find", once.
            QAction* find = Button(tbrTop[2], QStringLiteral("Find"));
            if (find && find->menu() && !find->menu()->property(kDateItemProperty).toBool()) {
                QMenu* menu = find->menu();
                menu->setProperty(kDateItemProperty, true);
                menu->addSeparator();
                // The loop variables are structured bindings, which a lambda cannot portably
                // capture, and they end with the loop. The copy k gives each menu item its own
                // key.
                for (const auto& [key, caption] : mdlSystem::TbrDateMenuItems(0)) {
                    QAction* a = menu->addAction(caption);
                    a->setObjectName(key);
                    a->setData(key);
                    const QString k = key;
                    connect(a, &QAction::triggered, this, [this, k] { FindClick(k); });
                }
            }
            // The box shows captions while the condition needs the column key, so the key travels
            // in the "Tag" property.
            cmbField->setProperty("Tag", col.key);
            break;
        }
    });
    txtValue->hide();
    cmbValue->show();
    cmdReadCard->hide();
}

// Collects the state of the panel and turns it into a condition. No value means that it failed and
// the user has been told, so callers leave the list alone; an empty condition is a valid result
// that they do load.
std::optional<mdlDoc::ListCond> frmDocument::GetSqlContent() {
    mdlDoc::PanelQuery q;
    q.mode = int(mQueryMode);
    q.col = cmbField->property("Tag").toString();
    q.caption = cmbField->currentText();
    q.start = dtpStart[0]->dateTime();
    q.end = dtpEnd[0]->dateTime();
    // The pickers hold dates only: each stands for its whole day.
    q.startHasTime = q.endHasTime = false;
    // isHidden() reads the box's own flag. isVisible() would also be false while the surrounding
    // frame is hidden.
    q.listShown = !cmbValue->isHidden();
    q.text = q.listShown ? cmbValue->currentText() : txtValue->text();
    const int index = cmbValue->currentIndex();
    // Editing the text does not move the current index. If item 2 reads "Gold" and the user
    // shortens it to "Go", the index is still 2 but the texts differ, so it counts as typed text
    // and no item data is passed on.
    q.listItemChosen = q.listShown && index > 0 && cmbValue->itemText(index) == q.text;
    if (q.listItemChosen) q.itemData = cmbValue->itemData(index);
    if (!q.col.isEmpty()) {
        // Exists is asked before Item, so a key the grid lacks simply leaves numeric at its
        // default.
        if (const auto disp = mdlGridEx::GetGridDisp(int(mGridType)); disp && disp->Exists(q.col))
            q.numeric = disp->Item(q.col).DataType == 5 || disp->Item(q.col).DataType == 3;
    }
    q.parentKey = mParentKey;
    q.nodeIndexs = mstrNodeIndexs;
    q.showSelGroup = ShowSelGroup == 1;
    // A card type typed rather than chosen has no item data: the error log hears of it and the
    // condition is empty.
    if (q.mode == 1 && q.listShown && q.text != QStringLiteral("所有") &&
        q.col.toLower() == QLatin1String("memcardtype") && !q.listItemChosen) {
        mdlFile::WriteErrorLog(this, QStringLiteral("GetSqlContent"), q.col, QStringLiteral("no item chosen"));
        return mdlDoc::ListCond();
    }
    QString error;
    auto cond = mdlDoc::PanelCondition(q, &error);
    if (!cond) {
        mdlFile::WriteErrorLog(this, QStringLiteral("GetSqlContent"), QString(), error);
        MsgBox(error, vbExclamation);
    }
    return cond;
}

// Also serves txtValue, which has the same key filter. Unlike FindClick it passes an empty
// condition on unchanged instead of replacing it with "1=1".
void frmDocument::cmbValue_KeyPress(int keyAscii) {
    if (keyAscii != 13) return;
    if (const auto cond = GetSqlContent()) LoadAsked(*cond, 0);
}

void frmDocument::FindClick(const QString& dateKey) {
    if (!dateKey.isEmpty()) {
        mdlSystem::DateRange r;
        // Without a range for this key, neither the pickers nor the list change.
        if (!mdlSystem::TbrMenuDateRange(dateKey, &r)) return;
        // The pickers are set first because GetSqlContent reads the dates back from them.
        dtpStart[0]->setDate(r.Start.date());
        dtpEnd[0]->setDate(r.End.date());
    }
    const auto cond = GetSqlContent();
    if (!cond) return;
    // "查询" with nothing to filter lists every record; a date-range item passes the empty
    // condition on, which lists the chosen group.
    LoadAsked(cond->IsEmpty() && dateKey.isEmpty() ? mdlDoc::ListCond(QStringLiteral("1=1")) : *cond, 0);
}

void frmDocument::cmbFile_Click() {
    mRptFileName = cmbFile->currentText();
}

// Makes the search controls inside FrameParent once. It may leave mCtrlItems null when the window
// makes no field controls, so callers test the pointer afterwards.
void frmDocument::buildSearchItems() {
    if (mCtrlItems || !MakesFieldControls()) return;
    mCtrlItems = new ControlItems(this);
    mdlControl::InitDynamicControlSql(mCtrlItems, this, FrameParent, int(mGridType), 1);
    // A field's button opens its picker, which answers through SetControlText.
    connect(mCtrlItems, &ControlItems::Click, this, [this](ControlItem* item) {
        if (!item || !mCtrlItems) return;
        // Has to be stored before the picker opens: SetControlText does not use the field name it
        // is given and relies on this one.
        mstrPickField = item->FieldName;
        mdlControl::CtrlItems_Click(*mCtrlItems, *item);
    });
}

// Takes the picker's answer. A project field searches at once for the records behind the chosen
// project, while a department is only written into its search field and waits for the search
// button.
void frmDocument::SetControlText(const QString&, const QString& sText, int) {
    const QString kind = mdlControl::GetBaseField(mstrPickField).toLower();
    if (kind == QLatin1String("htcode") || kind == QLatin1String("projname")) {
        if (!DocConn) return;
        // A project without issued equipment lists nothing.
        const QList<long> ids = mdlDoc::GetProjIODOutIDs(*DocConn, sText);
        LoadAsked(mdlDoc::IDInCondition(ids), 0);
    } else if (kind == QLatin1String("department")) {
        // The control is looked up by the full field name; the lower-case base name serves only to
        // choose the branch.
        if (ControlItem* field = mCtrlItems ? mCtrlItems->GetItem(mstrPickField) : nullptr)
            vdb::SkipFailure([&] { field->SetText(sText); });
    }
}

// With lType 0 the condition comes from the advanced search window, otherwise from the search
// fields. Both ways end in LoadAsked unless the search is unavailable, cancelled or fails.
void frmDocument::ProcAdvSearch(long lType) {
    vdb::SkipFailure([&] {
        // Opens the current record if none is open yet. A grid with only its heading has row 0 and
        // one fixed row, so the test fails and mAdoRs stays null.
        if (!mAdoRs && DocConn) {
            const int col = grdPage->ColIndex(QStringLiteral("ID"));
            if (col >= 0 && grdPage->Row() >= grdPage->FixedRows())
                mAdoRs = mdlJxc::OpenRsByID(grdPage->TextMatrix(grdPage->Row(), col).toInt(), DocConn.get(),
                                            mTableName);
        }
    });
    mdlDoc::ListCond cond;
    if (lType != 0) {
        buildSearchItems();
        // Without search fields (the second form) the condition stays empty.
        if (mCtrlItems) {
            std::shared_ptr<vdb::Recordset> columns;
            if (DocConn)
                vdb::SkipFailure([&] {
                    // "Where 1=0" matches no row, so the query yields the column definitions
                    // without reading records. If it fails, columns stays null and GetSearchSql is
                    // called without them.
                    columns = DocConn->OpenRecordset(QStringLiteral("Select * From ") +
                                                     (mViewName.isEmpty() ? mTableName : mViewName) +
                                                     QStringLiteral(" Where 1=0"));
                });
            const auto sql = mdlControl::GetSearchSql(*mCtrlItems, columns.get(), int(SelType));
            if (!sql) return; // told and logged there; the list stays as it is
            cond = mdlDoc::ListCond(*sql);
        }
    } else {
        // The advanced search is reached through a replaceable function; when none is set the user
        // gets a message and the list stays.
        const auto& open = mdlLinks::Records().advancedSearch;
        if (!open) {
            NotAvailableMsg(QStringLiteral("高级查询"));
            return;
        }
        QString text;
        QVariantList values;
        // A false result ends the search with the list unchanged. Otherwise text and values have
        // been filled and go into the condition together.
        if (!open(this, int(mGridType), int(mMsgID), mAdoRs.get(), mstrTableGroup, text, values)) return;
        cond = mdlDoc::ListCond(text, values);
    }
    BusyCursor busy;
    // Lets pending repaints through, so the busy cursor and the area under a closed dialog are
    // drawn before the load blocks the window.
    QApplication::processEvents();
    LoadAsked(cond, 0);
}

// Loads a complete statement built from the table and the field name, not a condition from the
// panel, so the panel's values play no part.
void frmDocument::FindSameRecords(const QString& field) {
    BusyCursor busy;
    QApplication::processEvents();
    LoadAsked(mdlDoc::SameRecordsStatement(mTableName, field), 0);
}
