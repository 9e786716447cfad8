// The record input window's panes and their kept sizes, the select-object button with the pick of
// the owning object, the floating date picker of date fields shown in text boxes, and the page rows:
// their load and the nested input window of a page row.
#include "dlg_input_ex.h"

#include "app/pane_sizes.h"
#include "app/window_placement.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "data/grid_load.h"
#include "data/tree_index.h"
#include "data/type_lists.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_fill.h"
#include "forms/field_values.h"
#include "forms/field_widgets.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"
#include "records/input/doc_open.h"
#include "records/input/record_text.h"
#include "records/pickers/doc_pickers.h"

#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <numeric>

using mdlControl::ValueText;
using mdlControl::VbVal;

namespace {

// Sizes a pane gets when nothing usable is stored (twips).
constexpr int kNavWidth = 2400, kTabHeight = 3600, kStripHeight = 408;
constexpr int kMinSize = 20; // sizes of 20 twips or less are never stored

bool anyOf(const QString& lower, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (lower == QLatin1String(n)) return true;
    return false;
}

bool hasRoom(const QSplitter& pane) {
    const QList<int> sizes = pane.sizes();
    return std::accumulate(sizes.begin(), sizes.end(), 0) > 0;
}

bool hasRow(vdb::Recordset* rs) {
    return rs && rs->RecordCount() > 0 && !rs->EOF_() && !rs->BOF();
}

} // namespace

void dlgInputEx::setupPanes(QWidget* flowPage) {
    // The approval page is filled with the approval panel (makeAuthPanel).
    m_flowPage = flowPage;
    static_cast<QVBoxLayout*>(flowPage->layout())->setContentsMargins(2, 2, 2, 2);
    // The panes share their room down to nothing; the strip keeps what its controls need.
    for (QWidget* w : {picNav, elcTopRows->widget(0), static_cast<QWidget*>(TabProp)})
        w->setMinimumSize(1, 1);
    static_cast<mdlControl::ElasticPane*>(elcMain)->onLayout = [this] { elcMain_Layout(); };
    static_cast<mdlControl::ElasticPane*>(elcTop)->onLayout = [this] { elcTop_Layout(); };

    auto* picker = new mdlControl::VbDatePicker(frameParent);
    picker->setObjectName(QStringLiteral("dtPickMain"));
    picker->setCalendarPopup(true);
    picker->hide();
    picker->installEventFilter(this);
    dtPickMain = picker;
    connect(dtPickMain, &QDateTimeEdit::dateTimeChanged, this, [this] { dtPickMain_Change(); });
    connect(cmdSelObj, &QPushButton::clicked, this, [this] { cmdSelObj_Click(); });
    connect(this, &dlgInputEx::PropButtonClicked, this,
            [this](const QString& key) { tbrProp_ButtonClick(key); });
    setupRemarkEditing();
}

// ---- panes ----------------------------------------------------------------------------------------

QString dlgInputEx::paneKey() const {
    return objectName() + QStringLiteral("elcTop") + QString::number(mlngGridType);
}

bool dlgInputEx::restorePane(QSplitter* pane, int setting, int index, int defaultTwips) {
    // A pane not laid out yet has no room to share.
    if (!hasRoom(*pane)) return false;
    const int other = index == 0 ? 1 : index - 1;
    mdlControl::SetPaneSize(*pane, index, defaultTwips);
    int state = 1;
    mdlControl::RegLoadSaveElasticPos(paneKey(), pane, setting, index, state);
    // A stored size that leaves one side without room (negative, or larger than the pane) is not
    // one this window wrote: the pane keeps its default.
    if (state == 1 &&
        (mdlControl::PaneSize(*pane, index) <= kMinSize || mdlControl::PaneSize(*pane, other) <= kMinSize))
        mdlControl::SetPaneSize(*pane, index, defaultTwips);
    return true;
}

