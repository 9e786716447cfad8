// The report control's own dialogs: files, printer and page, formats, colours, lines, functions,
// the data wizard, user values, pictures and charts. Every dialog is modal over the control, its
// members named so that a test finds and drives them.
#include "platform/report/china_excel.h"
#include "platform/db/vollex11_conn.h"
#include "platform/report/rpt_file.h"
#include "platform/report/rpt_formula.h"
#include "platform/report/rpt_query.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMutex>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vrpt {

namespace {

// The mutex guards the source, as one thread may install it while another asks for the kinds; both
// functions that use the hook take the lock before touching it.
struct KindSourceHook {
    QMutex lock;
    std::function<std::vector<RptKindSource>()> source;
};
// A static inside the function is built on the first call, so a source can be installed even while
// other units are still initialising their own globals.
KindSourceHook& KindHook() {
    static KindSourceHook h;
    return h;
}

// A modal dialog over the control with OK and Cancel below its body.
class RptDialog : public QDialog {
public:
    // Builds the frame shared by the control's own forms: an empty body on top, the buttons below.
    // Callers fill the body afterwards, so the buttons stay at the bottom whatever is added.
    RptDialog(QWidget* owner, const char* name, const QString& title) : QDialog(owner) {
        setObjectName(QLatin1String(name));
        setWindowTitle(title);
        m_body = new QVBoxLayout;
        auto* lay = new QVBoxLayout(this);
        lay->addLayout(m_body);
        m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        m_buttons->setObjectName(QStringLiteral("buttons"));
        m_buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cmdOK"));
        m_buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
        m_buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cmdCancel"));
        m_buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
        lay->addWidget(m_buttons);
        // OK closes the dialog with Accepted when no check is set or the check passes. A failed
        // check leaves the dialog open with its entries intact, and exec() keeps running in the
        // caller.
        connect(m_buttons, &QDialogButtonBox::accepted, this, [this] {
            if (!m_check || m_check()) accept();
        });
        // Cancel bypasses the check, so a dialog holding a bad entry can still be left.
        connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }
    // For callers that put a whole layout into the dialog instead of single widgets, as the chart
    // wizard does with its form.
    QVBoxLayout* body() const { return m_body; }
    // Checked on OK: false keeps the dialog open (the check has said why).
    void setCheck(std::function<bool()> check) { m_check = std::move(check); }

