// The property area of the list window: the two tab strips from configuration and the loading of
// the current tab for the selected record.
#include "records/prop/prop_pane.h"

#include "app/pane_sizes.h"
#include "app/session.h"
#include "app/sys_parms.h"
#include "app/user_settings.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/event_pacer.h"
#include "core/msg_box.h"
#include "core/settings_store.h"
#include "data/grid_apply.h"
#include "data/grid_colors.h"
#include "data/grid_load.h"
#include "data/grid_marks.h"
#include "data/grid_oper_cols.h"
#include "data/grid_source.h"
#include "data/grid_totals.h"
#include "data/grid_value_lists.h"
#include "data/list_services.h"
#include "data/row_guard.h"
#include "data/tree_index.h"
#include "data/type_lists.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_widgets.h"
#include "forms/form_builder.h"
#include "forms/record_transfer.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/equip/batch_edits.h"
#include "records/list/frm_document.h"
#include "records/prop/prop_commands.h"
#include "records/records_links.h"
#include "security/perm_check.h"

#include <QAction>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace mdlDoc {

// Carries a control build from one turn to the next while the time limit keeps cutting it short.
// It exists from the first makeFieldControlsFor call that finds a layout until the call that
// finishes; the items then move to mCtrlItems and the rest is dropped.
struct PropPane::FieldsBuild {
    vdb::RecordsetPtr layout;
    std::unique_ptr<ControlItems> items;
    mdlControl::ControlsBuild state;
};

namespace {

constexpr int kStripTwips = 350;

QString valueText(const QVariant& v) {
    return v.isNull() ? QString() : v.toString();
}

// The text of a field of the record, "" when the record or the field is not there.
QString recordText(vdb::Recordset* rs, const QString& field) {
    if (!rs || rs->EOF_() || rs->BOF() || !rs->HasField(field)) return QString();
    return valueText(rs->Value(field));
}

// Three outcomes, not two: true shows the button, false hides it, and no value leaves it as it
// stands. A key the bar has no button for is passed over.
void setVisible(QToolBar* bar, const char* key, const std::optional<bool>& on) {
    if (!on) return;
    if (QAction* a = frmDocument::Button(bar, QString::fromLatin1(key))) a->setVisible(*on);
}

// Gives the strip one tab per record (title, visibility, data) and selects the tab to open: the
// stored position, or the next one when that is hidden (one step only), kept within the strip.
// The strip reports none of this.
int fillStrip(QTabBar* strip, const QList<clsProp>& tabs, const QString& openKey) {
    // Removing tabs, adding the first one and setting the index can each emit currentChanged.
    // Callers load the tab themselves from the returned position, so a signal here would start a
    // load on a half-filled strip.
    const QSignalBlocker block(strip);
    while (strip->count() > 0)
        strip->removeTab(0);
    for (const clsProp& p : tabs) {
        const int i = strip->addTab(p.TabCaption);
        strip->setTabVisible(i, p.TabVisible);
        strip->setTabData(i, p.TabData);
    }
    // With five tabs, a stored 7 falls back to 0. A stored 2 whose tab is hidden opens 3, and a
    // hidden last tab stays selected because there is no next one. An empty strip gives 0, so
    // callers must still check the position against their tab list.
    int open = mdlReg::GetRegSetting(openKey, 0).toInt();
    if (open < 0 || open >= strip->count()) open = 0;
    if (!strip->isTabVisible(open) && open + 1 < strip->count()) ++open;
    strip->setCurrentIndex(open);
    return open;
}

} // namespace

PropPane::PropPane(frmDocument& doc) : QObject(&doc), m_doc(doc) {
    // Of looks the pane up by this exact name. If the two strings differ, each call to Of makes
    // another pane with its own pages and connections.
    setObjectName(QStringLiteral("PropPane"));
    setupPages();
    connectEvents();
}

// One pane per window, made on first request. The window is its QObject parent and deletes it, so
// callers must not.
PropPane* PropPane::Of(frmDocument& doc) {
    if (auto* p = doc.findChild<PropPane*>(QStringLiteral("PropPane"), Qt::FindDirectChildrenOnly)) return p;
    return new PropPane(doc);
}

// The pointer leads into mColProp itself, so changes made through it stay with the tab.
// InitTabPropEx rebuilds that list, after which an earlier pointer is no longer valid. Null means
// no tabs, or a position outside them.
clsProp* PropPane::PropAt(int page) {
    if (!mColProp || page < 0 || page >= mColProp->size()) return nullptr;
    return &(*mColProp)[page];
}

// Follows mcurPropIndex, which LoadProp sets once a tab is found and InitTabPropEx puts back to
// -1. mcurPropPage is the position in the strip and can already name a tab that has not been
// loaded.
clsProp* PropPane::CurProp() {
    return PropAt(mcurPropIndex);
}

// Keeps the order of the tabs and repeats a table that several tabs share: tabs on A, B and A give
// "A|B|A". No tabs give an empty text.
QString PropPane::TablePropList() const {
    QStringList tables;
    if (mColProp)
        for (const clsProp& p : *mColProp)
            tables << p.TableName;
    return tables.join(QLatin1Char('|'));
}

