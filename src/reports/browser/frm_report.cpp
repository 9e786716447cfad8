// The report window: controls, set-up, load and unload, the report tree and one report's settings.
#include "reports/browser/frm_report.h"

#include "app/pane_sizes.h"
#include "app/session.h"
#include "app/sys_db.h"
#include "app/window_placement.h"
#include "core/dates.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "core/settings_store.h"
#include "core/text_convert.h"
#include "data/grid_apply.h"
#include "data/grid_value_lists.h"
#include "data/tree_index.h"
#include "forms/control_items.h"
#include "forms/search_panel.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "security/perm_check.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <algorithm>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <map>

namespace {

// This prefixes the keys built by settingKey, so "PageSize" is stored as "frmReportPageSize". With
// the remind flag appended it also names the stored window position. Changing it would make values
// saved so far unreachable.
const char* const kFormName = "frmReport";

// The width of a spinner's arrow buttons with its frame: a spinner this wide shows no number.
int yearArrowsWidth(const QSpinBox& spin) {
    QStyleOptionSpinBox opt;
    opt.initFrom(&spin);
    // The style is asked to lay out a trial box 100 pixels wide, so opt.rect.right() is 99. Only
    // the distance from the left edge of the up arrow to that right edge matters, not the trial
    // width itself.
    opt.rect = QRect(0, 0, 100, spin.sizeHint().height());
    opt.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame;
    opt.buttonSymbols = QAbstractSpinBox::UpDownArrows;
    opt.frame = true;
    const QRect up = spin.style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxUp, &spin);
    // With the up button starting at 82 this gives 99 - 82 + 3 = 20 pixels. The floor of 12 keeps
    // the arrows usable when a style reports a very narrow button or none.
    return std::max(12, opt.rect.right() - up.left() + 3);
}

// The box becomes a child of parent, which deletes it. The caption is decoded as UTF-8 because the
// callers pass Chinese literals.
QCheckBox* rptBox(QWidget* parent, QLayout* layout, const char* name, const char* caption) {
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(QLatin1String(name));
    layout->addWidget(box);
    return box;
}

// Reads a stored setting as a number and cuts it to a whole one, so "600.7" gives 600. Empty or
// non-numeric text gives dft instead of 0, which matters for settings whose default is not 0, such
// as SqlLike and PageSize.
int rptSettingInt(const QString& key, int dft) {
    bool ok = false;
    const int v = mdlReg::GetRegSetting(key, dft).toString().trimmed().toDouble(&ok);
    return ok ? v : dft;
}

// A comma list of report IDs as given by the configuration; anything that is no whole number is dropped
// (a list of nothing but such parts lists no report, never every report).
QString rptIdList(const QString& list) {
    // Each part is parsed and written out again, so " 5, x,07" becomes "5,7". Only digits, signs
    // and commas can leave this function.
    QStringList ids;
    for (const QString& part : list.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const long long id = part.trimmed().toLongLong(&ok);
        if (ok) ids << QString::number(id);
    }
    // A lone "0" keeps the set in loadTree from being empty, because an empty set there means no
    // restriction. A blank list does return empty text and so lists every top-level report.
    if (ids.isEmpty() && !list.trimmed().isEmpty()) return QStringLiteral("0");
    return ids.join(u',');
}

} // namespace

// The report rows of one definitions table, read once per tree load.
struct ReportTreeRows {
    // One definition row with just the columns the tree needs. parent is the multimap key again,
    // and 0 marks the top level.
    struct Row {
        long id, parent;
        QString name;
        int isTip, isHide;
    };
    std::multimap<long, Row> byParent; // in OrderNo order within a parent
};

// Only the controls are built here. Settings, tree and report are read by Form_Load at the first
// show, which leaves the caller time to call Init and the setters in between.
frmReport::frmReport(QWidget* parent) : QWidget(parent) {
    setupUi();
}

frmReport::~frmReport() = default;