    // Appends below what was added before, so the order of calls is the order on screen. The
    // layout makes the dialog the widget's parent, which then deletes it. The same pointer comes
    // back, so creating, naming and keeping a widget fit in one expression.
    template <class W> W* add(W* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        m_body->addWidget(w);
        return w;
    }

private:
    QVBoxLayout* m_body;
    QDialogButtonBox* m_buttons;
    // Empty unless setCheck was called. Callers pass lambdas that refer to their own locals, which
    // holds because the check runs inside exec(), while those locals are alive.
    std::function<bool()> m_check;
};

// Sets the name and nothing else, for widgets that go into a form layout; RptDialog::add would
// also append them to the body.
template <class W> W* Named(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

// Paper names of the template and their page sizes.
struct PaperName {
    const char* name;
    QPageSize::PageSizeId id;
};
// Both lookups below read this one table, so a paper added here is known in both directions. The
// notice in PageSetupDialog spells the same names out and has to be kept in step.
constexpr PaperName kPaperNames[] = {{"A3", QPageSize::A3},       {"A4", QPageSize::A4},         {"A5", QPageSize::A5},
                                     {"B5", QPageSize::B5},       {"Letter", QPageSize::Letter}, {"Legal", QPageSize::Legal}};

// Ignores case, so "a4" and "A4" are the same paper. An empty or unlisted name becomes A4, which
// gives the page setup dialog a usable page to start from.
QPageSize::PageSizeId PageSizeOfPaper(const QString& paper) {
    for (const PaperName& p : kPaperNames)
        if (paper.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0) return p.id;
    return QPageSize::A4;
}

// The reverse lookup has no fallback: an empty result tells PageSetupDialog that the template
// cannot name this paper, and the old one is kept.
QString PaperOfPageSize(QPageSize::PageSizeId id) {
    for (const PaperName& p : kPaperNames)
        if (p.id == id) return QLatin1String(p.name);
    return QString();
}

// A formula's fault of writing (not of its values): the text for the user, empty when sound.
QString FormulaWritingFault(const QString& formula) {
    // The messages that mean the text itself is malformed. They are matched whole against the
    // evaluator's error text, so rewording a message there without doing so here would let that
    // fault pass as sound.
    static const QStringList kWriting{QStringLiteral("文本缺少结束引号"), QStringLiteral("数字有误"),
                                      QStringLiteral("无法识别的字符"),   QStringLiteral("公式多余的内容"),
                                      QStringLiteral("缺少右括号"),       QStringLiteral("区域有误"),
                                      QStringLiteral("未知的名称"),       QStringLiteral("公式不完整"),
                                      QStringLiteral("函数的参数个数有误"), QStringLiteral("未知的函数")};
    // The formula is tried out without the sheet: cells read as the text "0", no filled row is
    // found above and page sums are 0. The verdict therefore depends on the writing and not on
    // what the cells hold now.
    FormulaContext ctx;
    ctx.row = ctx.col = 1 << 20; // never a cell of the formula's ranges
    ctx.cellText = [](int, int) { return QStringLiteral("0"); };
    ctx.lastFilledAbove = [](int, int) { return 0; };
    ctx.pageSum = [](const QString&) { return 0.0; };
    const FormulaResult r = EvaluateFormula(formula, ctx);
    return !r.ok && kWriting.contains(r.error) ? r.error : QString();
}

} // namespace

// Replaces the earlier source; an empty function removes it, after which ReportKinds gives an
// empty list.
void SetReportKindSource(std::function<std::vector<RptKindSource>()> source) {
    QMutexLocker l(&KindHook().lock);
    KindHook().source = std::move(source);
}

std::vector<RptKindSource> ReportKinds() {
    std::function<std::vector<RptKindSource>()> f;
    {
        QMutexLocker l(&KindHook().lock);
        // Copied under the lock and called after its release. QMutex is not recursive, so a source
        // that called back into either of these functions would otherwise deadlock, and a slow one
        // would hold up other callers.
        f = KindHook().source;
    }
    return f ? f() : std::vector<RptKindSource>{};
}

// ---- files ----

bool ChinaExcel::OpenFileDialog() {
    // Starts in the folder of the file last opened or saved.
    QFileDialog dlg(this, QStringLiteral("打开报表模板"), QFileInfo(m_fileName).absolutePath(),
                    QStringLiteral("报表模板 (*.tab);;Excel 文件 (*.xlsx *.xls)"));
    dlg.setObjectName(QStringLiteral("dlgRptOpen"));
    // Qt's own dialog is made of widgets that can be found by name and driven from a test; a
    // native one is not. The other file dialogs and the colour dialog set this too.
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
    const QString path = dlg.selectedFiles().first();
    const QString ext = QFileInfo(path).suffix().toLower();
    // The extension of the chosen file picks the reader, not the filter selected in the dialog; it
    // was lower-cased above, so "XLSX" counts as a workbook too.
    const bool book = ext == QLatin1String("xlsx") || ext == QLatin1String("xls");
    // Read whole before the sheet is touched: a file that cannot be used leaves the template being
    // edited, its modified mark and its name as they were, so that a later save writes that
    // template and not an empty sheet over it.
    RptSheet s;
    QString err;
    // Both readers fill the local sheet and report through err, so on failure the control changes
    // nothing but its last error before it logs and tells the user.
    if (!(book ? LoadWorkbookFile(path, s, &err) : LoadTemplateFile(path, s, &err))) {
        m_lastError = err;
        ReportLog(book ? QStringLiteral("OpenExcelFile") : QStringLiteral("OpenFile"), err);
        ReportNotice(QStringLiteral("无法打开报表模板【%1】：%2").arg(QDir::toNativeSeparators(path), err));
        return false;
    }
    // Reached only after a complete read. The name follows the sheet, so the two change together
    // and a later save goes to the file that is on screen.
    takeSheet(std::move(s));
    m_fileName = path;
    return true;
}

bool ChinaExcel::SaveAsDialog() {
    QFileDialog dlg(this, QStringLiteral("报表另存为"), m_fileName, QStringLiteral("报表模板 (*.tab);;Excel 文件 (*.xlsx)"));
    dlg.setObjectName(QStringLiteral("dlgRptSaveAs"));
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    // Added by the dialog when the user types a name without an extension: "invoice" becomes
    // "invoice.tab" and is written as a template.
    dlg.setDefaultSuffix(QStringLiteral("tab"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
    const QString path = dlg.selectedFiles().first();
    // Again the extension decides: .xlsx in any case goes to the workbook export, anything else is
    // written as a template.
    const bool ok = QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0 ? ExportExcelFile(path)
                                                                                                       : SaveFile(path);
    // Both writers are expected to leave their reason in m_lastError, which the notice quotes; the
    // caller just gets false.
    if (!ok) ReportNotice(QStringLiteral("无法保存文件【%1】：%2").arg(QDir::toNativeSeparators(path), m_lastError));
    return ok;
}

// ---- printer and page ----

bool ChinaExcel::PrintDialog() {
    // The control's own printer goes before the program's current one; with neither named, the
    // system's default is used.
    const QString name = m_printerName.isEmpty() ? CurrentPrinter() : m_printerName;
    QPrinterInfo info = name.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(name);
    QPrinter printer(QPrinter::HighResolution);
    // The info is null when there is no default printer, and also when the name is not one the
    // system knows; both cases lead to the PDF branch.
    if (!info.isNull()) printer.setPrinterName(info.printerName());
    else {
        // No printer on this computer: the dialog offers the PDF file in the output folder.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QDir(PdfOutputFolder()).filePath(QStringLiteral("报表.pdf")));
    }
    QPrintDialog dlg(&printer, this);
    dlg.setObjectName(QStringLiteral("dlgRptPrint"));
    dlg.setWindowTitle(QStringLiteral("打印"));
    // Keeps the print-to-file choice available in the dialog, so the output may turn into a PDF
    // even though a printer was preset above.
    dlg.setOption(QAbstractPrintDialog::PrintToFile, true);
    if (dlg.exec() != QDialog::Accepted) return false;
    // The dialog has written the user's choices into this printer object, so printing goes to that
    // very object and not to a newly made one.
    if (!PrintTo(printer)) {
        ReportNotice(QStringLiteral("打印失败：%1").arg(m_lastError));
        return false;
    }
    // Asked after printing because the user can switch to a file in the dialog. A run on a real
    // printer leaves the previous PDF name standing.
    if (printer.outputFormat() == QPrinter::PdfFormat) m_lastPdf = printer.outputFileName();
    return true;
}

void ChinaExcel::PageSetupDialog() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat); // the page, not a device, is being set up
    const RptPage& pg = sheet().page;
    // Loads the template's page into the printer, the object the dialog edits. Margins are in
    // millimetres in the order left, top, right, bottom, and are read back below in the same unit.
    printer.setPageLayout(QPageLayout(QPageSize(PageSizeOfPaper(pg.paper)),
                                      pg.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(pg.marginLeft, pg.marginTop, pg.marginRight, pg.marginBottom),
                                      QPageLayout::Millimeter));
    QPageSetupDialog dlg(&printer, this);
    dlg.setObjectName(QStringLiteral("dlgRptPageSetup"));
    dlg.setWindowTitle(QStringLiteral("页面设置"));
    // Nothing has been written to the sheet so far, so Cancel leaves the page and the modified
    // mark alone.
    if (dlg.exec() != QDialog::Accepted) return;
    const QPageLayout layout = printer.pageLayout();
    const QString paper = PaperOfPageSize(layout.pageSize().id());
    // An unlisted paper is refused on its own: the user is told and the old paper stays, while
    // orientation and margins are still taken over below.
    if (paper.isEmpty()) {
        ReportNotice(QStringLiteral("报表只能使用 A3、A4、A5、B5、Letter 或 Legal 纸张，纸张未改变。"));
    } else {
        sheet().page.paper = paper;
    }
    sheet().page.landscape = layout.orientation() == QPageLayout::Landscape;
    const QMarginsF m = layout.margins(QPageLayout::Millimeter);
    sheet().page.marginLeft = m.left();
    sheet().page.marginTop = m.top();
    sheet().page.marginRight = m.right();
    sheet().page.marginBottom = m.bottom();
    // Set by hand because the page fields are written directly here, not through forRange or
    // changed().
    m_modified = true;
}

void ChinaExcel::PrintSetupDialog() {
    // The printer dialog chooses; nothing is printed here. The choice is this control's printer
    // (the system's default stays as it is) with its number of copies.
    QPrinter printer(QPrinter::HighResolution);
    const QString name = m_printerName.isEmpty() ? CurrentPrinter() : m_printerName;
    // A name the system does not know is not passed on, so the dialog then opens on whatever
    // printer Qt chose for the new object.
    if (!name.isEmpty() && !QPrinterInfo::printerInfo(name).isNull()) printer.setPrinterName(name);
    printer.setCopyCount(m_copies);
    QPrintDialog dlg(&printer, this);
    dlg.setObjectName(QStringLiteral("dlgRptPrintSetup"));
    dlg.setWindowTitle(QStringLiteral("打印设置"));
    dlg.setOptions(QAbstractPrintDialog::PrintToFile);
    // The dialog is Qt's own, not an RptDialog, so its OK button is looked up and given the same
    // caption as in the control's other dialogs.
    for (QDialogButtonBox* box : dlg.findChildren<QDialogButtonBox*>())
        if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) ok->setText(QStringLiteral("确定"));
    if (dlg.exec() != QDialog::Accepted) return;
    // Print to file is what a computer without printers offers: the report then goes to a PDF.
    m_printerName = printer.outputFormat() == QPrinter::NativeFormat ? printer.printerName() : QString();
    // At least one copy is kept, whatever the printer reports.
    m_copies = std::max(1, printer.copyCount());
}

