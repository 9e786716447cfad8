/*
 * Asks the user how a list is to be renumbered, then carries that out on the database and the
 * grid. The constructor builds the controls and fills them from the stored settings; OK copies the
 * choices into the members and stores them. The grid's ObjectReCode runs the dialog, turns the
 * chosen grid rows into ReCodeRow values, lets the database function of the same name write them,
 * and changes the code cells only after that write succeeded. Grid rows, ReCodeRow values and
 * returned codes belong together by position, so all three must keep the same order.
 */
#include "records/equip/dlg_re_code.h"

#include "app/session.h"
#include "app/window_placement.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "core/settings_store.h"
#include "core/text_convert.h"
#include "data/data_links.h"
#include "data/grid_select.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Changing the prefix or a suffix makes the dialog lose the choices that users have stored.
QString setting(const char* suffix) {
    return QStringLiteral("dlgReCode") + QString::fromLatin1(suffix);
}

// The text is read as a double and cut to an int: 2.9 gives 2, and a text that is no number gives
// 0 rather than dft. Clamp the result before using it as an array index.
int storedInt(const char* suffix, int dft) {
    return int(mdlReg::GetRegSetting(setting(suffix), dft).toString().trimmed().toDouble());
}

// The numeric value of a text, bounded so that the running number and its zero mask stay within
// what a number and a code can hold (a length of millions would build a code of megabytes).
constexpr double kMaxStartNo = 999999999;
constexpr int kMaxCodeLen = 255;

// A NaN would come out of clamp unchanged, and turning it into an integer is undefined, so a value
// that is not finite becomes 0. With the limits 0 and 255, a text of 300 gives 255 and -4 gives 0.
double boundedValue(const QString& text, double lo, double hi) {
    const double v = mdlConvert::LeadingValue(text);
    return std::isfinite(v) ? std::clamp(v, lo, hi) : 0;
}

QGroupBox* frame(const QString& caption, QWidget* parent) {
    auto* box = new QGroupBox(caption, parent);
    new QHBoxLayout(box);
    return box;
}

} // namespace

