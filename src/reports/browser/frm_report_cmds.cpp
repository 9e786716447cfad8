// The report window's commands: the top toolbar and its drop-down menus (date presets, layouts,
// templates, reminder days, the day start), the popup menus of the tree and the grid, and the
// recalculation of executed amounts.
#include "reports/browser/frm_report.h"

#include "app/busy_cursor.h"
#include "app/main_window_link.h"
#include "app/session.h"
#include "app/soft_parm.h"
#include "core/dates.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/input_box.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "core/settings_store.h"
#include "core/text_convert.h"
#include "data/dlg_grid_set.h"
#include "data/dlg_input.h"
#include "data/dlg_type_set.h"
#include "data/grid_source.h"
#include "data/grid_style.h"
#include "data/tree_index.h"
#include "media/draw_attach.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"
#include "records/equip/equip_stats.h"
#include "records/input/doc_open.h"
#include "records/records_links.h"
#include "security/perm_check.h"
#include "shell/shell_links.h"
#include "stock/order_derived.h"
#include "stock/order_header.h"
#include "stock/order_save.h"
#include "stock/order_save_service.h"

#include <QComboBox>
#include <QCursor>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace mdlRpt {

// Each preset picks a start and an exclusive boundary, and the last step moves that boundary back
// one second to give the end. With today 2024-05-15 and dayStart "08:00:00", "DayPre" starts at
// 05-14 08:00:00, has the boundary 05-15 08:00:00 and ends at 05-15 07:59:59. For an unknown key
// both outputs keep the values they came in with.
bool PresetRange(const QString& key, const QDate& today, const QString& dayStart, QDateTime& start,
                 QDateTime& end) {
    // A dayStart that does not parse, such as an empty text or "08:00" without seconds, counts as
    // midnight, so a bad setting does not stop the presets.
    const QTime dts = QTime::fromString(dayStart.trimmed(), QStringLiteral("HH:mm:ss")).isValid()
                          ? QTime::fromString(dayStart.trimmed(), QStringLiteral("HH:mm:ss"))
                          : QTime(0, 0);
    const QDate T = today;
    auto at = [&](const QDate& d) { return QDateTime(d, dts); };
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Sunday belongs to the week that began
    // six days earlier: 2024-05-19 gives Monday 2024-05-13.
    const QDate monday = T.addDays(-(T.dayOfWeek() - 1));
    const QString k = key.toLower();
    // The default boundary is the start of tomorrow's business day. Branches that leave it alone
    // run to the end of today; those for a closed period must set their own.
    QDateTime endBoundary = at(T.addDays(1));
    if (k == QLatin1String("daycur")) {
        start = at(T);
    } else if (k == QLatin1String("daypre")) {
        start = at(T.addDays(-1));
        endBoundary = at(T);
    } else if (k == QLatin1String("dayprepre")) {
        start = at(T.addDays(-2));
        endBoundary = at(T.addDays(-1));
    } else if (k == QLatin1String("daythree")) {
        // Today counts as one of the three days, so the start lies two days back. The rolling week
        // below counts the same way, with six days back for seven days.
        start = at(T.addDays(-2));
    } else if (k == QLatin1String("week")) {
        start = at(T.addDays(-6));
    } else if (k == QLatin1String("lastweek")) {
        // The calendar week is cut at midnight and not at dayStart: on Wednesday 2024-05-15 it
        // runs from Monday 05-06 00:00:00 to Sunday 05-12 23:59:59.
        start = QDateTime(monday.addDays(-7), QTime(0, 0));
        endBoundary = QDateTime(monday, QTime(0, 0));
    } else if (k == QLatin1String("thisweek")) {
        start = QDateTime(monday, QTime(0, 0));
    } else if (k == QLatin1String("monthcur")) {
        start = at(QDate(T.year(), T.month(), 1));
    } else if (k == QLatin1String("monthone")) {
        // Going back from the first of the month avoids the shortening that addMonths applies to
        // days such as the 31st, and it crosses the year by itself: in January 2024 the start is
        // 2023-12-01.
        const QDate first(T.year(), T.month(), 1);
        start = at(first.addMonths(-1));
        endBoundary = at(first);
    } else if (k == QLatin1String("halfyear")) {
        // Both half-year presets cover the full half of the current year whatever today is, so the
        // end can lie in the future.
        start = at(QDate(T.year(), 1, 1));
        endBoundary = at(QDate(T.year(), 7, 1));
    } else if (k == QLatin1String("halfyearnext")) {
        start = at(QDate(T.year(), 7, 1));
        endBoundary = at(QDate(T.year() + 1, 1, 1));
    } else if (k == QLatin1String("year")) {
        start = at(QDate(T.year(), 1, 1));
    } else if (k == QLatin1String("alldate")) {
        // A fixed start date stands for the beginning of the accounts; rows dated before 2000 fall
        // outside this preset.
        start = at(QDate(2000, 1, 1));
    } else {
        // Callers use this result to tell date presets from other menu keys. "MonthThree" also
        // ends here, as it has no branch.
        return false;
    }
    end = endBoundary.addSecs(-1);
    return true;
}

} // namespace mdlRpt

