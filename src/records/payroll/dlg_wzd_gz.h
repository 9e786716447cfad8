#pragma once
// The payroll month wizard: a wage account set chosen in the combo box, its monthly sheets in the
// grid. Open mode (0) creates, deletes and opens sheets for a caller that shows it modally and reads
// the public values afterwards; month-end mode (1, "月末处理") closes ("结账") and reopens ("反结账")
// a month. In both the user edits a sheet's attendance days (QQDays) in the grid, chooses the
// columns and marks the set's default sheet, whose amounts a new month starts from.
#include <QDialog>

class QComboBox;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;
namespace vgrid {
class FlexGrid;
}

class dlgWzdGZ : public QDialog {
public:
    explicit dlgWzdGZ(QWidget* parent = nullptr);

    static constexpr int kGridType = 8001;

    // 1: month-end mode; 0: open mode. Before the window shows.
    void Init(int mode);
    // Rebuilds the lines of a sheet from the wage set's members and its default sheet.
    void InitGZZTInfo(int sheetID, int ztID);
    // The grid's context menu at the mouse (kind 0: the column settings and the default sheet).
    void ShowPopupMenu(int kind);
    // The menu's items for a kind, each running its command when triggered.
    void BuildPopupMenu(QMenu& menu, int kind);
    void PopupMenuClick(int item);
    void tbrTop_ButtonClick(const QString& key);

    int Mode() const { return mlngMode; }

    int ModalResult = 0; // 1 once a sheet was opened
    QString FileName;    // the opened sheet's name
    int mlngZTID = 0;    // the wage set chosen
    int mlngGZZTID = 0;  // the opened sheet
    int mlngIsJZ = 0;    // the opened sheet's closed mark

    QLabel* lblZT;
    QComboBox* cmbZT;
    QToolBar* tbrTop;
    QSplitter* elcMain;
    vgrid::FlexGrid* grdPage;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void Form_Load();
    void Form_Unload();
    void cmbZT_Click();
    void loadSheets(int selectID = 0);
    void ProcOpenFile(const QString& key);
    void openSheet();
    void addSheet();
    void deleteSheets();
    void closeMonth(bool close);
    void setDefaultSheet(bool isDefault);
    // The sheet ID of the current data row; 0 when none is current.
    int currentSheetID() const;
    void grdPage_ValidateEdit(int row, int col, bool& cancel);

    int mlngMode = 0;
    bool m_loaded = false;
    bool m_unloaded = false;
};

namespace mdlPayroll {

// The navigation's opener of "dlgWzdGZ": the one shared window, set up by the recipe's Init and
// shown modeless over owner (modal when the recipe asks).
void InstallPayrollWindow();

} // namespace mdlPayroll
