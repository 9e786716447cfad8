// The designer's toolbars: file, print, font style, alignment and border commands (tbToolBar), cell
// editing (tbRptEx) and the layout and formula menus (tbToolBarEx), with the pressed states that
// follow the current cell.
#include "reports/frm_preview.h"

#include "app/main_window_link.h"
#include "app/user_settings.h"
#include "core/error_block.h"
#include "core/file_dialogs.h"
#include "core/input_box.h"
#include "core/msg_box.h"
#include "forms/field_values.h"
#include "media/dlg_qr_code.h"
#include "platform/report/china_excel.h"
#include "platform/vb/vb_error.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <cmath>
#include <limits>

namespace {

// The index of an entry is the border kind handed to DrawBorder and ClearBorder, so the order is
// part of the contract with the report control and the menu loop counts on 11 entries. Entry 0
// gets its own caption in the drawing menu.
const char* const kBorderKinds[] = {"所有表线", "外框线",   "上表格线", "下表格线", "左表格线", "右表格线",
                                    "上下框线", "左右框线", "内框线",   "横框线",   "竖框线"};

// A layout answer as a whole number (halves to the even one) within [lo, hi]; raises otherwise.
int LayoutNumber(const QString& answer, double lo, double hi) {
    // An empty or non-numeric answer fails the conversion and raises the same error as one out of
    // range. The limits are tested after rounding: with hi 32767, "32767.4" becomes 32767 and
    // passes, while "32767.5" becomes 32768 and is refused. "2.5" gives 2 and "3.5" gives 4.
    const QString t = answer.trimmed();
    bool ok = false;
    const double v = std::nearbyint(t.toDouble(&ok));
    if (!ok || v < lo || v > hi)
        throw vb::VbError(
            vb::ErrNo::Overflow,
            QStringLiteral("请输入%1到%2之间的整数：%3").arg(qint64(lo)).arg(qint64(hi)).arg(t));
    return int(v);
}

} // namespace