dlgReCode::dlgReCode(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgReCode"));
    setWindowTitle(QStringLiteral("重新编码"));
    auto* outer = new QVBoxLayout(this);
    lblTip = new QLabel(QStringLiteral("重新编码后，编码将变得比较规范方便查找，强烈建议用户从其他数据源（Excel，Access等）"
                                       "导入数据后做一次重新编码工作"),
                        this);
    lblTip->setWordWrap(true);
    lblTip2 = new QLabel(QStringLiteral("注意：对于商品资料编码，Code必须唯一，可以采用规则2或者3快速生成编码规则"), this);
    lblTip2->setWordWrap(true);
    outer->addWidget(lblTip);
    outer->addWidget(lblTip2);

    auto* startLine = new QHBoxLayout;
    chkStartNo = new QCheckBox(QStringLiteral("应用起始编号"), this);
    txtStartNo = new QLineEdit(this);
    txtStartNo->setObjectName(QStringLiteral("txtStartNo"));
    startLine->addWidget(chkStartNo);
    startLine->addWidget(txtStartNo);
    outer->addLayout(startLine);
    chkReCodeNull = new QCheckBox(QStringLiteral("只对空编码重新编码"), this);
    outer->addWidget(chkReCodeNull);

    QGroupBox* range = frame(QStringLiteral("编码范围"), this);
    // Radio buttons exclude one another within the same parent, so range, field and rule each need
    // a group box of their own.
    optRange = {new QRadioButton(QStringLiteral("全部"), range), new QRadioButton(QStringLiteral("选定行"), range)};
    QGroupBox* type = frame(QStringLiteral("重编编码 字段"), this);
    optType = {new QRadioButton(QStringLiteral("编码Code"), type), new QRadioButton(QStringLiteral("条码BarCode"), type)};
    for (auto* b : optRange) range->layout()->addWidget(b);
    for (auto* b : optType) type->layout()->addWidget(b);
    auto* frames = new QHBoxLayout;
    frames->addWidget(range);
    frames->addWidget(type);
    outer->addLayout(frames);

    // The rule captions leave gaps where their text boxes stand; here the boxes sit between the parts.
    auto* rules = new QGroupBox(QStringLiteral("编码规则"), this);
    auto* rulesLayout = new QVBoxLayout(rules);
    optReCodeType = {new QRadioButton(QStringLiteral("&1.按前最加前缀"), rules),
                     new QRadioButton(QStringLiteral("&2.改变Code字段，Code=CodeEx"), rules),
                     new QRadioButton(QStringLiteral("&3.改变CodeEx字段，CodeEx=Code"), rules)};
    txtPreCode = new QLineEdit(QStringLiteral("A"), rules);
    txtCodeLen = new QLineEdit(QStringLiteral("6"), rules);
    // Entry 0 belongs to rule index 1 and entry 1 to rule index 2; rule index 0 has no such box.
    // The loop below and Options() depend on this shift.
    chkAddTpye = {new QCheckBox(QStringLiteral("+"), rules), new QCheckBox(QStringLiteral("+"), rules)};
    auto* row0 = new QHBoxLayout;
    row0->addWidget(optReCodeType[0]);
    row0->addWidget(txtPreCode);
    row0->addWidget(new QLabel(QStringLiteral("编码长度为"), rules));
    row0->addWidget(txtCodeLen);
    rulesLayout->addLayout(row0);
    for (int i = 1; i <= 2; ++i) {
        auto* row = new QHBoxLayout;
        row->addWidget(optReCodeType[size_t(i)]);
        row->addWidget(chkAddTpye[size_t(i - 1)]);
        row->addWidget(new QLabel(QStringLiteral("ID,针对商品资料编码"), rules));
        rulesLayout->addLayout(row);
    }
    outer->addWidget(rules);
    chkReCodeGroup = new QCheckBox(QStringLiteral("重新编码自动加上所在分组编码作为前缀"), this);
    chkRecodeAutoExport = new QCheckBox(QStringLiteral("重新编码完毕后，自动导出编码对照表到Excel"), this);
    outer->addWidget(chkReCodeGroup);
    outer->addWidget(chkRecodeAutoExport);

    auto* buttons = new QHBoxLayout;
    cmdOk = new QPushButton(QStringLiteral("确定"), this);
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    outer->addLayout(buttons);

    // setChecked() does not emit clicked, so loadStored() has to set mlngRange and mlngReCodeNull
    // itself, beside the buttons.
    for (int i = 0; i < 2; ++i)
        connect(optRange[size_t(i)], &QRadioButton::clicked, this, [this, i] { mlngRange = i; });
    connect(chkReCodeNull, &QCheckBox::clicked, this, [this](bool on) { mlngReCodeNull = on ? 1 : 0; });
    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        mRet = 2;
        reject();
    });
    // tests and captions find every control by its name; arrays carry their index
    const auto name = [](QWidget* w, const QString& n) { w->setObjectName(n); };
    name(lblTip, QStringLiteral("lblTip"));
    name(lblTip2, QStringLiteral("lblTip2"));
    name(chkStartNo, QStringLiteral("chkStartNo"));
    name(chkReCodeNull, QStringLiteral("chkReCodeNull"));
    for (int i = 0; i < 2; ++i) {
        name(optRange[size_t(i)], QStringLiteral("optRange_%1").arg(i));
        name(optType[size_t(i)], QStringLiteral("optType_%1").arg(i));
        name(chkAddTpye[size_t(i)], QStringLiteral("chkAddTpye_%1").arg(i));
    }
    for (int i = 0; i < 3; ++i)
        name(optReCodeType[size_t(i)], QStringLiteral("optReCodeType_%1").arg(i));
    name(txtPreCode, QStringLiteral("txtPreCode"));
    name(txtCodeLen, QStringLiteral("txtCodeLen"));
    name(chkReCodeGroup, QStringLiteral("chkReCodeGroup"));
    name(chkRecodeAutoExport, QStringLiteral("chkRecodeAutoExport"));
    name(cmdOk, QStringLiteral("cmdOk"));
    name(cmdCancel, QStringLiteral("cmdCancel"));
    loadStored();
    mdlReg::LoadFormPos(*this);
}

