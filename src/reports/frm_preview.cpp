/*
 * Shows one report template on two pages that share a single sheet: a preview filled with data and
 * a designer of the bare template. Init and the setters only store inputs; Load then opens the
 * file through OpenRptFile, which keeps an unfilled snapshot and hands over to PrintPreviewEx.
 * Every fill on the preview page starts from that snapshot, binds the data by the kind held in
 * cell (1,1), recalculates and repaints. The flag m_usable ties the steps together: while it is
 * false, the preview page, printing and exporting produce nothing. Switching tabs repeats the fill
 * or brings the bare template back.
 */
#include "reports/frm_preview.h"

#include "app/main_window_link.h"
#include "app/session.h"
#include "app/sys_parms.h"
#include "app/system_services.h"
#include "app/window_placement.h"
#include "core/error_block.h"
#include "core/file_dialogs.h"
#include "core/msg_box.h"
#include "core/text_helpers.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/report/china_excel.h"
#include "platform/vb/vb_error.h"
#include "records/list/doc_helpers.h"
#include "shell/extern_programs.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Asked in two places, on opening another file into the designer and on leaving the design page,
// so both must keep the same meaning of Yes: save to m_fileName.
const char* kPreviewSaveQuestion = "报表已经修改,是否保存更改?";

// Lets the window's pending events run between the steps of a fill.
void PreviewDoEvents() {
    // Clicks and keys stay queued until a later event pass, so the user cannot switch tabs or
    // close the window halfway through a fill. Timers and repaints still run.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

frmPreview::frmPreview(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmPreview"));
    setupUi();
}

frmPreview::~frmPreview() = default;

void frmPreview::setupUi() {
    setWindowTitle(QStringLiteral("报表预览"));
    resize(960, 700);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(2, 2, 2, 2);

    tbPreview = new QToolBar(this);
    tbPreview->setObjectName(QStringLiteral("tbPreview"));
    auto addKey = [this](QToolBar* bar, const char* key, const char* caption, auto fn) {
        QAction* a = bar->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(key));
        connect(a, &QAction::triggered, this, fn);
        return a;
    };
    addKey(tbPreview, "PrintPreview", "打印预览", [this] { PrintPreviewEx(true, 0); });
    addKey(tbPreview, "Print", "打印", [this] { PrintReport(); });
    addKey(tbPreview, "Export", "导出", [this] {
        // An empty name exports nothing and leaves the earlier m_exportFile in place.
        const QString file = mdlFile::ShowSaveFileDialog(QString(), QStringLiteral("xlsx"));
        if (file.isEmpty()) return;
        m_exportFile = file;
        ExportReport();
    });
    addKey(tbPreview, "Close", "关闭", [this] { close(); });
    lay->addWidget(tbPreview);

    tbToolBar = new QToolBar(this);
    tbToolBar->setObjectName(QStringLiteral("tbToolBar"));
    tbRptEx = new QToolBar(this);
    tbRptEx->setObjectName(QStringLiteral("tbRptEx"));
    cmbFontName = new QComboBox(this);
    cmbFontName->setObjectName(QStringLiteral("cmbFontName"));
    cmbFontSize = new QComboBox(this);
    cmbFontSize->setObjectName(QStringLiteral("cmbFontSize"));
    cmbFontSize->setEditable(true);
    chkMainSub = new QCheckBox(QStringLiteral("是否为主从"), this);
    chkMainSub->setObjectName(QStringLiteral("chkMainSub"));
    tbRptEx->addWidget(cmbFontName);
    tbRptEx->addWidget(cmbFontSize);
    tbRptEx->addWidget(chkMainSub);
    setupDesignBars();
    lay->addWidget(tbToolBar);
    lay->addWidget(tbRptEx);
    lay->addWidget(tbToolBarEx);

    // The tab indexes double as view numbers throughout: 0 is the preview and 1 the design, in
    // m_page, m_viewType and the lOpentype arguments alike. Reordering the tabs would break them
    // all.
    tabRpt = new QTabBar(this);
    tabRpt->setObjectName(QStringLiteral("tabRpt"));
    tabRpt->addTab(QStringLiteral("&1.预览"));
    tabRpt->addTab(QStringLiteral("&2.设计"));
    lay->addWidget(tabRpt);

    stkRpt = new QStackedWidget(this);
    stkRpt->setObjectName(QStringLiteral("stkRpt"));
    pvwRpt = new QPrintPreviewWidget(stkRpt);
    pvwRpt->setObjectName(QStringLiteral("pvwRpt"));
    pvwRpt->setViewMode(QPrintPreviewWidget::SinglePageView);
    elcRpt = new QSplitter(Qt::Horizontal, stkRpt);
    elcRpt->setObjectName(QStringLiteral("elcRpt"));
    // This one sheet serves both pages: it is edited directly in the designer and painted from by
    // pvwRpt. Whatever it holds at the moment of painting is what gets shown, which is why fills
    // and snapshots have to be ordered with care.
    ExcelRpt = new vrpt::ChinaExcel(elcRpt);
    ExcelRpt->setObjectName(QStringLiteral("ExcelRpt"));
    picProp = new QWidget(elcRpt);
    picProp->setObjectName(QStringLiteral("picProp"));
    auto* propLay = new QVBoxLayout(picProp);
    propLay->setContentsMargins(0, 0, 0, 0);
    grdProp = new QTableWidget(picProp);
    grdProp->setObjectName(QStringLiteral("grdProp"));
    grdPropEx = new QTableWidget(picProp);
    grdPropEx->setObjectName(QStringLiteral("grdPropEx"));
    propLay->addWidget(grdProp);
    propLay->addWidget(grdPropEx);
    elcRpt->addWidget(ExcelRpt);
    elcRpt->addWidget(picProp);
    elcRpt->setStretchFactor(0, 1);
    stkRpt->addWidget(pvwRpt);
    stkRpt->addWidget(elcRpt);
    lay->addWidget(stkRpt, 1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });

    // The preview page paints the filled report page by page.
    connect(pvwRpt, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) {
        // With m_usable false the page stays blank instead of showing a half-filled sheet.
        if (m_usable) ExcelRpt->PrintTo(*printer);
    });
    // The signal carries only the new index, so m_page remembers the page being left. It is
    // connected after the tabs are added, because adding the first tab already changes the current
    // index.
    connect(tabRpt, &QTabBar::currentChanged, this, [this](int page) {
        const int old = m_page;
        m_page = page;
        tabRpt_Switch(old, page);
    });
    connect(ExcelRpt, &vrpt::ChinaExcel::CellChange, this, [this](int, int) {
        // Cell changes on the preview page do not count as edits, so a fill there never leads to
        // the save question.
        if (m_page == 1) m_designEdited = true;
    });
    connect(ExcelRpt, &vrpt::ChinaExcel::UserMenuCommand, this,
            [this](const QString& c) { runUserCommand(c); });
    connect(cmbFontName, &QComboBox::activated, this, [this](int) { cmbFontName_Click(); });
    connect(cmbFontSize, &QComboBox::activated, this, [this](int) { cmbFontSize_Click(); });
    connect(cmbFontSize->lineEdit(), &QLineEdit::returnPressed, this, [this] { cmbFontSize_Click(); });
    connect(chkMainSub, &QCheckBox::clicked, this, [this] { chkMainSub_Click(); });
    setupPanel();
}