// ---- formats ----

void ChinaExcel::LineStyleDialog() {
    RptDialog dlg(this, "dlgRptLineStyle", QStringLiteral("线型设置"));
    auto* lst = dlg.add(new QListWidget(&dlg), "lstLineStyle");
    // The row number is stored as the line style, so this order must match the LineStyle values.
    // The list in BuildCellFormatPages has the same order and must change with it.
    lst->addItems({QStringLiteral("细线"), QStringLiteral("中线"), QStringLiteral("粗线"), QStringLiteral("点线"),
                   QStringLiteral("虚线"), QStringLiteral("点划线"), QStringLiteral("点点划线")});
    lst->setCurrentRow(m_lineStyle);
    // A list without a current row gives -1, which is not a style, so it is treated like Cancel.
    if (dlg.exec() != QDialog::Accepted || lst->currentRow() < 0) return;
    // Kept in the control as well as applied below: DrawBorder uses it when called with style -1.
    m_lineStyle = lst->currentRow();
    // The lines the selection already has take the style too.
    const QRect r = selRange();
    forRange(r.top(), r.left(), r.bottom(), r.right(), [this](RptCell& c) {
        // Cells with neither a border nor a diagonal are left alone; the style changes how
        // existing lines look and draws no new ones.
        if (c.borders || c.slash) c.borderStyle = m_lineStyle;
    });
}

void ChinaExcel::SlashLine() {
    if (!selCell()) return;
    RptDialog dlg(this, "dlgRptSlash", QStringLiteral("斜线设置"));
    // The three buttons share the dialog as parent, so Qt makes them exclusive without a button
    // group.
    auto* none = dlg.add(new QRadioButton(QStringLiteral("无斜线"), &dlg), "optSlashNone");
    auto* down = dlg.add(new QRadioButton(QStringLiteral("左上到右下"), &dlg), "optSlashDown");
    auto* up = dlg.add(new QRadioButton(QStringLiteral("左下到右上"), &dlg), "optSlashUp");
    const int now = selCell()->slash;
    (now == SlashDown ? down : now == SlashUp ? up : none)->setChecked(true);
    if (dlg.exec() != QDialog::Accepted) return;
    const int kind = down->isChecked() ? SlashDown : up->isChecked() ? SlashUp : SlashNone;
    // The range is the single cell at the start of the selection, unlike the colour and line style
    // dialogs, which work on all selected cells.
    forRange(m_selR1, m_selC1, m_selR1, m_selC1, [kind](RptCell& c) { c.slash = kind; });
}

