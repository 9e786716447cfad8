/*
 * Shows a modal panel of search fields and hands its caller one SQL condition. The installed link
 * builds a window per call, runs Init, shows it and copies the condition out only when mRet is 1.
 * Init must precede the first showing, because Form_Load then builds the fields from the grid
 * type, once per window. From there the ControlItems signals drive it: focus fills lists and lays
 * the date picker over a field, a click applies the list rules. m_ready and m_fillingList hold
 * clicks back until the pane is laid out and while lists are being filled.
 */
#include "design/dlg_adv_sql.h"

#include "app/date_range_ui.h"
#include "app/main_window_link.h"
#include "app/session.h"
#include "app/tool_buttons.h"
#include "app/toolbar_keys.h"
#include "app/window_placement.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/settings_store.h"
#include "data/tree_index.h"
#include "data/type_lists.h"
#include "forms/combo_loaders.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_click.h"
#include "forms/field_lookup.h"
#include "forms/field_values.h"
#include "forms/field_widgets.h"
#include "forms/forms_links.h"
#include "forms/search_panel.h"
#include "forms/search_sql.h"
#include "platform/db/db_error.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"
#include "records/records_links.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

bool isField(const QString& lowerName, const char* name) {
    return lowerName == QLatin1String(name);
}

// Filling a list is no choice of the user's: the click rules wait while it lasts.
class FillingList {
public:
    // Remembers the earlier value rather than assuming false, so that a nested guard ending early
    // leaves the flag set for the outer one. The destructor also restores it when a fill throws.
    explicit FillingList(bool& flag) : m_flag(flag), m_before(flag) { m_flag = true; }
    ~FillingList() { m_flag = m_before; }

private:
    bool& m_flag;
    bool m_before;
};

} // namespace

dlgAdvSql::dlgAdvSql(QWidget* owner) : QDialog(owner) {
    setupUi();
}

dlgAdvSql::~dlgAdvSql() = default;

// Builds only the fixed widgets. The search fields depend on the grid type, which Init supplies
// later, so Form_Load adds them.
void dlgAdvSql::setupUi() {
    setObjectName(QStringLiteral("dlgAdvSql"));
    setWindowTitle(QStringLiteral("高级查询"));
    resize(760, 420);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    tbrTop = new QToolBar(this);
    tbrTop->setObjectName(QStringLiteral("tbrTop"));
    tbrTop->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    mdlControl::AddToolButtons(tbrTop,
                               {{"设置", "Set", QStyle::SP_CustomBase, "报表设置"},
                                {"设计", "Design", QStyle::SP_CustomBase, "设计输入表格形式"},
                                {"确定", "OK", QStyle::SP_CustomBase, "确定操作"},
                                {"取消", "Cancel", QStyle::SP_CustomBase, "取消操作"}},
                               [this](const QString& key) { tbrTop_ButtonClick(key); });
    outer->addWidget(tbrTop);

    elcMain = new QWidget(this);
    elcMain->setObjectName(QStringLiteral("elcMain"));
    // The filter watches for this pane's first visible resize, which is what sets m_ready. Without
    // it every click would stay ignored.
    elcMain->installEventFilter(this);
    auto* main = new QVBoxLayout(elcMain);
    main->setContentsMargins(4, 2, 4, 4);
    elcTop = new QWidget(elcMain);
    elcTop->setObjectName(QStringLiteral("elcTop"));
    auto* top = new QHBoxLayout(elcTop);
    top->setContentsMargins(0, 0, 0, 0);
    chkSelType = new QCheckBox(QStringLiteral("模糊查询"), elcTop);
    chkSelType->setObjectName(QStringLiteral("chkSelType"));
    top->addWidget(chkSelType);
    top->addStretch(1);
    main->addWidget(elcTop);

    scrollMain = new QScrollArea(elcMain);
    scrollMain->setObjectName(QStringLiteral("scrollMain"));
    // Created without a parent because setWidget hands its ownership to the scroll area.
    frameParent = new QWidget;
    frameParent->setObjectName(QStringLiteral("frameParent"));
    scrollMain->setWidget(frameParent);
    main->addWidget(scrollMain, 1);
    outer->addWidget(elcMain, 1);

    // The pool of multi-line boxes the collection hands out.
    for (int i = 0; i < int(txtRemark.size()); ++i) {
        txtRemark[i] = new QPlainTextEdit(this);
        txtRemark[i]->setObjectName(QStringLiteral("txtRemark"));
        // The boxes share one object name; this property, 0 to 2, tells them apart.
        txtRemark[i]->setProperty("Index", i);
        txtRemark[i]->hide();
    }
    dtPickMain = new mdlControl::VbDatePicker(frameParent);
    dtPickMain->setObjectName(QStringLiteral("dtPickMain"));
    dtPickMain->SetDataType(0);
    dtPickMain->hide();
    dtPickMain->installEventFilter(this);
    // A changed date is written to the field at once, while Clicked closes the picker. The field
    // thus already holds the date when the picker goes.
    connect(dtPickMain, &QDateTimeEdit::dateTimeChanged, this, [this] { dtPickMain_Change(); });
    connect(dtPickMain, &mdlControl::VbDatePicker::Clicked, this, [this] { hideDatePicker(); });

    // Keeps m_selType in step with the box. ProcOK and Form_Unload read the member, not the box.
    connect(chkSelType, &QCheckBox::toggled, this, [this](bool on) { m_selType = on ? 1 : 0; });
}

