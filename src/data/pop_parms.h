#pragma once
// The parameter pop-up: edits a text (mode 0), chooses one of its comma-separated parts (modes 1
// and 3), or picks a goods item from the goods of a group (mode 2, the goods picker).
#include "data/material_line.h"
#include "data/pop_window.h"

#include <QString>
#include <array>

class QCheckBox;
class QLabel;
class QSplitter;
class QTabWidget;
class QToolBar;
class QTreeWidgetItem;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QStackedWidget;
namespace vdb {
class Vollex11Conn;
}
namespace vgrid {
class FlexGrid;
}

class popParms : public PopWindow {
public:
    explicit popParms(QWidget* parent = nullptr);
    ~popParms() override;

    // Mode 2 is the goods picker: the group tree, the goods of the clicked group, and the stock and
    // price rows of the highlighted goods item; it reads the account set whatever conn says.
    void Init(const QString& title, const QString& text, int mode, vdb::Vollex11Conn* conn);

    // The edited text, the chosen part or the chosen goods code; in mode 2 also "" (置空: clear the
    // cell's goods) or "Find" (查找: the caller's full goods search).
    QString ResultText;

    int EditMode = 0;
    int GridType = 4;
    QString TableName = QStringLiteral("Pub_CJB");
    int CurGroupID = -1; // no group listed yet
    int CurTab = 0;
    MtlPtr CurMtl;
    int ShowProp = 1;
    int ShowCK = 0;
    int GridHeight = 1500; // twips
    bool IsLoaded = false;
    int LoadCount = 0; // goods listings made (a second click on a group makes none)

    QLabel* lblTitle;
    QStackedWidget* pages;
    QLineEdit* txtText;
    QListWidget* lstItems;
    QTreeWidget* tvwGroup;
    vgrid::FlexGrid* grdGoods;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    // Goods picking only: an empty choice (clears the caller's goods) and the full goods search.
    QPushButton* cmdNull;
    QPushButton* cmdFind;
    QToolBar* tbrTop;
    QCheckBox* chkShowProp;
    QCheckBox* chkShowCK;
    QSplitter* elcProp;
    QTabWidget* TabProp;
    std::array<vgrid::FlexGrid*, 3> grdProp{};

    void tvwGroup_NodeClick(QTreeWidgetItem* node);
    void LoadGoodsList();
    void LoadProp(int tab, const MtlPtr& goods);
    void tbrTop_ButtonClick(const QString& key);

protected:
    bool takeResult() override;

private:
    void Form_Load();
    void Form_Unload();
    void applyPropHeight();
    void loadGroups();
    void loadGoods(qint64 groupId);
    int m_mode = 0;
    bool m_fixedResult = false;
    vdb::Vollex11Conn* m_conn = nullptr;
    bool m_unloaded = false;
};

namespace vgrid {
class FlexGrid;
}

namespace mdlGridEx {

// Runs popParms under the grid's cell in the column with the key; on confirmation text gets the
// result and true comes back. Pickers of goods use mode 2 with the title "请选择商品".
bool ShowPopEditor(vgrid::FlexGrid* grid, const QString& key, const QString& title, QString& text, int mode);

} // namespace mdlGridEx