namespace {

// An invalid colour is the answer for Cancel, so callers test isValid() before changing a cell. An
// invalid starting colour, as for a cell without a background, opens the dialog on white.
QColor AskReportColour(QWidget* owner, const char* name, const QString& title, const QColor& now) {
    QColorDialog dlg(now.isValid() ? now : QColor(Qt::white), owner);
    dlg.setObjectName(QLatin1String(name));
    dlg.setWindowTitle(title);
    dlg.setOption(QColorDialog::DontUseNativeDialog, true);
    return dlg.exec() == QDialog::Accepted ? dlg.selectedColor() : QColor();
}

} // namespace

void ChinaExcel::BackColorDialog() {
    // Starts from the current cell's colour even when the selection is mixed; the chosen colour
    // then goes to all of the selection.
    const QColor c = AskReportColour(this, "dlgRptBackColor", QStringLiteral("单元背景色"), selCell() ? selCell()->backColor : QColor());
    if (!c.isValid()) return;
    const QRect r = selRange();
    forRange(r.top(), r.left(), r.bottom(), r.right(), [&c](RptCell& cell) { cell.backColor = c; });
}

void ChinaExcel::TextColorDialog() {
    const QColor c = AskReportColour(this, "dlgRptTextColor", QStringLiteral("字体颜色"), selCell() ? selCell()->textColor : QColor(Qt::black));
    if (!c.isValid()) return;
    const QRect r = selRange();
    forRange(r.top(), r.left(), r.bottom(), r.right(), [&c](RptCell& cell) { cell.textColor = c; });
}

namespace {

// The cell format dialog's pages, read back into a cell's looks.
struct CellFormatPages {
    QTabWidget* tabs;
    QComboBox* cboNumber;    // 无格式, 数值, 百分比, 千分位, 文本
    QSpinBox* spnDecimals;
    QComboBox* cboDate;      // 不是日期, then the patterns
    QFontComboBox* cboFont;
    QDoubleSpinBox* spnSize;
    QCheckBox *chkBold, *chkItalic, *chkUnderline;
    QComboBox *cboHAlign, *cboVAlign;
    QCheckBox* chkWrap;
    QCheckBox *chkLeft, *chkTop, *chkRight, *chkBottom;
    QComboBox* cboLineStyle;
};

// Positions match the entries of cboNumber: index 2 is 百分比 and NumPercent. NumDate is missing
// because dates are chosen on their own page.
const int kNumberKinds[] = {NumNone, NumPlain, NumPercent, NumThousands, NumText};
// Entry i appears at index i + 1 of cboDate, since index 0 there means "not a date". The texts are
// shown to the user and stored in the cell unchanged.
const char* const kDatePatterns[] = {"yyyy-MM-dd", "yyyy年M月d日", "yyyy-MM-dd HH:mm", "yyyy-MM-dd HH:mm:ss", "HH:mm", "yyyy/MM/dd"};

// Creates the five pages and loads them from one cell. The tab order (number 0, date 1, font 2,
// alignment 3, borders 4) is relied on by CellFormatPageOf. The sheet's font and size stand in
// where the cell sets none.
CellFormatPages BuildCellFormatPages(RptDialog& dlg, const RptCell& cell, const QString& sheetFont, double sheetSize) {
    CellFormatPages p;
    p.tabs = dlg.add(new QTabWidget(&dlg), "tabFormat");

    auto* number = new QWidget;
    auto* nf = new QFormLayout(number);
    p.cboNumber = Named(new QComboBox, "cboNumber");
    p.cboNumber->addItems({QStringLiteral("无格式"), QStringLiteral("数值"), QStringLiteral("百分比"), QStringLiteral("千分位"),
                           QStringLiteral("文本")});
    // A date cell matches none of the five kinds, so the box stays on its first entry, 无格式, and
    // the date page carries the format.
    for (int i = 0; i < 5; ++i)
        if (kNumberKinds[i] == cell.numberKind) p.cboNumber->setCurrentIndex(i);
    p.spnDecimals = Named(new QSpinBox, "spnDecimals");
    // The box cannot hold a value outside 0 to 10; a cell with more decimals is shown as 10.
    p.spnDecimals->setRange(0, 10);
    p.spnDecimals->setValue(cell.decimals);
    nf->addRow(QStringLiteral("数字格式"), p.cboNumber);
    nf->addRow(QStringLiteral("小数位数"), p.spnDecimals);
    p.tabs->addTab(number, QStringLiteral("数字"));

    auto* date = new QWidget;
    auto* df = new QFormLayout(date);
    p.cboDate = Named(new QComboBox, "cboDate");
    p.cboDate->addItem(QStringLiteral("不是日期"));
    for (const char* d : kDatePatterns) p.cboDate->addItem(QString::fromUtf8(d));
    if (cell.numberKind == NumDate) {
        const int at = p.cboDate->findText(cell.dateFormat.isEmpty() ? QStringLiteral("yyyy-MM-dd") : cell.dateFormat);
        // Index 0 is "not a date" and -1 means not found, so a date cell whose pattern is not
        // listed is shown with the first pattern, index 1.
        p.cboDate->setCurrentIndex(at > 0 ? at : 1);
    }
    df->addRow(QStringLiteral("日期格式"), p.cboDate);
    p.tabs->addTab(date, QStringLiteral("日期"));

    auto* font = new QWidget;
    auto* ff = new QFormLayout(font);
    p.cboFont = Named(new QFontComboBox, "cboFont");
    p.cboFont->setCurrentFont(QFont(cell.fontName.isEmpty() ? sheetFont : cell.fontName));
    p.spnSize = Named(new QDoubleSpinBox, "spnSize");
    p.spnSize->setRange(4, 96);
    p.spnSize->setDecimals(1);
    // A size of 0 or less means the cell sets none, so the sheet's size is shown; CellFormatDialog
    // makes the same substitution when it looks for a change.
    p.spnSize->setValue(cell.fontSize > 0 ? cell.fontSize : sheetSize);
    p.chkBold = Named(new QCheckBox(QStringLiteral("粗体")), "chkBold");
    p.chkItalic = Named(new QCheckBox(QStringLiteral("斜体")), "chkItalic");
    p.chkUnderline = Named(new QCheckBox(QStringLiteral("下划线")), "chkUnderline");
    p.chkBold->setChecked(cell.bold);
    p.chkItalic->setChecked(cell.italic);
    p.chkUnderline->setChecked(cell.underline);
    ff->addRow(QStringLiteral("字体"), p.cboFont);
    ff->addRow(QStringLiteral("字号"), p.spnSize);
    ff->addRow(p.chkBold);
    ff->addRow(p.chkItalic);
    ff->addRow(p.chkUnderline);
    p.tabs->addTab(font, QStringLiteral("字体"));

    auto* align = new QWidget;
    auto* af = new QFormLayout(align);
    p.cboHAlign = Named(new QComboBox, "cboHAlign");
    p.cboHAlign->addItems({QStringLiteral("常规"), QStringLiteral("居左"), QStringLiteral("居中"), QStringLiteral("居右")});
    // Horizontal alignment is the index itself, 0 for general to 3 for right. The clamp keeps an
    // odd stored value from leaving the box without a selection.
    p.cboHAlign->setCurrentIndex(std::clamp(cell.hAlign, 0, 3));
    p.cboVAlign = Named(new QComboBox, "cboVAlign");
    p.cboVAlign->addItems({QStringLiteral("居上"), QStringLiteral("居中"), QStringLiteral("居下")});
    // Vertical alignment counts from 1 while the box counts from 0: a stored 2 (middle) selects
    // index 1, and reading back adds the 1 again.
    p.cboVAlign->setCurrentIndex(std::clamp(cell.vAlign, 1, 3) - 1);
    p.chkWrap = Named(new QCheckBox(QStringLiteral("自动换行")), "chkWrap");
    p.chkWrap->setChecked(cell.wrap);
    af->addRow(QStringLiteral("水平对齐"), p.cboHAlign);
    af->addRow(QStringLiteral("垂直对齐"), p.cboVAlign);
    af->addRow(p.chkWrap);
    p.tabs->addTab(align, QStringLiteral("对齐"));

    auto* border = new QWidget;
    auto* bf = new QFormLayout(border);
    p.chkLeft = Named(new QCheckBox(QStringLiteral("左边线")), "chkBorderLeft");
    p.chkTop = Named(new QCheckBox(QStringLiteral("上边线")), "chkBorderTop");
    p.chkRight = Named(new QCheckBox(QStringLiteral("右边线")), "chkBorderRight");
    p.chkBottom = Named(new QCheckBox(QStringLiteral("下边线")), "chkBorderBottom");
    p.chkLeft->setChecked(cell.borders & BorderLeft);
    p.chkTop->setChecked(cell.borders & BorderTop);
    p.chkRight->setChecked(cell.borders & BorderRight);
    p.chkBottom->setChecked(cell.borders & BorderBottom);
    p.cboLineStyle = Named(new QComboBox, "cboLineStyle");
    p.cboLineStyle->addItems({QStringLiteral("细线"), QStringLiteral("中线"), QStringLiteral("粗线"), QStringLiteral("点线"),
                              QStringLiteral("虚线"), QStringLiteral("点划线"), QStringLiteral("点点划线")});
    p.cboLineStyle->setCurrentIndex(std::clamp(cell.borderStyle, 0, int(LineStyleCount) - 1));
    bf->addRow(p.chkLeft);
    bf->addRow(p.chkTop);
    bf->addRow(p.chkRight);
    bf->addRow(p.chkBottom);
    bf->addRow(QStringLiteral("线型"), p.cboLineStyle);
    p.tabs->addTab(border, QStringLiteral("边框"));
    return p;
}

} // namespace