// Resets the result and the condition but not m_loaded, so a call after the first showing would
// not rebuild the panel for another kind.
void dlgAdvSql::Init(int lngGridType, int mlngMsgID, const vdb::Recordset* rs, const QString& strTableGroup) {
    m_gridType = lngGridType;
    m_msgID = mlngMsgID;
    mAdoRs = rs;
    m_tableGroup = strTableGroup;
    mstrSqlCont.clear();
    mRet = 2;
    m_ready = false;
}

void dlgAdvSql::Form_Load() {
    if (m_loaded) return;
    // Set before the build, so a later show event does not start a second one. It also tells
    // done() that there are settings to save.
    m_loaded = true;
    mCtrlItems = new ControlItems(this);
    connect(mCtrlItems, &ControlItems::GotFocus, this, [this](ControlItem* item) { mCtrlItems_GotFocus(item); });
    connect(mCtrlItems, &ControlItems::Click, this, [this](ControlItem* item) { mCtrlItems_Click(item); });
    {
        // Building the fields may preset their lists; the guard's block ends with the build, so
        // later clicks count again.
        FillingList filling(m_fillingList);
        mdlControl::InitDynamicControlSql(mCtrlItems, this, frameParent, m_gridType, 0);
    }
    // The panel takes the size of what was built; the scroll area shows the rest.
    const QRect built = frameParent->childrenRect();
    // Adds a margin of 20 and keeps a minimum of 200 by 60. Fields ending at right 500 and bottom
    // 30 give 520 by 60, since 50 is under the minimum height.
    frameParent->resize(std::max(built.right() + 20, 200), std::max(built.bottom() + 20, 60));
    vdb::SkipFailure([&] { mdlSystem::InitToolbarIcons(tbrTop); });
    vdb::SkipFailure([&] { mdlReg::LoadFormPosEx(*this, QString::number(m_gridType)); });
    vdb::SkipFailure([&] {
        // Any stored number other than 0 counts as on. If the read fails, the member keeps its
        // earlier value.
        m_selType = mdlReg::GetRegSetting(mdlDesign::AdvSqlSelTypeSetting(), 0).toInt() != 0 ? 1 : 0;
    });
    // The toggled signal fires only if the state changes. With 0 stored nothing fires, and
    // m_selType already holds the right value.
    chkSelType->setChecked(m_selType == 1);
}

// The fields are built before the base class handles the event, so they exist at the first layout.
// Later show events return at once from Form_Load.
void dlgAdvSql::showEvent(QShowEvent* e) {
    Form_Load();
    QDialog::showEvent(e);
}