// ---- set-up ----

void frmPreview::Init(long lPriViewType, const QString& sFileName, std::shared_ptr<vdb::Recordset> rs,
                      std::shared_ptr<vdb::Recordset> rsSub) {
    // Call this before Load and before SetExportExcel or SetPrintPicture: it clears the export and
    // picture modes, so either one set earlier would be lost. The shared pointers keep both lists
    // alive while the sheet works with the raw pointers taken from them.
    m_viewType = lPriViewType;
    m_fileName = sFileName;
    m_rs = std::move(rs);
    m_rsSub = std::move(rsSub);
    if (ExcelRpt && gSession.DbConn) ExcelRpt->SetDatabaseSource(gSession.DbConn);
    m_loaded = 0;
    m_designEdited = false;
    m_printPictureMode = false;
    m_directToPrint = 0;
    m_exportExcel = 0;
}

// Rebuilds the company values and the "|"-separated list of their names, which starts with 无.
// Codes are lower-cased, so "Tel" is stored under "l_tel", and a table holding both "Tel" and
// "TEL" raises error 457. The callers run it inside an ErrorBlock.
void frmPreview::InitSys_Info() {
    if (!gSession.DbConn) return;
    auto rs = gSession.DbConn->OpenOrRaise(QStringLiteral("Select * From Sys_Info "));
    m_sysInfoList = QStringLiteral("无");
    m_sysInfo.Clear();
    for (; rs && !rs->EOF_(); rs->MoveNext()) {
        const QString key = QStringLiteral("l_") + rs->Value(QStringLiteral("Code")).toString().toLower();
        const QString name = rs->Value(QStringLiteral("Name")).toString();
        if (!m_sysInfo.Add(key, name))
            throw vb::VbError(457, QStringLiteral("公司信息代码重复：") + key.mid(2));
        m_sysInfoList += QLatin1Char('|') + name;
    }
}

