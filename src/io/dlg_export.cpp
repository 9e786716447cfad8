/*
 * Asks which file type, name and folder an export should use, and turns those answers into a full
 * path. Init fills the dialog from the stored settings and is called before the dialog is shown. A
 * click on a type updates the note and the visible options, and the OK handler checks the input,
 * asks before an existing file is replaced and publishes the result in the public members. The
 * path rule lives in the free function ExportTargetPath, so the overwrite question and a caller
 * that uses the same function agree on the file.
 */
#include "io/dlg_export.h"

#include "app/user_settings.h"
#include "app/window_placement.h"
#include "core/error_block.h"
#include "core/file_dialogs.h"
#include "core/file_paths.h"
#include "core/msg_box.h"
#include "core/settings_store.h"
#include "shell/extern_programs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

namespace mdlIO {

QString ExportExtension(long type) {
    switch (type) {
    case ExportExcel: return QStringLiteral(".xlsx");
    case ExportDbFile: return QStringLiteral(".db");
    case ExportCsv: return QStringLiteral(".csv");
    default: return QString();
    }
}

// A missing separator gives lastIndexOf -1, so mid(0) keeps the whole text. "out/a.b.xlsx" with
// the CSV type becomes "a.b.xlsx", then "a.b", then "a.b.csv". The cut is made at the last dot
// whatever follows it, so "report.v2" loses its ".v2" as well.
QString ExportTargetPath(const QString& folder, const QString& fileName, long type) {
    QString base = fileName.mid(std::max(fileName.lastIndexOf(u'\\'), fileName.lastIndexOf(u'/')) + 1);
    if (const int dot = base.lastIndexOf(u'.'); dot >= 0) base.truncate(dot);
    const QString ext = ExportExtension(type);
    if (ext.isEmpty()) return QString();
    return mdlFile::JoinPath(folder, base + ext);
}

} // namespace mdlIO

namespace {

struct ExportTypeEntry {
    const char* text;
    long data;
    const char* note;
};
// The order matters: the setting ExportType stores the row number in this list, not the type
// value, so moving an entry changes what a stored choice selects. The texts are read with
// fromUtf8.
const ExportTypeEntry kExportTypes[] = {
    {"Excel文件", mdlIO::ExportExcel, "导出为 Excel 文件格式"},
    {"导出到 SQLite 数据库文件", mdlIO::ExportDbFile, "导出为 SQLite 数据库文件格式(.db)"},
    {"导出到 CSV 文件", mdlIO::ExportCsv, ""},
};

} // namespace

dlgExport::dlgExport(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgExport"));
    setWindowTitle(QStringLiteral("导出向导"));
    auto named = [](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    lblType = named(new QLabel(QStringLiteral("导出类型："), this), "lblType");
    lstType = named(new QListWidget(this), "lstType");
    lblNote = named(new QLineEdit(this), "lblNote");
    lblNote->setReadOnly(true);
    chkUseRptTemp = named(new QCheckBox(QStringLiteral("导出Excel使用默认报表模板"), this), "chkUseRptTemp");
    chkExcelType = named(new QCheckBox(QStringLiteral("导出到Excel时自动调整格式"), this), "chkExcelType");
    chkExcelType->setChecked(true);
    txtFileName = named(new QLineEdit(this), "txtFileName");
    cmbFilePath = named(new QComboBox(this), "cmbFilePath");
    cmbFilePath->setEditable(false);
    cmbBrowFilePath = named(new QToolButton(this), "cmbBrowFilePath");
    cmbBrowFilePath->setText(QStringLiteral("..."));
    cmdBrowFolder = named(new QPushButton(QStringLiteral("打开"), this), "cmdBrowFolder");
    cmdOK = named(new QPushButton(QStringLiteral("确定"), this), "cmdOK");
    cmdCancel = named(new QPushButton(QStringLiteral("取消"), this), "cmdCancel");
    cmdOK->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(lblType, 0, 0);
    grid->addWidget(lstType, 1, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("描述："), this), 2, 0);
    grid->addWidget(lblNote, 2, 1, 1, 3);
    grid->addWidget(chkUseRptTemp, 3, 0, 1, 2);
    grid->addWidget(chkExcelType, 3, 2, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("文件名称："), this), 4, 0);
    grid->addWidget(txtFileName, 4, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("文件路径："), this), 5, 0);
    grid->addWidget(cmbFilePath, 5, 1, 1, 2);
    grid->addWidget(cmbBrowFilePath, 5, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdBrowFolder);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    grid->addLayout(buttons, 6, 0, 1, 4);
    setFixedSize(460, 330);

    mlngUseRptTemp = mdlReg::GetRegSetting(QStringLiteral("UseRptTemp"), 1).toInt() ? 1 : 0;
    // Set before the toggled handler is connected, so restoring the value doesn't write it
    // straight back. Any non-zero stored number counts as 1.
    chkUseRptTemp->setChecked(mlngUseRptTemp == 1);

    connect(lstType, &QListWidget::currentRowChanged, this, [this](int) { lstType_Click(); });
    connect(chkUseRptTemp, &QCheckBox::toggled, this, [this](bool on) {
        mlngUseRptTemp = on ? 1 : 0;
        mdlReg::SaveRegSetting(QStringLiteral("UseRptTemp"), int(mlngUseRptTemp));
    });
    connect(cmbBrowFilePath, &QToolButton::clicked, this, [this] { browseFolder(); });
    // Opens the folder that is already chosen. Picking another folder is the job of
    // cmbBrowFilePath, whose name differs by little.
    connect(cmdBrowFolder, &QPushButton::clicked, this, [this] {
        const QString folder = cmbFilePath->currentText();
        if (!folder.isEmpty()) mdlSystem::OpenTarget(folder);
    });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    // mRet becomes 2 here and 1 on OK. Leaving by Escape or the title bar doesn't pass through
    // this handler, so mRet then keeps its earlier value, 0 in a new dialog.
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        mRet = 2;
        reject();
    });
}