namespace {

// One menu or button entry: a UTF-8 caption and a plain ASCII key. Besides the date presets it
// serves the other drop-down menus and the page buttons.
struct PresetItem {
    const char* caption;
    const char* key;
};
// addTopButtons picks these entries by position, 0 to 13, so an added or removed entry needs a
// change there too. The mixed case of the keys does not matter, because they are lowered before
// they are compared.
const PresetItem kPresets[] = {
    {"当日报表", "DayCur"},   {"昨天报表", "DayPre"},       {"前天报表", "DayPrePre"},
    {"最近3天", "DayThree"},  {"最近一周", "Week"},         {"上周报表", "lastweek"},
    {"本周至今", "thisweek"}, {"本月至今", "MonthCur"},     {"上月报表", "MonthOne"},
    {"本季度", "MonthThree"}, {"本年度上半年", "HalfYear"}, {"本年度下半年", "halfyearnext"},
    {"本年至今", "Year"},     {"建账至今", "AllDate"},
};

// Tells which condition frames own a start and end picker. It is also the guard in front of
// indexing dtpStart and dtpEnd, since it turns down -1, the value of m_conType when no frame is
// set.
bool hasDatePickers(int conType) {
    return conType == 0 || conType == 2 || conType == 3 || conType == 4;
}

// When a runModal hook is installed, it gets the dialog in place of exec. No result code comes
// back either way, so a caller has to read the outcome from the dialog itself, as setDayStart does
// with mRet.
void runModal(QDialog& d) {
    if (const auto& run = mdlLinks::Records().runModal)
        run(d);
    else
        d.exec();
}

} // namespace

