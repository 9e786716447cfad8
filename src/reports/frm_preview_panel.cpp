// The designer's property panel: the report properties of the template (grdProp) and those of the
// selected cell (grdPropEx), with their drop-down lists, the user-string box and the checks.
#include "reports/frm_preview.h"

#include "app/main_window_link.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "data/dlg_input.h"
#include "forms/field_values.h"
#include "platform/report/china_excel.h"
#include "platform/vb/vb_error.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QToolButton>
#include <cmath>
#include <limits>

namespace {

// The leading number of a panel text, rounded half to even; false when the text holds no number.
bool PanelNumber(const QString& text, double& value) {
    // "12行" goes on to VbVal, while "行12" fails the test of the first character and leaves value
    // untouched. Rounding half to even turns 2.5 into 2 and 3.5 into 4.
    const QString t = text.trimmed();
    if (t.isEmpty() || !(t[0].isDigit() || t[0] == '-' || t[0] == '+' || t[0] == '.')) return false;
    value = std::nearbyint(mdlControl::VbVal(t));
    return true;
}

// A read-only item stays enabled and selectable, so it can still be the current cell; only the
// editable flag lets the edit triggers open an editor on it.
QTableWidgetItem* PanelItem(const QString& text, bool editable) {
    auto* it = new QTableWidgetItem(text);
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable) f |= Qt::ItemIsEditable;
    it->setFlags(f);
    return it;
}

// Both Qt headers are hidden and row 0 serves as the heading, so rows counts one more than the
// properties, and property n sits in row n. Widths come in twips at 15 to the pixel: 1500 gives
// 100 pixels.
void SetupPanelGrid(QTableWidget* g, int rows, std::initializer_list<int> twips) {
    g->clearContents();
    g->setRowCount(rows);
    g->setColumnCount(3);
    g->verticalHeader()->setVisible(false);
    g->horizontalHeader()->setVisible(false);
    int c = 0;
    for (int w : twips)
        g->setColumnWidth(c++, w / 15);
    g->setItem(0, 0, PanelItem(QString(), false));
    g->setItem(0, 1, PanelItem(QStringLiteral("属性"), false));
    g->setItem(0, 2, PanelItem(QStringLiteral("值"), false));
}

} // namespace

// Wires the panel once. The rows are built before itemChanged is connected, so putting the first
// items in place cannot reach the ValidateEdit methods.
void frmPreview::setupPanel() {
    grdProp->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    grdPropEx->setEditTriggers(grdProp->editTriggers());
    grdPropEx->setWordWrap(true);
    buildPanelRows();
    connect(grdProp, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
        // Column 2 holds the values. LoadPropField writes to the same items, so without the
        // m_panelFilling test each value it shows would be handed back to the template as if the
        // user had typed it.
        if (!m_panelFilling && it->column() == 2) grdProp_ValidateEdit(it->row(), it->text());
    });
    connect(grdPropEx, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
        if (!m_panelFilling && it->column() == 2) grdPropEx_ValidateEdit(it->row(), it->text());
    });
    connect(ExcelRpt, &vrpt::ChinaExcel::CellChange, this, [this](int r, int c) {
        if (m_page != 1) return;
        // Two separate blocks: an error caught in followCell does not keep LoadPropField from
        // showing the new cell.
        ErrorBlock(this, "ExcelRpt_CellChange", {}, [&] { followCell(); });
        ErrorBlock(this, "ExcelRpt_CellChange", {}, [&] { LoadPropField(r, c); });
    });
}

// Puts a drop-down over the value cell of a row. The item in column 2 must exist already, since
// its flags are changed here; it stays beneath the widget and goes on holding the row's text.
QComboBox* frmPreview::panelCombo(QTableWidget* grid, int row, const QStringList& items, const QString&) {
    auto* combo = new QComboBox(grid);
    combo->setObjectName(QStringLiteral("%1Row%2").arg(grid->objectName()).arg(row));
    combo->addItems(items);
    // Dropping the editable flag keeps a text editor from opening on the item underneath the list.
    grid->item(row, 2)->setFlags(Qt::ItemIsEnabled);
    grid->setCellWidget(row, 2, combo);
    // The activated signal comes only from a choice by the user, not from setCurrentIndex, so
    // ShowPanelValue can set the entry without causing a write to the template.
    connect(combo, &QComboBox::activated, this, [this, grid, row, combo](int) {
        if (grid == grdProp)
            grdProp_ValidateEdit(row, combo->currentText());
        else
            grdPropEx_ValidateEdit(row, combo->currentText());
    });
    return combo;
}