bool dlgExport::ExcelTidy() const { return chkExcelType->isChecked(); }

void dlgExport::Init(long lType, QWidget* frmDoc, const QString& caption) {
    ErrorBlock(this, "Init", {}, [&] {
        mdlReg::LoadComboList(*this, *cmbFilePath);
        m_caption = caption;
        // The configured output folder is a fallback for when no stored folder is current after
        // loading.
        if (cmbFilePath->currentText().isEmpty() && !gSettings.DftPathOutput.isEmpty()) {
            mdlControl::AddToComboBoxList(*cmbFilePath, gSettings.DftPathOutput);
            cmbFilePath->setCurrentIndex(0);
        }
        // The setting holds a position in the folder list, not a path. The list may have become
        // shorter since it was stored, hence the range check; a position outside it leaves the
        // current folder alone.
        const int folder = mdlReg::GetRegSetting(QStringLiteral("ImpExpcmbFilePath"), 0).toInt();
        if (folder >= 0 && folder < cmbFilePath->count()) cmbFilePath->setCurrentIndex(folder);
        mlImpExpType = lType;
        m_frmDoc = frmDoc;
        lblType->setText(QStringLiteral("导出类型："));
        lstType->clear();
        for (const ExportTypeEntry& e : kExportTypes) {
            auto* item = new QListWidgetItem(QString::fromUtf8(e.text), lstType);
            item->setData(Qt::UserRole, qlonglong(e.data));
        }
        int type = mdlReg::GetRegSetting(QStringLiteral("ExportType"), 0).toInt();
        if (type < 0 || type >= lstType->count()) type = 0;
        lstType->setCurrentRow(type);
        // setCurrentRow signals only when the row changes, so the direct call makes sure that
        // type, note and option visibility match the list. If both run, the second merely repeats
        // the same values.
        lstType_Click();
        QString name = (caption.isEmpty() ? QStringLiteral("导出文件") : caption) +
                       QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
        // A Windows file name can't contain "|", but a caption might.
        name.remove(u'|');
        txtFileName->setText(name);
    });
}

void dlgExport::lstType_Click() {
    ErrorBlock(this, "lstType_Click", {}, [&] {
        const QListWidgetItem* item = lstType->currentItem();
        if (!item) return;
        mlngExportType = item->data(Qt::UserRole).toLongLong();
        // The name typed so far stays when another type is chosen.
        chkExcelType->setVisible(mlngExportType == mdlIO::ExportExcel);
        // Stored at the click, so the chosen type is remembered even if the dialog is cancelled
        // afterwards.
        mdlReg::SaveRegSetting(QStringLiteral("ExportType"), lstType->currentRow());
        for (const ExportTypeEntry& e : kExportTypes)
            if (e.data == mlngExportType) lblNote->setText(QString::fromUtf8(e.note));
    });
}

void dlgExport::browseFolder() {
    const QString folder = mdlFile::BrowseForFolderEx(this, cmbFilePath->currentText());
    if (folder.isEmpty()) return;
    // The call returns the folder's position in the list, which makes it the current one. The list
    // itself is stored later, when OK is pressed.
    cmbFilePath->setCurrentIndex(mdlControl::AddToComboBoxList(*cmbFilePath, folder));
}

void dlgExport::cmdOK_Click() {
    ErrorBlock(this, "lstType_Click", {}, [&] {
        if (txtFileName->text().isEmpty()) {
            MsgBox(QStringLiteral("文件名不能为空！请重新输入！"), vbExclamation);
            txtFileName->setFocus();
            return;
        }
        if (!lstType->currentItem()) {
            MsgBox(QStringLiteral("请选择导出文件类型！"), vbExclamation);
            return;
        }
        const QString full = mdlIO::ExportTargetPath(cmbFilePath->currentText(), txtFileName->text(),
                                                     lstType->currentItem()->data(Qt::UserRole).toLongLong());
        // List and position are stored together because the position means nothing without its
        // list. This happens before the overwrite question, so a refusal still leaves the folder
        // choice, mstrPath and mstrFileName updated; mRet and the accepted state change only after
        // it.
        mdlReg::SaveComboList(*this, *cmbFilePath);
        mdlReg::SaveRegSetting(QStringLiteral("ImpExpcmbFilePath"), cmbFilePath->currentIndex());
        mstrPath = cmbFilePath->currentText();
        // This is the text as typed, possibly with its own extension or folder part. A caller has
        // to pass it through ExportTargetPath to reach the file the question below was about.
        mstrFileName = txtFileName->text();
        if (QFileInfo::exists(full) &&
            MsgBox(QStringLiteral("文件") + full + QStringLiteral("已经存在！确实要覆盖吗？"), vbOKCancel + vbInformation) != vbOK) {
            txtFileName->setFocus();
            return;
        }
        mlngExportType = lstType->currentItem()->data(Qt::UserRole).toLongLong();
        mRet = 1;
        accept();
    });
}