void ChinaExcel::CellFormatDialog() {
    if (!selCell()) return;
    // A copy, not a reference: the loop below also writes to this cell. With a reference the first
    // write would make the difference vanish, and the remaining cells would be left unchanged.
    const RptCell first = *selCell();
    RptDialog dlg(this, "dlgRptCellFormat", QStringLiteral("单元设置"));
    const CellFormatPages p = BuildCellFormatPages(dlg, first, sheet().defaultFont, sheet().defaultFontSize);
    // With one page asked for, the others are built but hidden; their widgets keep the values
    // loaded from the cell and are still read after OK.
    if (m_formatPage >= 0) {
        p.tabs->setCurrentIndex(m_formatPage);
        for (int i = 0; i < p.tabs->count(); ++i) p.tabs->setTabVisible(i, i == m_formatPage);
    }
    if (dlg.exec() != QDialog::Accepted) return;
    // Only what the user changed reaches the other cells of the selection.
    const bool isDate = p.cboDate->currentIndex() > 0;
    // A chosen date pattern overrides the number page; the number kind counts only while the date
    // box is on "not a date".
    const int kind = isDate ? NumDate : kNumberKinds[std::clamp(p.cboNumber->currentIndex(), 0, 4)];
    const QString pattern = isDate ? p.cboDate->currentText() : QString();
    const QString family = p.cboFont->currentFont().family();
    // When the box still shows the font it started with, the cell's own name is kept, even an
    // empty one. Otherwise OK alone would pin the sheet's default font onto cells that set none.
    const QString fontName = family == (first.fontName.isEmpty() ? sheet().defaultFont : first.fontName) ? first.fontName : family;
    const double size = p.spnSize->value();
    const int borders = (p.chkLeft->isChecked() ? BorderLeft : 0) | (p.chkTop->isChecked() ? BorderTop : 0) |
                        (p.chkRight->isChecked() ? BorderRight : 0) | (p.chkBottom->isChecked() ? BorderBottom : 0);
    const QRect r = selRange();
    forRange(r.top(), r.left(), r.bottom(), r.right(), [&](RptCell& c) {
        // Kind, decimals and pattern travel together. If the first cell is a percentage with 2
        // decimals and the user sets 3, all selected cells become percentages with 3 decimals,
        // whatever kind they had.
        if (kind != first.numberKind || pattern != first.dateFormat || p.spnDecimals->value() != first.decimals) {
            c.numberKind = kind;
            c.decimals = p.spnDecimals->value();
            c.dateFormat = pattern;
        }
        if (fontName != first.fontName) c.fontName = fontName;
        // Compared with the size that was shown, so a cell without its own size stays that way
        // unless the user changed the number.
        if (size != (first.fontSize > 0 ? first.fontSize : sheet().defaultFontSize)) c.fontSize = size;
        if (p.chkBold->isChecked() != first.bold) c.bold = p.chkBold->isChecked();
        if (p.chkItalic->isChecked() != first.italic) c.italic = p.chkItalic->isChecked();
        if (p.chkUnderline->isChecked() != first.underline) c.underline = p.chkUnderline->isChecked();
        if (p.cboHAlign->currentIndex() != first.hAlign) c.hAlign = p.cboHAlign->currentIndex();
        if (p.cboVAlign->currentIndex() + 1 != first.vAlign) c.vAlign = p.cboVAlign->currentIndex() + 1;
        if (p.chkWrap->isChecked() != first.wrap) c.wrap = p.chkWrap->isChecked();
        // The four sides are one value. If the first cell has left and top and the user adds
        // bottom, each selected cell ends with exactly left, top and bottom, and loses a right
        // line of its own.
        if (borders != first.borders) c.borders = borders;
        if (p.cboLineStyle->currentIndex() != first.borderStyle) c.borderStyle = p.cboLineStyle->currentIndex();
    });
}

