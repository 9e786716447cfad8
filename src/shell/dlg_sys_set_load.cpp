// The system options' loading, page switching and saving.
#include "accounts/server_settings.h"
#include "app/app_links.h"
#include "app/print_info.h"
#include "app/session.h"
#include "app/sys_parms.h"
#include "app/system_services.h"
#include "app/user_settings.h"
#include "app/window_placement.h"
#include "core/app_info.h"
#include "core/error_log.h"
#include "core/file_dialogs.h"
#include "core/ini_file.h"
#include "core/item_roles.h"
#include "core/msg_box.h"
#include "core/settings_store.h"
#include "core/text_convert.h"
#include "data/data_links.h"
#include "platform/db/db_driver.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/grid/flex_types.h"
#include "security/perm_check.h"
#include "shell/color_settings.h"
#include "shell/dlg_sys_set.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <stdexcept>

namespace {

constexpr int kSysSetRootRole = Qt::UserRole + 41; // a root node: a click on it does nothing

// Decides whether the tree gets the node "08K", whether the kitchen options are loaded and whether
// loadKitchen runs. Writing the printers per category is narrower: saveKitchen accepts 22 alone.
bool sysSetKitchenVariant() {
    return gSoftID == 21 || gSoftID == 22;
}

// A failed load of one option; its key names it in the log, never its value.
struct SysSetLoadFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Normalises a typed number before it is saved. Format 'g' with 15 digits drops trailing zeros, so
// 2.50 becomes "2.5" and 30.0 becomes "30"; from 1e15 on it writes an exponent.
QString sysSetNumberText(const QString& typed) {
    return QString::number(mdlConvert::LeadingValue(typed), 'g', 15);
}

} // namespace