// Fills the top toolbar and puts the page buttons into tbrPage. Both toolbars must exist already,
// and the page size controls must be in tbrPage, because the page buttons are placed in front of
// its first action.
void frmReport::addTopButtons() {
    // Adds one button with its optional menu. The key is captured by value in the connections
    // because the parameters are gone by the time of a click. The button handler gets the key in
    // lower case, the menu handler gets it as written and lowers it itself.
    auto addKey = [this](const QString& key, const QString& caption, const QString& tip,
                         std::initializer_list<PresetItem> items) {
        QAction* a = tbrTop->addAction(caption);
        a->setObjectName(QStringLiteral("tbrTop_") + key.toLower());
        a->setData(key);
        a->setToolTip(tip.isEmpty() ? caption : tip);
        connect(a, &QAction::triggered, this, [this, key] { tbrTop_ButtonClick(key.toLower()); });
        if (items.size() == 0) return;
        auto* menu = new QMenu(tbrTop);
        menu->setObjectName(QStringLiteral("mnu_") + key.toLower());
        for (const PresetItem& item : items) {
            QAction* m = menu->addAction(QString::fromUtf8(item.caption));
            const QString itemKey = QLatin1String(item.key);
            m->setObjectName(QStringLiteral("mnu_") + itemKey.toLower());
            m->setData(itemKey);
            // The quarter item is kept but neither shown nor served.
            if (itemKey == QLatin1String("MonthThree")) {
                // The item is left without a connection as well as hidden, since PresetRange would
                // not know its key.
                m->setVisible(false);
                continue;
            }
            connect(m, &QAction::triggered, this, [this, itemKey] { tbrTop_ButtonMenuClick(itemKey); });
        }
        // The toolbar has a widget for the action only after addAction, so the popup mode can be
        // set only now. MenuButtonPopup keeps the two parts apart: the button itself still
        // triggers its own command, and the arrow opens the menu.
        a->setMenu(menu);
        if (auto* b = qobject_cast<QToolButton*>(tbrTop->widgetForAction(a)))
            b->setPopupMode(QToolButton::MenuButtonPopup);
    };
    addKey(QStringLiteral("Add"), QStringLiteral("增加"), {}, {});
    addKey(QStringLiteral("Delete"), QStringLiteral("删除"), {}, {});
    addKey(QStringLiteral("Find"), QStringLiteral("查询"), QStringLiteral("查询"),
           {kPresets[0], kPresets[1], kPresets[2], kPresets[3], kPresets[4], kPresets[5], kPresets[6],
            kPresets[7], kPresets[8], kPresets[9], kPresets[10], kPresets[11], kPresets[12], kPresets[13]});
    addKey(QStringLiteral("Pre"), QStringLiteral("前页"), {}, {});
    addKey(QStringLiteral("Next"), QStringLiteral("下页"), {}, {});
    addKey(QStringLiteral("Last"), QStringLiteral("末页"), {}, {});
    tbrTop->addSeparator()->setObjectName(QStringLiteral("impSep"));
    addKey(QStringLiteral("Export"), QStringLiteral("导出"), QStringLiteral("导出到Excel"),
           {{"导出所有网格样式", "ExpAll"}});
    addKey(QStringLiteral("PrintPreview"), QStringLiteral("打印"), {}, {{"报表设置", "RptDesign"}});
    addKey(QStringLiteral("Set"), QStringLiteral("设置"), {},
           {{"设置缺省报表", "dftrpt"}, {"设置提前提醒天数", "settipdays"}, {"设置班次时间", "setbc"}});
    addKey(QStringLiteral("Exit"), QStringLiteral("退出"), QStringLiteral("Exit"), {});

    // The page toolbar's buttons come before the page size.
    QAction* before = tbrPage->actions().value(0);
    const PresetItem pages[] = {{"首页", "First"}, {"前页", "Pre"}, {"后页", "Next"}, {"末页", "Last"}};
    const char* tips[] = {"跳转到首项", "跳转到前项", "跳转到下项", "跳转到最后项"};
    // Each button goes in front of the same action, so they end up in the order of the array. The
    // tips array is read with the same index and must keep the same order and length.
    for (int i = 0; i < 4; ++i) {
        auto* a = new QAction(QString::fromUtf8(pages[i].caption), tbrPage);
        const QString key = QLatin1String(pages[i].key);
        a->setObjectName(QStringLiteral("tbrPage_") + key);
        a->setToolTip(QString::fromUtf8(tips[i]));
        tbrPage->insertAction(before, a);
        connect(a, &QAction::triggered, this, [this, key] { tbrPage_ButtonClick(key); });
    }
    // Inserted last and before the same action, the separator lands between the four buttons and
    // the page size.
    tbrPage->insertSeparator(before)->setObjectName(QStringLiteral("sep1"));
}

// Runs the command of a top button. Errors raised by a command end in the ErrorBlock and do not
// reach Qt's signal dispatch.
void frmReport::tbrTop_ButtonClick(const QString& key) {
    ErrorBlock("frmReport", "tbrTop_ButtonClick", {}, [&] {
        const QString k = key.toLower();
        if (k == QLatin1String("find")) {
            QTreeWidgetItem* node = treeGroup->currentItem();
            // A node with children is a group and has no report to run. The check applies only
            // while the tree is shown; with no current node the report in m_id runs.
            if (m_showNav && node && node->childCount() > 0) {
                MsgBox(QStringLiteral("请选择 要查询的报表！"), vbExclamation);
                return;
            }
            // LoadRsToGrid takes its argument by reference, so it gets a copy and m_id cannot be
            // changed through it.
            long id = m_id;
            LoadRsToGrid(id);
        } else if (k == QLatin1String("export")) {
            if (const auto& exportGrid = mdlLinks::Records().exportGrid)
                exportGrid(this, grdPage, windowTitle());
            else
                NotAvailableMsg(QStringLiteral("导出"));
        } else if (k == QLatin1String("set")) {
            // The dialog is shown without blocking and outlives this call, so it is created on the
            // heap and deletes itself on closing.
            auto* d = new dlgTypeSet(mdlMainWnd::Owner());
            d->setAttribute(Qt::WA_DeleteOnClose);
            d->InitEx(28, QString());
            d->show();
        } else if (k == QLatin1String("printpreview")) {
            ProcPrintPreview(0);
        } else if (k == QLatin1String("exit") || k == QLatin1String("close")) {
            close();
        }
    });
}