// Builds the whole control tree and its connections without touching the database. The object
// names given here are plain control names, with "_0" to "_6" appended for the controls that exist
// once per condition frame.
void frmReport::setupUi() {
    setObjectName(QLatin1String(kFormName));
    setWindowTitle(m_caption);
    resize(1000, 680);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    tbrTop = new QToolBar(this);
    tbrTop->setObjectName(QStringLiteral("tbrTop"));
    cmbFile = new QComboBox(this);
    cmbFile->setObjectName(QStringLiteral("cmbFile"));
    cmbFile->setEditable(true);
    cmbFile->setMinimumWidth(160);
    tbrTop->addWidget(new QLabel(QStringLiteral(" 报表模板："), this));
    tbrTop->addWidget(cmbFile);
    // activated is emitted for the user's choice and not for setCurrentIndex, so fillTemplates has
    // to set m_rptFileName itself when it preselects a template.
    connect(cmbFile, &QComboBox::activated, this, [this] { m_rptFileName = cmbFile->currentText(); });
    root->addWidget(tbrTop);

    elcMain = new mdlControl::ElasticPane(Qt::Horizontal, this);
    elcMain->setObjectName(QStringLiteral("elcMain"));
    // The pane calls back on each layout, and layoutStep may change the pane sizes in turn, which
    // is why it guards itself against re-entry.
    elcMain->onLayout = [this] { layoutStep(); };
    root->addWidget(elcMain, 1);

    elcLeft = new QWidget(elcMain);
    elcLeft->setObjectName(QStringLiteral("elcLeft"));
    auto* left = new QVBoxLayout(elcLeft);
    left->setContentsMargins(0, 0, 0, 0);
    treeGroup = new QTreeWidget(elcLeft);
    treeGroup->setObjectName(QStringLiteral("treeGroup"));
    treeGroup->setHeaderHidden(true);
    left->addWidget(treeGroup, 1);
    chkShowRemind = rptBox(elcLeft, left, "chkShowRemind", "启动时自动显示提醒内容");
    // itemClicked comes from the mouse only. Code that selects a node with setCurrentItem must
    // call treeGroup_NodeClick or LoadRsToGrid itself, as ClickReport and Form_Load do.
    connect(treeGroup, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* n) { treeGroup_NodeClick(n); });

    auto* work = new QWidget(elcMain);
    auto* wl = new QVBoxLayout(work);
    wl->setContentsMargins(0, 0, 0, 0);
    auto* condRow = new QHBoxLayout;
    wl->addLayout(condRow);
    // The arrays are indexed by the report's SqlConType. Slots without a control stay null: the
    // date arrays at 1, 5 and 6, the year arrays at 0, 2, 3 and 4, and cmbPeriod also at 5. Check
    // the slot or the type before using one.
    frameSql.resize(7);
    dtpStart.resize(7);
    dtpEnd.resize(7);
    txtYear.resize(7);
    UpDownYear.resize(7);
    cmbPeriod.resize(7);
    for (int i = 0; i < 7; ++i) {
        auto* f = new QGroupBox(QStringLiteral("查询条件"), work);
        f->setObjectName(QStringLiteral("frameSql_%1").arg(i));
        auto* g = new QGridLayout(f);
        // Frames 0 and 2 take a date range with time, 3 and 4 a range of whole days, 1 and 6 a
        // year with a period, and 5 a year alone. InitAnlyInfo tests for the same four date types,
        // so a new date frame has to be added there too.
        if (i == 0 || i == 2 || i == 3 || i == 4) {
            const bool withTime = i == 0 || i == 2;
            for (int side = 0; side < 2; ++side) {
                auto* d = new QDateTimeEdit(f);
                d->setObjectName(QStringLiteral("%1_%2").arg(side == 0 ? "dtpStart" : "dtpEnd").arg(i));
                d->setCalendarPopup(true);
                d->setDisplayFormat(withTime ? QStringLiteral("yyyy-MM-dd HH:mm:ss") : QStringLiteral("yyyy-MM-dd"));
                g->addWidget(new QLabel(side == 0 ? QStringLiteral("起始日期：") : QStringLiteral("终止日期："), f), 0,
                             side * 2);
                g->addWidget(d, 0, side * 2 + 1);
                (side == 0 ? dtpStart : dtpEnd)[i] = d;
            }
        } else {
            auto* y = new QLineEdit(f);
            y->setObjectName(QStringLiteral("txtYear_%1").arg(i));
            auto* up = new QSpinBox(f);
            up->setObjectName(QStringLiteral("UpDownYear_%1").arg(i));
            up->setRange(1900, 9999);
            // Only the arrows of the spinner show: the year itself is shown and typed in txtYear.
            up->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
            up->setFixedWidth(yearArrowsWidth(*up));
            connect(up, &QSpinBox::valueChanged, y, [y](int v) { y->setText(QString::number(v)); });
            g->addWidget(new QLabel(QStringLiteral("年份："), f), 0, 0);
            g->addWidget(y, 0, 1);
            g->addWidget(up, 0, 2);
            txtYear[i] = y;
            UpDownYear[i] = up;
            if (i != 5) {
                auto* p = new QComboBox(f);
                p->setObjectName(QStringLiteral("cmbPeriod_%1").arg(i));
                g->addWidget(new QLabel(QStringLiteral("时期："), f), 0, 3);
                g->addWidget(p, 0, 4);
                cmbPeriod[i] = p;
            }
        }
        // All frames start hidden; InitAnlyInfo shows the one that fits the report.
        f->hide();
        condRow->addWidget(f);
        frameSql[i] = f;
    }
    frameSQLCon = new QGroupBox(work);
    frameSQLCon->setObjectName(QStringLiteral("frameSQLCon"));
    auto* conLayout = new QVBoxLayout(frameSQLCon);
    chkSqlLike = rptBox(frameSQLCon, conLayout, "chkSqlLike", "模糊查询");
    // The field conditions are placed from the panel's top left: the option keeps to the right.
    conLayout->setAlignment(chkSqlLike, Qt::AlignRight | Qt::AlignTop);
    condRow->addWidget(frameSQLCon, 1);
    frameShow = new QGroupBox(work);
    frameShow->setObjectName(QStringLiteral("frameShow"));
    auto* show = new QGridLayout(frameShow);
    auto* boxes = new QHBoxLayout;
    show->addLayout(boxes, 0, 0);
    chkMegre = rptBox(frameShow, boxes, "chkMegre", "自动合并相同内容");
    chkNotShowDel = rptBox(frameShow, boxes, "chkNotShowDel", "不显示已删除物料");
    chkQMShowZero = rptBox(frameShow, boxes, "chkQMShowZero", "不显示期末数量为0的商品");
    chkShowPiHao = rptBox(frameShow, boxes, "chkShowPiHao", "按批号统计");
    chkShowSizeColor = rptBox(frameShow, boxes, "chkShowSizeColor", "按颜色尺寸统计");
    chkShowUnExec = rptBox(frameShow, boxes, "chkShowUnExec", "仅显示未执行数量");
    chkShowXJ = rptBox(frameShow, boxes, "chkShowXJ", "显示小计");
    chkShowZero = rptBox(frameShow, boxes, "chkShowZero", "本期发生额为0不显示");
    chkShowZJ = rptBox(frameShow, boxes, "chkShowZJ", "显示总计");
    chkUnitHB = rptBox(frameShow, boxes, "chkUnitHB", "单位合并汇总");
    chkHideBF = rptBox(frameShow, boxes, "chkHideBF", "不显示报废资产");
    boxes->addStretch(1);
    wl->addWidget(frameShow);
    // toggled also fires for setChecked, so filling the boxes from code passes through
    // optionClicked as well. chkShowRemind is left out because its state is read straight from the
    // box when the window unloads.
    for (QCheckBox* b : {chkMegre, chkNotShowDel, chkQMShowZero, chkShowPiHao, chkShowSizeColor, chkShowUnExec,
                         chkShowXJ, chkShowZero, chkShowZJ, chkUnitHB, chkSqlLike})
        connect(b, &QCheckBox::toggled, this, [this, b] { optionClicked(b); });
    txtSql = new QPlainTextEdit(work);
    txtSql->setObjectName(QStringLiteral("txtSql"));
    txtSql->setMaximumHeight(90);
    // The filter catches the loss of focus, which is when an edited SQL text is written back.
    txtSql->installEventFilter(this);
    wl->addWidget(txtSql);

    tabRpt = new QTabWidget(work);
    tabRpt->setObjectName(QStringLiteral("tabRpt"));
    msChartRpt = new QWidget(tabRpt);
    msChartRpt->setObjectName(QStringLiteral("msChartRpt"));
    new QVBoxLayout(msChartRpt);
    tabRpt->addTab(msChartRpt, QStringLiteral("图解式"));
    elcPage = new QWidget(tabRpt);
    elcPage->setObjectName(QStringLiteral("elcPage"));
    auto* pl = new QVBoxLayout(elcPage);
    pl->setContentsMargins(0, 0, 0, 0);
    grdPage = new vgrid::FlexGrid(elcPage);
    grdPage->setObjectName(QStringLiteral("grdPage"));
    pl->addWidget(grdPage, 1);
    tbrPage = new QToolBar(elcPage);
    tbrPage->setObjectName(QStringLiteral("tbrPage"));
    tbrPage->addWidget(new QLabel(QStringLiteral("每页记录数"), tbrPage));
    txtPageSize = new QLineEdit(QStringLiteral("200"), tbrPage);
    txtPageSize->setObjectName(QStringLiteral("txtPageSize"));
    txtPageSize->setMaximumWidth(70);
    tbrPage->addWidget(txtPageSize);
    lblPageInfo = new QLabel(QStringLiteral("当前页"), tbrPage);
    lblPageInfo->setObjectName(QStringLiteral("lblPageInfo"));
    tbrPage->addWidget(lblPageInfo);
    pl->addWidget(tbrPage);
    addTopButtons();
    // Without tracking, Qt reports mouse moves only while a button is held. The events arrive at
    // the viewport rather than at the grid, so the filter is installed there.
    grdPage->setMouseTracking(true);
    grdPage->viewport()->setMouseTracking(true);
    grdPage->viewport()->installEventFilter(this);
    // Editing is refused for each column whose key is not in this list. Testing the key instead of
    // the position keeps the rule right for every report layout, whatever the order of its
    // columns.
    connect(grdPage, &vgrid::FlexGrid::BeforeEdit, this, [this](int, int col, bool& cancel) {
        static const QStringList editable{QStringLiteral("Code"),   QStringLiteral("BillCode"), QStringLiteral("Name"),
                                          QStringLiteral("CLCode"), QStringLiteral("CLName"),   QStringLiteral("BY1"),
                                          QStringLiteral("BY2")};
        if (!editable.contains(grdPage->ColKey(col))) cancel = true;
    });
    connect(grdPage, &vgrid::FlexGrid::Click, this, [this] { grdPage_Click(); });
    connect(grdPage, &vgrid::FlexGrid::DblClick, this, [this] { ProcSeeOrder(); });
    // The argument of ShowPopupMenu tells where the menu was asked for: 0 for the grid, 1 for the
    // tree.
    connect(grdPage, &vgrid::FlexGrid::MouseDown, this, [this](int button, int, int, int) {
        if (button == 2) ShowPopupMenu(0);
    });
    treeGroup->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(treeGroup, &QTreeWidget::customContextMenuRequested, this, [this] { ShowPopupMenu(1); });
    mdlIndex::KeepSelectionOnRightButton(treeGroup);
    connect(txtPageSize, &QLineEdit::textChanged, this, [this](const QString& t) {
        // The value is rounded to the nearest whole number, so "49.6" gives 50 and "0.5" gives 1,
        // while "0.4" falls back to 600. The cap at 1e9 keeps the conversion to int within range
        // for very long input.
        const double v = mdlConvert::ValOf(t);
        // A text that reads below 1 would divide the row count by zero: the default page size instead.
        m_pageSize = v >= 0.5 ? int(std::min(v + 0.5, 1e9)) : 600;
    });
    tabRpt->addTab(elcPage, QStringLiteral("列表式"));
    // Page 1 is the list and page 0 the chart. The tab bar stays hidden until a report with a
    // chart type other than 0 is loaded.
    tabRpt->setCurrentIndex(1);
    tabRpt->tabBar()->hide();
    wl->addWidget(tabRpt, 1);
    elcMain->addWidget(elcLeft);
    elcMain->addWidget(work);
    elcMain->setStretchFactor(1, 1);
}