// Fills the table that drives both loading and saving; nothing is read or written yet. A row joins
// store, key, encoding, control and a function giving the session's value. The encoding must fit
// the control, because Check and Index are cast to their control type without a test. Keys are the
// stored names, so a changed spelling would address another value. SaveSysSetting follows the
// order of the rows.
void dlgSysSet::buildOptions() {
    using O = Option;
    // Appended to the reminder keys, so products keep separate reminder settings: product 21 uses
    // "ShowRemind21".
    const QString id = QString::number(gSoftID);
    // For an option group the control is null and the group is passed last; loading and saving
    // look at the group first.
    auto setting = [&](const QString& key, O::Encoding e, QWidget* c, std::function<QVariant()> s,
                       QButtonGroup* g = nullptr) {
        m_options.push_back({O::Setting, key, e, c, g, std::move(s)});
    };
    auto parm = [&](const char* code, O::Encoding e, QWidget* c, std::function<QVariant()> s,
                    QButtonGroup* g = nullptr) {
        m_options.push_back({O::Parm, QString::fromLatin1(code), e, c, g, std::move(s)});
    };
    // The functions below capture these references, which means the globals themselves. They can
    // thus run after this method has returned, and they give the values of that later moment.
    UserSettingsRecord& u = gSettings;
    ParmsRecord& p = gParms;
    setting(QStringLiteral("ShowRemind") + id, O::Check, chkShowRemind, [&u] { return u.ShowRemind; });
    setting(QStringLiteral("ShowRemindMinutesFlag") + id, O::Check, chkRemindMinutes,
            [&u] { return u.ShowRemindMinutesFlag; });
    setting(QStringLiteral("RemindMinutes") + id, O::Text, txtRemindMinutes, [&u] { return u.RemindMinutes; });
    setting(QStringLiteral("ShowSysIcon"), O::Check, chkShowSysIcon, [&u] { return u.ShowSysIcon; });
    // The one option kept in the ini file, so neither helper fits and the row is added directly.
    m_options.push_back({O::Ini, QStringLiteral("DBType"), O::Index, nullptr, grpVersion,
                         [] { return gSession.DBType; }});
    setting(QStringLiteral("KeyEnter"), O::Index, nullptr, [&u] { return u.KeyEnter; }, grpEnter);
    // SaveSysSetting also stores the current page key when it reaches this row; renaming the key
    // would silently stop that.
    setting(QStringLiteral("KeyDownAppend"), O::Check, chkAllowAppend, [&u] { return u.KeyDownAppend; });
    // Trimmed: blanks around the name are dropped when it is saved, " A1 " becoming "A1".
    setting(QStringLiteral("DftCK"), O::Trimmed, cmbCK, [&u] { return u.DftCK; });
    setting(QStringLiteral("CurDept"), O::Trimmed, cmbDept, [&u] { return u.CurDept; });
    // Box 0 stands for both stock-shortage boxes; InitSetting copies its state to box 1.
    setting(QStringLiteral("AutoCKTip"), O::Check, chkAutoCKTip[0], [&u] { return u.AutoCKTip; });
    setting(QStringLiteral("DftPriceType"), O::Index, cmbDftPriceType, [&u] { return u.DftPriceType; });
    setting(QStringLiteral("PrintAfter"), O::Check, chkPrintAfter, [&u] { return u.PrintAfter; });
    setting(QStringLiteral("PrintByType"), O::Check, chkPrintByType, [&u] { return u.PrintByType; });
    setting(QStringLiteral("PrinterDftNamePre"), O::Text, cmbPrint[0], [&u] { return u.PrinterDftNamePre; });
    setting(QStringLiteral("PrinterDftNameAfter"), O::Text, cmbPrint[1], [&u] { return u.PrinterDftNameAfter; });
    setting(QStringLiteral("AutoLog"), O::Check, chkAutoLog, [&u] { return u.AutoLog; });

    parm("NeedAudit", O::Check, chkNeedAudit, [&p] { return p.NeedAudit; });
    parm("AuditSame", O::Check, chkAuditSame, [&p] { return p.AuditSame; });
    parm("AllowSameMakeOrder", O::Check, chkAllowSameMakeOrder, [&p] { return p.AllowSameMakeOrder; });
    parm("AllowFKCJZ", O::Check, chkAllowFKCJZ, [&p] { return p.AllowFKCJZ; });
    parm("AllowZeroKC", O::Check, chkAllowZeroKC, [&p] { return p.AllowZeroKC; });
    parm("THAutoCalcDD", O::Check, chkTHAutoCalcDD, [&p] { return p.THAutoCalcDD; });
    parm("AutoBuildLLD", O::Check, chkAutoBuildLLD, [&p] { return p.AutoBuildLLD; });
    // The number is turned into text with up to 15 significant digits for display, and what stands
    // in the box is then saved as typed.
    parm("Cess", O::Text, txtCess, [&p] { return QString::number(p.Cess, 'g', 15); });
    parm("OnlySeeMe", O::Check, chkOnlySeeMe, [&p] { return p.OnlySeeMe; });
    parm("YYCheck", O::Check, chkYYCheck, [&p] { return p.YYCheck; });
    parm("DelState", O::Check, chkDelState, [&p] { return p.DelState; });
    parm("PrintOne", O::Check, chkPrintOne, [&p] { return p.PrintOne; });
    parm("PrintFlagAuth", O::Check, chkPrintFlagAuth, [&p] { return p.PrintFlagAuth; });
    // This value and the next four of the department and permission options come from gSession,
    // not gParms, although they are written as parameters like the others.
    parm("UseSysUGruopDept", O::Check, chkUseSysGDept, [] { return gSession.UseSysUGruopDept; });
    parm("MergeDeptGroup", O::Check, chkMergeDeptGroup, [] { return gSession.MergeDeptGroup; });
    parm("UseDftDept", O::Check, chkUseDftDept, [] { return gSession.UseDftDept; });
    parm("OnlySeeDept", O::Check, chkOnlySeeDept, [] { return gSession.OnlySeeDept; });
    parm("OnlyOperMe", O::Check, chkOnlyOperMe, [] { return gSession.OnlyOperMe; });
    parm("PrintExec", O::Check, chkPrintExec, [&p] { return p.PrintExec; });
    parm("StrBarCodeMode", O::Text, cmbBarCodeMode, [&p] { return p.StrBarCodeMode; });
    parm("SoftVerDB", O::NumberText, txtSoftVerDB, [&p] { return p.SoftVerDB; });
    parm("SoftVerPath", O::Text, txtSoftVerPath, [&p] { return p.SoftVerPath; });
    parm("SoftVerUser", O::Text, txtSoftVerUser, [&p] { return p.SoftVerUser; });
    parm("SoftVerPwd", O::Text, txtSoftVerPwd, [&p] { return p.SoftVerPwd; });
    parm("ZDDays", O::NumberText, txtZDDays, [&p] { return p.ZDDays; });
    parm("WHDays", O::NumberText, txtWHDays, [&p] { return p.WHDays; });
    parm("UseZRDaysLY", O::Check, chkUseZRDaysLY, [&p] { return p.UseZRDaysLY; });
    parm("UseZRDaysWH", O::Check, chkUseZRDaysWH, [&p] { return p.UseZRDaysWH; });
    parm("MoneyLen", O::NumberText, txtMoneyDecimalLen, [&p] { return p.MoneyLen; });
    parm("AmountLen", O::NumberText, txtAmountDecimalLen, [&p] { return p.AmountLen; });
    parm("GoodsPriceCalcType", O::Index, nullptr, [&p] { return p.GoodsPriceCalcType; }, grpGoodsPriceCalcType);
    parm("ImgSaveMode", O::Index, nullptr, [&p] { return p.ImgSaveMode; }, grpImgSaveMode);
    parm("ServerFTP", O::Text, txtServerFTP, [&p] { return p.ServerFTP; });
    parm("ServerHTTP", O::Text, txtServerHttp, [&p] { return p.ServerHTTP; });
    parm("FtpUser", O::Text, txtFtpUser, [&p] { return p.FtpUser; });
    parm("FtpPwd", O::Text, txtFtpPwd, [&p] { return p.FtpPwd; });
    parm("ImgPath", O::Index, cmbImgPath, [&p] { return p.ImgPath; });
    parm("ServerSharePath", O::Text, txtServerSharePath, [&p] { return p.ServerSharePath; });
    // Converted to an int first, because a check option accepts nothing but 0 and 1.
    parm("UseServerShare", O::Check, chkUseServerShare,
         [&p] { return int(mdlConvert::LeadingValue(p.UseServerShare)); });
    parm("FileSaveToDB", O::Check, chkFileSaveDB, [&p] { return p.FileSaveToDB; });
}