// Brings members and controls to the stored choices together, so it can run only after the
// controls exist. The clamps keep each stored number a valid index into its button array: a stored
// rule of 9 selects the third rule. mlchkStartNo is left to cmdOk_Click(), one reason why
// Options() holds only after OK.
void dlgReCode::loadStored() {
    mRet = 2;
    mlngType = std::clamp(storedInt("optType", 0), 0, 1);
    mlngReCodeNull = storedInt("chkReCodeNull", 0) != 0 ? 1 : 0;
    mlngRange = std::clamp(storedInt("optRange", 0), 0, 1);
    optType[size_t(mlngType)]->setChecked(true);
    optRange[size_t(mlngRange)]->setChecked(true);
    mlngReCodeType = std::clamp(storedInt("optReCodeType", 0), 0, 2);
    optReCodeType[size_t(mlngReCodeType)]->setChecked(true);
    chkAddTpye[0]->setChecked(storedInt("AddType0", 0) != 0);
    chkAddTpye[1]->setChecked(storedInt("AddType1", 0) != 0);
    chkReCodeNull->setChecked(mlngReCodeNull == 1);
    txtPreCode->setText(mdlReg::GetRegSetting(setting("PreCode"), QStringLiteral("A")).toString());
    txtCodeLen->setText(mdlReg::GetRegSetting(setting("CodeLen"), 6).toString());
    chkReCodeGroup->setChecked(storedInt("ReCodeGroup", 0) != 0);
    chkRecodeAutoExport->setChecked(storedInt("RecodeAutoExport", 0) != 0);
    chkStartNo->setChecked(storedInt("chkStartNo", 0) != 0);
    mlngStartNo = boundedValue(mdlReg::GetRegSetting(setting("mlngStartNo"), mlngStartNo).toString(),
                               -kMaxStartNo, kMaxStartNo);
    // Fifteen digits show the largest start number in full; the default of six would write
    // 999999999 as 1e+09.
    txtStartNo->setText(QString::number(mlngStartNo, 'g', 15));
}

// Reads the field and the rule from the buttons, whereas the range and the only-empty choice were
// already followed by their clicked handlers. mRet becomes 1 here, and accept() then leads into
// done(), which keeps it.
void dlgReCode::cmdOk_Click() {
    mlngType = optType[1]->isChecked() ? 1 : 0;
    for (int i = 0; i < 3; ++i)
        if (optReCodeType[size_t(i)]->isChecked()) mlngReCodeType = i;
    mlchkStartNo = chkStartNo->isChecked() ? 1 : 0;
    // Nothing typed is checked here: the numbers are what the boxes begin with.
    mlngStartNo = boundedValue(txtStartNo->text(), -kMaxStartNo, kMaxStartNo);
    mRet = 1;
    // The next opening starts from these choices.
    const std::pair<const char*, QVariant> stored[] = {
        {"optType", mlngType},
        {"chkReCodeNull", mlngReCodeNull},
        {"optRange", mlngRange},
        {"optReCodeType", mlngReCodeType},
        {"AddType0", chkAddTpye[0]->isChecked() ? 1 : 0},
        {"AddType1", chkAddTpye[1]->isChecked() ? 1 : 0},
        {"PreCode", txtPreCode->text()},
        {"CodeLen", txtCodeLen->text()},
        {"ReCodeGroup", chkReCodeGroup->isChecked() ? 1 : 0},
        {"RecodeAutoExport", chkRecodeAutoExport->isChecked() ? 1 : 0},
        {"chkStartNo", mlchkStartNo},
        {"mlngStartNo", mlngStartNo},
    };
    // The suffixes must stay equal to those loadStored() reads. CodeLen is stored as typed; only
    // Options() bounds it.
    for (const auto& [suffix, value] : stored) mdlReg::SaveRegSetting(setting(suffix), value);
    accept();
}

// accept(), reject() and closing the window all end here, so this one test turns every ending but
// OK into 2. The window position is stored either way.
void dlgReCode::done(int r) {
    if (r != QDialog::Accepted) mRet = 2;
    mdlReg::SaveFormPos(*this);
    QDialog::done(r);
}

mdlDoc::ReCodeOptions dlgReCode::Options() const {
    mdlDoc::ReCodeOptions o;
    o.rule = mlngReCodeType;
    o.barCode = mlngType != 0;
    o.useStartNo = mlchkStartNo == 1;
    // The bound of 999999999 fits a 32-bit long and leaves room to count on from there.
    o.startNo = long(std::llround(mlngStartNo));
    o.prefix = txtPreCode->text();
    o.codeLen = int(std::lround(boundedValue(txtCodeLen->text(), 0, kMaxCodeLen)));
    o.onlyEmpty = mlngReCodeNull == 1;
    // Rule index 2 has the second box, index 1 the first. Index 0 also reads the first, but the
    // renumbering looks at appendID only for rules 1 and 2.
    o.appendID = chkAddTpye[size_t(mlngReCodeType == 2 ? 1 : 0)]->isChecked();
    return o;
}

bool dlgReCode::AutoExport() const {
    return chkRecodeAutoExport->isChecked();
}