// Fills tbToolBar and tbRptEx, which must exist by now, and creates tbToolBarEx. Object names
// carry the commands: a click passes the name to the bar's handler, which compares it with literal
// keys, and followCell finds buttons by the same names. Renaming a key here without its branch
// there leaves a button that does nothing. Meant to run once per window, since a second call would
// add the buttons again.
void frmPreview::setupDesignBars() {
    // addAction makes the action a child of the bar, which is what lets findChild on the bar reach
    // it later. The key stands in as caption when the tip is empty. The click is not connected
    // here but in one loop after the bar is complete.
    auto key = [this](QToolBar* bar, const char* k, const char* tip, bool checkable = false) {
        QAction* a = bar->addAction(QString::fromUtf8(tip[0] ? tip : k));
        a->setObjectName(QString::fromUtf8(k));
        a->setToolTip(QString::fromUtf8(tip));
        a->setCheckable(checkable);
        return a;
    };
    // ---- tbToolBar ----
    key(tbToolBar, "New", "新报表");
    key(tbToolBar, "Open", "打开");
    key(tbToolBar, "Save", "保存");
    key(tbToolBar, "SaveAs", "另存为");
    tbToolBar->addSeparator();
    key(tbToolBar, "PrintPreview", "打印预览");
    key(tbToolBar, "Print", "打印");
    key(tbToolBar, "PrintPaperSet", "页面设置");
    key(tbToolBar, "PrintSet", "打印设置");
    tbToolBar->addSeparator();
    key(tbToolBar, "Cut", "剪切");
    key(tbToolBar, "Copy", "拷贝");
    key(tbToolBar, "Paste", "粘贴");
    tbToolBar->addSeparator();
    key(tbToolBar, "Bold", "粗体", true);
    key(tbToolBar, "Italic", "斜体", true);
    key(tbToolBar, "Underline", "下划线", true);
    tbToolBar->addSeparator();
    key(tbToolBar, "AutoWrap", "设置文字自动换行", true);
    // An action group is exclusive by default, so checking one alignment releases the other two.
    // Horizontal and vertical get separate groups because a cell has one of each at the same time.
    auto* horz = new QActionGroup(this);
    for (auto [k, tip] :
         {std::pair{"Horz Left", "居左"}, {"Horz Center", "横向居中"}, {"Horz Right", "居右"}})
        horz->addAction(key(tbToolBar, k, tip, true));
    tbToolBar->addSeparator();
    auto* vert = new QActionGroup(this);
    for (auto [k, tip] :
         {std::pair{"Vert Top", "居上"}, {"Vert Center", "纵向居中"}, {"Vert Bottom", "居下"}})
        vert->addAction(key(tbToolBar, k, tip, true));
    tbToolBar->addSeparator();
    key(tbToolBar, "Line Style", "线型设置");
    key(tbToolBar, "SlashLine", "斜线设置");
    tbToolBar->addSeparator();
    // Both drop-downs list the same border kinds and differ in the flag they pass, which decides
    // between drawing and clearing.
    for (auto [k, tip] : {std::pair{"ClearCellBorder", "清除画线"}, {"DrawLine", "画边框线"}}) {
        QAction* face = key(tbToolBar, k, tip);
        auto* menu = new QMenu(this);
        menu->setObjectName(QString::fromUtf8(k) + QStringLiteral("Menu"));
        // The QByteArray compares the text; comparing k with the literal directly would compare
        // two addresses.
        const bool draw = QByteArray(k) == "DrawLine";
        for (int i = 0; i < 11; ++i) {
            QAction* item = menu->addAction(i == 0 && draw ? QStringLiteral("画所有线")
                                                           : QString::fromUtf8(kBorderKinds[i]));
            // The position passed on counts from 1 and the handler takes the 1 off again: the item
            // at index 2 sends 3, which becomes kind 2, the third entry of kBorderKinds.
            connect(item, &QAction::triggered, this,
                    [this, draw, i] { tbToolBar_ButtonMenuClick(draw, i + 1); });
        }
        face->setMenu(menu);
        // The tool button exists once the action is on the bar, so it is fetched from there. With
        // this popup mode the arrow opens the menu while the face still triggers the action's own
        // key.
        if (auto* b = qobject_cast<QToolButton*>(tbToolBar->widgetForAction(face)))
            b->setPopupMode(QToolButton::MenuButtonPopup);
    }
    key(tbToolBar, "ChartWizard", "图表向导");
    cmbLineStyle = new QComboBox(this);
    cmbLineStyle->setObjectName(QStringLiteral("cmbLineStyle"));
    // The index of the chosen item goes to DrawBorder as the line style, 0 for the first and 6 for
    // the last, so items must not be reordered or sorted. Starting at -1 leaves the box blank, and
    // -1 is then what DrawBorder receives until a style is picked.
    cmbLineStyle->addItems({QStringLiteral("细线"), QStringLiteral("中线"), QStringLiteral("粗线"),
                            QStringLiteral("点线"), QStringLiteral("虚线"), QStringLiteral("点划线"),
                            QStringLiteral("点点划线")});
    cmbLineStyle->setCurrentIndex(-1);
    tbToolBar->addWidget(cmbLineStyle);
    // Runs after the last button is added, so that none is missed. Separators and the action that
    // wraps the line style box have no object name and are skipped; the border menu items are not
    // actions of the bar and have their own connections.
    for (QAction* a : tbToolBar->actions())
        if (!a->objectName().isEmpty())
            connect(a, &QAction::triggered, this, [this, a] { tbToolBar_ButtonClick(a->objectName()); });

    // ---- tbRptEx (the font boxes and chkMainSub stay at its end) ----
    QAction* first = tbRptEx->actions().value(0);
    // Inserts before the action that was first when the set-up began, so the buttons appear in the
    // order of the calls and all ahead of the controls already there. On an empty bar first is
    // null and insertAction appends instead. Unlike key, this connects the click at once.
    auto cellKey = [&](const char* k, const char* tip, bool checkable = false) {
        QAction* a = new QAction(QString::fromUtf8(tip[0] ? tip : k), tbRptEx);
        a->setObjectName(QString::fromUtf8(k));
        a->setToolTip(QString::fromUtf8(tip));
        a->setCheckable(checkable);
        tbRptEx->insertAction(first, a);
        connect(a, &QAction::triggered, this, [this, a] { tbRptEx_ButtonClick(a->objectName()); });
        return a;
    };
    auto cellSeparator = [&] { tbRptEx->insertSeparator(first); };
    cellKey("cell combination", "单元组合");
    cellKey("cell uncombination", "单元取消组合");
    cellSeparator();
    cellKey("insert cell", "插入单元格");
    cellKey("insert row", "前插行");
    cellKey("insert col", "前插列");
    cellKey("ClearCell", "清除单元");
    cellKey("DeleteCell", "删除单元");
    cellKey("DeleteRow", "删除行");
    cellKey("DeleteCol", "删除列");
    cellSeparator();
    cellKey("cell backcolor", "单元背景色");
    cellKey("text color", "字体颜色");
    cellSeparator();
    cellKey("Sum", "求和");
    cellKey("function", "函数列表");
    cellKey("CellSet", "单元设置");
    cellSeparator();
    cellKey("databasewizard", "数据库向导");
    // The label button runs no command.
    cellKey("SetLabel", "");
    cellKey("OnSetCellUserStringValue", "设置用户自定义字符串");
    QAction* format = cellKey("Format", "报表设置");
    // The menu belongs to the window, not to the bar, so its AutoWrap item is not found when
    // followCell looks up the button of that name inside tbToolBar.
    auto* formatMenu = new QMenu(this);
    formatMenu->setObjectName(QStringLiteral("FormatMenu"));
    QAction* wrap = formatMenu->addAction(QStringLiteral("文本自动换行"));
    // The item is offered but changes nothing: wrapping is the main toolbar's button.
    wrap->setObjectName(QStringLiteral("AutoWrap"));
    format->setMenu(formatMenu);
    if (auto* b = qobject_cast<QToolButton*>(tbRptEx->widgetForAction(format)))
        b->setPopupMode(QToolButton::MenuButtonPopup);
    cellKey("SetRowLabel", "设置固定行表头", true);
    cellSeparator();

    // ---- tbToolBarEx: the layout and formula menus ----
    tbToolBarEx = new QToolBar(this);
    tbToolBarEx->setObjectName(QStringLiteral("tbToolBarEx"));
    // One menu line: the text shown and the key that tbToolBarEx_ButtonMenuClick compares, case
    // included.
    struct Item {
        const char* caption;
        const char* key;
    };
    // Some keys also occur on the other bars, but here they go to tbToolBarEx_ButtonMenuClick,
    // whose branch may do slightly less or more than theirs.
    const Item common[] = {{"设置取数向导", "databasewizard"},
                           {"页面设置", "PrintPaperSet"},
                           {"打印设置", "PrintSet"},
                           {"设置每页打印行数", "SetOnePrintPageDetailZoneRows"},
                           {"设置每页打印最少记录数", "SetMinRows"},
                           {"设置打印页脚行数", "SetPageFooterRows"},
                           {"设置打印页前脚行数", "SetPagePreFooterRows"},
                           {"插入图片", "InsertImageFile"},
                           {"插入图片到单元格", "InsertImageFileCell"},
                           {"设置为动态图片格式", "SetAutoImg"},
                           {"设置财务表头", "SetCellFinanceHeadType"},
                           {"设置财务表览", "SetCellFinanceType"},
                           {"删除财务类型", "SetCellNormalType"},
                           {"设置多个子表", "SetSubRptList"},
                           {"设置二维码", "setqrcode"},
                           {"设置条形码", "barcode"},
                           {"条码样式查看", "seecode"}};
    const Item formulas[] = {{"公式向导", "OnFunctionList"},
                             {"纵向求和", "SumVert"},
                             {"设置分页小计", "FieldPageCount"},
                             {"设置打印页码", "PAGE"},
                             {"设置打印时间", "Now"}};
    // An empty button key names the button Common and its menu CommonMenu; otherwise the names are
    // the key and the key with Menu after it, as in Func and FuncMenu.
    auto addMenu = [this](const char* caption, const char* buttonKey, const Item* items, int n) {
        auto* menu = new QMenu(this);
        menu->setObjectName(QString::fromUtf8(buttonKey[0] ? buttonKey : "Common") + QStringLiteral("Menu"));
        for (int i = 0; i < n; ++i) {
            QAction* a = menu->addAction(QString::fromUtf8(items[i].caption));
            a->setObjectName(QString::fromUtf8(items[i].key));
            // The lambda keeps its own copy of the key, because the item arrays are locals of
            // setupDesignBars and are gone when the user clicks.
            const QString k = a->objectName();
            connect(a, &QAction::triggered, this, [this, k] { tbToolBarEx_ButtonMenuClick(k); });
        }
        auto* button = new QToolButton(tbToolBarEx);
        button->setObjectName(buttonKey[0] ? QString::fromUtf8(buttonKey) : QStringLiteral("Common"));
        button->setText(QString::fromUtf8(caption));
        button->setMenu(menu);
        // The button has no command of its own, so a click anywhere on it opens the menu.
        button->setPopupMode(QToolButton::InstantPopup);
        tbToolBarEx->addWidget(button);
    };
    addMenu("常规操作", "", common, int(std::size(common)));
    addMenu("函数公式", "Func", formulas, int(std::size(formulas)));
}