void dlgInputEx::elcMain_Layout() {
    if (!m_loaded) return;
    vdb::SkipFailure([&] { mdlControl::SetPaneSize(*elcMain, 0, kStripHeight); });
    if (mblnLayout) return;
    mblnLayout = true;
    // The kept sizes once every pane has its room from the window's first layout.
    QMetaObject::invokeMethod(
        this, [this] { restorePanes(); }, Qt::QueuedConnection);
}

void dlgInputEx::restorePanes() {
    vdb::SkipFailure([&] {
        if (mblnShowNav) m_navRestored = restorePane(elcTop, mdlControl::PaneSetting::ColWidth, 0, kNavWidth);
        if (tabAreaApplies())
            m_tabAreaRestored = restorePane(elcTopRows, mdlControl::PaneSetting::RowHeight, 1, kTabHeight);
    });
    elcTop_Layout();
    FitFieldColumns();
}

void dlgInputEx::FitFieldColumns() {
    // A kept size narrower than the form (the user narrowed the window once) is widened too: the
    // form would otherwise scroll sideways beside the approval panel until widened by hand.
    if (!scrFields || !frameParent) return;
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return; // the screen's width already
    const int missing = frameParent->width() - scrFields->viewport()->width();
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    const int frame = frameGeometry().width() - width();
    // As wide as the columns need, never wider than the screen.
    const int wanted = width() + std::max(0, missing);
    const int target = room.isValid() ? std::min(wanted, room.width() - frame) : wanted;
    if (target != width()) {
        resize(target, height());
        mdlReg::KeepWindowOnScreen(*this);
    }
}

void dlgInputEx::elcTop_Layout() {
    if (!m_loaded) return;
    vdb::SkipFailure([&] {
        if (!mblnShowNav && hasRoom(*elcTop)) mdlControl::SetPaneSize(*elcTop, 0, 1);
        const bool approval = mlngAuthMode == 1 || NeedAuth == 1;
        showTabArea();
        if (tabAreaApplies()) {
            TabProp->setTabVisible(1, approval);
            TabProp->tabBar()->setVisible(approval && mlngGridTypeC > 0);
            TabProp->setTabVisible(0, mlngGridTypeC > 0);
            TabProp->setCurrentIndex(mlngGridTypeC > 0 ? 0 : 1);
        }
    });
}

bool dlgInputEx::tabAreaApplies() const {
    return mlngGridTypeC > 0 || mlngAuthMode == 1 || NeedAuth == 1;
}

void dlgInputEx::showTabArea() {
    // Hidden rather than shrunk to nothing: its page grid is then never shown, so never built up.
    const bool applies = tabAreaApplies();
    if (TabProp->isHidden() == applies) TabProp->setVisible(applies);
}

void dlgInputEx::SavePaneSizes() {
    // Only sizes the window restored and showed are kept: a window that never laid out has none.
    if (m_navRestored)
        mdlControl::RegSaveElasticPos(paneKey(), elcTop, mdlControl::PaneSetting::ColWidth, 0, 1);
    if (m_tabAreaRestored)
        mdlControl::RegSaveElasticPos(paneKey(), elcTopRows, mdlControl::PaneSetting::RowHeight, 1, 1);
}

// ---- the select-object button and the pick of the owning object ---------------------------------

std::function<void()> dlgInputEx::selObjPicker() {
    const QString table = TableMain.toLower();
    if (anyOf(table, {"equipment", "v_equipment"})) return [this] { mdlDoc::ShowSelEquip(this, 0, QString()); };
    // Contracts are picked from the list of the kind that describes the owner, as archives are.
    if (anyOf(table, {"htb", "ht_sb", "v_htb", "rs_dab", "v_rs_dab", "ht_zjjk", "ht_zjb"}))
        return [this] { mdlDoc::ShowSelObj(this, mlngGridTypeG, 0); };
    if (anyOf(table, {"pub_customer", "pub_customerex"}))
        return [this] { mdlDoc::ShowSelCustomer(this, 0, QString(), mlngGridTypeG); };
    return nullptr;
}