bool dlgAdvSql::eventFilter(QObject* watched, QEvent* e) {
    // Resizes of the still hidden pane do not count, since they come from set-up and not from a
    // panel the user can see.
    if (watched == elcMain && e->type() == QEvent::Resize && elcMain->isVisible()) {
        m_ready = true;
    } else if (watched == dtPickMain) {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
                hideDatePicker();
                // Esc and Enter close the picker, not the window.
                return true;
            }
        } else if (e->type() == QEvent::MouseButtonPress) {
            // The press is not consumed: it still goes on to the base class after the picker is
            // hidden.
            hideDatePicker();
        }
    }
    return QDialog::eventFilter(watched, e);
}

// The list is filled before the picker is considered. Only text boxes with ControlTypeEx 2 get the
// picker.
void dlgAdvSql::mCtrlItems_GotFocus(ControlItem* item) {
    if (!item || !mCtrlItems) return;
    ErrorBlock(this, "mCtrlItems_GotFocus", item->FieldName, [&] { loadListOnFocus(*item); });
    if (item->ControlType == CtrlType::TextBox && item->ControlTypeEx == 2) showDatePicker(*item);
}

// Chooses the way of loading by field name, then by control type. IsLoadList is set only after a
// load has finished, so one that throws is tried again at the next focus.
void dlgAdvSql::loadListOnFocus(ControlItem& item) {
    const QString name = item.FieldName.toLower();
    FillingList filling(m_fillingList);
    if (isField(name, "groupid")) {
        // The panel loads the group tree itself when it knows the kind's group table.
        if (item.IsLoadList || m_tableGroup.isEmpty()) return;
        // The table name is joined into the statement below and cannot be a parameter, so anything
        // but a plain name raises here, before any SQL is built.
        if (!mdlSystem::IsPlainName(m_tableGroup))
            throw vb::VbError(5, QStringLiteral("分组表名无效：") + m_tableGroup);
        // Leaves IsLoadList unset, so the list can still load once a connection exists.
        if (!gSession.DbConn) return;
        // The same group table feeds either a tree, through the index loader, or a flat list
        // ordered by OrderNo, depending on which control the panel made.
        if (item.cmbTree) {
            mdlIndex::SetTreeTable(item.cmbTree, m_tableGroup);
            mdlIndex::LoadIndexCmb(item.cmbTree, *gSession.DbConn, 1, 0, QString(), false);
            item.cmbTree->setCurrentIndex(-1); // every group until the user chooses one
        } else if (item.cmbBox) {
            QString reg;
            mdlControl::LoadComboListBySql(*item.cmbBox, gSession.DbConn.get(),
                                           QStringLiteral("Select * From ") + m_tableGroup +
                                               QStringLiteral("  Order By OrderNo"),
                                           QStringLiteral("Name"), reg, false);
        }
        item.IsLoadList = true;
        return;
    }
    if (isField(name, "corpcountry") || isField(name, "corpprovince")) {
        // Handed over without touching IsLoadList here.
        mdlControl::LoadItemListOnFocus(*mCtrlItems, item);
        return;
    }
    if (isField(name, "corpcity")) return; // filled when a province is chosen
    if (item.ControlType != CtrlType::ComboBox || !item.cmbBox || item.IsLoadList) return;
    QComboBox* combo = item.cmbBox;
    combo->clear();
    // A Tag marks the list as a date range choice, filled with presets. Without a Tag it gets the
    // field's own values below an entry for all records.
    if (!item.Tag().toString().isEmpty()) {
        mdlSystem::InitDateRangeCombo(*combo);
    } else {
        combo->addItem(QStringLiteral("所有"));
        mdlControl::LoadFieldList(*combo, name, false, 0);
    }
    item.IsLoadList = true;
    // A cleared list shows nothing until the user picks an entry, whatever the panel had preset.
    combo->setCurrentIndex(-1);
}