namespace {

// Puts the session's value into the option's control; throws when the value has no place there.
void sysSetLoadOption(dlgSysSet::Option& o) {
    using O = dlgSysSet::Option;
    // The value is fetched now, not when the table was built. A value that does not fit throws
    // before the control is touched.
    const QVariant v = o.session();
    switch (o.encoding) {
    case O::Check: {
        // toInt gives 0 for text that is no number, which counts as unchecked. A number such as 2
        // or -1 throws, so it is not quietly taken for "on".
        const int n = v.toInt();
        if (n != 0 && n != 1) throw SysSetLoadFailure("check value out of range");
        static_cast<QCheckBox*>(o.control)->setChecked(n == 1);
        break;
    }
    case O::Index: {
        const int n = v.toInt();
        // button() looks up by id and returns null for an unknown one: KeyEnter has the ids 0 to
        // 3, so a 4 is refused. Checking a button clears the others of its exclusive group.
        if (o.group) {
            QAbstractButton* b = o.group->button(n);
            if (!b) throw SysSetLoadFailure("option index out of range");
            b->setChecked(true);
        } else {
            auto* combo = static_cast<QComboBox*>(o.control);
            // The items must already be in the list; against an empty list any index fails. With
            // the four entries of cmbDftPriceType, 0 to 3 are accepted.
            if (n < 0 || n >= combo->count()) throw SysSetLoadFailure("list index out of range");
            combo->setCurrentIndex(n);
        }
        break;
    }
    case O::Text:
    case O::NumberText:
    case O::Trimmed:
        if (auto* edit = qobject_cast<QLineEdit*>(o.control))
            edit->setText(v.toString());
        else if (auto* combo = qobject_cast<QComboBox*>(o.control)) {
            // An editable list takes any text, including one that is not among its items.
            if (combo->isEditable())
                combo->setEditText(v.toString());
            else
                combo->setCurrentText(v.toString());
        }
        break;
    }
    // Reached only if nothing threw. Saving skips options without this mark, which protects a
    // stored value that could not be shown.
    o.loaded = true;
}

} // namespace

// Counterpart of sysSetLoadOption: turns the control's state back into the value to store. An
// invalid QVariant tells SaveSysSetting to leave the stored value alone.
QVariant dlgSysSet::SavedValue(const Option& o) {
    auto text = [&] {
        if (auto* edit = qobject_cast<QLineEdit*>(o.control)) return edit->text();
        if (auto* combo = qobject_cast<QComboBox*>(o.control)) return combo->currentText();
        return QString();
    };
    switch (o.encoding) {
    case Option::Check:
        return static_cast<QCheckBox*>(o.control)->isChecked() ? 1 : 0;
    case Option::Index:
        if (o.group) {
            // Without a checked button the id is -1. Passing that on would store an index that the
            // next load refuses.
            const int n = o.group->checkedId();
            return n < 0 ? QVariant() : QVariant(n);
        }
        return static_cast<QComboBox*>(o.control)->currentIndex();
    case Option::Text:
        return text();
    case Option::NumberText:
        return sysSetNumberText(text());
    case Option::Trimmed:
        return text().trimmed();
    }
    return {};
}