void frmPreview::SetExportExcel(long lngExportExcel, const QString& strExcelFile) {
    // The value 1 makes Load hide the window and OpenRptFile export straight after the fill; with
    // an empty file name ExportReport does nothing.
    m_exportExcel = lngExportExcel;
    m_exportFile = strExcelFile;
}

// Keys are lower-cased, so "Title" and "title" are one parameter and the later value wins. The
// write goes into the dictionary last chosen by SetParms, which may be the caller's own.
void frmPreview::AddParm(const QString& key, const QVariant& sValue) {
    const QString k = key.toLower();
    if (QString* v = m_parms->Find(k))
        *v = sValue.toString();
    else
        m_parms->Add(k, sValue.toString());
}

void frmPreview::SetParms(mdlRpt::RptParmDict* dicParms, const QString& strTitle,
                          const vgrid::FlexGrid* grid) {
    // Only pointers are kept: the caller's dictionary and grid must outlive the fills that read
    // them. A null dictionary falls back to the window's own.
    m_parms = dicParms ? dicParms : &m_ownParms;
    m_title = strTitle;
    m_grid = grid;
}

void frmPreview::SetDataRSSub(std::shared_ptr<vdb::Recordset> rsSub2,
                              std::shared_ptr<vdb::Recordset> rsSub3) {
    m_rsSub2 = std::move(rsSub2);
    m_rsSub3 = std::move(rsSub3);
}

void frmPreview::SetRecordset(vdb::Recordset* rs) {
    // Bound at once and not remembered: a later fill binds the lists from Init over it, unless the
    // template's kind is 1000, 1001 or 1003.
    ExcelRpt->SetRecordset(rs);
}

void frmPreview::SetMainSubRecordSet(vdb::Recordset* rsMain, vdb::Recordset* rsSub) {
    ExcelRpt->SetMainSubRecordsets(rsMain, rsSub);
}

void frmPreview::SetPrintPicture(const QImage& picture) {
    // Stays on until the next Init; meanwhile PrintPreviewEx draws the picture in place of a
    // template fill.
    m_printPictureMode = true;
    m_picture = picture;
}

// ---- loading ----