bool PropPane::GridPaged() const {
    return m_doc.grdProp && m_doc.grdProp->DataSource();
}

// SoftID 12 gives "CurTabPropEx12", so the last open tab is remembered separately for each SoftID.
QString PropPane::tabKey() const {
    return QStringLiteral("CurTabPropEx") + QString::number(m_doc.SoftID());
}

// The tab widget takes ownership of the pages added here. showPage picks them by pointer, so their
// order can change without touching it.
void PropPane::setupPages() {
    QTabWidget* pages = m_doc.TabProp;
    if (!pages) return;
    pageFields = new QWidget;
    pageFields->setObjectName(QStringLiteral("FrameFields"));
    {
        auto* l = new QVBoxLayout(pageFields);
        lblFields = new QLabel;
        lblFields->setObjectName(QStringLiteral("lblFields"));
        lblFields->setWordWrap(true);
        l->addWidget(lblFields);
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("scrFields"));
        frameFields = new QWidget;
        frameFields->setObjectName(QStringLiteral("frameFields"));
        // A scroll area does not resize its widget unless told to, so this one keeps its own size.
        // endFieldControls has to set that size once the controls exist.
        scroll->setWidget(frameFields);
        l->addWidget(scroll, 1);
    }
    pages->addTab(pageFields, QStringLiteral("字段"));
    pageDetail = new QWidget;
    pageDetail->setObjectName(QStringLiteral("FrameDetail"));
    {
        auto* l = new QHBoxLayout(pageDetail);
        txtDetail = new QTextEdit;
        txtDetail->setObjectName(QStringLiteral("txtDetail"));
        txtDetailEx = new QTextEdit;
        txtDetailEx->setObjectName(QStringLiteral("txtDetailEx"));
        for (QTextEdit* t : {txtDetail, txtDetailEx}) {
            t->setReadOnly(true);
            l->addWidget(t);
        }
    }
    pages->addTab(pageDetail, QStringLiteral("详细"));
    rtfProp = new QTextEdit;
    rtfProp->setObjectName(QStringLiteral("rtfProp"));
    rtfProp->setAcceptRichText(false);
    pages->addTab(rtfProp, QStringLiteral("备注"));
    // The grid page is made when first reached; its part of the pane comes then.
    const QPointer<PropPane> self(this);
    if (auto* layout = m_doc.grdPropPic ? m_doc.grdPropPic->parentWidget()->layout() : nullptr) {
        TabPropPic = new QTabBar;
        TabPropPic->setObjectName(QStringLiteral("TabPropPic"));
        // The order of these tabs is the page number showPicturePage works with: 0 for thumbnails,
        // 1 for the browser with the file table, 2 for the file table alone.
        for (const char* mode : {"传统模式", "预览模式", "列表模式"})
            TabPropPic->addTab(QString::fromUtf8(mode));
        // The cast is unchecked: the parent of grdPropPic must keep a vertical box layout.
        // Position 0 puts the strip above the pictures.
        static_cast<QVBoxLayout*>(layout)->insertWidget(0, TabPropPic);
    }
    // The callback can run long after this point, so it holds a weak pointer and does nothing if
    // the pane has gone by then. The tip label and the grid's events need widgets that exist only
    // once the page is made.
    m_doc.OnPageMade(LatePage::Grid, [self] {
        if (!self) return;
        self->lblTip = new QLabel(self->m_doc.elcGrid);
        self->lblTip->setObjectName(QStringLiteral("lblTip"));
        self->lblTip->setFrameShape(QFrame::Box);
        self->lblTip->setAutoFillBackground(true);
        self->lblTip->hide();
        self->connectGridEvents();
    });
    pageNone = new QWidget;
    pageNone->setObjectName(QStringLiteral("FrameNone"));
    pages->addTab(pageNone, QString());
}

// Maps a tab's ControlType to its page. Types without a page of their own, and type 6 in a window
// without the picture grid, show the blank page.
void PropPane::showPage(int controlType) {
    QTabWidget* pages = m_doc.TabProp;
    if (!pages) return;
    QWidget* page = pageNone;
    switch (controlType) {
    case 0:
        page = pageFields;
        break;
    case 4:
        page = pageDetail;
        break;
    case 5:
        page = m_doc.elcGrid;
        break;
    case 6:
        page = m_doc.grdPropPic ? m_doc.grdPropPic->parentWidget() : pageNone;
        break;
    case 7:
        page = rtfProp;
        break;
    default:
        break;
    }
    pages->setCurrentWidget(page);
}

// ---- set-up ----

mdlFile::LogSource PropPane::tabSetUpLogSource() const {
    // The second form logs its tab set-up under its own name.
    if (m_doc.FormName() == QLatin1String("dlgCustomer")) return mdlFile::LogSource::Object(m_doc.FormName());
    return "mdlControl";
}