// To choose the page opened, call this before the first show: InitSetting takes the key from the
// stored settings, not from mstrCurSysKey, which is why a key given here is stored at once.
void dlgSysSet::Init(const QString& key) {
    if (!key.isEmpty()) {
        mstrCurSysKey = key;
        mdlReg::SaveRegSetting(QStringLiteral("SysKey"), key);
    } else {
        mstrCurSysKey = mdlReg::GetRegSetting(QStringLiteral("SysKey"), QString()).toString();
    }
}

void dlgSysSet::SetParm(bool, const QString& key) {
    mstrCurSysKey = key;
}

// Loading comes before the base handler, so the position and the page are set first. After a
// refusal the show still completes, and the queued close then ends it.
void dlgSysSet::showEvent(QShowEvent* event) {
    if (!m_loaded) FormLoad();
    QDialog::showEvent(event);
}

bool dlgSysSet::FormLoad() {
    if (m_loaded) return !m_refused;
    // Set before anything is loaded: a second call returns the first outcome, and a load that
    // failed midway is not repeated. Running the body twice would add the list items below a
    // second time.
    m_loaded = true;
    try {
        // The fixed lists are filled before InitSetting, since cmbDftPriceType and cmbImgPath are
        // loaded by index and an index is checked against the number of items.
        for (const char* format : {"FFWWWWWNNNNNC", "FFWWWWWEEEEEC", "FWWWWWWNNNNNC", "FFWWWWWNNNNNEEEEEC",
                                   "FFWWWWWEEEEENNNNNC"})
            cmbBarCodeMode->addItem(QString::fromLatin1(format));
        for (const char16_t* c : {u"缺省售价", u"价格1", u"价格2", u"最近客户售价"})
            cmbDftPriceType->addItem(QString::fromUtf16(c));
        for (const char16_t* c : {u"材料类别", u"姓名/材料类别", u"姓名_出生日期", u"ID/材料类别", u"材料类别/ID"})
            cmbImgPath->addItem(QString::fromUtf16(c));
        frameSoftVer->hide();
        mdlColor::InitSetting(*grdColor);
        mdlColor::SetPreviewBackColor(*grdColor, gColorBack[10]);
        InitSetting();
        mdlReg::LoadFormPos(*this);
        mdlSystem::LoadFontSizeList(cmbFontSize);
        cmbFontSize->setEditText(mdlReg::GetRegSetting(QStringLiteral("grdFontSize"), 14).toString());
        // Set after the stored size has been read. If an exception came earlier, Apply leaves
        // grdFontSize alone instead of writing whatever the box holds.
        m_fontLoaded = true;
    } catch (const std::exception& e) {
        mdlFile::WriteErrorLog(this, QStringLiteral("Form_Load"), QString(), QString::fromUtf8(e.what()));
    }
    // Stands after the catch, so the frame is hidden even when loading failed.
    frameFileServer->hide();
    // Either denial refuses the user. The pages are already loaded by now, so m_refused is what
    // keeps Apply and closeEvent from writing anything.
    if (mdlSystem::IsOperDenied(1249, 1) || mdlSystem::IsOperDenied(1073, 1)) {
        m_refused = true;
        MsgBox(QStringLiteral("您没有权限执行此项操作，只有管理员才有此权限！在【文件】-【操作员管理】或【用户管理】"
                              "可以设置权限管理！"),
               vbExclamation, mdlApp::AppTitle());
        // FormLoad normally runs inside showEvent; the zero timer puts the close off until control
        // is back in the event loop and the show has finished.
        QTimer::singleShot(0, this, [this] { close(); });
        return false;
    }
    mdlReg::ApplyFormLan(*this, objectName(), windowTitle());
    return true;
}

// Builds two root nodes with the pages beneath them. A node carries its page key and a flag
// marking roots; child keys must equal those in m_pages, otherwise a click finds no page. Clearing
// first makes a repeated call harmless.
void dlgSysSet::buildTree() {
    treeNavigate->clear();
    // Without a parent the node becomes a top-level entry and is flagged as root. Nodes appear in
    // the order they are created under their parent.
    auto node = [this](QTreeWidgetItem* parent, const QString& key, const QString& text) {
        auto* n = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(treeNavigate);
        n->setText(0, text);
        n->setData(0, vb::kNodeKeyRole, key);
        n->setData(0, kSysSetRootRole, parent == nullptr);
        return n;
    };
    QTreeWidgetItem* general = node(nullptr, QStringLiteral("0K"), QStringLiteral("常规选项"));
    node(general, QStringLiteral("01K"), QStringLiteral("进销存设置"));
    node(general, QStringLiteral("04K"), QStringLiteral("操作设置"));
    node(general, QStringLiteral("02K"), QStringLiteral("文件设置"));
    node(general, QStringLiteral("03K"), QStringLiteral("颜色设置"));
    QTreeWidgetItem* advanced = node(nullptr, QStringLiteral("1K"), QStringLiteral("高级选项"));
    node(advanced, QStringLiteral("07K"), QStringLiteral("版本设置"));
    if (sysSetKitchenVariant()) node(advanced, QStringLiteral("08K"), QStringLiteral("打印设置"));
    node(general, QStringLiteral("09K"), QStringLiteral("提醒设置"));
    general->setExpanded(true);
    advanced->setExpanded(true);
}