namespace {

// Label r - 1 belongs to row r. The same order is repeated in exValues in LoadPropField and in the
// case numbers of grdPropEx_ValidateEdit, so a row moved here must move in both of them too.
const char* const kPropExLabels[] = {"所在行",   "所在列",   "数据字段",   "值",      "动态打印图片",
                                     "一二维码", "自定义值", "隐藏字符串", "公司变量"};
// Tied by position to the values array in LoadPropField and to the cases of grdProp_ValidateEdit,
// in the same way as the labels above.
const char* const kPropLabels[] = {"总行数",       "总列数",           "是否是主从", "固定表头行",
                                   "每页打印行数", "每页最少打印行数", "页脚行数",   "页前脚行数",
                                   "打印子表内容", "特殊报表"};

// Shows a value in the panel: the item's text and, for a row with a drop-down, its entry.
void ShowPanelValue(QTableWidget* grid, int row, const QString& text) {
    // A text that is not among the entries gives index -1, which leaves the list with no
    // selection. Row 8 of grdPropEx holds a plain widget, so the cast yields null there and only
    // the item is set.
    grid->item(row, 2)->setText(text);
    if (auto* combo = qobject_cast<QComboBox*>(grid->cellWidget(row, 2)))
        combo->setCurrentIndex(combo->findText(text));
}

} // namespace

// Must run before LoadPropField, which writes to the items, to cmbCompany and to txtUserString
// without testing that they exist.
void frmPreview::buildPanelRows() {
    SetupPanelGrid(grdPropEx, 10, {300, 1500, 3000});
    for (int r = 1; r <= 9; ++r) {
        grdPropEx->setItem(r, 0, PanelItem(QString::number(r), false));
        grdPropEx->setItem(r, 1, PanelItem(QString::fromUtf8(kPropExLabels[r - 1]), false));
        // Rows 1 to 3 (row, column, data field) are for display only. Rows 5, 6 and 9 lose the
        // editable flag again when panelCombo covers them.
        grdPropEx->setItem(r, 2, PanelItem(QString(), r >= 4));
        grdPropEx->setRowHeight(r, std::max(20, grdPropEx->rowHeight(r)));
    }
    panelCombo(grdPropEx, 5, {QStringLiteral("是"), QStringLiteral("否")}, QString());
    panelCombo(grdPropEx, 6, {QStringLiteral("二维码"), QStringLiteral("一维码"), QStringLiteral("无")},
               QString());
    // Kept in a member because LoadPropField replaces its entries with the current company list.
    cmbCompany = panelCombo(grdPropEx, 9, {QStringLiteral("无")}, QString());
    // Row 8: the text, typed as in any other row, and a button that opens the user-string box.
    auto* cell = new QWidget(grdPropEx);
    auto* lay = new QHBoxLayout(cell);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    txtUserString = new QLineEdit(cell);
    txtUserString->setObjectName(QStringLiteral("txtUserString"));
    txtUserString->setFrame(false);
    auto* button = new QToolButton(cell);
    button->setObjectName(QStringLiteral("cmdUserString"));
    button->setText(QStringLiteral("..."));
    lay->addWidget(txtUserString, 1);
    lay->addWidget(button);
    // The widget hides the item of row 8, but the item remains the place where the row's text is
    // held and through which an edit is announced.
    grdPropEx->setCellWidget(8, 2, cell);
    connect(button, &QToolButton::clicked, this, [this] { grdPropEx_CellButtonClick(); });
    connect(txtUserString, &QLineEdit::editingFinished, this, [this] {
        // editingFinished can come twice for one entry, on Enter and again when the focus leaves.
        // The modified mark, cleared before the write, lets only the first one through.
        if (m_panelFilling || !txtUserString->isModified()) return;
        txtUserString->setModified(false);
        // Changing the item raises itemChanged, and that leads to grdPropEx_ValidateEdit for row 8
        // just as typing in an ordinary row does.
        grdPropEx->item(8, 2)->setText(txtUserString->text());
    });

    SetupPanelGrid(grdProp, 11, {500, 2000, 2000});
    for (int r = 1; r <= 10; ++r) {
        grdProp->setItem(r, 0, PanelItem(QString::number(r), false));
        grdProp->setItem(r, 1, PanelItem(QString::fromUtf8(kPropLabels[r - 1]), false));
        // Rows 1 and 2 show the size of the sheet and cannot be edited; grdProp_ValidateEdit has
        // no case for them.
        grdProp->setItem(r, 2, PanelItem(QString(), r >= 3));
    }
    panelCombo(grdProp, 3, {QStringLiteral("是"), QStringLiteral("否")}, QString());
}