void dlgAdvSql::mCtrlItems_Click(ControlItem* item) {
    // Besides missing items, this drops clicks raised by filling a list or before the pane is laid
    // out. Otherwise a preset could overwrite dates the user never touched.
    if (!item || !mCtrlItems || !m_ready || m_fillingList) return;
    ErrorBlock(this, "mCtrlItems_Click", item->FieldName, [&] {
        // Only lists answer a click here: a field's "..." button is offered and does nothing.
        if (item->ControlType != CtrlType::ComboBox || !item->cmbBox) return;
        const QString range = item->Tag().toString();
        if (range.isEmpty()) {
            mdlControl::CtrlItems_Click(*mCtrlItems, *item);
            return;
        }
        // The Tag is the common stem of the two date fields: "billdate" leads to "billdatestart"
        // and "billdateend".
        const QString start = range + QStringLiteral("start"), end = range + QStringLiteral("end");
        // A panel without the start field has nowhere to put the range, so the choice is ignored.
        if (!mCtrlItems->GetItem(start)) return;
        // Writes the bounds for the chosen preset through the field setter. The "所有" step must
        // come after it, because it overrides what is written here.
        mdlSystem::GetDateRange(mdlControl::FieldTextSetter(*mCtrlItems), *item->cmbBox, start, end);
        // "所有" is every record, those without a date among them: its bounds stay out of the condition,
        // and the start shows empty (the pickers know no day before their empty marker).
        if (item->cmbBox->currentText() == QStringLiteral("所有")) {
            if (ControlItem* b = mCtrlItems->GetItem(start); b && b->dtp) b->dtp->setDate(b->dtp->minimumDate());
            for (const QString& bound : {start, end})
                if (ControlItem* b = mCtrlItems->GetItem(bound)) mdlControl::MarkUntouchedBound(b->mCtrl);
        }
    });
}

// One picker serves all date fields: it is moved over the focused box and m_pickerField records
// where a picked date goes. The field name must be set before the user can change the date, as
// dtPickMain_Change ignores changes without it.
void dlgAdvSql::showDatePicker(ControlItem& item) {
    if (!item.mCtrl || !dtPickMain) return;
    QWidget* box = item.mCtrl;
    m_pickerField = item.FieldName;
    // Geometry is relative to the parent, so the picker must share the box's parent to lie exactly
    // over it.
    if (dtPickMain->parentWidget() != box->parentWidget()) dtPickMain->setParent(box->parentWidget());
    dtPickMain->setGeometry(box->geometry());
    const QString text = item.Text().trimmed();
    const QDateTime typed = mdlControl::ParseDateValue(text);
    // Text that does not parse opens the picker on yesterday, while the "no date" value opens it
    // on today. Neither is written to the field.
    QDate value = typed.isValid() ? typed.date() : QDate::currentDate().addDays(-1);
    if (value == mdlControl::NoDate()) value = QDate::currentDate();
    {
        // Laying the picker over the field changes nothing in it: only a date the user picks does.
        const QSignalBlocker quiet(dtPickMain);
        dtPickMain->setDate(value);
    }
    dtPickMain->setProperty("Tag", text);
    dtPickMain->show();
    dtPickMain->raise();
    // With the focus on the picker, Esc and Enter reach its event filter instead of the dialog.
    dtPickMain->setFocus(Qt::OtherFocusReason);
    // Its calendar drops at once, so that a day is one click away.
    dtPickMain->DropDown();
}

// May be called when nothing is shown, as ProcOK does. Clearing the field name leaves a later date
// change without a target.
void dlgAdvSql::hideDatePicker() {
    if (!dtPickMain || dtPickMain->isHidden()) return;
    dtPickMain->hide();
    m_pickerField.clear();
}

// Writes the date without its time, as in 2024-03-05. A hidden picker or an empty field name means
// the change was not made for a field.
void dlgAdvSql::dtPickMain_Change() {
    if (m_pickerField.isEmpty() || !mCtrlItems || dtPickMain->isHidden()) return;
    if (ControlItem* item = mCtrlItems->GetItem(m_pickerField))
        item->SetText(dtPickMain->date().toString(QStringLiteral("yyyy-MM-dd")));
}