// Tabs come in two levels: the upper strip holds the module's tabs, and the lower strip holds the
// tabs that belong to the chosen one. Without module rows the upper strip is hidden and the lower
// one is filled directly, with object 0.
void PropPane::InitTabProp() {
    ErrorBlock(tabSetUpLogSource(), "InitTabProp", {}, [&] {
        mlngPropID = EffectivePropID(m_doc.PropID(), m_doc.SoftID());
        mlngHasPropM = 0;
        vdb::RecordsetPtr rs;
        if (gDbSys) rs = gDbSys->OpenRecordset(ModuleTabStatement(mlngPropID), 2, 3, 3, 300);
        QWidget* head = m_doc.TabPropM ? m_doc.TabPropM->parentWidget() : nullptr;
        // No system database and a query that gives no recordset take the same path as an empty
        // result, so the window still gets its lower strip.
        if (!rs || rs->EOF_()) {
            if (m_doc.TabPropM) m_doc.TabPropM->hide();
            InitTabPropEx(0);
            if (head) head->setMinimumHeight(0);
            return;
        }
        mlngHasPropM = 1;
        mColPropM.clear();
        for (int i = 0; !rs->EOF_(); rs->MoveNext(), ++i)
            mColPropM << ReadTabRow(*rs, TabSource::Module, i);
        QTabBar* strip = m_doc.TabPropM;
        const int open =
            fillStrip(strip, mColPropM, QStringLiteral("CurTabPropM") + QString::number(m_doc.SoftID()));
        strip->show();
        // The strip reports nothing when the same position is set again: build its tabs here.
        TabPropM_Switch(open);
    });
}

// Spreads the set-up over three turns so the window can paint in between: turn 0 fills the strips,
// turn 1 makes the field controls, turn 2 loads the record.
void PropPane::SetUpInTurns() {
    m_setUpNext = 0;
    setUpTurn(0);
}

void PropPane::setUpTurn(int turn) {
    // Lets only the expected turn run. If set-up restarts while an old turn 2 is queued, turn 0
    // runs at once and leaves 1 expected. The old 2 is then dropped, and the new chain goes on
    // with 1.
    if (turn != m_setUpNext) return;
    ++m_setUpNext;
    switch (turn) {
    case 0:
        // Keeps InitTabPropEx from loading the opening tab at once. The last turn does that
        // through ReloadCurrent, when the field controls are there to receive the record.
        m_tabLoadLater = true;
        InitTabProp();
        m_tabLoadLater = false;
        break;
    case 1:
        // The fields tab's controls are made unpainted, a part a turn: they are painted once, with
        // the record, in the turn after the last (making them all and painting them the first time
        // took more than a frame).
        if (const clsProp* tab = PropAt(mcurPropPage);
            tab && tab->ControlType == 0 && !mCtrlItems && m_doc.MakesFieldControls()) {
            frameFields->setUpdatesEnabled(false);
            constexpr int kPartMs = 5;
            // Starts as true so that an error caught by the block counts as done. The turns then
            // go on to the last one, which turns painting back on, instead of repeating a build
            // that keeps failing.
            bool made = true;
            ErrorBlock(&m_doc, "LoadProp", {}, [&] { made = makeFieldControlsFor(kPartMs); });
            if (!made) {
                --m_setUpNext; // this turn again
                mdlSystem::AfterPendingPaint(this, [this, turn] { setUpTurn(turn); });
                return;
            }
        }
        break;
    default:
        // No turn has number -1, so a leftover queued turn finds nothing to do until SetUpInTurns
        // starts again.
        m_setUpNext = -1;
        frameFields->setUpdatesEnabled(true);
        mSetUpPending = false;
        // The list may have chosen its row before the tabs existed.
        if (PropAt(mcurPropPage) || m_doc.CurRecordID() > 0) ReloadCurrent();
        return;
    }
    mdlSystem::AfterPendingPaint(this, [this, turn] { setUpTurn(turn + 1); });
}

void PropPane::InitTabPropEx(long lObjID) {
    ErrorBlock(tabSetUpLogSource(), "InitTabPropEx", {}, [&] {
        // The old tabs go first. If the statement or the query below fails, CurProp returns null
        // instead of a tab of the previous set.
        mColProp.reset();
        mcurPropIndex = -1;
        const auto st = KindTabStatement(mstrPropTable, mlngPropID, lObjID, m_doc.mstrPropIDList);
        if (!st)
            vb::Err().Raise(vb::ErrNo::InvalidArgument,
                            QStringLiteral("记录类型列表无效：") + m_doc.mstrPropIDList);
        if (!gDbSys) return;
        vdb::RecordsetPtr rs = gDbSys->OpenOrRaise(st->sql, st->values);
        if (rs->EOF_()) return;
        if (st->source == TabSource::Kind && m_doc.tbrTab) m_doc.tbrTab->hide();
        // Rows read before a failing one stay; the strip then keeps its old titles.
        mColProp.emplace();
        for (int i = 0; !rs->EOF_(); rs->MoveNext(), ++i)
            mColProp->append(ReadTabRow(*rs, st->source, i));
        const int open = fillStrip(m_doc.TabPropEx, *mColProp, tabKey());
        // fillStrip blocks the strip's signals, so nobody else notes the new position or loads its
        // tab. Both happen here, or the load waits for the last set-up turn.
        mcurPropPage = open;
        if (!m_tabLoadLater) LoadProp(mcurPropPage, m_doc.CurRecordID(), true);
    });
}

// ---- loading ----