void dlgInputEx::cmdSelObj_Click() {
    ErrorBlock(this, "cmdSelObj_Click", {}, [&] {
        const std::function<void()> pick = selObjPicker();
        if (!pick) return; // a kind without a picker: the button does nothing
        mstrCurField = QStringLiteral("objid");
        pick();
        // The pick has arrived (the picker is modal); later picks of other kinds must not land here.
        mstrCurField.clear();
    });
}

void dlgInputEx::pickIntoFields(const QString& code, const QString& name, qint64 id) {
    const QString field = mstrCurField.toLower();
    // A pick with no waiting field is a page line, which the page rules add.
    if (field.isEmpty() || !mCtrlItems) return;
    const long k = mlngGridTypeG > 0 ? mlngGridTypeG : mlngGridType;
    auto set = [&](const QString& f, const QString& text) {
        vdb::SkipFailure([&] {
            if (ControlItem* item = mCtrlItems->GetItem(f)) item->SetText(text);
        });
    };
    if (mlngObjID == -3) {
        vdb::SkipFailure([&] {
            auto rs = mdlJxc::OpenRsByID(int(id), accountConn(), tblName);
            if (!rs) return;
            mAdoRs = rs;
            txtDetail->setText(mdlJxc::GetTextFromRs(int(k), mAdoRs.get(), 0));
        });
        return;
    }
    if (field != QLatin1String("objid") && field != QLatin1String("objname")) {
        // The other waiting fields (contracts, projects, seals, user lists, groups, departments,
        // employees) have rules of their own; a plain field takes the name.
        if (anyOf(field,
                  {"htcode", "projname", "xmname", "zlcode", "zlname", "yzname", "yzcode", "authmanlist",
                   "userlistsee", "userlistperm", "groupid", "usedepartment", "empman"}))
            pickRelated(field, code, name, id);
        else
            set(mstrCurField, name);
        return;
    }
    mlngObjID = long(id);
    QString table;
    long describe = k;
    if (k > 2000 && k < 2999) {
        table = k == 2086 ? QStringLiteral("Pub_CustomerEx") : QStringLiteral("Pub_Customer");
        describe = 2001;
    } else if (k > 3000 && k < 3999) {
        table = QStringLiteral("Pub_Customer");
        describe = 3001;
    } else if (k > 4000 && k < 4999 && k != 4261) {
        table = k == 4262   ? QStringLiteral("HT_SB")
                : k == 4177 ? QStringLiteral("HT_ZJJK")
                : k == 4175 ? QStringLiteral("HT_ZJB")
                            : QStringLiteral("HTB");
        describe = 4001;
    } else if ((k > 6000 && k < 6999) || k == 4261) {
        table = QStringLiteral("EquipMent");
        describe = 6001;
    } else if (k > 7000 && k < 7999) {
        table = QStringLiteral("RS_Employee");
        describe = 7001;
    }
    if (mlngGridTypeG > 0) describe = mlngGridTypeG;
    if (table.isEmpty()) return;
    if (k > 4000 && k < 4999 && k != 4261)
        vdb::SkipFailure([&] {
            int objID = int(id);
            mdlControl::SetObjCtrlText(table, *mCtrlItems, QString(), objID);
        });
    std::shared_ptr<vdb::Recordset> rs;
    vdb::SkipFailure([&] { rs = mdlJxc::OpenRsByID(int(id), accountConn(), table); });
    if (!hasRow(rs.get())) return;
    mAdoRsObj = rs;
    auto value = [&](const char* column) {
        QString text;
        vdb::SkipFailure([&] {
            if (rs->HasField(QString::fromLatin1(column)))
                text = ValueText(rs->Value(QString::fromLatin1(column)));
        });
        return text;
    };
    using Copy = std::pair<const char*, const char*>;
    static const Copy equip[] = {{"oldprojname", "ProjName"},
                                 {"olddepartment", "usedepartment"},
                                 {"oldaddress", "address"},
                                 {"oldbgman", "bgman"},
                                 {"oldteam", "UseTeam"},
                                 {"PriceED", "PriceED"},
                                 {"YHED", "YHED"},
                                 {"syaddress", "address"},
                                 {"address", "address"},
                                 {"SGAddress", "address"}};
    static const Copy loan[] = {{"JKCust1", "JYCust1"}, {"JKCust2", "JYCust2"}, {"JKCust3", "JYCust3"},
                                {"JKCust3", "JYCust4"}, {"JKVal1", "FWVal1"},   {"JKVal2", "FWVal4"}};
    if (table == QLatin1String("EquipMent"))
        for (const auto& [target, source] : equip)
            set(QString::fromLatin1(target), value(source));
    else if (table == QLatin1String("HT_ZJB"))
        for (const auto& [target, source] : loan)
            set(QString::fromLatin1(target), value(source));
    set(QStringLiteral("objid"), QString::number(id));
    set(QStringLiteral("objname"), value("Name"));
    txtDetail->setProperty("Tag", QString::number(id));
    vdb::SkipFailure([&] { txtDetail->setText(mdlJxc::GetTextFromRs(int(describe), rs.get(), 0)); });
}

