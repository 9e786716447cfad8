#pragma once
// The export wizard: what kind of file an export writes, its name and its folder. It writes no
// file itself; it checks the name, asks before a file would be replaced and remembers the user's
// choices. The caller reads the public values after the modal showing.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace mdlIO {

// Export types as the dialog returns them.
enum ExportType : long { ExportExcel = 0, ExportDbFile = 1, ExportCsv = 2 };
// ".xlsx", ".db" or ".csv"; empty for another type.
QString ExportExtension(long type);
// The file an export writes: the folder joined with the base name of fileName (the text after its
// last "\" or "/", without the part from its last dot on) and the type's extension. Empty when the
// base name is empty or names no file (".", "..").
QString ExportTargetPath(const QString& folder, const QString& fileName, long type);

} // namespace mdlIO

class dlgExport : public QDialog {
public:
    explicit dlgExport(QWidget* parent = nullptr);

    void Init(long lType, QWidget* frmDoc, const QString& caption);

    long mRet = 0;
    long mlngExportType = 0;
    QString mstrFileName;
    QString mstrPath;
    long mlImpExpType = 0;
    long mlngUseRptTemp = 1;
    // "导出到Excel时自动调整格式": the grid's column widths and row heights are kept in the workbook.
    bool ExcelTidy() const;

    QLabel* lblType;
    QListWidget* lstType;
    QLineEdit* lblNote;
    QCheckBox* chkUseRptTemp;
    QCheckBox* chkExcelType;
    QLineEdit* txtFileName;
    QComboBox* cmbFilePath;
    QToolButton* cmbBrowFilePath;
    QPushButton* cmdBrowFolder;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

private:
    void lstType_Click();
    void cmdOK_Click();
    void browseFolder();
    QString m_caption;
    QWidget* m_frmDoc = nullptr;
};