void PropPane::ReloadCurrent() {
    LoadProp(mcurPropPage, m_doc.CurRecordID(), true);
}

// Reads the record, makes the tab current, lays out its page and toolbar, then fills it by
// ControlType. With show false only the content is renewed and the layout stays, which suits a
// change of record on the same tab.
void PropPane::LoadProp(int page, qint64 recordID, bool show) {
    ErrorBlock(&m_doc, "LoadProp", {}, [&] {
        const QString source = m_doc.ViewName().isEmpty() ? m_doc.GetTableName() : m_doc.ViewName();
        // A negative ID is read as 0. A failure here is skipped so that the tab can still be laid
        // out; the tab loaders check the record before they use it.
        vdb::SkipFailure(
            [&] { m_doc.mAdoRs = mdlJxc::OpenRsByID(int(std::max<qint64>(recordID, 0)), nullptr, source); });
        // With three tabs, page 3 returns quietly here, while page -1 goes on to the error below.
        // Either way the current tab stays as it was, although mAdoRs has already been read.
        if (!mColProp || page >= mColProp->size()) return;
        // A position before the first tab names no tab: the lookup fails and is logged.
        clsProp* prop = PropAt(page);
        if (!prop) vb::Err().Raise(vb::ErrNo::ItemNotFound, QStringLiteral("没有第%1个属性页").arg(page));
        mcurPropType = prop->TabData;
        mcurPropIndex = page;
        if (show) LoadPropDisp(*prop);
        // Comes after the layout, so a denied tab still becomes current and shows its page and
        // toolbar; only the filling is left out.
        if (mdlSystem::IsOperDenied(mdlSystem::GetPropPermID(*prop), 1)) return;
        switch (prop->ControlType) {
        case 0:
            loadFieldsTab();
            break;
        case 4: {
            vdb::Recordset* rs = m_doc.mAdoRs.get();
            int gridType = int(m_doc.GetGridTye());
            // Owns the looked-up record while rs points at it. It must live until FillDetailInfo
            // has read the fields.
            vdb::RecordsetPtr named;
            // On a detail tab ViewName is the name of a field in the record, not of a view. The
            // text in that field is searched for as Name in the tab's TableName, and the tab's own
            // GridType then replaces the window's.
            if (!prop->ViewName.isEmpty()) {
                if (!rs) return;
                // The field names another record: read it by that name (bound).
                const QString name = recordText(rs, prop->ViewName);
                named = gSession.DbConn->OpenOrRaise(QStringLiteral("Select * From ") + prop->TableName +
                                                         QStringLiteral("  Where Name=?"),
                                                     {name});
                rs = named.get();
                gridType = prop->GridType;
            }
            const auto text = mdlDoc::FillDetailInfo(rs, gridType);
            // Both boxes are emptied when there is no text, so the details of the previous record
            // do not stay on screen.
            txtDetail->setPlainText(text ? text->first : QString());
            txtDetailEx->setPlainText(text ? text->second : QString());
            break;
        }
        case 5:
            loadGridTab(*prop, recordID);
            break;
        case 6:
            loadPictureTab(*prop, recordID);
            break;
        case 7:
            rtfProp->setPlainText(recordText(m_doc.mAdoRs.get(), QStringLiteral("Remark")));
            break;
        default:
            break;
        }
    });
}

// Defined here because FieldsBuild is complete only in this file; the unique_ptr that holds it
// cannot be destroyed where the type is merely declared.
PropPane::~PropPane() = default;

// Finishes the controls in one go, taking over whatever part the set-up turns have made. It tests
// mCtrlItems instead of the call's result, because that result is true for a missing layout as
// well.
bool PropPane::makeFieldControls() {
    if (mCtrlItems) return true;
    makeFieldControlsFor(-1);
    return mCtrlItems != nullptr;
}

// False means only that the time ran out and the caller should call again; the build so far waits
// in m_fieldsBuild. True means nothing is left to do, even if no layout was found. A negative time
// sets no limit.
bool PropPane::makeFieldControlsFor(int ms) {
    if (mCtrlItems) return true;
    if (!m_fieldsBuild) {
        vdb::RecordsetPtr layout;
        if (gDbSys) layout = gDbSys->OpenRecordset(mdlControl::LayoutSql(int(m_doc.GetGridTye())));
        // Nothing is remembered in this case, so a later call asks for the layout again.
        if (!layout || layout->EOF_()) {
            lblFields->setText(QStringLiteral("该类记录没有输入框布局，无法显示字段。"));
            lblFields->show();
            return true;
        }
        m_fieldsBuild = std::make_unique<FieldsBuild>();
        m_fieldsBuild->layout = std::move(layout);
        m_fieldsBuild->items = std::make_unique<ControlItems>();
        m_fieldsBuild->items->SetForm(&m_doc, frameFields);
    }
    FieldsBuild& b = *m_fieldsBuild;
    const QDeadlineTimer until = ms < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(ms);
    if (!mdlControl::InitControlsPart(*b.items, *b.layout, b.state, until)) return false;
    // The items move first because endFieldControls works on mCtrlItems. After the reset b refers
    // to a destroyed object and must not be used.
    mCtrlItems = std::move(b.items);
    m_fieldsBuild.reset();
    endFieldControls();
    return true;
}