// Reads everything anew from the report and fills both grids. The cell is remembered in m_panelRow
// and m_panelCol for refreshPanel and the user-string button, and m_panelFilling stays set until
// the last value is shown.
void frmPreview::LoadPropField(int row, int col) {
    m_panelFilling = true;
    m_panelRow = row;
    m_panelCol = col;
    vrpt::ChinaExcel& x = *ExcelRpt;
    // One number per cell feeds rows 5, 6 and 7. A cell with 6 shows 否, 二维码 and 6; changing any of
    // the three rows overwrites what the other two show.
    const int uv = x.GetCellUserValue(row, col);
    const QString us = x.GetCellUserString(row, col);
    const QString formula = x.GetCellFormula(row, col);
    const QString code = uv == 5      ? QStringLiteral("一维码")
                         : uv == 6    ? QStringLiteral("二维码")
                         : uv == 1005 ? QStringLiteral("动态图片")
                                      : QStringLiteral("无");
    // The user string doubles as the key of a company variable: row 8 shows the key itself, row 9
    // the name found under it.
    const QString* found = m_sysInfo.Find(us);
    const QStringList companies =
        m_sysInfoList.isEmpty() ? QStringList{QStringLiteral("无")} : m_sysInfoList.split('|');
    // The list is refilled only when its length or its last entry differs, so moving from cell to
    // cell normally leaves it alone.
    if (cmbCompany->count() != companies.size() ||
        cmbCompany->itemText(cmbCompany->count() - 1) != companies.last()) {
        cmbCompany->clear();
        cmbCompany->addItems(companies);
    }
    // A formula is shown with a leading "=", the mark by which grdPropEx_ValidateEdit tells it
    // from plain text: the formula A1+B1 appears as =A1+B1.
    const QString exValues[] = {
        QString::number(row),
        QString::number(col),
        x.GetCellDataField(row, col),
        formula.isEmpty() ? x.GetCellText(row, col) : QLatin1Char('=') + formula,
        uv == 1005 ? QStringLiteral("是") : QStringLiteral("否"),
        code,
        QString::number(uv),
        us,
        found ? *found : QString(),
    };
    for (int r = 1; r <= 9; ++r)
        ShowPanelValue(grdPropEx, r, exValues[r - 1]);
    // For a key without a name ShowPanelValue has looked up an empty text; the first entry is
    // selected instead.
    if (!found) cmbCompany->setCurrentIndex(0); // "无"
    txtUserString->setText(us);
    txtUserString->setModified(false);
    // Row 8 grows with its text. The wrapping width is the column less 30 pixels, so 170 for the
    // 200 pixels set in buildPanelRows, and never under 40 however narrow the column is dragged.
    const int textHeight = grdPropEx->fontMetrics()
                               .boundingRect(QRect(0, 0, std::max(40, grdPropEx->columnWidth(2) - 30), 10000),
                                             Qt::TextWordWrap, us)
                               .height();
    grdPropEx->setRowHeight(8, textHeight + 20);

    // Settings of the whole template are kept in its first cells: the user values of (1,1) and
    // (1,2) and the user string of (2,2). Rows 3 and 10 both show (1,1), so a 7 there reads 否 in
    // one and 7 in the other.
    const int kind = x.GetCellUserValue(1, 1);
    const QString values[] = {
        QString::number(x.RowCount()),
        QString::number(x.ColCount()),
        kind == 1 ? QStringLiteral("是") : QStringLiteral("否"),
        QString::number(x.FixedHeaderRows()),
        QString::number(x.DetailRowsPerPage()),
        QString::number(x.GetCellUserValue(1, 2)),
        QString::number(x.PageFooterRows()),
        QString::number(x.PagePreFooterRows()),
        x.GetCellUserString(2, 2),
        QString::number(kind),
    };
    for (int r = 1; r <= 10; ++r)
        ShowPanelValue(grdProp, r, values[r - 1]);
    m_panelFilling = false;
}

// Shows the remembered cell again. With no row above 0 remembered it loads cell (1,1), which then
// becomes the remembered one.
void frmPreview::refreshPanel() {
    if (m_panelRow > 0)
        LoadPropField(m_panelRow, m_panelCol);
    else
        LoadPropField(1, 1);
}