// Puts the preset's range into the pickers of the current condition frame and runs the report at
// once. A report whose frame has no pickers still runs, with its own conditions. The pickers keep
// the new range even when a group node then stops the run.
void frmReport::applyPreset(const QString& key) {
    QDateTime start, end;
    if (!mdlRpt::PresetRange(key, mdlSystem::Today(), m_dayStart, start, end)) return;
    // The order of the tests matters: hasDatePickers has to come first, because m_conType may be
    // -1 and would then index outside the vectors.
    if (hasDatePickers(m_conType) && dtpStart[m_conType] && dtpEnd[m_conType]) {
        dtpStart[m_conType]->setDateTime(start);
        dtpEnd[m_conType]->setDateTime(end);
    }
    QTreeWidgetItem* node = treeGroup->currentItem();
    if (node && node->childCount() > 0) {
        MsgBox(QStringLiteral("请选择 要查询的报表！"), vbExclamation);
        return;
    }
    long id = m_id;
    LoadRsToGrid(id);
}

void frmReport::tbrTop_ButtonMenuClick(const QString& key) {
    ErrorBlock("frmReport", "tbrTop_ButtonMenuClick", {}, [&] {
        const QString k = key.toLower();
        QDateTime s, e;
        // The call serves only to recognise the key; its range is dropped, and applyPreset works
        // it out again.
        if (mdlRpt::PresetRange(k, mdlSystem::Today(), m_dayStart, s, e)) {
            applyPreset(k);
        } else if (k == QLatin1String("expall")) {
            CmdBars_Execute(13);
        } else if (k == QLatin1String("rptdesign")) {
            ProcPrintPreview(1);
        } else if (k == QLatin1String("dftrpt")) {
            auto* d = new dlgTypeSet(mdlMainWnd::Owner());
            d->setAttribute(Qt::WA_DeleteOnClose);
            // Passes the current report as a tree key, the ID followed by "K", for example "202K".
            // toggleHiddenReports looks up its nodes by the same form.
            d->InitEx(28, QString::number(m_id) + u'K');
            d->show();
        } else if (k == QLatin1String("settipdays")) {
            setTipDays();
        } else if (k == QLatin1String("setbc")) {
            setDayStart();
        }
    });
}

// Asks for the reminder days of the current report and stores them in its row of the definition
// table. It needs a database connection and raises on failure, which the ErrorBlock of
// tbrTop_ButtonMenuClick catches.
void frmReport::setTipDays() {
    if (!gDbSys) return;
    const QString answer = InputBox(QStringLiteral("请输入相应提前提醒天数"), QStringLiteral("提醒设置"),
                                    QString::number(m_tipDays));
    // An empty answer leaves the stored days as they are.
    if (answer.isEmpty()) return;
    // No whole number: the command ends in the error log, nothing saved.
    mdlConvert::ConvertFault fault = mdlConvert::ConvertFault::None;
    const std::optional<qint32> whole = mdlConvert::WholeOf(answer, &fault);
    if (!whole)
        vb::Err().Raise(fault == mdlConvert::ConvertFault::Overflow ? vb::ErrNo::Overflow : vb::ErrNo::TypeMismatch,
                        QStringLiteral("提前提醒天数不是整数：") + answer);
    const int days = *whole;
    // The table name has to be joined into the text, as a placeholder can stand only for a value;
    // the days and the ID are bound.
    if (!gDbSys->ExecuteP(QStringLiteral("Update ") + m_table + QStringLiteral(" Set TipDays=? Where ID=?"),
                          {days, qlonglong(m_id)}))
        vdb::RaiseDbError(*gDbSys);
    // Reached only after the update succeeded, so the window does not show a number that the table
    // lacks.
    m_tipDays = days;
}