void PropPane::endFieldControls() {
    // The group field shows the group's name: its tree list is the window's group table.
    ControlItem* group = mCtrlItems->GetItem(QStringLiteral("GroupID"));
    if (group && group->cmbTree && !m_doc.mstrTableGroup.isEmpty() && gSession.DbConn) {
        vdb::SkipFailure([&] {
            mdlIndex::SetTreeTable(group->cmbTree, m_doc.mstrTableGroup);
            mdlIndex::LoadIndexCmb(group->cmbTree, *gSession.DbConn, 1, 0, QString(), false);
            // Set only after both steps above have succeeded. A failure skips it and leaves the
            // other fields usable.
            group->IsLoadList = true;
        });
    }
    // Fits the scrolled widget to its controls with a margin: controls reaching x 380 and y 240
    // give a widget of 400 by 260.
    const QRect used = frameFields->childrenRect();
    frameFields->resize(used.right() + 20, used.bottom() + 20);
    lblFields->hide();
}

void PropPane::loadFieldsTab() {
    if (!m_doc.MakesFieldControls() || !makeFieldControls()) return;
    vdb::Recordset* rs = m_doc.mAdoRs.get();
    // Cleared first: a field the record leaves empty must not keep the previous record's value.
    mCtrlItems->ClearText();
    for (ControlItem* item : mCtrlItems->Items())
        if (item->cmbTree) item->cmbTree->setCurrentIndex(-1);
    // Holds the values as they were read, which SaveFields later compares with the stored row. It
    // is cleared before the read so that a failed snapshot cannot leave another record's values
    // behind.
    m_fieldsLoaded.clear();
    if (rs && !rs->EOF_()) {
        // The last argument sets the direction: true fills the controls from the record, and false
        // in SaveFields writes the controls into it.
        mdlControl::SerialAdoRs(mCtrlItems.get(), rs, true);
        QStringList fields;
        for (ControlItem* item : mCtrlItems->Items())
            if (!item->FieldName.isEmpty()) fields << item->FieldName;
        vdb::SkipFailure([&] { m_fieldsLoaded = mdlIndex::SnapshotRow(*rs, fields); });
    }
}

// Writes the controls back only if the row still matches the snapshot taken by loadFieldsTab. The
// row is compared, updated and committed within one transaction. True is returned only after the
// commit.
bool PropPane::SaveFields() {
    if (!mCtrlItems || m_doc.CurRecordID() <= 0 || !gSession.DbConn) return false;
    vdb::Vollex11Conn& conn = *gSession.DbConn;
    const QString table = m_doc.GetTableName();
    const qint64 id = m_doc.CurRecordID();
    // Starts as Unchanged so that a transaction that never began is reported below as a failed
    // save, not as a changed or missing row.
    mdlIndex::RowState state = mdlIndex::RowState::Unchanged;
    QString failure;
    {
        vdb::TransGuard trans(conn);
        const bool written =
            trans.Begun() && ErrorBlock(
                                 &m_doc, "SaveFields", table, false,
                                 [&] {
                                     // Has to run in the same transaction as the update. Otherwise
                                     // someone else could change the row between the comparison
                                     // and the write.
                                     state = mdlIndex::HoldAndCompareRow(conn, table, id, m_fieldsLoaded);
                                     if (state != mdlIndex::RowState::Unchanged) return false;
                                     // The record of the kind's own table (the list may read a view).
                                     vdb::RecordsetPtr rs = mdlJxc::OpenRsByID(int(id), nullptr, table);
                                     if (!rs || rs->EOF_()) return false;
                                     if (!mdlControl::SerialAdoRs(mCtrlItems.get(), rs.get(), false))
                                         return false;
                                     if (!rs->Update())
                                         vb::Err().Raise(vb::ErrNo::DbFailure, rs->LastError());
                                     if (!trans.Commit()) vdb::RaiseDbError(conn);
                                     return true;
                                 },
                                 ErrOptions{0, [&](int, const QString& why) { failure = why; }});
        // Nothing written although the row was unchanged means a real failure. Rows that are gone
        // or changed also end with nothing written, but they get their own messages further down.
        if (!written && state == mdlIndex::RowState::Unchanged) {
            MsgBox(QStringLiteral("保存失败：") + (failure.isEmpty() ? conn.LastError() : failure),
                   vbExclamation);
            return false;
        }
    }
    if (state == mdlIndex::RowState::Gone) {
        MsgBox(mdlIndex::kRowGoneText, vbExclamation);
        return false;
    }
    if (state == mdlIndex::RowState::Changed) {
        // Asked once the transaction is over, so the record is not held while the user reads.
        if (MsgBox(mdlIndex::kRowChangedText, vbYesNo + vbExclamation) == vbYes) {
            vdb::SkipFailure([&] { m_doc.RefreshRecordRow(id); });
            vdb::RecordsetPtr fresh = mdlJxc::OpenRsByID(int(id), nullptr, table);
            if (fresh && !fresh->EOF_()) {
                m_doc.mAdoRs = fresh;
                loadFieldsTab();
            }
        }
        return false;
    }
    RefreshMainRow(table, nullptr);
    // The row now differs from the old snapshot through this very save. Without a new one, the
    // next save would take the user's own change for someone else's.
    vdb::SkipFailure([&] {
        vdb::RecordsetPtr saved = mdlJxc::OpenRsByID(int(id), nullptr, table);
        if (saved && !saved->EOF_()) m_fieldsLoaded = mdlIndex::SnapshotRow(*saved, m_fieldsLoaded.keys());
    });
    return true;
}