QString frmReport::settingKey(const QString& name) const {
    return QLatin1String(kFormName) + name;
}

// Call this before the window is shown. It resets the caption, the remind flag and the debug flag,
// so SetCaption, SetRemindFlag and SetParm take effect only when called after it. On a loaded
// window m_id and m_gridType are kept, because they describe the report still on screen.
void frmReport::Init(long lAnlyType, const QString& strTablName, const QString& strRptIndex, bool bShowNav) {
    m_initID = lAnlyType;
    if (!m_loaded) m_id = lAnlyType;
    // m_table is joined into SQL text, where a bound parameter cannot stand for a table name. It
    // is therefore always one of these two literals: "anlylistex" gives AnlyListEx, and any other
    // text gives AnlyList.
    m_table = strTablName.compare(QLatin1String("AnlyListEx"), Qt::CaseInsensitive) == 0 ? QStringLiteral("AnlyListEx")
                                                                                        : QStringLiteral("AnlyList");
    m_rptIndex = rptIdList(strRptIndex);
    m_showNav = bShowNav;
    m_caption = QStringLiteral("报表统计");
    m_remind = 0;
    m_showDebug = 0;
    if (!m_loaded) m_gridType = 0;
}

void frmReport::SetRemindFlag() {
    m_remind = 1;
}