// Changes the time at which a business day starts. Both the member and the stored setting stay as
// they were unless the dialog ends with mRet 1 and the text is valid.
void frmReport::setDayStart() {
    dlgInput d(mdlMainWnd::Owner());
    if (!d.Init(6, m_dayStart, QString())) return;
    runModal(d);
    if (d.mRet != 1) return;
    const QString text = d.txtEdit->text().trimmed();
    // The text is checked as part of a full date and time, which demands hours, minutes and
    // seconds: "07:30:00" passes and "07:30" is refused. PresetRange parses the same format, so an
    // accepted text does not fall back to midnight there.
    const QDateTime check =
        QDateTime::fromString(mdlSystem::Today().toString(QStringLiteral("yyyy-MM-dd ")) + text,
                              QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!check.isValid()) {
        MsgBox(QStringLiteral("输入的不是有效的时间格式，请重新输入！"), vbExclamation);
        return;
    }
    // The new start counts from the next preset on; ranges already in the pickers are not
    // recalculated.
    m_dayStart = text;
    mdlReg::SaveRegSetting(QStringLiteral("DayTimeStart"), text);
}

// Each action carries its command number as data and in its object name, such as "cmd_13", and
// CmdBars_Execute carries the number out. The caller owns the returned menu, and with exec false
// it can inspect the entries without showing them.
std::unique_ptr<QMenu> frmReport::ShowPopupMenu(int kind, bool exec) {
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("Popup"));
    auto add = [&](int id, const char* caption, bool groupStart = false) {
        // No separator is drawn while the menu is empty, so an entry that starts a group can also
        // be the first one.
        if (groupStart && !menu->isEmpty()) menu->addSeparator();
        QAction* a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QStringLiteral("cmd_%1").arg(id));
        a->setData(id);
        return a;
    };
    if (kind == 1) {
        // The commands that add or delete groups appear only when SetParm's debug value is exactly
        // 1.
        if (m_showDebug == 1) {
            add(1035, "增加分组");
            add(1036, "增加子分组");
            add(1037, "删除类型");
        }
        add(1038, "修改报表名称");
        add(1041, "上移", true);
        add(1042, "下移");
        QAction* all = add(8, "显示所有报表", true);
        all->setCheckable(true);
        all->setChecked(m_showHideRpt != 0);
        add(7, "隐藏选中报表");
        add(13, "导出所有网格样式", true);
        add(14, "导入所有网格样式");
    } else {
        add(1, "显示隐藏列", true);
        const long id = m_id;
        // The current report decides on at most one extra command: 6043, for instance, lies in
        // 6041 to 6045 and gets command 15. A new entry here also needs its case in
        // CmdBars_Execute.
        if (id == 202 || id == 310)
            add(2, "重新计算已经执行量");
        else if (id == 519)
            add(19, "初始化未上线用户次数");
        else if (id == 2417)
            add(9, "生成领用单");
        else if (id >= 6041 && id <= 6045)
            add(15, "执行维修计划");
        else if (id >= 6051 && id <= 6055)
            add(16, "执行检验计划");
        else if (id == 6065)
            add(18, "重新计算完好利用天数");
        add(12, "导出网格样式", true);
        add(11, "导入网格样式");
        add(1155, "自定义排列顺序");
        if (grdPage->ColIndex(QStringLiteral("FilePath")) > 0) add(17, "查看文件");
    }
    // exec returns null when the menu is dismissed. The chosen command runs to its end before the
    // menu is handed back, while the action still exists.
    if (exec)
        if (QAction* chosen = menu->exec(QCursor::pos())) CmdBars_Execute(chosen->data().toInt());
    return menu;
}