void PropPane::loadGridTab(clsProp& prop, qint64 id) {
    vgrid::FlexGrid* grid = m_doc.grdProp;
    // Without a record both grids are cut back to their fixed rows, and the empty query clears the
    // totals.
    if (id <= 0) {
        grid->SetRows(grid->FixedRows());
        m_doc.grdPropEx->SetRows(m_doc.grdPropEx->FixedRows());
        fillPropSums({});
        return;
    }
    // The list is stored in the tab itself, so the table is asked once for each tab until the
    // strip is rebuilt. If the fields cannot be read, "*" is stored in their place.
    if (prop.OrderType == 0 && prop.SqlFieldList.isEmpty()) {
        const QString source = prop.ViewName.isEmpty() ? prop.TableName : prop.ViewName;
        vdb::SkipFailure([&] { prop.SqlFieldList = mdlSystem::GetTableFieldList(source); });
        if (prop.SqlFieldList.isEmpty()) prop.SqlFieldList = QStringLiteral("*");
    }
    vdb::Recordset* rec = m_doc.mAdoRs.get();
    const PropRowsQuery q =
        PropRowsStatement(prop, id, m_doc.GetGridTye(), recordText(rec, QStringLiteral("Code")),
                          recordText(rec, QStringLiteral("Name")), prop.SqlFieldList,
                          mdlGridEx::GetGridSortSQL(prop.GridType, true, QString()),
                          m_doc.FormName() == QLatin1String("dlgCustomer"));
    QString error;
    // The first page at once; a long list is read as the grid shows it.
    auto rows = mdlGridEx::QueryRows::Open(*gSession.DbConn, q.sql, &error, mdlGridEx::QueryRows::kPageSize,
                                           q.values);
    if (!rows) {
        // Logged as the grid loader logs a query it cannot open; the grid keeps its rows.
        mdlFile::WriteErrorLog("mdlGridEx", QStringLiteral("LoadGridBySQL"),
                               QStringLiteral("[数据库应该升级]") + q.sql,
                               error.isEmpty() ? gSession.DbConn->LastError() : error);
        return;
    }
    mdlGridEx::ShowQueryRows(grid, rows);
    // The child rows belonged to the list just replaced, so only the fixed rows stay.
    m_doc.grdPropEx->SetRows(m_doc.grdPropEx->FixedRows());
    if (grid->ColIndex(QStringLiteral("operexec")) >= 0 && !grid->DataSource())
        vdb::SkipFailure([&] { mdlGridEx::GridAddOperExecCol(grid); });
    fillPropSums(q);
    if (!grid->DataSource()) vdb::SkipFailure([&] { mdlGridEx::GridSetColor(grid, prop.GridType); });
}

// Keeps the total row in step with the grid's columns. An empty query or a grid without data rows
// leaves before the database is asked, which is how loadGridTab clears the totals.
void PropPane::fillPropSums(const PropRowsQuery& q) {
    vgrid::FlexGrid* grid = m_doc.grdProp;
    vgrid::FlexGrid* sum = m_doc.grdPropSum;
    vdb::SkipFailure([&] {
        if (sum->Cols() != grid->Cols()) sum->SetCols(grid->Cols());
        sum->SetRows(1);
        const QVector<int> summed = mdlGridEx::StartSumGrid(grid, sum);
        if (q.fromWhere.isEmpty() || grid->FixedRows() >= grid->Rows()) return;
        // The totals of every row of the tab, summed by the database (the grid may hold one page).
        QList<int> cols;
        QStringList sums;
        for (int c : summed) {
            const QString key = grid->ColKey(c);
            // Column names cannot be bound as values, so the key goes into the statement as text
            // and must pass the plain-name test. Hidden columns and columns without a key get no
            // total.
            if (grid->ColHidden(c) || key.isEmpty() || !mdlSystem::IsPlainName(key)) continue;
            cols << c;
            sums << QStringLiteral("Sum(") + key + QStringLiteral(")");
        }
        if (!cols.isEmpty()) {
            vdb::RecordsetPtr rs = gSession.DbConn->OpenRecordsetP(
                QStringLiteral("Select ") + sums.join(QLatin1Char(',')) + QStringLiteral(" From ") + q.fromWhere,
                q.values);
            // cols and sums grow together, so result i belongs to column cols[i]. If columns 3 and
            // 5 have the keys Qty and Amount, the statement asks for Sum(Qty),Sum(Amount) and the
            // second value goes to column 5.
            for (int i = 0; rs && !rs->EOF_() && i < cols.size(); ++i)
                sum->SetTextMatrix(0, cols[i], mdlGridEx::SumText(mdlGridEx::CellNumber(valueText(rs->Value(i)))));
        }
        mdlGridEx::FinishSumGrid(grid, sum);
    });
}