// Puts stored values into the controls in a fixed order: reminders, tree and page, folders,
// connection fields, the two name lists, the other options, then the kitchen page. The lists come
// before the options so that a saved text is set last. FormLoad catches what escapes from here.
void dlgSysSet::InitSetting() {
    mdlSystem::ReadDefaultPrinters(); // start-up leaves it until after the login
    // Each option has its own try, so one bad value costs that option alone. A stored KeyEnter of
    // 7, say, matches no button: it is logged, the group stays as it was, and Apply leaves the 7
    // in place.
    auto loadWhere = [this](const std::function<bool(const Option&)>& which) {
        for (Option& o : m_options) {
            if (!which(o)) continue;
            try {
                sysSetLoadOption(o);
            } catch (const std::exception& e) {
                // The option keeps its stored value: Apply writes only what was loaded.
                mdlFile::WriteErrorLog(this, QStringLiteral("InitSetting"), QStringLiteral("ndParent"),
                                       o.key + QStringLiteral(": ") + QString::fromUtf8(e.what()));
            }
        }
    };
    // The list's array lives as long as this variable. The copy captured by isKitchen shares that
    // array, so isKitchen must not be kept beyond this method.
    const auto kitchenKeys = {QStringLiteral("PrintAfter"), QStringLiteral("PrintByType"),
                              QStringLiteral("PrinterDftNamePre"), QStringLiteral("PrinterDftNameAfter")};
    auto isKitchen = [kitchenKeys](const Option& o) {
        return std::find(kitchenKeys.begin(), kitchenKeys.end(), o.key) != kitchenKeys.end();
    };
    // The reminder options first, as the page key and the tree depend on nothing else.
    loadWhere([&](const Option& o) { return o.control == chkShowRemind || o.control == chkRemindMinutes ||
                                            o.control == txtRemindMinutes; });
    mstrCurSysKey = mdlReg::GetRegSetting(QStringLiteral("SysKey"), QStringLiteral("01K")).toString();
    buildTree();
    // Root nodes do not count as a match. A stored "08K" finds nothing in a product without a
    // kitchen page, and the second search then falls back to "01K".
    QTreeWidgetItem* shown = nullptr;
    for (QTreeWidgetItemIterator it(treeNavigate); *it; ++it)
        if (!(*it)->data(0, kSysSetRootRole).toBool() &&
            (*it)->data(0, vb::kNodeKeyRole).toString() == mstrCurSysKey)
            shown = *it;
    // A key naming no node opens the first page.
    if (!shown)
        for (QTreeWidgetItemIterator it(treeNavigate); *it; ++it)
            if ((*it)->data(0, vb::kNodeKeyRole).toString() == QLatin1String("01K")) shown = *it;
    if (shown) {
        treeNavigate->setCurrentItem(shown);
        // Called directly, since selecting a node in code does not emit itemClicked. It also sets
        // mstrCurSysKey to the page really shown, which matters after the fallback.
        treeNavigate_NodeClick(shown);
    }
    loadFilePaths();
    // The connection fields come from the session; the server from the run-information file.
    QString server = QStringLiteral("127.0.0.1");
    // The preset value serves twice: as the default when the entry is absent and as the result
    // when there is no ini file.
    if (gSysIni)
        server = gSysIni->ReadStringEx(QStringLiteral("DBSet"), QStringLiteral("DBSource"), server).toString();
    txtServer->setText(server);
    txtDBName->setText(gSession.DBProj);
    txtUserName->setText(gSession.DBUser);
    txtPwd->setText(gSession.DBPwd);
    // The link may be unset, and a failure is just logged. Both boxes are editable, so they still
    // take their saved texts in the pass below.
    if (mdlLinks::Data().loadCmbList) {
        try {
            mdlLinks::Data().loadCmbList(*cmbCK, QStringLiteral("CKSet"), true);
            mdlLinks::Data().loadCmbList(*cmbDept, QStringLiteral("DepartMent"), true);
        } catch (const std::exception& e) {
            mdlFile::WriteErrorLog(this, QStringLiteral("InitSetting"), QStringLiteral("ndParent"),
                                   QString::fromUtf8(e.what()));
        }
    }
    // Second pass, for the rest. The reminder options are left out by control, not just by their
    // loaded mark, so one that failed in the first pass is not tried and logged again.
    loadWhere([&](const Option& o) {
        return !o.loaded && !(isKitchen(o) && !sysSetKitchenVariant()) && o.control != chkShowRemind &&
               o.control != chkRemindMinutes && o.control != txtRemindMinutes;
    });
    // Without its page the kitchen printing keeps the controls' initial values, and Apply writes them.
    if (!sysSetKitchenVariant())
        for (Option& o : m_options)
            if (isKitchen(o)) o.loaded = true;
    // setChecked does not emit clicked, so the mirroring connection did not run while loading and
    // the state is copied here.
    chkAutoCKTip[1]->setChecked(chkAutoCKTip[0]->isChecked());
    // Called even though loading usually toggles a button: if DBType could not be loaded, no
    // signal came, and this hides the connection fields.
    optVersion_Click();
    // Comes after the options because it reads chkPrintAfter to decide whether the category frame
    // shows.
    if (sysSetKitchenVariant()) loadKitchen();
    mdlReg::ApplyFormLan(*treeNavigate, objectName() + treeNavigate->objectName(),
                         QStringLiteral("系统选项-操作导航"));
}

