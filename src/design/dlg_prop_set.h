#pragma once
// The property-tab settings "属性页显示设置": the tabs of one tab set (TabPropInfo rows of a SoftID)
// listed to be renamed, shown or hidden and moved. Moves are stored at once; captions and
// visibility when the user applies, after which the list window that opened the dialog rebuilds its
// tabs. One instance serves the whole run and keeps its changed flag; opening it again re-points it.
#include <QDialog>
#include <QPointer>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QToolBar;
namespace vgrid {
class FlexGrid;
}

// The window whose tabs are listed: rebuilding its tabs from TabPropInfo is all the dialog needs.
struct PropTabHost {
    QPointer<QWidget> window;
    std::function<void()> InitTabPropEx;
};

class dlgPropSet : public QDialog {
    Q_OBJECT
public:
    explicit dlgPropSet(QWidget* owner = nullptr);
    ~dlgPropSet() override;

    // The one instance of the run (made on first use, owned by the main window).
    static dlgPropSet* Instance();

    // Records the parent, the grid type of the dialog's own list and the tab set; loads nothing.
    void Init(const PropTabHost& parent, int gridType, long tabSet);
    // Lays the list out and loads the tab set's rows, unless they are loaded already.
    void Form_Load();

    void tbrTop_ButtonClick(const QString& key);
    // Writes every row's caption and visibility when a cell was edited since the program started;
    // false when the database refused (told; nothing of the save stays).
    bool SaveTabProp();
    // Saves, then has the parent rebuild its tabs; false when the save failed.
    bool ApplySetting();
    void CancelSetting();

    bool Changed() const { return m_changed; }
    long TabSet() const { return m_tabSet; }
    int GridType() const { return m_gridType; }
    QWidget* ParentWindow() const { return m_parent.window; }

    vgrid::FlexGrid* grdPage = nullptr;
    QToolBar* tbrTop = nullptr;
    QCheckBox* chkSqlNo = nullptr;
    QComboBox* cmbGrid = nullptr;
    QLabel* lblGrid = nullptr;

    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void setupUi();
    void grdPage_BeforeEdit(int row, int col, bool& cancel);
    void grdPage_ValidateEdit(int row, int col, bool& cancel);
    void chkSqlNo_Click();
    void setViewColumns();
    void Form_Unload();
    void moveRow(int moveType);

    PropTabHost m_parent;
    int m_gridType = 0;
    long m_tabSet = 0;
    bool m_changed = false;
    bool m_showSqlNo = false;
    bool m_loaded = false;
};

namespace mdlDesign {

// Fills the records link of the property-tab settings with this dialog (modeless, one instance).
void InstallPropSetLink();

} // namespace mdlDesign