void PropPane::loadPictureTab(clsProp& prop, qint64 id) {
    // A contract payment shows the files of its contract; the window's record stays the payment.
    m_picOwner = id;
    // The text goes through a double, so "1024.0" gives 1024 as well. A missing or empty ObjID
    // gives 0, which counts as no owner below and empties the file table.
    if (m_doc.GetTableName().toUpper() == QLatin1String("HT_FKB"))
        m_picOwner = qint64(recordText(m_doc.mAdoRs.get(), QStringLiteral("ObjID")).trimmed().toDouble());
    const QString sort = mdlGridEx::GetGridSortSQL(
        prop.GridType != 0 ? prop.GridType : int(m_doc.PicGridType), true, QString());
    const bool table = gSettings.ImgBrowMode == 2;
    vdb::Vollex11Conn& conn = *gSession.DbConn;
    QString sql = PictureRowsStatement(prop.TableName, table, false, sort);
    vdb::RecordsetPtr rs = conn.OpenRecordsetP(sql, {m_picOwner});
    // A second form of the statement is tried when the first cannot be opened. Only if that fails
    // too is an error logged, with the second statement.
    if (!rs) {
        sql = PictureRowsStatement(prop.TableName, false, true, sort);
        rs = conn.OpenRecordsetP(sql, {m_picOwner});
    }
    if (!rs) mdlFile::WriteErrorLog(&m_doc, QStringLiteral("LoadProp"), sql, conn.LastError());
    vgrid::FlexGrid* files = m_doc.grdPropPic;
    showRecordPhoto();
    if (gParms.ImgSaveMode == 0) {
        if (const auto& thumbs = mdlLinks::Records().loadPictureList)
            thumbs(m_doc.lstProp, rs.get());
        else
            m_doc.lstProp->clear();
    }
    // No owner empties the file table, while a failed query leaves its rows as they were.
    if (m_picOwner <= 0 || !rs) {
        if (m_picOwner <= 0) files->SetRows(files->FixedRows());
        return;
    }
    // The file table is shown in every mode: it is what the tab's commands work on. The attachment
    // list shows the rows as a gallery page as well.
    const auto& gallery = mdlLinks::Records().loadHttpPic;
    if (gParms.ImgSaveMode != 0 && gallery)
        gallery(m_doc.WebBrowser1, files, rs.get());
    else
        mdlGridEx::LoadGridByRs(files, rs.get(), true);
}

void PropPane::applyTabGrid(const clsProp& prop) {
    mdlGridEx::GridApplyDisp(m_doc.grdProp, prop.GridType, true, 0);
    // The total row takes its layout from the same GridType as the grid above, so that the columns
    // line up. It has no fixed rows because its single row is the total itself.
    mdlGridEx::GridApplyDisp(m_doc.grdPropSum, prop.GridType, false, 0);
    m_doc.grdPropSum->SetFixedRows(0);
    mdlGridEx::InitGridComboList(m_doc.grdProp, prop.GridType, false);
    m_doc.grdProp->SetTag(QString::number(prop.GridType));
    // Plan tabs carry the link that runs the clicked plan.
    if (prop.GridType == 6042 || prop.GridType == 6045) mdlGridEx::GridAddOperExecCol(m_doc.grdProp);
    if (prop.GridChild != 0) {
        mdlControl::SetPaneSize(*m_doc.elcGrid, 1, prop.GridChildWidth);
        mdlGridEx::GridApplyDisp(m_doc.grdPropEx, prop.GridChild, true, 0);
        mdlGridEx::InitGridComboList(m_doc.grdPropEx, prop.GridChild, false);
        m_doc.grdPropEx->SetTag(QString::number(prop.GridChild));
    } else {
        // A tab without a child grid closes the second part of the page, which may still be open
        // from the tab before.
        mdlControl::SetPaneSize(*m_doc.elcGrid, 1, 0);
    }
}