namespace {

// The cell format dialog opened on one page, the others hidden.
int CellFormatPageOf(const char* which) {
    const QLatin1String w(which);
    // The numbers are tab positions in BuildCellFormatPages; any other word, "number" included,
    // gives the first page.
    return w == QLatin1String("date") ? 1 : w == QLatin1String("font") ? 2 : 0;
}

} // namespace

void ChinaExcel::OnChooseFont() { cellFormatPage(CellFormatPageOf("font")); }
void ChinaExcel::OnSetCellExcelFormat() { cellFormatPage(CellFormatPageOf("date")); }
void ChinaExcel::OnSetCellShowStyle() { cellFormatPage(CellFormatPageOf("number")); }

void ChinaExcel::cellFormatPage(int page) {
    if (!selCell()) return;
    // Hands the page to CellFormatDialog through the member. That call is modal, so the reset
    // afterwards happens once the dialog has closed; without it the full format dialog would keep
    // opening on a single page.
    m_formatPage = page;
    CellFormatDialog();
    m_formatPage = -1;
}

// ---- user values ----

void ChinaExcel::OnSetCellUserValue() {
    if (!selCell()) return;
    RptDialog dlg(this, "dlgRptUserValue", QStringLiteral("设置用户自定义数值"));
    // Label and starting value come from the current cell, but OK writes to the whole selection.
    dlg.add(new QLabel(QStringLiteral("单元 %1%2 的自定义数值：").arg(ColumnLetters(m_selC1)).arg(m_selR1), &dlg), "lblCell");
    auto* txt = dlg.add(new QLineEdit(QString::number(selCell()->userValue), &dlg), "txtUserValue");
    int value = 0;
    dlg.setCheck([&] {
        bool ok = false;
        const qlonglong v = txt->text().trimmed().toLongLong(&ok);
        // Parsed as a 64-bit number so that the range can be tested before narrowing: 3000000000
        // parses, exceeds INT_MAX and is refused. Empty text and text with other characters fail
        // the parse and get the same notice.
        if (!ok || v < INT_MIN || v > INT_MAX) {
            ReportNotice(QStringLiteral("自定义数值必须是 -2147483648 到 2147483647 之间的整数！"));
            return false;
        }
        // Stored only when the check passes, so after Accepted it holds the tested number and the
        // text need not be parsed again.
        value = int(v);
        return true;
    });
    if (dlg.exec() != QDialog::Accepted) return;
    const QRect r = selRange();
    SetCellUserValue(r.top(), r.left(), r.bottom(), r.right(), value);
}

void ChinaExcel::OnSetCellUserStringValue() {
    if (!selCell()) return;
    RptDialog dlg(this, "dlgRptUserString", QStringLiteral("设置用户自定义字符串"));
    dlg.add(new QLabel(QStringLiteral("单元 %1%2 的自定义字符串：").arg(ColumnLetters(m_selC1)).arg(m_selR1), &dlg), "lblCell");
    auto* txt = dlg.add(new QLineEdit(selCell()->userString, &dlg), "txtUserString");
    if (dlg.exec() != QDialog::Accepted) return;
    const QRect r = selRange();
    // The text is taken as typed, with its spaces, and may be empty; it needs no check.
    SetCellUserString(r.top(), r.left(), r.bottom(), r.right(), txt->text());
}

// ---- functions ----