void frmReport::CmdBars_Execute(int id) {
    // A failing command is passed over quietly, as the handler's steps are.
    vdb::SkipFailure([&] {
        const int i = m_conType;
        // Reads the year box of the current frame and gives 0 when the frame has none. The range
        // test also keeps an m_conType of -1 away from the vector.
        auto yearOf = [&] {
            return i >= 0 && i < 7 && txtYear[i] ? int(mdlConvert::LeadingValue(txtYear[i]->text())) : 0;
        };
        // Gives the data of the selected period, not its position in the list, and 0 when there is
        // no box or no selection.
        auto periodOf = [&] {
            return i >= 0 && i < 7 && cmbPeriod[i] && cmbPeriod[i]->currentIndex() >= 0
                       ? cmbPeriod[i]->currentData().toInt()
                       : 0;
        };
        const QString gridCondition = QStringLiteral("SoftID In (") + gSoftParm.StrGridListIndex + u')';
        switch (id) {
        case 1:
        case 1155: {
            dlgGridSet d(mdlMainWnd::Owner());
            d.Init(grdPage, m_gridType, id == 1 ? 0 : 1, nullptr);
            runModal(d);
            break;
        }
        case 2:
            ReClacAmountExec(m_rs);
            break;
        case 7:
            hideCheckedReports();
            break;
        case 8:
            toggleHiddenReports();
            break;
        case 9: {
            // It tells its own outcome.
            mdlJxc::BuildLLOrderByUse(QString(), grdPage);
            break;
        }
        case 11:
        case 12:
            // The first argument is the direction, 1 for import and -1 for export. The call for
            // all layouts below uses the same signs, although there the lower number, 13, is the
            // export.
            mdlGridEx::GridDispImpExp(id == 11 ? 1 : -1, grdPage, m_gridType, 0, 0);
            break;
        case 13:
        case 14:
            mdlGridEx::GridDispExportAll(id == 13 ? -1 : 1, gridCondition);
            break;
        case 15:
        case 16: {
            // Rows below FixedRows are headings, so a current row there means that no plan is
            // selected.
            if (grdPage->Row() < grdPage->FixedRows()) {
                MsgBox(QStringLiteral("请选定要执行的计划"), vbExclamation);
                break;
            }
            // A grid without the column, or a cell that is no whole number, gives the ID 0 instead
            // of ending the command.
            const int col = grdPage->ColIndex(QStringLiteral("ObjID"));
            const long objID =
                col >= 0 ? mdlConvert::WholeOf(grdPage->TextMatrix(grdPage->Row(), col)).value_or(0) : 0;
            mdlDoc::ObjectAddExec(grdPage,
                                  id == 15 ? QStringLiteral("Equip_WXJH") : QStringLiteral("Equip_JYJH"),
                                  objID, QString());
            break;
        }
        case 17:
            mdlDraw::OpenAttachFile(grdPage, QString(), m_tblName);
            break;
        case 18:
        case 19: {
            // A condition that cannot be read ends the command: run without it, the counts would be
            // written for every record.
            const QString condition = BuildDateWhere();
            if (id == 18)
                mdlRpt::CalcEquipTJ(yearOf(), periodOf(), condition);
            else
                mdlRpt::InitUserOper(yearOf(), periodOf(), condition);
            break;
        }
        case 1035:
        case 1036:
        case 1037:
        case 1038:
        case 1041:
        case 1042:
            // These commands change the definition tree in the database, so without a connection
            // they do nothing.
            if (!gDbSys) break;
            if (id == 1035 || id == 1036)
                mdlIndex::IndexAdd(treeGroup, *gDbSys, id == 1035 ? 0 : 1);
            else if (id == 1037)
                // Reports hang under their group by ParentID, so a group holding any is refused; there
                // are no rows elsewhere to move out of an empty one.
                mdlIndex::IndexDel(treeGroup, *gDbSys, QString(), true, false);
            else if (id == 1038)
                mdlIndex::IndexReName(treeGroup, *gDbSys, QString());
            else
                mdlIndex::IndexMove(treeGroup, *gDbSys, id == 1041 ? 0 : 1);
            break;
        default:
            break;
        }
    });
}

// Switches between the normal tree and the one that marks hidden reports. Switching on reloads the
// tree and ticks the reports stored with IsHide=1; hideCheckedReports later writes the ticks back.
void frmReport::toggleHiddenReports() {
    // Any value other than 1 becomes 1. The flag changes before loadTree is called, so the reload
    // already runs under the new state.
    m_showHideRpt = m_showHideRpt == 1 ? 0 : 1;
    if (m_showHideRpt == 1) {
        loadTree();
        vdb::RowsRead read;
        if (gDbSys &&
            gDbSys->ReadRows(QStringLiteral("Select ID From ") + m_table + QStringLiteral(" Where IsHide=1"),
                             {}, &read))
            for (const auto& r : read.rows)
                if (QTreeWidgetItem* node =
                        mdlIndex::NodeByKey(treeGroup, QString::number(r.value(0).toLongLong()) + u'K'))
                    node->setCheckState(0, Qt::Checked);
    } else {
        // The check boxes go; the nodes stay until the tree is loaded again.
        for (QTreeWidgetItem* node : mdlIndex::AllNodes(treeGroup))
            node->setData(0, Qt::CheckStateRole, QVariant());
    }
    // The choice is saved in both directions, even when no connection was there to read the hidden
    // reports.
    mdlReg::SaveRegSetting(QStringLiteral("ShowHideRpt"), m_showHideRpt);
}