// Changes the flag on the native window. Setting it through the widget's window flags would hide
// the dialog and need another show. Before a native window exists there is no handle, and just
// m_onTop is recorded.
void frmPreview::setOnTop(bool on) {
    if (QWindow* h = windowHandle()) h->setFlag(Qt::WindowStaysOnTopHint, on);
    m_onTop = on;
}

// A file name that begins with 表格 is not written directly but goes to the report control's own
// Save As dialog. The test looks at the start of the whole m_fileName, so a folder in front of
// such a name makes it an ordinary file.
void frmPreview::saveTemplate() {
    const QString& f = m_fileName;
    if (f.startsWith(QStringLiteral("表格"))) {
        ExcelRpt->SaveAsDialog();
        return;
    }
    // A failed write ends the command as a run-time error: logged by the toolbar, nothing said.
    if (!ExcelRpt->SaveFile(f)) throw vb::VbError(vb::ErrNo::InvalidArgument, ExcelRpt->LastError());
    // Taken after the write has succeeded, so a failed save does not make the unsaved state count
    // as the stored one.
    m_snapshot = ExcelRpt->SaveSnapshot();
    MsgBox(QStringLiteral("保存文件【") + f + QStringLiteral("】成功！"), vbInformation);
}

// Writes a copy: m_fileName and m_snapshot stay as they are, so a later Save still goes to the
// template that was open. The proposed name drops the last extension and keeps earlier dots, so
// "a.b.tab" is offered as "a.b" in the default report folder. An empty path from the dialog ends
// the command without a message.
void frmPreview::saveTemplateAs() {
    const QString proposed = QDir(gSettings.DftPathRpt).filePath(QFileInfo(m_fileName).completeBaseName());
    const QString p = mdlFile::ShowSaveFileDialog(proposed, QStringLiteral("tab"), QString());
    if (p.isEmpty()) return;
    if (!ExcelRpt->SaveFile(p)) throw vb::VbError(vb::ErrNo::InvalidArgument, ExcelRpt->LastError());
    MsgBox(QStringLiteral("另存为文件【") + p + QStringLiteral("】成功！"), vbInformation);
}