namespace mdlDoc {

// Changes no code cell when the user cancels, a needed column is absent or the write fails.
void ObjectReCode(vgrid::FlexGrid* grid, const QString& table, QWidget* owner) {
    if (!grid || !gSession.DbConn) return;
    dlgReCode dlg(owner ? owner : grid->window());
    dlg.exec();
    if (dlg.mRet != 1) return;
    const ReCodeOptions options = dlg.Options();
    const QString field = ReCodeField(options);
    const int idCol = grid->ColIndex(QStringLiteral("ID"));
    const int codeCol = grid->ColIndex(QStringLiteral("Code"));
    const int codeExCol = grid->ColIndex(QStringLiteral("CodeEx"));
    const int fieldCol = grid->ColIndex(field);
    // A rule that copies needs the column it copies from.
    const int sourceCol = options.rule == 1 ? codeExCol : options.rule == 2 ? codeCol : 0;
    // Every rule needs ID as the key of its Update. Rule 0 copies nothing, so its source counts as
    // column 0 and passes this test.
    if (idCol < 0 || sourceCol < 0) {
        mdlFile::WriteErrorLog("mdlDoc", QStringLiteral("ObjectReCode"), table,
                               QStringLiteral("the grid lacks the columns the rule reads"));
        return;
    }
    std::vector<int> rowsOfGrid;
    if (dlg.mlngRange == 0) {
        mdlFile::SelectAllText(grid);
        for (int r = grid->FixedRows(); r < grid->Rows(); ++r) rowsOfGrid.push_back(r);
    } else {
        const int n = grid->SelectedRows();
        for (int i = 0; i < n; ++i)
            if (const int r = grid->SelectedRow(i); r >= grid->FixedRows()) rowsOfGrid.push_back(r);
    }
    std::vector<ReCodeRow> rows;
    const auto cell = [&](int r, int c) { return c < 0 ? QString() : grid->TextMatrix(r, c); };
    for (int r : rowsOfGrid)
        rows.push_back({long(grid->TextMatrix(r, idCol).trimmed().toDouble()), cell(r, codeCol), cell(r, codeExCol),
                        cell(r, fieldCol)});

    const auto exportLink = mdlLinks::Data().procExportExcel;
    const bool exporting = dlg.AutoExport() && codeCol >= 0;
    // Told before the write, yet the renumbering goes on; only the export is left out.
    if (dlg.AutoExport() && !exportLink) NotAvailableMsg(QStringLiteral("导出"));
    const auto values = ObjectReCode(*gSession.DbConn, table, rows, options);
    if (!values) return;
    int oldCol = -1;
    if (exporting && exportLink) {
        // The old codes stand just before Code while the grid is exported.
        oldCol = grid->Cols();
        grid->SetCols(oldCol + 1);
        grid->SetColKey(oldCol, QStringLiteral("OldCode_1_1_1"));
        grid->SetTextMatrix(0, oldCol, QStringLiteral("旧编码"));
        // Copied while the Code cells still hold the old values; the loop that writes the new ones
        // comes after.
        for (int r : rowsOfGrid) grid->SetTextMatrix(r, oldCol, grid->TextMatrix(r, codeCol));
        // With 12 columns and Code at 3, the extra column is made at 12 and moved to 3, which
        // pushes Code to 4.
        grid->SetColPosition(oldCol, codeCol);
        oldCol = codeCol;
    }
    // Looked up again by key, since the move above can have shifted the column; fieldCol still
    // holds the index from before.
    const int writeCol = grid->ColIndex(field);
    for (size_t i = 0; i < rowsOfGrid.size() && i < size_t(values->size()); ++i) {
        // Under the only-empty rule a row passed over comes back empty and keeps its cell.
        if (options.rule == 0 && values->at(int(i)).isEmpty()) continue;
        // Rules 1 and 2 also get here with an empty text: where the source code was empty and no
        // ID is added, the cell is emptied just as the record was.
        if (writeCol >= 0) grid->SetTextMatrix(rowsOfGrid[i], writeCol, values->at(int(i)));
    }
    if (oldCol >= 0) {
        exportLink(grid->parentWidget(), grid);
        // SetCols drops columns from the end, so the extra column goes back there first: from 3 to
        // 12, after which 13 columns become 12 and Code is at 3 again.
        grid->SetColPosition(oldCol, grid->Cols() - 1);
        grid->SetCols(grid->Cols() - 1);
    }
}

} // namespace mdlDoc