void frmPreview::addUserMenu() {
    struct Item {
        const char* caption;
        const char* command;
        int kind;
    } const items[] = {
        {"", "", 3},
        {"设置取数向导", "ChinaExcel..OnStatWizard", 1},
        {"1", "1", 3},
        {"设置单元字体", "ChinaExcel.OnChooseFont", 1},
        {"设置单元时间格式", "ChinaExcel.OnSetCellExcelFormat", 1},
        {"设置单元数字显示格式", "ChinaExcel.OnSetCellShowStyle", 1},
        {"", "", 3},
        {"设置用户自定义数值", "ChinaExcel.OnSetCellUserValue", 1},
        {"设置用户自定义字符串", "ChinaExcel.OnSetCellUserStringValue", 1},
    };
    for (const Item& it : items)
        ExcelRpt->AddUserMenuItem(QString::fromUtf8(it.caption), QString::fromUtf8(it.command), it.kind,
                                  false);
    // Added apart from the table because its last argument is the sheet's present wrap state,
    // where the table's entries pass false.
    ExcelRpt->AddUserMenuItem(QStringLiteral("设置文字自动换行"),
                              QStringLiteral("ChinaExcel.AutoWrap = Not ChinaExcel.AutoWrap"), 2,
                              ExcelRpt->AutoWrap());
}

void frmPreview::runUserCommand(const QString& command) {
    // Commands are compared as plain text and never executed, so the strings here must match those
    // in addUserMenu to the character, double dot included. The remaining menu commands end in the
    // message below.
    if (command == QLatin1String("ChinaExcel.AutoWrap = Not ChinaExcel.AutoWrap")) {
        ExcelRpt->SetAutoWrap(!ExcelRpt->AutoWrap());
        ExcelRpt->Redraw();
        return;
    }
    if (command == QLatin1String("ChinaExcel..OnStatWizard")) {
        ExcelRpt->DataWizardDialog();
        return;
    }
    MsgBox(QStringLiteral("功能暂未提供"), vbInformation);
}

void frmPreview::Load() {
    Timer1->stop();
    if (m_exportExcel == 1) hide();
    mdlReg::LoadFormPos(*this);
    addUserMenu();
    mdlSystem::LoadFontList(cmbFontName);
    mdlSystem::LoadFontSizeList(cmbFontSize);
    OpenRptFile(m_fileName, m_viewType);
    // Set only after the file is opened, so that resizes and check box clicks during loading are
    // ignored by their handlers.
    m_loaded = 1;
    ErrorBlock(this, "LoadPropDisp", {}, [&] { LoadPropDisp(m_viewType); });
}

void frmPreview::OpenRptFile(const QString& sFileName, long lOpentype) {
    // The cursor is set and restored outside the error block, so the early returns inside it still
    // reach the restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PreviewDoEvents();
    // -1 means the page that is current now.
    if (lOpentype == -1) lOpentype = tabRpt->currentIndex();
    ErrorBlock(mdlFile::LogSource(QStringLiteral("tabRpt")), "OpenRptFile", tabRpt->currentIndex(), [&] {
        AdjustRptChange(lOpentype);
        // The sheet and m_fileName still belong to the previous template here, so the question and
        // the save concern that one. It must come before the open, which replaces the sheet's
        // content.
        if (!m_fileName.isEmpty() && ExcelRpt->Modified() && m_designEdited && lOpentype == 1 &&
            MsgBox(QString::fromUtf8(kPreviewSaveQuestion), vbYesNo + vbQuestion) == vbYes) {
            ExcelRpt->SaveFile(m_fileName);
            m_designEdited = false;
        }
        // Whatever cannot be opened previews, prints and exports nothing.
        m_usable = false;
        if (sFileName.isEmpty()) return;
        if (!QFileInfo::exists(sFileName)) {
            MsgBox(QStringLiteral("报表文件") + sFileName + QStringLiteral("不存在!") + QChar(13) +
                       QStringLiteral("请拷贝相应的文件拷贝到报表格式目录下"),
                   vbInformation);
            return;
        }
        const QString ext = QFileInfo(sFileName).suffix().toUpper();
        bool opened = false;
        if (ext == QLatin1String("TAB"))
            opened = ExcelRpt->OpenFile(sFileName);
        else if (ext == QLatin1String("XLS") || ext == QLatin1String("XLSX"))
            opened = ExcelRpt->OpenExcelFile(sFileName, 0);
        else
            return; // another kind of file opens nothing
        if (!opened) throw vb::VbError(10002, QStringLiteral("打开报表文件出错!"));
        // Taken over only after a successful open, so a failed one leaves the earlier name in
        // place.
        m_fileName = sFileName;
        m_usable = true;
        m_showingChkMainSub = true;
        // The user value 1 in cell (1,1) marks a main and detail template; SetRptRecordset tests
        // the same cell.
        chkMainSub->setChecked(ExcelRpt->GetCellUserValue(1, 1) == 1);
        m_showingChkMainSub = false;
        if (gSession.DbConn) ExcelRpt->SetDatabaseSource(gSession.DbConn);
        PreviewDoEvents();
        // The template on disk carries the option from now on.
        if (!ExcelRpt->TemplateFlag()) {
            ExcelRpt->SetTemplateFlag(true);
            ExcelRpt->SaveFile(m_fileName);
        }
        // Must be taken before the fill below. Later fills and the return to the designer start
        // from it; taken afterwards, it would carry report data into the template.
        m_snapshot = ExcelRpt->SaveSnapshot();
        PrintPreviewEx(false, lOpentype);
        // The fill clears m_usable when it fails or is refused, and then neither the export nor
        // the direct print may run.
        if (!m_usable) return;
        if (m_exportExcel == 1) ExportReport();
        if (lOpentype == 0 && m_directToPrint != 0) {
            PrintReport();
            hide();
            PreviewDoEvents();
            // Timer1_Timer closes the hidden window a second later, but only when m_directToPrint
            // is exactly 1.
            Timer1->start(1000);
        }
    });
    QApplication::restoreOverrideCursor();
}