void PropPane::LoadPropDisp(const clsProp& prop) {
    ErrorBlock(&m_doc, "LoadPropDisp", {}, [&] {
        // The grid page takes the tab's grid when the tab shows it or once the page is made: a list
        // opened on another tab does not make the page.
        if (prop.ControlType == 5 || m_doc.PageMade(LatePage::Grid)) {
            m_gridPending.reset(); // this tab's grid, not one passed over
            applyTabGrid(prop);
        } else {
            // A copy, because mColProp may be rebuilt before the page is made. Passing over
            // several tabs overwrites it, so the page gets the grid of the last one.
            m_gridPending = prop;
            if (!m_gridWaits) {
                m_gridWaits = true;
                const QPointer<PropPane> self(this);
                m_doc.OnPageMade(LatePage::Grid, [self] {
                    // Nothing is pending when a grid tab caused the page to be made: LoadPropDisp
                    // cleared it first and applies its own grid.
                    if (!self || !self->m_gridPending) return;
                    const clsProp pending = *std::exchange(self->m_gridPending, std::nullopt);
                    ErrorBlock(&self->m_doc, "LoadPropDisp", {}, [&] { self->applyTabGrid(pending); });
                });
            }
        }
        QToolBar* bar = m_doc.tbrPropEx;
        // Without a toolbar the row folds away, unless the session shows run information.
        if (prop.HasToolBar)
            bar->setVisible(true);
        else if (gSession.RunInfo == 0)
            bar->setVisible(false);
        // Hidden up front because a state without a value leaves a button alone, and one shown for
        // the previous tab would stay. AddGPY is not set again below.
        for (const char* k : {"ReName", "AddGPY", "Find"})
            setVisible(bar, k, false);
        const PropToolbarState s = ToolbarFor(prop.ControlType, prop.GridType, gSettings.ImgBrowMode);
        if (QAction* edit = frmDocument::Button(bar, QStringLiteral("Edit"))) edit->setText(s.editCaption);
        if (QAction* add = frmDocument::Button(bar, QStringLiteral("Add"))) add->setMenu(nullptr);
        setVisible(bar, "Add", s.add);
        setVisible(bar, "Edit", s.edit);
        setVisible(bar, "Delete", s.del);
        setVisible(bar, "ReName", s.rename);
        setVisible(bar, "Find", s.find);
        setVisible(bar, "Import", s.import);
        setVisible(bar, "Export", s.exportBtn);
        setVisible(bar, "Design", s.design);
        if (s.showSum) m_doc.chkShowPropSum->setVisible(*s.showSum);
        // Comes after the HasToolBar choice and overrides it: a height of 1 hides the bar, 350
        // shows it, and no value keeps the earlier choice.
        if (s.toolRowTwips) bar->setVisible(*s.toolRowTwips > 1);
        if (prop.ControlType == 6) m_doc.lstProp->setProperty("Tag", QString::number(prop.ID));
        // The picture page: thumbnails, or the file table, by the saving and browse modes.
        if (prop.ControlType == 6 && prop.HasToolBar && TabPropPic) {
            if (gParms.ImgSaveMode == 0) {
                TabPropPic->setTabVisible(0, true);
                TabPropPic->setCurrentIndex(0);
            } else {
                TabPropPic->setTabVisible(0, false);
                // Browse mode 1 opens the gallery and other modes open the file table; the
                // thumbnail tab is hidden in this branch.
                TabPropPic->setCurrentIndex(gSettings.ImgBrowMode == 1 ? 1 : 2);
            }
        }
        // Called directly because setting the index a strip already has emits no signal. Without
        // the strip the file table is shown.
        if (prop.ControlType == 6) showPicturePage(TabPropPic ? TabPropPic->currentIndex() : 2);
        showPage(prop.ControlType);
    });
}

void PropPane::showRecordPhoto() {
    // The record's chosen picture (ImgUrl), when the record kind has one and it can be read.
    QLabel* box = m_doc.picPhoto;
    if (!box) return;
    const QString path = recordText(m_doc.mAdoRs.get(), QStringLiteral("ImgUrl"));
    box->setProperty("Tag", path);
    QImageReader reader(path);
    // Applies the orientation stored in the image, so photos taken sideways appear upright.
    reader.setAutoTransform(true);
    const QImage image = path.isEmpty() ? QImage() : reader.read();
    // An empty path and an unreadable file both clear the box, so the previous record's photo does
    // not remain. Otherwise the picture is fitted without distortion: 800 by 600 in a box of 200
    // by 200 becomes 200 by 150.
    if (image.isNull())
        box->clear();
    else
        box->setPixmap(
            QPixmap::fromImage(image.scaled(box->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void PropPane::showPicturePage(int page) {
    m_doc.elcLstPic->setVisible(page == 0);
    m_doc.WebBrowser1->setVisible(page == 1);
    // The table stays visible beside the gallery too; only the thumbnail page hides it.
    m_doc.grdPropPic->setVisible(page != 0);
}

// Must run while mcurPropPage still names the tab being left. The type is tested before the grid
// is touched, so leaving another kind of tab does not reach for the grid.
void PropPane::saveLeavingTab() {
    clsProp* left = PropAt(mcurPropPage);
    if (!left || left->ControlType != 5 || m_doc.grdProp->Cols() <= 2) return;
    vdb::SkipFailure([&] { mdlGridEx::SaveGridColWidth(m_doc.grdProp, left->GridType); });
    vdb::SkipFailure([&] { mdlGridEx::SaveGridColWidth(m_doc.grdPropEx, left->GridChild); });
    // The child part as the user left it, closed or without a child grid too.
    const int size = mdlControl::PaneSize(*m_doc.elcGrid, 1);
    // Kept in the loaded tab as well as in the database, so that coming back to it uses the new
    // width without reading the tabs again.
    left->GridChildWidth = size;
    // The row of the tab left, by its own ID; tabs made from record kinds have no such row.
    if (mlngPropID != -1 && gDbSys) {
        // A width that cannot be stored is passed over and does not stop the change of tab.
        vdb::SkipFailure([&] {
            gDbSys->ExecuteP(QStringLiteral("Update ") + mstrPropTable +
                                 QStringLiteral(" Set GridChildWidth =? Where ID=?"),
                             {size, left->ID}, 600);
        });
    }
}

} // namespace mdlDoc