// ---- the floating date picker -------------------------------------------------------------------

void dlgInputEx::ShowDatePicker(ControlItem* item) {
    if (m_dtpClosing || !item || item->ControlType != CtrlType::TextBox || item->ControlTypeEx != 2 ||
        !item->mCtrl)
        return;
    QWidget* box = item->mCtrl;
    // A locked field stays locked: no picker writes into it.
    if (!box->isEnabled() || (item->txtBox && item->txtBox->isReadOnly())) return;
    mstrCurField = item->FieldName;
    if (dtPickMain->parentWidget() != box->parentWidget()) dtPickMain->setParent(box->parentWidget());
    dtPickMain->setGeometry(box->geometry());
    const bool withTime = item->DateType == 1;
    const QString format = withTime ? QStringLiteral("yyyy-MM-dd HH:mm:ss") : QStringLiteral("yyyy-MM-dd");
    const QString text = item->Text().trimmed();
    QDateTime value = QDateTime::fromString(text, format);
    if (!value.isValid())
        value = QDateTime(QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")), QTime());
    if (!value.isValid() || value.date() == mdlControl::NoDate())
        value = QDateTime(QDate::currentDate().addDays(-1), withTime ? QTime::currentTime() : QTime(0, 0));
    {
        // Laying the picker over the field changes nothing in it: only a date the user picks does.
        const QSignalBlocker quiet(dtPickMain);
        dtPickMain->setDisplayFormat(format);
        dtPickMain->setDateTime(value);
    }
    dtPickMain->setProperty("Tag", text);
    dtPickMain->show();
    dtPickMain->raise();
    dtPickMain->setFocus(Qt::OtherFocusReason);
    // Its calendar drops at once, so that a day is one click away.
    if (auto* picker = qobject_cast<mdlControl::VbDatePicker*>(dtPickMain)) picker->DropDown();
}

void dlgInputEx::dtPickMain_Change() {
    if (mstrCurField.isEmpty() || !mCtrlItems || dtPickMain->isHidden()) return;
    vdb::SkipFailure([&] {
        if (ControlItem* item = mCtrlItems->GetItem(mstrCurField)) item->SetText(dtPickMain->text());
    });
}

void dlgInputEx::hideDatePicker(bool focusField) {
    if (dtPickMain->isHidden() || m_dtpClosing) return;
    m_dtpClosing = true;
    // Back in its field the user goes on typing; the picker does not come back by that focus.
    if (focusField && mCtrlItems)
        if (ControlItem* item = mCtrlItems->GetItem(mstrCurField); item && item->mCtrl)
            item->mCtrl->setFocus();
    dtPickMain->hide();
    // The field is no longer waiting: a later pick must not land in it.
    mstrCurField.clear();
    m_dtpClosing = false;
}

void dlgInputEx::dtPickMain_KeyDown(int key) {
    if (key == 27 || key == 13) hideDatePicker(true);
}

void dlgInputEx::dtPickMain_LostFocus() {
    hideDatePicker(false);
}

bool dlgInputEx::eventFilter(QObject* watched, QEvent* event) {
    for (QPlainTextEdit* box : txtRemark)
        if (watched == box || watched == box->viewport()) {
            if (txtRemarkEvent(box, event)) return true;
            return QDialog::eventFilter(watched, event);
        }
    if (watched && watched == dtPick.made()) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
                dtPick_KeyDown(key == Qt::Key_Escape ? 27 : 13);
                return true; // Esc closes the picker, not the window
            }
        } else if (event->type() == QEvent::FocusOut &&
                   static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
            dtPick_LostFocus();
        }
    }
    if (watched == dtPickMain) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            const int vbKey = key == Qt::Key_Escape                             ? 27
                              : (key == Qt::Key_Return || key == Qt::Key_Enter) ? 13
                                                                                : 0;
            if (vbKey) {
                dtPickMain_KeyDown(vbKey);
                return true; // Esc hides the picker, not the window
            }
        } else if (event->type() == QEvent::FocusOut &&
                   static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
            dtPickMain_LostFocus();
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- page rows ----------------------------------------------------------------------------------

void dlgInputEx::LoadProp() {
    ErrorBlock(this, "LoadProp", {}, [&] {
        if (!hasRow(mAdoRs.get())) return;
        mlngID = long(VbVal(ValueText(mAdoRs->Value(QStringLiteral("ID")))));
        if (mlngID < 1) return;
        if (mstrTableSubView.isEmpty()) mstrTableSubView = mstrTableSub;
        // Names from the configuration go into the statement only as plain names.
        if (!mdlSystem::IsPlainName(mstrTableSubView) || !mdlSystem::IsPlainName(RelField))
            vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("表名无效：") + mstrTableSubView);
        vdb::Vollex11Conn* conn = accountConn();
        if (!conn) return;
        mdlGridEx::LoadGridBySQL(grdPage, *conn,
                                 QStringLiteral("Select * From ") + mstrTableSubView +
                                     QStringLiteral(" Where ") + RelField + QStringLiteral("=") +
                                     QString::number(mlngID),
                                 true);
    });
}