// Writes the tick of every node to IsHide, not only the ticked ones. Clearing a tick therefore
// brings a hidden report back. A node without a check box counts as not ticked and is stored as 0.
void frmReport::hideCheckedReports() {
    if (!gDbSys) return;
    const QList<QTreeWidgetItem*> nodes = mdlIndex::AllNodes(treeGroup);
    // Deleting a tree item also deletes its children. Going from the end handles children before a
    // parent that stands ahead of them in the list; a forward walk could reach nodes already freed
    // with their parent.
    for (qsizetype n = nodes.size() - 1; n >= 0; --n) {
        QTreeWidgetItem* node = nodes[n];
        const bool checked =
            node->data(0, Qt::CheckStateRole).isValid() && node->checkState(0) == Qt::Checked;
        // The ID has to be read here, before the node may be deleted below.
        const qlonglong id = node->data(0, Qt::UserRole).toLongLong();
        // A failed statement is passed over; the walk goes on.
        gDbSys->ExecuteP(QStringLiteral("Update ") + m_table + QStringLiteral(" Set IsHide=? Where ID=?"),
                         {checked ? 1 : 0, id});
        if (checked) delete node;
    }
}

// Collects one field of all result rows, from the recordset if there is one and otherwise from the
// paged rows. An unknown field or a failed read gives an empty list, which a caller cannot tell
// from a result without rows. Reading the recordset leaves it at its end.
QStringList frmReport::resultTexts(const QString& field) {
    QStringList out;
    if (m_rs) {
        const int f = m_rs->FieldIndex(field);
        if (f < 0) return out;
        for (m_rs->MoveFirst(); !m_rs->EOF_(); m_rs->MoveNext())
            out << m_rs->Value(f).toString();
    } else if (m_rows) {
        const int f = m_rows->FieldIndex(field);
        // The grid needs only the current page, so the remaining rows may not have been read yet;
        // FetchAll brings them in before RowCount is used as the limit.
        if (f < 0 || !m_rows->FetchAll()) return out;
        for (int r = 0; r < m_rows->RowCount(); ++r)
            out << m_rows->Value(r, f).toString();
    }
    return out;
}

// Works through the distinct documents of the current result one at a time and then runs the
// report again. The parameter only helps to decide whether there is a result; the codes come from
// resultTexts, which reads the window's own result.
void frmReport::ReClacAmountExec(std::shared_ptr<vdb::Recordset> rs) {
    ErrorBlock("frmReport", "ReClacAmountExec", {}, [&] {
        if (!rs && !m_rows) return;
        long execType = 0, refType = 0;
        // The report fixes the pair of types handed to the update calls: 201 and 202 use 41 with
        // 2, 309 and 310 use 31 with 1. Other reports leave without any change.
        if (m_id == 201 || m_id == 202) {
            execType = 41;
            refType = 2;
        } else if (m_id == 309 || m_id == 310) {
            execType = 31;
            refType = 1;
        } else {
            return;
        }
        QStringList codes = resultTexts(QStringLiteral("BillCode"));
        // A document takes several rows when it has several lines; without this step it would be
        // recalculated once for each of them.
        codes.removeDuplicates();
        BusyCursor busy;
        for (const QString& code : codes) {
            if (code.isEmpty()) continue;
            clsOrder order;
            order.Code = code;
            order.SetOrderType(refType);
            // Each document lands whole or not at all.
            const mdlJxc::OrderSaveOutcome out = mdlJxc::RunOrderWork(
                "ReClacAmountExec", order, QStringLiteral("单据[%1]的已执行量未能重新计算：%2"),
                [&] {
                    // The executed amounts come first and the flag second within the same unit of
                    // work; if the first call raises, the second does not run.
                    mdlJxc::UpdateRelOrderExecOrRaise(code, execType, refType, nullptr);
                    mdlJxc::UpdateRelOrderFlagOrRaise(code, refType);
                },
                [] {});
            if (!out.ok) {
                // A failure is in the log already; a refusal is written there now.
                if (out.refusal != mdlJxc::OrderRefusal::None)
                    mdlFile::WriteErrorLog("frmReport", QStringLiteral("ReClacAmountExec"), code, out.message);
                // The first document that fails ends the whole run. Those before it keep their new
                // amounts, the rest are not touched, and the report is not run again.
                return;
            }
        }
        // The codes were copied into a list beforehand, so the new run may replace the result they
        // came from. It shows the recalculated amounts in the grid.
        long id = m_id;
        LoadRsToGrid(id);
    });
}