// Switches page, caption and current key together or not at all. Null, a root node and a key
// without a page leave everything unchanged. The key reaches the stored settings on Apply.
void dlgSysSet::treeNavigate_NodeClick(QTreeWidgetItem* node) {
    if (!node || node->data(0, kSysSetRootRole).toBool()) return;
    const QString key = node->data(0, vb::kNodeKeyRole).toString();
    const int page = PageOf(key);
    if (page < 0) return;
    TabMain->setCurrentIndex(page);
    lblCaption->setText(node->text(0));
    mstrCurSysKey = key;
}

// Shows the seven default folders from gSettings, one per row. The row data keeps the setting's
// key, which grdFilePath_CellButtonClick needs to store a new folder.
void dlgSysSet::loadFilePaths() {
    const UserSettingsRecord& s = gSettings;
    // The folder is held by reference into gSettings; the table is used within this call only, so
    // no copy is needed.
    const struct {
        const char16_t* caption;
        const char* setting;
        const QString& folder;
    } rows[] = {{u"帐套目录", "DftPathWork", s.DftPathWork},   {u"照片文件", "DftPathPhoto", s.DftPathPhoto},
                {u"价格文件", "DftPathMtl", s.DftPathMtl},     {u"报表文件", "DftPathRpt", s.DftPathRpt},
                {u"备份文件", "DftPathBackup", s.DftPathBackup}, {u"日志文件", "DftPathLog", s.DftPathLog},
                {u"输出文件", "DftPathOutput", s.DftPathOutput}};
    // Cuts the grid back to its heading, so a second call replaces the rows instead of doubling
    // them.
    grdFilePath->SetRows(grdFilePath->FixedRows());
    for (const auto& r : rows) {
        // The old row count is the index of the row about to be added: with one heading row the
        // folders take rows 1 to 7.
        const int row = grdFilePath->Rows();
        grdFilePath->SetRows(row + 1);
        grdFilePath->SetTextMatrix(row, 0, QString::fromUtf16(r.caption));
        grdFilePath->SetTextMatrix(row, 1, r.folder);
        grdFilePath->SetRowData(row, QString::fromLatin1(r.setting));
    }
}

void dlgSysSet::grdFilePath_CellButtonClick(int row, int col) {
    if (grdFilePath->ColKey(col) != QLatin1String("FilePath")) return;
    const QString current = grdFilePath->TextMatrix(row, col);
    const QString picked = mdlFile::BrowseForFolderEx(this, current);
    // An empty result or an unchanged folder leaves both grid and settings as they are.
    if (picked.isEmpty() || picked == current) return;
    grdFilePath->SetTextMatrix(row, col, picked);
    // The cell may still be open for editing, and its text box would go on showing the old path,
    // so it gets the new one too.
    if (QWidget* editor = grdFilePath->EditWindow())
        if (auto* line = editor->findChild<QLineEdit*>()) line->setText(picked);
    // Saved at once: a folder picked survives Cancel.
    mdlReg::SaveRegSetting(grdFilePath->RowData(row).toString(), picked);
}