// Runs one main-toolbar command by its key. The window leaves the top first, so that the dialogs
// and message boxes a command opens are not covered by it. Returning to the top stands after the
// ErrorBlock, so a command whose error the block absorbs still ends with the window on top.
void frmPreview::tbToolBar_ButtonClick(const QString& k) {
    setOnTop(false);
    ErrorBlock(this, "tbToolBar_ButtonClick", {}, [&] {
        vrpt::ChinaExcel& x = *ExcelRpt;
        auto pressed = [this](const char* name, bool on) {
            if (QAction* a = tbToolBar->findChild<QAction*>(QString::fromUtf8(name))) a->setChecked(on);
        };
        if (k == QLatin1String("Open")) {
            // Nothing changes unless the dialog reports an opened file. The new template then
            // replaces name and snapshot together, so that Save writes to the right file, and
            // m_usable is set again because an earlier template may have failed to open or fill.
            if (x.OpenFileDialog()) {
                m_fileName = x.FileName();
                m_snapshot = x.SaveSnapshot();
                m_usable = true;
                x.SetDesignMode(true);
            }
        } else if (k == QLatin1String("Save"))
            saveTemplate();
        else if (k == QLatin1String("SaveAs"))
            saveTemplateAs();
        else if (k == QLatin1String("PrintPreview"))
            PrintPreviewEx(true, 0);
        else if (k == QLatin1String("Print")) {
            // Counts as printed when the dialog reports success; a cancelled dialog leaves an
            // earlier true in place.
            if (x.PrintDialog()) m_printed = true;
        } else if (k == QLatin1String("PrintSet"))
            x.PrintSetupDialog();
        else if (k == QLatin1String("PrintPaperSet")) {
            // The page option is switched on before the dialog opens; the item with the same key
            // in the layout menu opens the dialog without this step.
            x.SetPageOption(true);
            x.PageSetupDialog();
        } else if (k == QLatin1String("Bold")) {
            // The new state comes from the report control, not from the button, which has already
            // flipped itself on the click. Reading the state back then makes the button show what
            // the control really took. Italic and Underline work the same way.
            x.SetSelBold(!x.SelBold());
            pressed("Bold", x.SelBold());
        } else if (k == QLatin1String("Italic")) {
            x.SetSelItalic(!x.SelItalic());
            pressed("Italic", x.SelItalic());
        } else if (k == QLatin1String("Underline")) {
            x.SetSelUnderline(!x.SelUnderline());
            pressed("Underline", x.SelUnderline());
        } else if (k == QLatin1String("AutoWrap")) {
            x.SetAutoWrap(!x.AutoWrap());
        } else if (k == QLatin1String("Horz Left"))
            x.SetSelHorzAlign(1);
        else if (k == QLatin1String("Horz Center"))
            x.SetSelHorzAlign(2);
        else if (k == QLatin1String("Horz Right"))
            x.SetSelHorzAlign(3);
        else if (k == QLatin1String("Vert Top"))
            x.SetSelVertAlign(1);
        else if (k == QLatin1String("Vert Center"))
            x.SetSelVertAlign(2);
        else if (k == QLatin1String("Vert Bottom"))
            x.SetSelVertAlign(3);
        else if (k == QLatin1String("Line Style"))
            x.LineStyleDialog();
        else if (k == QLatin1String("SlashLine"))
            x.SlashLine();
        else if (k == QLatin1String("ChartWizard"))
            x.ChartWizard();
        // New and the faces of the border drop-downs run nothing.
        x.Redraw();
    });
    setOnTop(true);
}