void frmPreview::PrintPreviewEx(bool PreviewMode, long lOpentype) {
    ErrorBlock(mdlFile::LogSource(QStringLiteral("ExcelRpt")), "PrintPreviewEx", {}, [&] {
        if (lOpentype == 1) {
            // Drops the filled data and brings the bare template back. Loading it is not a user's
            // edit, hence the cleared modified flag.
            if (m_snapshot.isValid()) ExcelRpt->LoadSnapshot(m_snapshot);
            ExcelRpt->SetModified(false);
            ExcelRpt->SetDesignMode(true);
            stkRpt->setCurrentWidget(elcRpt);
            return;
        }
        if (lOpentype != 0) return;
        // Tested ahead of m_usable because PrintPicture needs no filled template and sets the flag
        // itself.
        if (m_printPictureMode) {
            PrintPicture(PreviewMode, 0, m_picture);
            return;
        }
        if (!m_usable) return;
        // A print preview asked from the designer fills a copy: the design stays as it is.
        const bool fromDesign = m_page == 1 && ExcelRpt->DesignMode();
        const QVariant design = fromDesign ? ExcelRpt->SaveSnapshot() : QVariant();
        const bool designModified = ExcelRpt->Modified();
        // A second fill must not run over the rows of the first, so the bare template is put back.
        // From the designer the live sheet is filled instead, so unsaved edits show in the
        // preview.
        if (!fromDesign && m_snapshot.isValid()) ExcelRpt->LoadSnapshot(m_snapshot);
        if (!BuildRptData(0)) {
            // Logged by the fill; the unfilled template is shown, and never printed or exported.
            m_usable = false;
            if (fromDesign) {
                ExcelRpt->LoadSnapshot(design);
            } else {
                ExcelRpt->SetDesignMode(false);
                stkRpt->setCurrentWidget(pvwRpt);
                pvwRpt->updatePreview();
            }
            return;
        }
        // Parameters and sub-report rows go in before Recalculate, so the recalculation works on
        // the complete sheet.
        mdlRpt::CalcRptUserValue(*ExcelRpt, *m_parms);
        mdlRpt::BuildSubRptList(*ExcelRpt, m_rs.get());
        mdlRpt::BuildSubRptOtherList(*ExcelRpt, m_rsSub2.get(), m_rsSub3.get());
        // Qt stacks override cursors: this one lies on top of the one set by OpenRptFile and needs
        // its own restore on each way out, the refusal below included.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        mdlMainWnd::SetProgressOn(QStringLiteral("正在加载报表数据，请稍侯！"));
        mdlMainWnd::SetProgressValue(30);
        ExcelRpt->SetDesignMode(false);
        PreviewDoEvents();
        ExcelRpt->Recalculate();
        if (ExcelRpt->Refused()) {
            // The template reads a table the user may not see (the user was told which): nothing
            // is previewed, printed or exported.
            QApplication::restoreOverrideCursor();
            m_usable = false;
            if (fromDesign) ExcelRpt->LoadSnapshot(design);
            return;
        }
        // Reads image paths from the cells' text, so it has to follow the recalculation that may
        // produce them.
        LoadRptPictures();
        mdlMainWnd::SetProgressValue(50);
        mdlMainWnd::SetProgressOff(QString());
        mdlMainWnd::SetProgressOn(QStringLiteral("正在设置报表格式，请稍候！"));
        PreviewDoEvents();
        QApplication::restoreOverrideCursor();
        // The dialog is modal and paints from the sheet, so the design may be put back only after
        // it has closed.
        if (PreviewMode) showPrintPreview();
        if (fromDesign) {
            ExcelRpt->LoadSnapshot(design);
            ExcelRpt->SetModified(designModified);
            ExcelRpt->SetDesignMode(true);
        } else {
            stkRpt->setCurrentWidget(pvwRpt);
            pvwRpt->updatePreview();
        }
        mdlMainWnd::SetProgressValue(100);
    });
    // Outside the block, so the progress display is switched off after early returns as well.
    ExcelRpt->setVisible(true);
    mdlMainWnd::SetProgressOff(QString());
}