void dlgSysSet::loadKitchen() {
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    for (QComboBox* box : cmbPrint) {
        const QString chosen = box->currentText();
        box->clear();
        box->addItems(printers);
        box->setCurrentText(chosen);
    }
    // Needed because the toggled connection stays silent when the stored state equals the box's
    // initial one.
    framePrintByType->setVisible(!chkPrintAfter->isChecked());
    grdPrint->SetCols(4);
    grdPrint->SetFixedRows(1);
    grdPrint->SetFixedCols(0);
    grdPrint->SetRows(1);
    const char* keys[] = {"ID", "Code", "Name", "DftPrint"};
    const char16_t* heads[] = {u"ID", u"编码", u"类别", u"打印机"};
    for (int c = 0; c < 4; ++c) {
        grdPrint->SetColKey(c, QString::fromLatin1(keys[c]));
        grdPrint->SetTextMatrix(0, c, QString::fromUtf16(heads[c]));
    }
    // Hidden but needed: saveKitchen takes the ID from column 0 for its Where clause.
    grdPrint->SetColHidden(0, true);
    grdPrint->SetColComboList(3, printers.join(QLatin1Char('|')));
    grdPrint->SetEditable(2);
    auto db = gSession.DbConn;
    // Without a connection the grid keeps its heading alone, and m_kitchenLoaded stays false.
    if (!db) return;
    try {
        auto rs = db->OpenRecordsetP(QStringLiteral("Select * From Pub_CJGroup Order By OrderNo"), {});
        if (!rs) return;
        const QString dft = gPrint.GetDftPrintName();
        for (; !rs->EOF_(); rs->MoveNext()) {
            const int row = grdPrint->Rows();
            grdPrint->SetRows(row + 1);
            grdPrint->SetTextMatrix(row, 0, rs->Value(QStringLiteral("ID")).toString());
            grdPrint->SetTextMatrix(row, 1, rs->Value(QStringLiteral("Code")).toString());
            grdPrint->SetTextMatrix(row, 2, rs->Value(QStringLiteral("Name")).toString());
            const QString printer = rs->Value(QStringLiteral("DftPrint")).toString();
            // A category without a printer shows the default one. saveKitchen stores the text
            // shown, so after an Apply in product 22 that default is the category's own printer.
            grdPrint->SetTextMatrix(row, 3, printer.isEmpty() ? dft : printer);
        }
        // Set after the last row, so a read that breaks off leaves it false and saveKitchen writes
        // nothing from a half-filled grid.
        m_kitchenLoaded = true;
    } catch (const std::exception& e) {
        mdlFile::WriteErrorLog(this, QStringLiteral("InitSetting"), QStringLiteral("ndParent"),
                               QString::fromUtf8(e.what()));
    }
}

// Runs inside the transaction of SaveSysSetting. A failed update raises, which also ends the
// writing of colours and parameters; it must not swallow errors of its own.
void dlgSysSet::saveKitchen() {
    if (gSoftID != 22 || !m_kitchenLoaded || !gSession.DbConn) return;
    for (int r = grdPrint->FixedRows(); r < grdPrint->Rows(); ++r)
        if (!gSession.DbConn->ExecuteP(QStringLiteral("Update Pub_CJGroup Set DftPrint=? Where ID=?"),
                                       {grdPrint->TextMatrix(r, 3), grdPrint->TextMatrix(r, 0).toInt()}))
            vdb::RaiseDbError(*gSession.DbConn);
}