void dlgInputEx::ProcProp(long operation) {
    ErrorBlock(this, "ProcProp", {}, [&] {
        if (mlngGridTypeC <= 0 || mstrTableSub.isEmpty()) return;
        // A row added for a record that is already stored belongs to it at once (its relation field),
        // rather than waiting unlinked for the record's next save.
        const bool link =
            (operation == 2 || operation == 18) && mlngID > 0 && mdlSystem::IsPlainName(RelField);
        const auto prepare = [&](dlgInputEx& nested) {
            if (!link) return;
            connect(&nested, &dlgInputEx::RecordSaved, this, [this](long rowID) {
                vdb::Vollex11Conn* conn = accountConn();
                if (conn &&
                    !conn->ExecuteP(QStringLiteral("Update ") + mstrTableSub + QStringLiteral(" Set ") +
                                        RelField + QStringLiteral("=? Where ID=?"),
                                    {qlonglong(mlngID), qlonglong(rowID)}))
                    mdlFile::WriteErrorLog(this, QStringLiteral("ProcProp"), mstrTableSub, conn->LastError());
            });
        };
        mdlDoc::ObjectAddEdit(operation, 0, grdPage, mlngGridTypeC, mstrTableSub, QString(), nullptr,
                              TableGroup, 0, nullptr, 0, 0, 0, 0, prepare);
    });
}