void frmPreview::showPrintPreview() {
    QPrintPreviewDialog dlg(this);
    dlg.setObjectName(QStringLiteral("dlgRptPreview"));
    dlg.setWindowTitle(QStringLiteral("卓衡打印预览"));
    connect(&dlg, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) {
        // The dialog requests painting for its on-screen pages too, so m_printed turns true once
        // the preview is drawn, not only when paper is printed.
        if (ExcelRpt->PrintTo(*printer)) m_printed = true;
    });
    dlg.exec();
}

bool frmPreview::BuildRptData(long) {
    // Each path through the block returns true; false is the fallback of a raised failure. Kinds
    // 1001 and 1003 bind nothing here, 1000 is filled from the grid, and any other value goes to
    // the recordsets.
    return ErrorBlock(mdlFile::LogSource(QStringLiteral("ExcelRpt")), "BuildRptData", {}, false, [&] {
        const QString kind = QString::number(ExcelRpt->GetCellUserValue(1, 1));
        if (kind == QLatin1String("1001") || kind == QLatin1String("1003")) return true;
        if (kind == QLatin1String("1000")) {
            mdlRpt::BuildRptDataByGrid(*ExcelRpt, m_grid, m_title, *m_parms);
            return true;
        }
        SetRptRecordset();
        return true;
    });
}

void frmPreview::SetRptRecordset() {
    // The bound lists are copies: the empty lines padded in never reach the database.
    if (ExcelRpt->GetCellUserValue(1, 1) == 1 && m_rs) {
        ExcelRpt->SetMainSubRecordsets(m_rs.get(), m_rsSub.get());
        mdlRpt::PadDetailRows(*ExcelRpt);
    } else {
        // Also taken by a main and detail template that was given no main list: the detail list is
        // then bound alone.
        ExcelRpt->SetRecordset(m_rsSub.get());
    }
}