// Draws or clears one kind of border on the selection. Drawing takes the style from cmbLineStyle
// and a border value read from the first selected cell, so that cell decides for the whole range.
void frmPreview::tbToolBar_ButtonMenuClick(bool drawLine, int position) {
    int r1 = 1, c1 = 1, r2 = 1, c2 = 1;
    ExcelRpt->GetSelection(r1, c1, r2, c2);
    const int kind = position - 1;
    if (drawLine)
        ExcelRpt->DrawBorder(r1, c1, r2, c2, cmbLineStyle->currentIndex(), ExcelRpt->GetCellBorder(r1, c1, 0),
                             kind);
    else
        ExcelRpt->ClearBorder(r1, c1, r2, c2, kind);
    ExcelRpt->Redraw();
}

// Runs one cell-editing command on the current selection. Keys without a branch, such as SetLabel
// and Format, fall through to the redraw. The panel is refreshed afterwards because an edit can
// change what it shows for the cell, and just while page 1 is up.
void frmPreview::tbRptEx_ButtonClick(const QString& k) {
    vrpt::ChinaExcel& x = *ExcelRpt;
    if (k == QLatin1String("cell combination"))
        x.MergeSelection(true);
    else if (k == QLatin1String("cell uncombination"))
        x.MergeSelection(false);
    else if (k == QLatin1String("insert cell"))
        x.InsertCells();
    else if (k == QLatin1String("insert row"))
        x.InsertRow();
    else if (k == QLatin1String("insert col"))
        x.InsertColumn();
    else if (k == QLatin1String("ClearCell"))
        x.ClearSelection();
    else if (k == QLatin1String("DeleteCell"))
        x.DeleteCells();
    else if (k == QLatin1String("DeleteRow"))
        x.DeleteRows();
    else if (k == QLatin1String("DeleteCol"))
        x.DeleteColumns();
    else if (k == QLatin1String("cell backcolor"))
        x.BackColorDialog();
    else if (k == QLatin1String("text color"))
        x.TextColorDialog();
    else if (k == QLatin1String("Sum")) {
        int r1 = 1, c1 = 1, r2 = 1, c2 = 1;
        x.GetSelection(r1, c1, r2, c2);
        x.SetRangeTotal(r1, c1, r2, c2, 3);
    } else if (k == QLatin1String("function"))
        x.FunctionDialog();
    else if (k == QLatin1String("CellSet"))
        x.CellFormatDialog();
    else if (k == QLatin1String("databasewizard"))
        x.DataWizardDialog();
    else if (k == QLatin1String("OnSetCellUserStringValue"))
        x.OnSetCellUserStringValue();
    else if (k == QLatin1String("SetRowLabel")) {
        QAction* button = tbRptEx->findChild<QAction*>(QStringLiteral("SetRowLabel"));
        // Works as a switch on the control's own state: existing header rows are removed, whatever
        // the current row. Otherwise the rows from the top down to the current one become the
        // header, so with the cursor in row 3 the first three rows are fixed.
        if (x.FixedHeaderRows() > 0) {
            x.SetFixedHeaderRows(0);
            button->setChecked(false);
        } else {
            const int n = x.CurrentRow();
            if (x.SetFixedHeaderRows(n)) {
                MsgBox(QStringLiteral("已经成功设置将前【%1】行固定行表头！").arg(n), vbInformation);
                button->setChecked(true);
            } else {
                MsgBox(QStringLiteral(
                           "设置固定表头失败，不能选择具有组合行的单元设置,请选择没有组合行的行设置！"),
                       vbCritical);
            }
        }
    }
    x.Redraw();
    if (m_page == 1) refreshPanel();
}