// Writes one report property to the template and then reloads the panel from it, so what is shown
// afterwards is what the report holds, whether the entry was taken, rounded or refused.
void frmPreview::grdProp_ValidateEdit(int row, const QString& edited) {
    const QString text = edited.trimmed();
    vrpt::ChinaExcel& x = *ExcelRpt;
    // A number outside what the row holds is refused and the panel shows the template again.
    auto number = [&](double lo, double hi, int& out) {
        // A text without a leading number counts as 0.
        double v = 0;
        if (!PanelNumber(text, v)) v = 0;
        // The range is tested while the value is still a double, because converting one that does
        // not fit an int is undefined. In row 5, 40000 brings the message and changes nothing; in
        // row 4 it is accepted.
        if (v < lo || v > hi) {
            MsgBox(QStringLiteral("请输入%1到%2之间的整数！").arg(qint64(lo)).arg(qint64(hi)), vbExclamation);
            return false;
        }
        out = int(v);
        return true;
    };
    constexpr double kMax32 = std::numeric_limits<qint32>::max(), kMin32 = std::numeric_limits<qint32>::min();
    int n = 0;
    switch (row) {
    case 3:
        x.SetCellUserValue(1, 1, 1, 1, text == QStringLiteral("是") ? 1 : 0);
        break;
    case 4:
        if (number(kMin32, kMax32, n)) x.SetFixedHeaderRows(n);
        break;
    case 5:
        if (number(-32768, 32767, n)) x.SetDetailRowsPerPage(n);
        break;
    case 6:
        // PadDetailRows reads this number and fills the detail rows up to a multiple of it; 0 or
        // less turns the filling off.
        if (number(kMin32, kMax32, n)) x.SetCellUserValue(1, 2, 1, 2, n);
        break;
    case 7:
        if (number(-32768, 32767, n)) x.SetPageFooterRows(n);
        break;
    case 8:
        if (number(-32768, 32767, n)) x.SetPagePreFooterRows(n);
        break;
    case 9:
        x.SetCellUserString(2, 2, 2, 2, text);
        break;
    case 10:
        if (number(kMin32, kMax32, n)) x.SetCellUserValue(1, 1, 1, 1, n);
        break;
    default:
        break;
    }
    refreshPanel();
}

// Writes one property of the selected cell. A failure ends inside the error block, so the reload
// at the end still runs and puts the stored value back in the panel.
void frmPreview::grdPropEx_ValidateEdit(int row, const QString& text) {
    ErrorBlock(this, "grdPropEx_ValidateEdit", {}, [&] {
        // The target cell is taken from rows 1 and 2 of the panel, which cannot be edited and so
        // still name the cell that LoadPropField showed.
        const int r = int(mdlControl::VbVal(grdPropEx->item(1, 2)->text()));
        const int c = int(mdlControl::VbVal(grdPropEx->item(2, 2)->text()));
        vrpt::ChinaExcel& x = *ExcelRpt;
        switch (row) {
        case 4:
            // This text leaves the cell as it is, its formula included.
            if (text == QStringLiteral("@公式")) break;
            if (text.startsWith('='))
                x.SetCellFormula(r, c, text.mid(1));
            else {
                // Plain text replaces a formula, so the formula is emptied before the text is set.
                x.SetCellFormula(r, c, QString());
                x.SetCellText(r, c, text);
            }
            break;
        case 5:
            // 否 stores 0, which also removes a 5 or 6 chosen in row 6, since both rows write the
            // same number.
            x.SetCellUserValue(r, c, r, c, text == QStringLiteral("是") ? 1005 : 0);
            break;
        case 6:
            x.SetCellUserValue(r, c, r, c,
                               text == QStringLiteral("二维码")   ? 6
                               : text == QStringLiteral("一维码") ? 5
                                                                  : 0);
            break;
        case 7: {
            // The whole text is the number (blanks around it aside); a fraction goes to the even neighbour.
            bool ok = false;
            const double v = std::nearbyint(text.trimmed().toDouble(&ok));
            if (!ok || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max()) {
                throw vb::VbError(13, QStringLiteral("自定义值不是整数：") + text);
            }
            x.SetCellUserValue(r, c, r, c, int(v));
            break;
        }
        case 8:
            x.SetCellUserString(r, c, r, c, text);
            break;
        case 9: {
            // Goes from the name back to its key. The first match wins if two keys share a name;
            // with no match the key stays empty, and the cell's user string is cleared.
            QString key;
            for (const auto& [k, name] : m_sysInfo)
                if (name == text) {
                    key = k;
                    break;
                }
            x.SetCellUserString(r, c, r, c, key);
            break;
        }
        default:
            break;
        }
    });
    refreshPanel();
}

// Edits the user string of the remembered cell in a separate box. Nothing is written unless the
// box ends with mRet 1, and the text goes straight to the report, not through the item of row 8.
void frmPreview::grdPropEx_CellButtonClick() {
    dlgInput box(mdlMainWnd::Owner() ? mdlMainWnd::Owner() : this);
    if (!box.Init(24, ExcelRpt->GetCellUserString(m_panelRow, m_panelCol), QString())) return;
    box.exec();
    if (box.mRet != 1) return;
    const QString text = box.txtEditMul->toPlainText();
    ExcelRpt->SetCellUserString(m_panelRow, m_panelCol, m_panelRow, m_panelCol, text);
    refreshPanel();
}