// With this set, a click on a report runs it at once, and Form_Load also has the tip counts shown
// in the tree.
void frmReport::SetClickSql() {
    m_clickSql = 1;
}

void frmReport::SetParm(long lngShowDebug) {
    m_showDebug = int(lngShowDebug);
}

void frmReport::SetCaption(const QString& caption) {
    m_caption = caption;
}

// Qt sends this event at every show. m_loaded limits the loading to the first one, until
// Form_Unload clears the flag again.
void frmReport::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!m_loaded) Form_Load();
}

// The last second of today's business day: tomorrow at the day start, less one second. A day start
// of 06:00:00 gives tomorrow 05:59:59, and 00:00:00 gives today 23:59:59. m_dayStart must already
// hold a valid HH:mm:ss text.
QString frmReport::dayEndText() const {
    const QDateTime end =
        QDateTime::fromString(mdlSystem::Today().addDays(1).toString(QStringLiteral("yyyy-MM-dd ")) + m_dayStart,
                              QStringLiteral("yyyy-MM-dd HH:mm:ss"))
            .addSecs(-1);
    return end.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Settings come first, then the first values of the condition frames, then the tree, and last the
// report itself. InitAnlyInfo may overwrite the dates of a report's frame, so the general first
// values must be in place before it runs.
void frmReport::Form_Load() {
    ErrorBlock("frmReport", "Form_Load", {}, [&] {
        setWindowTitle(m_caption);
        m_dayStart = mdlReg::GetRegSetting(QStringLiteral("DayTimeStart"), QStringLiteral("00:00:00")).toString();
        // The text is later joined to a date and parsed. An unreadable time would make those
        // date-times invalid, so midnight takes its place.
        if (!QTime::fromString(m_dayStart, QStringLiteral("HH:mm:ss")).isValid()) m_dayStart = QStringLiteral("00:00:00");
        chkShowRemind->setVisible(m_remind == 1);
        chkShowRemind->setChecked(rptSettingInt(QStringLiteral("ShowRemind") + QString::number(gSoftID), 0) == 1);
        m_showZero = rptSettingInt(settingKey(QStringLiteral("ShowZero")), 0);
        m_qmShowZero = rptSettingInt(settingKey(QStringLiteral("QMShowZero")), 0);
        m_unitHB = rptSettingInt(settingKey(QStringLiteral("UnitHB")), 0);
        m_showSizeColor = rptSettingInt(settingKey(QStringLiteral("ShowSizeColor")), 0);
        m_showPiHao = rptSettingInt(settingKey(QStringLiteral("ShowPiHao")), 0);
        m_sqlLike = rptSettingInt(settingKey(QStringLiteral("SqlLike")), 1);
        m_notShowDel = rptSettingInt(settingKey(QStringLiteral("NotShowDel")), 0);
        const int pageSize = rptSettingInt(settingKey(QStringLiteral("PageSize")), 600);
        txtPageSize->setText(QString::number(pageSize));
        chkSqlLike->setChecked(m_sqlLike == 1);
        chkNotShowDel->setChecked(m_notShowDel == 1);
        chkShowSizeColor->setChecked(m_showSizeColor == 1);
        chkShowPiHao->setChecked(m_showPiHao == 1);
        chkUnitHB->setChecked(m_unitHB == 1);
        chkQMShowZero->setChecked(m_qmShowZero == 1);
        m_showHideRpt = rptSettingInt(QStringLiteral("ShowHideRpt"), 0);

        // The condition frames' first values.
        const QDate today = mdlSystem::Today();
        const QDateTime dayStart = QDateTime::fromString(
            today.toString(QStringLiteral("yyyy-MM-dd ")) + m_dayStart, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QDateTime dayEnd = QDateTime::fromString(dayEndText(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // Frame 0 opens on the thirty days before today plus today, and frame 2 on the current
        // business day. Frame 3 opens on today's date alone, and frame 4 on everything from 1900
        // up to today.
        dtpStart[0]->setDateTime(dayStart.addDays(-30));
        dtpEnd[0]->setDateTime(dayEnd);
        dtpStart[2]->setDateTime(dayStart);
        dtpEnd[2]->setDateTime(dayEnd);
        dtpStart[3]->setDateTime(QDateTime(today, QTime(0, 0)));
        dtpEnd[3]->setDateTime(QDateTime(today, QTime(0, 0)));
        dtpStart[4]->setDateTime(QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
        dtpEnd[4]->setDateTime(QDateTime(today, QTime(0, 0)));
        // The year text is set as well as the spinner, because valueChanged stays silent when the
        // spinner already holds this year, and txtYear could then keep something else that was
        // typed.
        for (int i : {1, 5, 6}) {
            UpDownYear[i]->setValue(today.year());
            txtYear[i]->setText(QString::number(today.year()));
        }
        for (int m = 1; m <= 12; ++m)
            cmbPeriod[1]->addItem(QString::number(m) + QStringLiteral("月"), m);
        for (int q = 1; q <= 4; ++q)
            cmbPeriod[6]->addItem(QString::number(q) + QStringLiteral("季度"), q);
        // A combo box selects its first item as soon as it is filled. Index -1 undoes that, so no
        // month or quarter counts as chosen until the user picks one.
        cmbPeriod[1]->setCurrentIndex(-1);
        cmbPeriod[6]->setCurrentIndex(-1);

        loadTree();
        if (m_clickSql == 1) mdlRpt::ShowTipCount(treeGroup);
        // InitAnlyInfo writes the resulting ID back through its argument, hence the local copy.
        long id = m_id;
        InitAnlyInfo(id, true);
        if (m_id > 0) {
            // An empty text matched with MatchContains fits every node, so this yields all nodes
            // at all levels.
            const auto found = treeGroup->findItems(QString(), Qt::MatchContains | Qt::MatchRecursive);
            for (QTreeWidgetItem* node : found)
                if (node->data(0, Qt::UserRole).toLongLong() == m_id) {
                    treeGroup->setCurrentItem(node);
                    // Only a report below the top level is run at start-up in remind mode.
                    // setCurrentItem emits no itemClicked, so the run has to be started here.
                    if (m_remind == 1 && node->parent()) {
                        long run = m_id;
                        LoadRsToGrid(run);
                    }
                    break;
                }
        }
    });
    // Must be set before layoutStep below, which restores the stored pane width only in a loaded
    // window.
    m_loaded = true;
    mdlReg::LoadFormPosEx(*this, QLatin1String(kFormName) + QString::number(m_remind));
    layoutStep();
}

// Sets the split between tree and work area and the visibility of the parts that depend on the
// window's mode. It runs from the pane's layout callback and once at the end of Form_Load.
void frmReport::layoutStep() {
    static thread_local bool busy = false;
    // Setting sizes or visibility can trigger another layout, which would call this method again;
    // the nested call returns at once.
    if (busy) return;
    busy = true;
    int state = 1;
    if (m_showNav) {
        // A tree pane of one pixel or less counts as collapsed and gets 220 pixels, with the rest
        // but at least 400 for the work area. A width the user has chosen is larger and stays as
        // it is.
        if (elcMain->sizes().value(0) <= 1) elcMain->setSizes({220, std::max(400, width() - 220)});
        // The stored width once per load: later layouts keep what the user dragged.
        if (m_loaded && !m_paneRestored) {
            m_paneRestored = true;
            mdlControl::RegLoadSaveElasticPos(settingKey(QStringLiteral("elcMain")), elcMain,
                                              mdlControl::PaneSetting::ColWidth, 0, state);
        }
    } else {
        elcMain->setSizes({0, std::max(1, width())});
    }
    elcLeft->setVisible(m_showNav);
    // The report's SQL is for those who may edit it only.
    txtSql->setVisible(m_showDebug == 1);
    busy = false;
}

void frmReport::closeEvent(QCloseEvent* e) {
    Form_Unload();
    QWidget::closeEvent(e);
}

// Stores position, pane width and options when the window closes. A window that was never loaded,
// or is already unloaded, stores nothing, so its unfilled boxes cannot overwrite the settings.
void frmReport::Form_Unload() {
    if (!m_loaded) return;
    // Each group is saved in its own step, so that a failure in one does not keep the others from
    // being stored.
    const auto step = [](const std::function<void()>& f) { vdb::SkipFailure([&] { f(); }); };
    step([&] { mdlReg::SaveFormPosEx(*this, QLatin1String(kFormName) + QString::number(m_remind)); });
    step([&] {
        // Without the tree its pane is 0 wide. Saving that would replace the width kept for
        // windows that do show the tree.
        if (m_showNav)
            mdlControl::RegSaveElasticPos(settingKey(QStringLiteral("elcMain")), elcMain,
                                          mdlControl::PaneSetting::ColWidth, 0, 1);
    });
    auto save = [](const QString& key, int v) { mdlReg::SaveRegSetting(key, v); };
    step([&] { save(QStringLiteral("ShowRemind") + QString::number(gSoftID), chkShowRemind->isChecked() ? 1 : 0); });
    step([&] {
        save(settingKey(QStringLiteral("ShowZero")), chkShowZero->isChecked() ? 1 : 0);
        save(settingKey(QStringLiteral("QMShowZero")), chkQMShowZero->isChecked() ? 1 : 0);
        save(settingKey(QStringLiteral("UnitHB")), chkUnitHB->isChecked() ? 1 : 0);
        save(settingKey(QStringLiteral("ShowSizeColor")), chkShowSizeColor->isChecked() ? 1 : 0);
        save(settingKey(QStringLiteral("ShowPiHao")), chkShowPiHao->isChecked() ? 1 : 0);
    });
    step([&] { save(QStringLiteral("TipAnlyType"), int(m_id)); });
    step([&] {
        save(settingKey(QStringLiteral("SqlLike")), chkSqlLike->isChecked() ? 1 : 0);
        save(settingKey(QStringLiteral("NotShowDel")), chkNotShowDel->isChecked() ? 1 : 0);
        // The checked number is saved and not the text of the box, so an entry such as "abc" is
        // never stored.
        save(settingKey(QStringLiteral("PageSize")), m_pageSize);
    });
    // Both flags go back so that showing the window again runs Form_Load afresh and restores the
    // stored pane width once more.
    m_loaded = false;
    m_paneRestored = false;
}

// Takes over a changed option in one of three ways. Most boxes only set their member, the batch
// and size boxes also show or hide grid columns at once, and the subtotal and total boxes write to
// the report's definition.
void frmReport::optionClicked(QCheckBox* box) {
    const int v = box->isChecked() ? 1 : 0;
    if (box == chkMegre) m_merge = v;
    else if (box == chkNotShowDel) m_notShowDel = v;
    else if (box == chkQMShowZero) m_qmShowZero = v;
    else if (box == chkShowZero) m_showZero = v;
    else if (box == chkSqlLike) m_sqlLike = v;
    else if (box == chkUnitHB) m_unitHB = v;
    else if (box == chkShowUnExec) m_unExec = v;
    else if (box == chkShowPiHao || box == chkShowSizeColor) {
        (box == chkShowPiHao ? m_showPiHao : m_showSizeColor) = v;
        // The size and colour option governs two columns, the batch option one. A layout without
        // such a column gives a negative index and is passed over.
        const QStringList keys = box == chkShowPiHao ? QStringList{QStringLiteral("PiHao")}
                                                     : QStringList{QStringLiteral("Color"), QStringLiteral("SizeEx")};
        for (const QString& key : keys)
            if (const int col = grdPage->ColIndex(key); col >= 0) grdPage->SetColHidden(col, v != 1);
    } else if ((box == chkShowXJ || box == chkShowZJ) && !m_fillingOptions && m_id > 0 && gDbSys) {
        (box == chkShowXJ ? m_showXJ : m_showZJ) = v;
        // These two options belong to the report and not to the window, so they are stored in its
        // definition row at once instead of at unload. m_fillingOptions keeps InitAnlyInfo from
        // writing back the values it has just read.
        gDbSys->ExecuteP(QStringLiteral("Update %1 Set %2=? Where ID=?")
                             .arg(m_table, box == chkShowXJ ? QStringLiteral("ShowXJ") : QStringLiteral("ShowZJ")),
                         {v, qlonglong(m_id)});
    }
}

// Reads the whole definitions table in one query, groups the rows by parent and builds the nodes
// from the top level down, so no query is needed per node. If the read fails the error is logged
// and the tree stays empty.
void frmReport::loadTree() {
    treeGroup->clear();
    treeGroup->setProperty("table", m_table);
    mdlIndex::SetTreeTable(treeGroup, m_table);
    if (!gDbSys) return;
    vdb::RowsRead read;
    if (!gDbSys->ReadRows(QStringLiteral("Select ID, ParentID, Name, IsTip, IsHide From ") + m_table +
                              QStringLiteral(" Order By ParentID, OrderNo, ID"),
                          {}, &read)) {
        mdlFile::WriteErrorLog("frmReport", QStringLiteral("LoadTree"), QString(), gDbSys->LastError());
        return;
    }
    ReportTreeRows rows;
    // A multimap keeps equal keys in the order they were inserted, so the OrderNo order of the
    // query survives within each parent.
    for (const auto& r : read.rows)
        rows.byParent.emplace(r.value(1).toLongLong(),
                              ReportTreeRows::Row{long(r.value(0).toLongLong()), long(r.value(1).toLongLong()),
                                                  r.value(2).toString(), r.value(3).toInt(), r.value(4).toInt()});
    // The list restricts the top level only; everything below a listed report follows the rules of
    // addChildren. An empty set means no restriction.
    QSet<long> listed;
    for (const QString& id : m_rptIndex.split(u',', Qt::SkipEmptyParts))
        listed.insert(id.toLong());
    const auto [b, e] = rows.byParent.equal_range(0);
    for (auto it = b; it != e; ++it) {
        const ReportTreeRows::Row& r = it->second;
        // The top level ignores IsHide.
        if (!listed.isEmpty() && !listed.contains(r.id)) continue;
        // In remind mode a row that is no tip is skipped together with everything below it, so a
        // tip report appears only if all its ancestors are marked as tips too.
        if (m_remind == 1 && r.isTip != 1) continue;
        auto* node = new QTreeWidgetItem(treeGroup, {r.name});
        // UserRole holds the report ID, by which clicks and searches find the report. The role
        // after it holds the level, counted from 1 at the top.
        node->setData(0, Qt::UserRole, qlonglong(r.id));
        node->setData(0, Qt::UserRole + 1, 1);
        markNode(node, r.id, 1);
        addChildren(node, r.id, rows, 2);
    }
    treeGroup->expandAll();
    mdlReg::ApplyFormLan(*treeGroup, QStringLiteral("AnlyList"), QStringLiteral("报表"));
}

// The tree services know a node by its key ("406K") and its level (the tag); hidden reports shown
// carry check boxes.
void frmReport::markNode(QTreeWidgetItem* node, long id, int level) {
    mdlIndex::SetNodeKey(node, QString::number(id) + u'K');
    mdlIndex::SetNodeTag(node, level);
    if (m_showHideRpt == 1) node->setCheckState(0, Qt::Unchecked);
}

void frmReport::addChildren(QTreeWidgetItem* parent, long parentID, const ReportTreeRows& rows, int level) {
    // Top-level nodes have level 1, so nodes are created down to level 32 and the call for level
    // 33 returns.
    if (level > 32) return; // a loop in the definitions ends here
    const auto [b, e] = rows.byParent.equal_range(parentID);
    for (auto it = b; it != e; ++it) {
        const ReportTreeRows::Row& r = it->second;
        if (m_remind == 1 && r.isTip != 1) continue;
        // A hidden report is left out with its whole subtree unless the ShowHideRpt setting is on.
        if (m_showHideRpt == 0 && r.isHide == 1) continue;
        auto* node = new QTreeWidgetItem(parent, {r.name});
        node->setData(0, Qt::UserRole, qlonglong(r.id));
        node->setData(0, Qt::UserRole + 1, level);
        markNode(node, r.id, level);
        addChildren(node, r.id, rows, level + 1);
    }
}

// Acts as if the user had clicked the report. An ID that is not in the tree changes nothing, and a
// node with children is selected but not loaded, because treeGroup_NodeClick ignores it.
void frmReport::ClickReport(long reportID) {
    for (QTreeWidgetItem* node : treeGroup->findItems(QString(), Qt::MatchContains | Qt::MatchRecursive))
        if (node->data(0, Qt::UserRole).toLongLong() == reportID) {
            treeGroup->setCurrentItem(node);
            treeGroup_NodeClick(node);
            return;
        }
}

void frmReport::treeGroup_NodeClick(QTreeWidgetItem* node) {
    // A node with children is only a heading. A click on the report already loaded does nothing
    // either, so conditions typed for it are kept.
    if (!node || node->childCount() > 0) return;
    const long id = long(node->data(0, Qt::UserRole).toLongLong());
    if (id == m_id) return;
    ErrorBlock("frmReport", "treeGroup_NodeClick", {}, [&] {
        // Must come before InitAnlyInfo, which replaces m_gridType and the grid layout: the widths
        // on screen still belong to the report being left. A failure here does not stop the change
        // of report.
        vdb::SkipFailure([&] { mdlGridEx::SaveGridColWidth(grdPage, m_gridType); });
        // The template choice is written when it differs from the one stored: a click is no reason
        // to rewrite the settings file.
        if (cmbFile->currentIndex() != m_storedTemplateIndex)
            mdlReg::SaveRegSetting(settingKey(QStringLiteral("cmbFile")) + QString::number(m_id), cmbFile->currentIndex());
        long next = id;
        // A report run at once keeps the page bar where it stands until its result is there: hiding
        // it and showing it again lays out and paints the grid twice for the same picture.
        const bool runs = m_remind == 1 || m_clickSql == 1;
        m_pageBarKept = runs;
        InitAnlyInfo(next, true);
        m_pageBarKept = false;
        if (runs) {
            m_pageBarShown = false;
            long run = m_id;
            LoadRsToGrid(run);
            // The bar was kept from the previous report. If the run has not marked it as shown,
            // the new result needs no paging and the bar is hidden now.
            if (!m_pageBarShown) tbrPage->hide();
        }
    });
}

void frmReport::resetOptionBoxes() {
    chkShowXJ->show();
    chkShowZJ->show();
    for (QCheckBox* b : {chkUnitHB, chkShowZero, chkQMShowZero, chkShowUnExec, chkShowSizeColor, chkShowPiHao,
                         chkNotShowDel, chkHideBF})
        b->hide();
}

// Loads one report's definition and sets up options, condition frame, dates, grid layout, SQL text
// and condition panel for it. It does not run the report. reportID is input and output: it comes
// back as m_id, which is still the former report if the requested one has no row.
void frmReport::InitAnlyInfo(long& reportID, bool showFrames) {
    ErrorBlock("frmReport", "InitAnlyInfo", {}, [&] {
        resetOptionBoxes();
        if (!gDbSys) return;
        vdb::RowsRead read;
        if (!gDbSys->ReadRows(QStringLiteral("Select * From ") + m_table + QStringLiteral(" Where ID=?"),
                              {qlonglong(reportID)}, &read))
            vdb::RaiseDbError(*gDbSys);
        // The return leaves only the lambda, so reportID is still set at the end. m_id, m_gridType
        // and the other members keep their former values.
        if (read.rows.isEmpty()) {
            tabRpt->setCurrentIndex(1);
            tabRpt->tabBar()->hide();
            for (QGroupBox* f : frameSql)
                f->hide();
            return;
        }
        const auto& row = read.rows[0];
        // Looks a column up by name, ignoring case, since Select * fixes no column order. A
        // missing column gives an empty value, which num turns into 0.
        auto field = [&](const char* name) {
            for (int i = 0; i < read.fields.size(); ++i)
                if (read.fields[i].compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return row.value(i);
            return QVariant();
        };
        auto num = [&](const char* name) { return int(field(name).toLongLong()); };
        m_id = long(field("ID").toLongLong());
        m_gridType = num("GridType");
        m_sqlQuery = field("SqlQuery").toString();
        // Type 0 is a real condition frame, so a null must not become 0; -1 stands for no frame.
        m_conType = field("SqlConType").isNull() ? -1 : num("SqlConType");
        m_rptFileName = field("RptFileName").toString();
        m_tblName = field("TblName").toString();
        m_dateCode = field("DateCode").toString();
        m_name = field("Name").toString();
        m_buildType = num("BuildType");
        m_isTip = num("IsTip");
        m_groupCode = field("GroupCode").toString();
        // Brings the chart type to plain number text: " 3.0 " becomes "3", and null or non-numeric
        // text becomes "0", which means no chart.
        m_chartType = QString::number(field("ChartType").toString().trimmed().toDouble());
        m_showXJ = num("ShowXJ");
        m_showZJ = num("ShowZJ");
        m_tipDays = num("TipDays");
        // The flag covers the setChecked calls below. Without it, loading a report would send an
        // update of the subtotal and total flags to the database.
        m_fillingOptions = true;
        chkShowXJ->setChecked(m_showXJ == 1);
        chkShowZJ->setChecked(m_showZJ == 1);
        chkShowZero->setChecked(m_showZero == 1);
        chkUnitHB->setChecked(m_unitHB == 1);
        m_fillingOptions = false;
        if (!m_pageBarKept) tbrPage->hide();
        m_paging = 0;
        const long id = m_id;
        // resetOptionBoxes has hidden the special options, and this chain shows those that apply
        // to certain reports; the first match decides. Report 74 gets the unit, closing quantity,
        // size and deleted goods options. Report 405 gets two options but loses the subtotal and
        // total boxes. Report 5313 is the one that switches paging on.
        if ((id >= 73 && id <= 76) || (id >= 183 && id <= 186) || id == 420 || id == 1603) {
            for (QCheckBox* b : {chkUnitHB, chkQMShowZero, chkShowSizeColor, chkNotShowDel})
                b->show();
        } else if (id == 202 || id == 218 || id == 310) {
            chkShowUnExec->show();
        } else if (id == 405 || id == 413 || id == 415 || id == 1604) {
            chkShowZero->show();
            chkShowSizeColor->show();
            chkShowXJ->hide();
            chkShowZJ->hide();
        } else if (id == 5026 || id == 5029 || id == 5035 || id == 5074) {
            chkHideBF->show();
        } else if (id == 5313) {
            m_paging = 1;
        }
        chkShowPiHao->hide();
        m_showPiHao = 0;
        if (!m_showNav) setWindowTitle(m_name);
        if (m_tipDays == 0) m_tipDays = 30;
        fillTemplates();
        if (showFrames) {
            for (QGroupBox* f : frameSql)
                f->hide();
            // A type outside the seven frames, including -1, shows no frame instead of indexing
            // past the array.
            if (m_conType >= 0 && m_conType < frameSql.size()) frameSql[m_conType]->show();
        }
        // The pointer test matters because frames 1, 5 and 6 have no date fields.
        if (id == 5119 && m_conType >= 0 && m_conType < 7 && dtpStart[m_conType]) {
            // This month so far: from its first day to tomorrow, at the day start.
            const QDate today = mdlSystem::Today();
            const QTime start = QTime::fromString(m_dayStart, QStringLiteral("HH:mm:ss"));
            dtpStart[m_conType]->setDateTime(QDateTime(QDate(today.year(), today.month(), 1), start));
            dtpEnd[m_conType]->setDateTime(QDateTime(today.addDays(1), start));
        }
        if (m_chartType.toDouble() != 0) {
            tabRpt->tabBar()->show();
        } else {
            tabRpt->setCurrentIndex(1);
            tabRpt->tabBar()->hide();
        }
        // A tip report with a date frame starts with both ends at midnight today. This comes after
        // the block for report 5119 and would override its dates if that report were a tip.
        if (m_isTip == 1 && (m_conType == 0 || m_conType == 2 || m_conType == 3 || m_conType == 4)) {
            dtpStart[m_conType]->setDateTime(QDateTime(mdlSystem::Today(), QTime(0, 0)));
            dtpEnd[m_conType]->setDateTime(QDateTime(mdlSystem::Today(), QTime(0, 0)));
        }
        if (m_gridType != 0) m_autoColumns = false; // its layout takes the grid
        // A layout that cannot be applied must not keep the SQL text and the condition panel below
        // from being set up.
        vdb::SkipFailure([&] {
            mdlGridEx::GridApplyDisp(grdPage, m_gridType);
            mdlGridEx::InitGridComboList(grdPage, m_gridType, false);
        });
        txtSql->setPlainText(m_sqlQuery);
        // A text that was just loaded is no edit. If it counted as modified, leaving the box would
        // write it back to the definition.
        txtSql->document()->setModified(false);
        buildPanel();
    });
    reportID = m_id;
}

// Fills the template list for the current report and picks the entry last used. Without templates
// the box shows the file name from the definition, or a default caption if that is empty too.
void frmReport::fillTemplates() {
    cmbFile->clear();
    cmbFile->setEditText(m_rptFileName);
    vdb::RowsRead read;
    if (gDbSys && gDbSys->ReadRows(QStringLiteral("Select ID, FileName From AnlyDftRptFile Where ObjID=? Order By OrderNo"),
                                   {qlonglong(m_id)}, &read))
        for (const auto& r : read.rows)
            cmbFile->addItem(r.value(1).toString(), r.value(0));
    // What is stored is a position in the OrderNo list, kept per report ID. kNoStoredIndex tells
    // "nothing stored yet" apart from a real position.
    m_storedTemplateIndex = rptSettingInt(settingKey(QStringLiteral("cmbFile")) + QString::number(m_id), kNoStoredIndex);
    if (cmbFile->count() > 0) {
        const int saved = m_storedTemplateIndex == kNoStoredIndex ? 0 : m_storedTemplateIndex;
        // A stored position may no longer fit: 5 with three templates gives 2, and -1 gives 0.
        // m_storedTemplateIndex keeps the raw 5, so the next change of report sees a difference
        // and stores the corrected position.
        cmbFile->setCurrentIndex(std::clamp(saved, 0, cmbFile->count() - 1));
        m_rptFileName = cmbFile->currentText();
    } else {
        cmbFile->setEditText(m_rptFileName);
    }
    if (cmbFile->currentText().isEmpty()) cmbFile->setEditText(QStringLiteral("默认报表"));
    if (m_rptFileName.isEmpty()) m_rptFileName = cmbFile->currentText();
}

// Rebuilds the field conditions for the current grid type. The ControlItems object is made once
// and then only cleared, because connecting again at each report would call the handlers several
// times per event.
void frmReport::buildPanel() {
    m_panelReady = false;
    if (!mCtrlItems) {
        mCtrlItems = new ControlItems(this);
        connect(mCtrlItems, &ControlItems::Click, this, [this](ControlItem* item) { panelClick(item); });
        connect(mCtrlItems, &ControlItems::GotFocus, this, [this](ControlItem* item) { panelFocus(item); });
        // The key is passed on by reference, so panelKeyPress can change it for the sender.
        connect(mCtrlItems, &ControlItems::KeyPress, this,
                [this](ControlItem* item, int& key) { panelKeyPress(item, key); });
    } else {
        mCtrlItems->Clear();
    }
    mdlControl::InitDynamicControlSql(mCtrlItems, this, frameSQLCon, m_gridType, 2);
    m_panelReady = true;
}

// Both events are only observed. The base class returns false, so the SQL box and the grid still
// handle them as usual.
bool frmReport::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtSql && event->type() == QEvent::FocusOut && txtSql->document()->isModified()) txtSql_Validate();
    if (watched == grdPage->viewport() && event->type() == QEvent::MouseMove) {
        const auto* me = static_cast<QMouseEvent*>(event);
        grdPage_MouseMove(0, 0, me->position().toPoint().x(), me->position().toPoint().y());
    }
    return QWidget::eventFilter(watched, event);
}

void frmReport::txtSql_Validate() {
    // Cleared before the permission test, so an edit is dealt with once and leaving the box again
    // without typing does nothing. The text is written only when m_showDebug is 1.
    txtSql->document()->setModified(false);
    if (m_showDebug != 1 || !gDbSys) return;
    // The window keeps its copy: the new text counts from the next load of the report.
    gDbSys->ExecuteP(QStringLiteral("Update ") + m_table + QStringLiteral("  Set SqlQuery =? Where ID=?"),
                     {txtSql->toPlainText(), qlonglong(m_id)}, 600);
}