void frmPreview::LoadRptPictures() {
    for (int r = 1; r <= ExcelRpt->RowCount(); ++r)
        for (int c = 1; c <= ExcelRpt->ColCount(); ++c) {
            // The user value 1005 marks a cell whose text is an image path. The text is cleared
            // after loading so that the path is not printed with the picture.
            if (ExcelRpt->GetCellUserValue(r, c) != 1005) continue;
            const QString path = ExcelRpt->GetCellText(r, c);
            if (gParms.ImgSaveMode == 1 && !path.isEmpty())
                ExcelRpt->LoadCellPicture(r, c, mdlString::UrlEncodeUtf8(mdlDoc::GetHttpUrl(path)), 2);
            else if (!path.isEmpty())
                ExcelRpt->LoadCellPicture(r, c, path, 2);
            ExcelRpt->SetCellText(r, c, QString());
        }
    mdlRpt::CalcRptQRCode(*ExcelRpt, m_rsSub.get());
}

void frmPreview::PrintPicture(bool PreviewMode, long lOpentype, const QImage& picture) {
    // The process ID in the name keeps two running instances from overwriting each other's
    // picture. The file is deleted right after loading, so LoadCellPicture must have finished with
    // it when it returns.
    const QString tmp =
        QDir::temp().filePath(QStringLiteral("vr_chart_%1.png").arg(QCoreApplication::applicationPid()));
    QFile::remove(tmp);
    picture.save(tmp, "PNG");
    ExcelRpt->SetCellText(1, 1, QString());
    ExcelRpt->SetRowCount(25);
    ExcelRpt->SetColCount(2);
    ExcelRpt->LoadCellPicture(2, 2, tmp, 2);
    QFile::remove(tmp);
    m_usable = true;
    if (lOpentype != 0) {
        ExcelRpt->SetDesignMode(true);
        return;
    }
    ExcelRpt->SetDesignMode(false);
    stkRpt->setCurrentWidget(pvwRpt);
    pvwRpt->updatePreview();
    if (PreviewMode) showPrintPreview();
}

void frmPreview::AdjustRptChange(long view) {
    ErrorBlock(this, "AdjustRptChange", {}, [&] {
        if (view == 1) {
            picProp->setVisible(true);
            // At a width of 960 the sheet asks for 610 and the panel 350; at 700 the sheet's floor
            // of 400 applies and the splitter scales both to fit.
            elcRpt->setSizes({std::max(400, width() - 350), 350});
            tbToolBar->setVisible(true);
            tbRptEx->setVisible(true);
            setWindowTitle(QStringLiteral("报表设计"));
        } else if (view == 0) {
            picProp->setVisible(false);
            tbToolBar->setVisible(false);
            tbRptEx->setVisible(false);
            setWindowTitle(QStringLiteral("报表预览"));
        } else {
            return;
        }
        // Without the blocker, setting the index would enter tabRpt_Switch and fill the report
        // again. As the signal is held back, m_page has to be set by hand.
        const QSignalBlocker block(tabRpt);
        tabRpt->setCurrentIndex(int(view));
        m_page = int(view);
    });
}

void frmPreview::LoadPropDisp(long view) {
    if (view == 0) {
        grdPropEx->setVisible(false);
    } else if (view == 1) {
        InitSys_Info();
        grdPropEx->setVisible(true);
        refreshPanel();
    }
}

// ---- output ----

bool frmPreview::PrintReport() {
    if (!m_usable) return false;
    // A print that does not go through leaves m_printed untouched.
    if (!ExcelRpt->PrintDirect()) return false;
    m_printed = true;
    return true;
}

void frmPreview::ExportReport() {
    if (!m_usable || m_exportFile.isEmpty()) return;
    // A workbook that could not be written leaves the window open, without a word.
    if (!ExcelRpt->ExportExcelFile(m_exportFile)) return;
    m_printed = true;
    if (MsgBox(QStringLiteral("已成功导出,是否打开相应的文件? 单击是打开相应的文件！"),
               vbYesNo + vbQuestion) != vbYes)
        return;
    // The workbook is written, so the preview closes even where the desktop cannot show it.
    mdlSystem::OpenTarget(m_exportFile);
    m_designEdited = false;
    close();
}

// ---- handlers ----

