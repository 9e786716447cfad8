#pragma once
// The company information of the account set ("单位资料"): the rows of Sys_Info in a grid, each
// accepted cell stored at once. Codes are the names printing uses, so a code may not repeat in any
// letter case; the ID, the flag IsOrg and the content of ZYLB are not edited here.
#include <QDialog>

class QMenu;
class QToolBar;

namespace vgrid {
class FlexGrid;
}

class dlgSysInfo : public QDialog {
    Q_OBJECT
public:
    explicit dlgSysInfo(QWidget* parent = nullptr);

    void SetMsgID(long msgID) { m_msgID = msgID; }
    long MsgID() const { return m_msgID; }

    // Loads the window once (the first show does it); false when the user is refused, and then the
    // window closes itself.
    bool FormLoad();
    void LoadSysInfo();

    vgrid::FlexGrid* grdPage;
    QToolBar* tbrTop;
    QMenu* mnuPopup; // the grid's context menu: ids 1 to 3 as action data

    // The toolbar's button of a key (compared in lower case), the context menu's item of an id.
    void tbrTop_ButtonClick(const QString& key);
    void ShowPopupMenu(int id);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ProcDelCLInfo(int right);
    void exportGrid();
    void beforeEdit(int row, int col, bool& cancel);
    void validateEdit(int row, int col, bool& cancel);

    long m_msgID = 0;
    bool m_loaded = false;
    bool m_refused = false;
};