void dlgAdvSql::SetControlText(const QString& code, const QString& name, qint64 id) {
    Q_UNUSED(code);
    ControlItem* item = mCtrlItems ? mCtrlItems->GetItem(QStringLiteral("ObjID")) : nullptr;
    if (!item) return;
    if (QComboBox* combo = item->cmbBox) {
        FillingList filling(m_fillingList);
        int i = combo->findData(id);
        // An ID listed under another name is not reused. If 7 is listed as "A" and "B" is picked
        // with ID 7, a new entry "B" is appended and chosen, so the box shows the picked name.
        if (i < 0 || combo->itemText(i) != name) {
            combo->addItem(name, id);
            i = combo->count() - 1;
        }
        combo->setCurrentIndex(i);
    } else {
        // A field without a list keeps only the name; the ID is not stored.
        item->SetText(name);
    }
}

void dlgAdvSql::tbrTop_ButtonClick(const QString& key) {
    // Keys compare in lower case, so "OK" and "ok" act alike.
    const QString k = key.toLower();
    if (k == QLatin1String("ok"))
        ProcOK();
    else if (k == QLatin1String("cancel"))
        ProcCancel();
    // "Set" and "Design" have no action in this window.
}

// Builds the condition before anything is changed, so a failed attempt leaves mRet and mstrSqlCont
// as they were. The optional result separates failure from an empty condition, which is a valid
// answer meaning no restriction.
void dlgAdvSql::ProcOK() {
    hideDatePicker();
    QString cond;
    if (mCtrlItems) {
        const auto sql = mdlControl::GetSearchSql(*mCtrlItems, mAdoRs, m_selType);
        // Told to the user there; the window stays open for the field to be mended.
        if (!sql) return;
        cond = *sql;
    }
    mstrSqlCont = cond;
    // Set before accept(), which ends the modal run and lets the caller read it.
    mRet = 1;
    accept();
}

void dlgAdvSql::ProcCancel() {
    mRet = 2;
    reject();
}

void dlgAdvSql::Form_Unload() {
    ErrorBlock(this, "Form_Unload", QString(), [&] {
        mdlReg::SaveFormPosEx(*this, QString::number(m_gridType));
        mdlReg::SaveRegSetting(mdlDesign::AdvSqlSelTypeSetting(), m_selType);
    });
}

// OK, Cancel, Esc and the title bar's close all end here, so settings are saved in one place. A
// window that was never loaded saves nothing, and m_unloaded stops a second save.
void dlgAdvSql::done(int r) {
    if (m_loaded && !m_unloaded) {
        m_unloaded = true;
        // Runs before the base call hides the window, while its placement is still the one the
        // user left.
        Form_Unload();
    }
    QDialog::done(r);
}

namespace mdlDesign {

QString AdvSqlSelTypeSetting() {
    return QStringLiteral("dlgAdvSqlchkSelType");
}

void InstallAdvSqlLink() {
    mdlLinks::Records().advancedSearch = [](QWidget* owner, int gridType, int msgID, vdb::Recordset* current,
                                            const QString& tableGroup, QString& cond, QVariantList& values) {
        // Without an owner the main window is used, so the dialog still has a parent.
        dlgAdvSql dlg(owner ? owner : mdlMainWnd::Owner());
        dlg.Init(gridType, msgID, current, tableGroup);
        dlg.setWindowModality(Qt::ApplicationModal);
        if (const auto& run = mdlLinks::Records().runModal)
            run(dlg);
        else
            dlg.exec();
        // On anything but OK the caller's cond and values stay untouched.
        if (dlg.mRet != 1) return false;
        cond = dlg.mstrSqlCont;
        values.clear(); // typed texts are quoted by the one quoting helper inside the condition
        return true;
    };
}

} // namespace mdlDesign