void ChinaExcel::FunctionDialog() {
    if (!selCell()) return;
    RptDialog dlg(this, "dlgRptFunction", QStringLiteral("函数列表"));
    auto* lst = dlg.add(new QListWidget(&dlg), "lstFunction");
    lst->addItems(FunctionNames());
    dlg.add(new QLabel(QStringLiteral("公式（不带“=”）："), &dlg), "lblFormula");
    auto* txt = dlg.add(new QLineEdit(selCell()->formula, &dlg), "txtFormula");
    // Choosing a function writes it at the cursor with its brackets, the cursor inside them.
    connect(lst, &QListWidget::itemActivated, &dlg, [txt](QListWidgetItem* it) {
        // insert() leaves the cursor behind the closing bracket and the next line moves it back by
        // one. Choosing SUM after "1+" gives "1+SUM()" with the cursor going from 7 to 6, between
        // the brackets.
        txt->insert(it->text() + QStringLiteral("()"));
        txt->setCursorPosition(txt->cursorPosition() - 1);
        txt->setFocus();
    });
    dlg.setCheck([txt] {
        const QString fault = FormulaWritingFault(txt->text().trimmed());
        // Empty text is accepted whatever the evaluator says of it, so that a formula can be taken
        // out of the cell here.
        if (txt->text().trimmed().isEmpty() || fault.isEmpty()) return true;
        ReportNotice(QStringLiteral("公式有误：%1，请修改后再确定。").arg(fault));
        return false;
    });
    if (dlg.exec() != QDialog::Accepted) return;
    const QString formula = txt->text().trimmed();
    // Goes to the current cell alone, even when more cells are selected.
    SetCellFormula(m_selR1, m_selC1, formula);
    if (!formula.isEmpty()) RefreshRange(m_selR1, m_selC1, m_selR1, m_selC1);
}

// ---- the data wizard ----

void ChinaExcel::DataWizardDialog() {
    if (!selCell()) return;
    // The sources: the bound lists, the template's own lists, then the record kinds when a database
    // source is set (a kind's field adds a list of the template over the kind's table or view).
    struct Source {
        // list is the name used in data fields. table is empty for a bound list, whose fields are
        // already in memory, and otherwise names the database table to ask for columns. kind is
        // non-zero for a record kind.
        QString caption, list, table;
        int kind = 0;
    };
    std::vector<Source> sources;
    for (const QString& n : BoundListNames())
        sources.push_back({n == QLatin1String("main") ? QStringLiteral("主记录") : n == QLatin1String("detail") ? QStringLiteral("明细")
                                                                                                                : QStringLiteral("列表 ") + n,
                           n, QString()});
    for (const RptQuery& q : sheet().queries) sources.push_back({QStringLiteral("报表数据源 ") + q.name, q.name, q.table});
    if (m_conn && m_conn->IsOpen())
        for (const RptKindSource& k : ReportKinds())
            if (IsReportPlainName(k.table))
                sources.push_back({QStringLiteral("记录类型 %1 %2").arg(k.id).arg(k.name), QStringLiteral("k%1").arg(k.id), k.table, k.id});
    if (sources.empty()) {
        ReportNotice(QStringLiteral("没有可选的数据：报表还没有绑定记录，也没有数据库连接。"));
        return;
    }
    RptDialog dlg(this, "dlgRptDataWizard", QStringLiteral("数据库向导"));
    auto* cbo = dlg.add(new QComboBox(&dlg), "cboSource");
    for (const Source& src : sources) cbo->addItem(src.caption);
    auto* lst = dlg.add(new QListWidget(&dlg), "lstField");
    // Reloads the field list for the chosen source: from memory for a bound list, from the
    // database for a table. Without a connection a table source shows no fields, and OK is then
    // refused because nothing can be selected.
    auto fill = [&, lst](int i) {
        lst->clear();
        if (i < 0) return;
        const Source& src = sources[size_t(i)];
        QStringList fields;
        if (const RptTable* t = BoundList(src.list); t && src.table.isEmpty()) fields = t->fields;
        else if (!src.table.isEmpty()) fields = m_conn ? QStringList(m_conn->ColumnKinds(src.table).keys()) : QStringList();
        fields.sort(Qt::CaseInsensitive);
        lst->addItems(fields);
    };
    connect(cbo, &QComboBox::currentIndexChanged, &dlg, fill);
    // Called once by hand, because the box already had its first entry selected before the signal
    // was connected.
    fill(cbo->currentIndex());
    dlg.setCheck([lst] {
        if (lst->currentItem()) return true;
        ReportNotice(QStringLiteral("请选择一个字段。"));
        return false;
    });
    if (dlg.exec() != QDialog::Accepted) return;
    const Source& src = sources[size_t(cbo->currentIndex())];
    const QString field = lst->currentItem()->text();
    if (src.kind) {
        // The kind's rows that belong to the main record, as its detail lists are printed elsewhere.
        RptQuery q;
        auto it = std::find_if(sheet().queries.begin(), sheet().queries.end(), [&](const RptQuery& x) { return x.name == src.list; });
        // Starts from the list already in the template, if there is one, so that columns chosen
        // earlier survive when SetQuery replaces it by name.
        if (it != sheet().queries.end()) q = *it;
        q.name = src.list;
        q.table = src.table;
        q.linkField = QStringLiteral("ObjID");
        q.mainField = QStringLiteral("ID");
        // Added once, ignoring case: picking a second field of the same kind extends its list
        // instead of making another.
        if (!q.columns.contains(field, Qt::CaseInsensitive)) q.columns << field;
        // A refused name ends the dialog before the cell is touched, so no cell refers to a list
        // that was not added.
        if (!SetQuery(q)) {
            ReportNotice(QStringLiteral("名称“%1”已被绑定的列表使用，不能再作为报表数据源。").arg(src.list));
            return;
        }
    } else if (!src.table.isEmpty()) {
        auto it = std::find_if(sheet().queries.begin(), sheet().queries.end(), [&](const RptQuery& x) { return x.name == src.list; });
        // The template's list must name the column as well; it is extended in place. A bound list
        // needs nothing here, as it already has its fields.
        if (it != sheet().queries.end() && !it->columns.contains(field, Qt::CaseInsensitive)) it->columns << field;
    }
    // Written last, when the list and its column are in place. Kind 12 with field Qty gives
    // "k12.Qty".
    SetCellDataField(m_selR1, m_selC1, src.list + QLatin1Char('.') + field);
}

