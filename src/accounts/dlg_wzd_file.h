#pragma once
// The account-set manager window: the list of DBList, opening an account set with a login, the
// default mark, renaming, and the commands that create, delete and import account sets.
#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QVariantList>

class QAction;
class QMenu;
class QToolBar;

namespace vgrid {
class FlexGrid;
}

class dlgWzdFile : public QDialog {
    Q_OBJECT
public:
    // Loads at once: the layout, the list, and with an empty list the offer to create one.
    explicit dlgWzdFile(QWidget* owner = nullptr);

    // 2 once an account set was opened and a user logged in to it; 0 otherwise.
    int ModalResult = 0;

    QWidget* elcMain = nullptr;
    QToolBar* tbrTop = nullptr;
    vgrid::FlexGrid* grdPage = nullptr;
    QMenu* CmdBars = nullptr; // the grid's popup menu

    // The toolbar command of a key ("OK", "Cancel", "Add", "Delete", "Import", "Set").
    QAction* Button(const QString& key) const;
    int GridType() const { return m_gridType; }
    QString ListTitle() const { return m_listTitle; }

    void LoadDbList();
    void ProcOpenFile();
    void ProcReNameFile();
    void ProcAddDelFile(int operation); // 2 create, 4 delete
    void ProcImportDB();
    void ShowPopupMenu(int kind);

    void done(int r) override;

private:
    void setupUi();
    void setDesignLayout();
    void Form_Load();
    void Form_Unload();
    void tbrTop_ButtonClick(const QString& key);
    void grdPage_BeforeEdit(int row, int col, bool& cancel);
    void grdPage_AfterEdit(int row, int col);
    void grdPage_DblClick();
    void grdPage_MouseDown(int button, int shift, int x, int y);
    void CmdBars_Execute(int id);

    QString cell(int row, const char* key) const;
    void setCell(int row, const char* key, const QString& text);
    bool hasDataRow() const;
    // The DBList row of a grid row, for statements: by DBName, and for files also by DBSource
    // (a code may be listed twice when its file was removed by hand).
    QString rowWhere(int row) const;
    QVariantList rowKey(int row) const;
    void numberRows();
    void addGridRow(const QString& dbName, const QString& chineseName, const QString& dbSource,
                    const QDateTime& createTime);

    int m_gridType = 0;
    QString m_listTitle;
    bool m_unloaded = false;
};

namespace mdlSystem {

// Builds the manager window, shows it modally owned by the main window and returns its ModalResult.
// The showWzdFileWindow link of accounts_links.h.
int ShowDlgWzdFile();

} // namespace mdlSystem