void frmPreview::tabRpt_Switch(int oldPage, int newPage) {
    if (oldPage == newPage || m_fileName.isEmpty()) return;
    ErrorBlock(mdlFile::LogSource(QStringLiteral("frmPreview")), "tabRpt_Switch", {}, [&] {
        if (ExcelRpt->Modified() && m_designEdited && oldPage == 1) {
            if (MsgBox(QString::fromUtf8(kPreviewSaveQuestion), vbYesNo + vbQuestion) == vbYes) {
                if (!ExcelRpt->SaveFile(m_fileName)) {
                    // The switch stops here, logged: the edits and the design page stay.
                    const QSignalBlocker block(tabRpt);
                    // The signal handler has already moved m_page to the new page, so both the tab
                    // and m_page are put back. The throw then skips the rest of the switch.
                    tabRpt->setCurrentIndex(oldPage);
                    m_page = oldPage;
                    throw vb::VbError(vb::ErrNo::InvalidArgument, ExcelRpt->LastError());
                }
                // The saved design becomes the new base; without this the next fill would still
                // use the template as it was before the edits.
                m_snapshot = ExcelRpt->SaveSnapshot();
                m_designEdited = false;
            } else if (m_snapshot.isValid()) {
                // Answering No returns the sheet to the last opened or saved template.
                ExcelRpt->LoadSnapshot(m_snapshot);
                ExcelRpt->SetModified(false);
            }
        }
        AdjustRptChange(newPage);
        // A template that opened is filled again on each visit of the preview page.
        if (newPage == 0) m_usable = m_snapshot.isValid();
        PrintPreviewEx(false, newPage);
        LoadPropDisp(newPage);
    });
}

void frmPreview::Timer1_Timer() {
    // The timer repeats until closeEvent or Load stops it.
    if (m_directToPrint == 1 && m_loaded == 1 && m_viewType == 0) close();
}

void frmPreview::cmbFontName_Click() {
    ExcelRpt->SetSelFontName(cmbFontName->currentText());
    ExcelRpt->Redraw();
}

void frmPreview::cmbFontSize_Click() {
    const int i = cmbFontSize->currentIndex();
    // An editable box can keep its old index while other text is typed, so the item's data counts
    // only if its text matches. Data holds four times the size: 42 gives 10.5, while a typed 13 is
    // taken as 13. Text that is no number gives 0 and is ignored.
    const QVariant data = i >= 0 && cmbFontSize->itemText(i) == cmbFontSize->currentText()
                              ? cmbFontSize->itemData(i)
                              : QVariant();
    double size = data.isValid() ? data.toDouble() / 4.0 : cmbFontSize->currentText().toDouble();
    if (size <= 0) return;
    ExcelRpt->SetSelFontSize(size);
    ExcelRpt->Redraw();
}

void frmPreview::chkMainSub_Click() {
    if (m_loaded != 1 || m_showingChkMainSub) return;
    MsgBox(QStringLiteral("对于一般的打印单个出库单，入库单等应设置为主从报表，就是一条主表记录和一个从表记录"
                          "，切勿随意更改！"),
           vbExclamation);
    const int state = chkMainSub->isChecked() ? 1 : 0;
    // Cell (1,1) also holds kinds such as 1000, so this write replaces them, and the next fill
    // then binds recordsets.
    ExcelRpt->SetCellUserValue(1, 1, 1, 1, state);
}

void frmPreview::closeEvent(QCloseEvent* e) {
    mdlReg::SaveFormPos(*this);
    m_designEdited = false;
    Timer1->stop();
    // Tells a closed window from one merely hidden for an export or a direct print.
    setProperty("closed", true);
    QDialog::closeEvent(e);
}

void frmPreview::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // Resizes arrive before loading ends, for instance when the saved position is restored, and
    // are skipped. On the design page each later one refreshes the property panel.
    if (m_loaded == 1) ErrorBlock(this, "Form_Resize", {}, [&] { LoadPropDisp(tabRpt->currentIndex()); });
}