// Copies the state of the current cell to the bars and changes no cell formatting itself. Setting
// a button checked emits toggled but not triggered, and the commands hang on triggered, so
// following the cell does not run them.
void frmPreview::followCell() {
    vrpt::ChinaExcel& x = *ExcelRpt;
    auto pressed = [](QToolBar* bar, const char* name, bool on) {
        if (QAction* a = bar->findChild<QAction*>(QString::fromUtf8(name))) a->setChecked(on);
    };
    // The codes are those the toolbar handler sends: 1, 2, 3 for left, centre, right and for top,
    // centre, bottom. Any other value releases all three buttons of its group.
    const int h = x.SelHorzAlign(), v = x.SelVertAlign();
    pressed(tbToolBar, "Horz Left", h == 1);
    pressed(tbToolBar, "Horz Center", h == 2);
    pressed(tbToolBar, "Horz Right", h == 3);
    pressed(tbToolBar, "Vert Top", v == 1);
    pressed(tbToolBar, "Vert Center", v == 2);
    pressed(tbToolBar, "Vert Bottom", v == 3);
    pressed(tbToolBar, "Bold", x.SelBold());
    pressed(tbToolBar, "Italic", x.SelItalic());
    pressed(tbToolBar, "Underline", x.SelUnderline());
    pressed(tbToolBar, "AutoWrap", x.AutoWrap());
    pressed(tbRptEx, "SetRowLabel", x.FixedHeaderRows() > 0);
    // The box shows whole sizes, so a cell of 10.5 points appears as 11 while the cell itself
    // keeps 10.5.
    cmbFontSize->setEditText(QString::number(qRound(x.SelFontSize())));
    cmbFontName->setEditText(x.SelFontName());
    cmbFontName->setCurrentIndex(cmbFontName->findText(x.SelFontName()));
    // The context menu entry is taken out and added again, so that it carries the wrap state of
    // the current cell instead of that of the cell before.
    x.RemoveUserMenuItem(QStringLiteral("设置文字自动换行"));
    x.AddUserMenuItem(QStringLiteral("设置文字自动换行"),
                      QStringLiteral("ChinaExcel.AutoWrap = Not ChinaExcel.AutoWrap"), 2, x.AutoWrap());
}