bool dlgSysSet::SaveSysSetting() {
    // The user settings and the edition first, then the parameters in one transaction; a failed
    // parameter write is logged and ends the saving there.
    for (const Option& o : m_options) {
        if (o.store == Option::Parm || !o.loaded) continue;
        const QVariant v = SavedValue(o);
        // Nothing chosen in an option group: the stored value stays.
        if (!v.isValid()) continue;
        if (o.store == Option::Ini) {
            if (gSysIni) gSysIni->WriteString(QStringLiteral("DBSet"), o.key, v.toString());
        } else {
            // Text and Trimmed values are stored as text, the other encodings as an int: a checked
            // box is written as 1, RemindMinutes as typed.
            mdlReg::SaveRegSetting(o.key, o.encoding == Option::Text || o.encoding == Option::Trimmed
                                              ? v
                                              : QVariant(v.toInt()));
        }
        // The page last shown is stored at this point of the order, and just when KeyDownAppend
        // itself was loaded.
        if (o.key == QLatin1String("KeyDownAppend")) mdlReg::SaveRegSetting(QStringLiteral("SysKey"), mstrCurSysKey);
    }
    // Taken before the first parameter write, so that after a failure the cache can be put back
    // and does not keep values the database has dropped.
    const QHash<QString, QString> cacheBefore = gParmCache;
    try {
        if (gSession.DbConn) {
            // Colours, parameters and kitchen printers succeed or fail together. The calls report
            // failure by returning false; raising turns that into the exception that leaves the
            // transaction. The settings and the edition written above are outside it and stay.
            // Without a connection this part is skipped.
            vdb::RunInTransaction(*gSession.DbConn, [&] {
                if (!mdlColor::SaveColorSetting(*grdColor)) vdb::RaiseDbError(*gSession.DbConn);
                for (const Option& o : m_options) {
                    if (o.store != Option::Parm || !o.loaded) continue;
                    const QVariant v = SavedValue(o);
                    if (!v.isValid()) continue;
                    if (!mdlSystem::WriteParmValue(o.key, v.toString())) vdb::RaiseDbError(*gSession.DbConn);
                }
                saveKitchen();
            });
        }
    } catch (...) {
        gParmCache = cacheBefore;
        // Only the engine's code: its text may quote a value, and some parameters are passwords.
        const QString code = gSession.DbConn && gSession.DbConn->Driver() ? gSession.DbConn->Driver()->lastCode
                                                                          : QString();
        mdlFile::WriteErrorLog(this, QStringLiteral("SaveSysSetting"), QStringLiteral("ndParent"),
                               QStringLiteral("系统参数写入失败，数据库错误代码：") + code);
        return false;
    }
    // Done after the transaction has ended, so the reload meets the values just written. On a
    // failure this is not reached.
    mdlSystem::LoadSysSetting();
    mdlSystem::LoadSysParms();
    // Pending events run here, so another handler may start before Apply has finished.
    QApplication::processEvents();
    return true;
}

// Writes in this order: server connection, then settings and parameters, then the font size.
// DBType is put back after the first step, while the edition chosen on the page goes to the ini
// file through the option table.
bool dlgSysSet::Apply() {
    if (m_refused || !m_loaded) return false;
    // The running session keeps its edition: a new one takes effect at the next start.
    const int edition = gSession.DBType;
    mdlSystem::SaveServerSettings(txtServer->text(), txtUserName->text(), txtPwd->text(), txtDBName->text());
    gSession.DBType = edition;
    // The result is dropped on purpose of the flow here: a failure is already logged, and the font
    // size and ModalResult are still set.
    SaveSysSetting();
    if (m_fontLoaded) mdlReg::SaveRegSetting(QStringLiteral("grdFontSize"), cmbFontSize->currentText());
    IsChangeColor = false;
    ModalResult = 1;
    return true;
}

void dlgSysSet::cmdApply_Click() {
    Apply();
}

// Closes whatever Apply returned, so a failed parameter write does not keep the window open.
void dlgSysSet::cmdOK_Click() {
    Apply();
    close();
}

void dlgSysSet::cmdCancel_Click() {
    // Overwrites the 1 of an earlier Apply: Apply followed by Cancel ends with 2, although the
    // values were written.
    ModalResult = 2;
    close();
}

void dlgSysSet::closeEvent(QCloseEvent* event) {
    // A refused user's window must not change the stored position.
    if (m_loaded && !m_refused) mdlReg::SaveFormPos(*this);
    QDialog::closeEvent(event);
}

// Button 1 is the network edition. With button 0, or with none checked, the connection fields and
// the test button are hidden, yet Apply still passes the fields' texts on.
void dlgSysSet::optVersion_Click() {
    const bool network = optVersion[1]->isChecked();
    frameConnect->setVisible(network);
    cmdTest->setVisible(network);
}

void dlgSysSet::cmdTest_Click() {
    // Uses the texts as they stand in the boxes, so a connection can be tried before Apply stores
    // it.
    mdlSystem::TestServerConnection(txtServer->text(), txtUserName->text(), txtPwd->text(), txtDBName->text(), true);
}

void dlgSysSet::cmdSetBackColor_Click() {
    const QColor start = vgrid::OleColorToQColor(quint32(mdlColor::PreviewBackColor(*grdColor)));
    const std::optional<qint32> picked = mdlColor::AskColor(start, QStringLiteral("背景颜色"));
    // No value means no colour was picked; nothing has changed by then.
    if (!picked) return;
    IsChangeColor = true;
    // The global entry changes at once, not on Apply. It is the same entry FormLoad uses for the
    // preview, so both must stay in step.
    gColorBack[10] = *picked;
    mdlColor::SetPreviewBackColor(*grdColor, *picked);
    cmdApply->setEnabled(true);
}

void dlgSysSet::cmdResetColor_Click() {
    // Works on the same grid that SaveSysSetting later passes to SaveColorSetting.
    mdlColor::ResetColorSetting(*grdColor);
    cmdApply->setEnabled(true);
}