// ---- pictures and charts ----

bool ChinaExcel::InsertImageDialog(bool inCell) {
    if (!selCell()) return false;
    QFileDialog dlg(this, QStringLiteral("插入图片"), QString(), QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.gif)"));
    dlg.setObjectName(QStringLiteral("dlgRptPicture"));
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
    const QString path = dlg.selectedFiles().first();
    bool ok;
    if (inCell) {
        ok = LoadCellPicture(m_selR1, m_selC1, path, 2);
    } else {
        QImage img(path);
        // A null image means the file could not be read or decoded; the sheet is then left alone
        // and the notice below is shown.
        ok = !img.isNull();
        if (ok) {
            RptFloatPicture pic;
            pic.row = m_selR1;
            pic.col = m_selC1;
            pic.width = img.width();
            pic.height = img.height();
            // Moved after width and height were read; the image is empty from here on, so those
            // lines must stay above.
            pic.image = std::move(img);
            sheet().pictures.push_back(std::move(pic));
            changed();
        }
    }
    if (!ok) ReportNotice(QStringLiteral("图片【%1】无法载入，请选择一个图片文件。").arg(QDir::toNativeSeparators(path)));
    return ok;
}

void ChinaExcel::ChartWizard() {
    const QRect r = selRange();
    // The selection is empty when the sheet has no cells; there is nothing to chart then.
    if (r.isEmpty()) return;
    RptDialog dlg(this, "dlgRptChart", QStringLiteral("图表向导"));
    auto* form = new QFormLayout;
    dlg.body()->addLayout(form);
    auto* kind = Named(new QComboBox(&dlg), "cboChartKind");
    // The index is stored as the chart's kind, so the order of these entries is part of the data.
    kind->addItems({QStringLiteral("柱形图"), QStringLiteral("折线图"), QStringLiteral("饼图")});
    auto* title = Named(new QLineEdit(&dlg), "txtChartTitle");
    // Proposes the selection in the form the check below reads. In the QRect, x is the column and
    // y the row, so columns 2 to 4 and rows 3 to 9 give "B3:D9".
    auto* range = Named(new QLineEdit(QStringLiteral("%1%2:%3%4").arg(ColumnLetters(r.left())).arg(r.top()).arg(ColumnLetters(r.right())).arg(r.bottom()), &dlg), "txtChartRange");
    form->addRow(QStringLiteral("图表类型"), kind);
    form->addRow(QStringLiteral("标题"), title);
    form->addRow(QStringLiteral("数据区域"), range);
    dlg.add(new QLabel(QStringLiteral("区域的第一行是系列名称，第一列是分类。"), &dlg), "lblChartHint");
    QRect chosen;
    dlg.setCheck([&] {
        // The range as the formulas write it: A1:C4.
        const QStringList ends = range->text().trimmed().toUpper().split(QLatin1Char(':'));
        // Starts invalid and is set only when both ends parse, so a missing colon, a bad cell and
        // a cell off the sheet all end in the one notice below.
        QRect got;
        if (ends.size() == 2) {
            QPoint pts[2];
            bool ok = true;
            for (int i = 0; i < 2 && ok; ++i) {
                int k = 0;
                while (k < ends[i].size() && ends[i][k].isLetter()) ++k;
                // Splits an end into leading letters and the rest. For "C4" k is 1, the column 3
                // and the row 4; a rest that is no number, as in "C4X", fails the conversion.
                const int col = ColumnFromLetters(ends[i].left(k));
                const int row = ends[i].mid(k).toInt(&ok);
                // Keeps the result of toInt and adds the bounds of the sheet; once it is false the
                // loop stops and the range stays unset.
                ok = ok && col >= 1 && row >= 1 && col <= sheet().colCount() && row <= sheet().rowCount();
                pts[i] = QPoint(col, row);
            }
            // Both corners belong to the rectangle: A1:C4 gives the points (1,1) and (3,4), a
            // width of 3 and a height of 4.
            if (ok) got = QRect(pts[0], pts[1]).normalized();
        }
        // The first row holds series names and the first column categories, so anything under two
        // by two has no values to draw.
        if (!got.isValid() || got.width() < 2 || got.height() < 2) {
            ReportNotice(QStringLiteral("数据区域有误：请写成 A1:C4 的样子，至少两行两列，且在表格之内。"));
            return false;
        }
        chosen = got;
        return true;
    });
    if (dlg.exec() != QDialog::Accepted) return;
    RptChart ch;
    ch.kind = kind->currentIndex();
    ch.title = title->text();
    ch.range = chosen;
    // Beside the range when there is room, else below it.
    ch.row = chosen.top();
    // For A1:C4 on a sheet of 10 columns the chart goes to row 1, column 4. With only 3 columns
    // and 8 rows it goes to row 5, column 1.
    ch.col = chosen.right() + 1;
    if (ch.col > sheet().colCount()) {
        ch.col = chosen.left();
        // A range that ends on the last row has no row below it, so the chart is anchored on that
        // last row and stays inside the sheet.
        ch.row = std::min(chosen.bottom() + 1, sheet().rowCount());
    }
    sheet().charts.push_back(ch);
    // The chart was added to the sheet directly, so the control has to be told, as with a floating
    // picture.
    changed();
}

} // namespace vrpt