// Runs one item of the layout and formula menus on the selection. A return inside the block skips
// the final redraw but not the cursor reset and panel refresh after it. The window is taken off
// the top here and not put back; the next main-toolbar command does that.
void frmPreview::tbToolBarEx_ButtonMenuClick(const QString& k) {
    setOnTop(false);
    ErrorBlock(mdlFile::LogSource(QStringLiteral("tbToolBarEx")), "tbToolBarEx_ButtonMenuClick", m_page, [&] {
        vrpt::ChinaExcel& x = *ExcelRpt;
        int r1 = 1, c1 = 1, r2 = 1, c2 = 1;
        x.GetSelection(r1, c1, r2, c2);
        // Doubles hold both 32-bit limits exactly, so the range test in LayoutNumber is precise at
        // the ends. The minimum record count uses this range; the row counts use the 16-bit one.
        constexpr double kMax32 = std::numeric_limits<qint32>::max(),
                         kMin32 = std::numeric_limits<qint32>::min();
        // A prompt with the current value; an empty answer writes nothing, a bad one ends the item.
        auto prompt = [&](const QString& text, const char* title, int current, double lo, double hi,
                          const std::function<void(int)>& write) {
            // The box is prefilled, so confirming it unchanged writes the same number back.
            // LayoutNumber raises before write is called, so a bad answer leaves the old value
            // standing.
            const QString answer = InputBox(text, QString::fromUtf8(title), QString::number(current));
            if (answer.isEmpty()) return;
            write(LayoutNumber(answer, lo, hi));
        };
        // Takes the formula with its equals sign and strips it, because SetCellFormula is given
        // the bare expression: "=Now()" is stored as "Now()". The cell below is refreshed as well,
        // before the cell itself.
        auto formula = [&](int r, int c, const QString& f) {
            x.SetCellFormula(r, c, f.mid(1));
            x.RefreshRange(r + 1, c, r + 1, c);
            x.RefreshRange(r, c, r, c);
        };
        // Switches a cell code on or off, 6 for the QR code and 5 for the barcode. The first
        // selected cell decides the direction and the whole selection is written. A cell has one
        // user value, shared with the 1005 of the picture item, so setting one code replaces
        // another without a question; the question comes just before removing the same code.
        // Removing the QR code also empties the user strings.
        auto toggleCode = [&](int value, const QString& question, const QString& done) {
            if (x.GetCellUserValue(r1, c1) == value) {
                if (MsgBox(question, vbYesNo + vbQuestion) != vbYes) return;
                x.SetCellUserValue(r1, c1, r2, c2, 0);
                if (value == 6) x.SetCellUserString(r1, c1, r2, c2, QString());
                return;
            }
            x.SetCellUserValue(r1, c1, r2, c2, value);
            MsgBox(done, vbInformation);
        };
        if (k == QLatin1String("databasewizard"))
            x.DataWizardDialog();
        else if (k == QLatin1String("PrintPaperSet"))
            x.PageSetupDialog();
        else if (k == QLatin1String("PrintSet"))
            x.PrintSetupDialog();
        else if (k == QLatin1String("OnFunctionList"))
            x.FunctionDialog();
        else if (k == QLatin1String("InsertImageFile"))
            x.InsertImageDialog(false);
        else if (k == QLatin1String("InsertImageFileCell"))
            x.InsertImageDialog(true);
        else if (k == QLatin1String("SetOnePrintPageDetailZoneRows"))
            prompt(QStringLiteral("说明：打印时每页显示的行数,不包括表头和表尾页脚、页前脚的行数(如果为0行,"
                                  "则表示没有设置每页打印的行数,"
                                  "系统按缺省进行分页)。 请输入每页打印的行数："),
                   "设置每页打印的行数", x.DetailRowsPerPage(), -32768, 32767,
                   [&](int n) { x.SetDetailRowsPerPage(n); });
        else if (k == QLatin1String("SetMinRows"))
            prompt(
                QStringLiteral(
                    "说明：设置了每页最少打印的记录数之后，如果表的记录数不足此记录数，则自动添加空行填充，"
                    "如果为0则不自动填充空白行！"),
                "每页最少打印记录数", x.GetCellUserValue(1, 2), kMin32, kMax32,
                [&](int n) { x.SetCellUserValue(1, 2, 1, 2, n); });
        else if (k == QLatin1String("SetPageFooterRows"))
            prompt(QStringLiteral("说明：页脚的行从报表最后一行向上算起。   "
                                  "如:报表共有20行,设置页脚行数是2行,则属于页脚的是第19,20行。"
                                  "                 请输入设置为打印页脚行数："),
                   "设置打印页脚行数", x.PageFooterRows(), -32768, 32767, [&](int n) { x.SetPageFooterRows(n); });
        else if (k == QLatin1String("SetPagePreFooterRows"))
            prompt(QStringLiteral("说明：页前脚的行是从报表页脚前一行开始向上算起,如果没有页脚,"
                                  "则从最后一行开始。 如:报表共有20行,"
                                  "设置的页脚行数是0行,设置的页前脚是2行,则属于页前脚的是第19,20行，如:"
                                  "报表共有20行,设置的页脚行数是2行,"
                                  "设置的页前脚是2行,则属于页脚的是第19,20行,属于页前脚的是第17,18行。       "
                                  "  请输入设置为打印页前脚行数："),
                   "设置打印页前脚行数", x.PagePreFooterRows(), -32768, 32767,
                   [&](int n) { x.SetPagePreFooterRows(n); });
        else if (k == QLatin1String("SetSubRptList")) {
            // The list belongs to the whole report but is kept as the user string of row 2, column
            // 2, whatever is selected. The minimum record count is stored in a similar way, as the
            // user value of row 1, column 2, so these two cells do double duty. The text is stored
            // as typed, without a check of its format.
            const QString answer = InputBox(
                QStringLiteral(
                    "说明： 设置多个子表属性例如 2,7010|15,7012 表示 从第二行打印 网格ID为7010的属性教育经历 "
                    "从第15行打印网格为7012的工作经历属性 "),
                QStringLiteral("设置多个子表打印属性"), x.GetCellUserString(2, 2));
            x.SetCellUserString(2, 2, 2, 2, answer);
        } else if (k == QLatin1String("SetAutoImg")) {
            // Same switch as toggleCode with the value 1005, again judged by the first selected
            // cell. Answering no keeps the picture state.
            if (x.GetCellUserValue(r1, c1) == 1005) {
                if (MsgBox(QStringLiteral("当前状态已经是动态图片打印状态,单击是取消图片打印状态"),
                           vbYesNo + vbQuestion) == vbYes)
                    x.SetCellUserValue(r1, c1, r2, c2, 0);
            } else {
                x.SetCellUserValue(r1, c1, r2, c2, 1005);
                MsgBox(QStringLiteral("已经成功设置为图片打印状态"), vbInformation);
            }
        } else if (k == QLatin1String("setqrcode"))
            toggleCode(6, QStringLiteral("已经是二维码，是否取消二维码效果，单击是取消二维码"),
                       QStringLiteral("已经成功设置二维码"));
        else if (k == QLatin1String("barcode"))
            toggleCode(5, QStringLiteral("已经是一维码，是否取消一维码效果，单击是取消一维码效果"),
                       QStringLiteral("已经成功设置一维码"));
        else if (k == QLatin1String("SetCellFinanceHeadType"))
            x.SetFinanceHeadType(r1, c1, r2, c2);
        else if (k == QLatin1String("SetCellFinanceType"))
            x.SetFinanceType(r1, c1, r2, c2);
        else if (k == QLatin1String("SetCellNormalType")) {
            // SetNormalType takes a single cell, while the two finance setters take a range, so
            // the selection is walked here. It relies on the corners being ordered, r1 not above
            // r2 and c1 not above c2.
            for (int r = r1; r <= r2; ++r)
                for (int c = c1; c <= c2; ++c)
                    x.SetNormalType(r, c);
        } else if (k == QLatin1String("seecode")) {
            // The main window is the parent when there is one, otherwise this window. exec blocks,
            // so the box can live on the stack.
            dlgQRCode box(mdlMainWnd::Owner() ? mdlMainWnd::Owner() : this);
            box.Init(QStringLiteral("Equipment"));
            box.exec();
        } else if (k == QLatin1String("SumVert")) {
            // Columns past Z take two letters, as the formulas read them.
            QString col;
            // Column letters count from 1 with no zero digit, hence the minus 1 in both steps.
            // Column 26 gives Z and stops, since 25 / 26 is 0. Column 28 gives B, goes on with 27
            // / 26 = 1 and puts A in front: AB.
            for (int n = c1; n > 0; n = (n - 1) / 26)
                col.prepend(QChar('A' + (n - 1) % 26));
            // The total goes into the cell below the first selected one and starts at that cell's
            // row; the end row is written as 0. With row 3, column 2 selected, cell (4, 2) gets
            // "Sum(B3:B0)".
            x.SetCellFormula(r1 + 1, c1,
                             QStringLiteral("Sum(") + col + QString::number(r1) + QLatin1Char(':') + col +
                                 QStringLiteral("0)"));
            x.RefreshRange(r1 + 1, c1, r1 + 1, c1);
            x.RefreshRange(r1 + 1, c1, r1 + 1, c1);
        } else if (k == QLatin1String("FieldPageCount")) {
            // The page subtotal works in the footer and pre-footer rows, which are counted up from
            // the end of the report, so at least one such row must be set first.
            const int f = x.PageFooterRows() + x.PagePreFooterRows();
            if (f < 1) {
                MsgBox(QStringLiteral("还未设置页脚行数或者页前脚行数，设置分页小计将无法起作用！"),
                       vbExclamation);
                return;
            }
            // Counts the rows from r2 to the end, r2 included. With 20 rows and f = 2, row 19
            // gives 2 and is accepted, while row 18 gives 3 and is refused.
            if (x.RowCount() - r2 + 1 > f) {
                MsgBox(QStringLiteral("页脚行数为 %1行，设置分页小计必须在倒数 %1行设置！").arg(f),
                       vbExclamation);
                return;
            }
            formula(r1, c1, QStringLiteral("=FieldPageCount(\"@SumP\",0)"));
            MsgBox(QStringLiteral(
                       "已经成功设置缺省对SumP字段做分页小计，如果要对其他字段做分页小计，请修改SumP"),
                   vbExclamation);
        } else if (k == QLatin1String("PAGE")) {
            formula(r1, c1, QStringLiteral("=\"第\"&Page()&\"页  共\"& MaxPage()&\"页\""));
        } else if (k == QLatin1String("Now")) {
            formula(r1, c1, QStringLiteral("=Now()"));
        }
        x.Redraw();
    });
    // Has no effect when no override cursor is set. Standing outside the block, it also runs after
    // an item that returned early.
    QApplication::restoreOverrideCursor();
    if (m_page == 1) refreshPanel();
}
