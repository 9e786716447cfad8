#pragma once
// The goods catalogue "商品管理": the goods groups as a tree, the goods of the chosen group (and the
// groups below it) as a list that shows its first page at once, a search panel, and tabs with the
// current goods item's stock rows, prices and pictures. The same window is the goods picker of other
// windows: picked goods reach the opener through its mdlDoc::PickTarget, never by a member's name.
// The window is split by topic: set-up and settings (frm_goods.cpp), list, search and tree
// (goods_list.cpp), menus, commands and the hand-over (goods_commands.cpp), property tabs and their
// edits (goods_props.cpp), openers (goods_openers.cpp).
#include "data/material_line.h"
#include "records/input/list_grid_events.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QVariantList>
#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMimeData;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
namespace mdlControl {
class ElasticPane;
}
namespace mdlGridEx {
class QueryRows;
}
namespace vdb {
class Recordset;
class Vollex11Conn;
} // namespace vdb
namespace vgrid {
class FlexGrid;
}

namespace mdlGoods {
// A condition of the goods list: SQL from the program with '?' marks for the values a user gave.
struct GoodsCond {
    QString sql;
    QVariantList params;
    bool isEmpty() const { return sql.trimmed().isEmpty(); }
};
// The MIME type of goods rows dragged from a goods window's grid: only its own tree takes them.
inline constexpr const char* kGoodsRowsMime = "application/x-vr-goods-rows";
} // namespace mdlGoods

class frmGoods : public QDialog, public mdlDoc::PickTarget {
    Q_OBJECT
public:
    explicit frmGoods(QWidget* owner = nullptr);
    ~frmGoods() override;

    // ---- set-up before showing (their effect shows at the next load) ----
    void Init(int lngType, QWidget* parent, const clsMtl* mtl);
    void SetMsgID(long id) { MsgID = id; }
    void SetSCBOM() { SCBOM = 1; }
    void SetEditTextBox() { EditTextBox = 1; }
    // Builds the window's contents from the form state; run by the first showing.
    void Form_Load();
    bool IsLoaded() const { return m_loaded; }
    // Whether a loaded window was set up for the same mode and parent (the shared instance may be
    // shown again only then; otherwise an opener gets a new window).
    bool SameUse(int lngType, QWidget* parent, int editTextBox) const;

    // ---- list, search, tree (goods_list.cpp) ----
    bool LoadMainRSToGrid(mdlGoods::GoodsCond condition);
    mdlGoods::GoodsCond GetSearchCond() const;
    void cmbField_Click();
    void ProcAdvSearch();
    void treeGroup_NodeClick(QTreeWidgetItem* node);
    void treeGroup_Expand(QTreeWidgetItem* node);
    // Moves the dragged rows of this window's grid into the group under pos; true when moved.
    bool treeGroup_Drop(const QMimeData* data, const QPoint& pos);
    bool treeGroup_DragOver(const QMimeData* data, const QPoint& pos);
    void FindPos(const clsMtl& mtl, const QString& sColKey, bool bShowFindMsg);
    static void GridFindRow(vgrid::FlexGrid* grid, const QString& sColKey, const QString& sValue, bool& bFound);
    void ProcFindSame(const QString& sField);
    // How many times the list was loaded (tests see one load for two clicks on a group).
    int LoadCount() const { return m_loadCount; }
    // How many times the property tabs were read (a list load reads them once for its first row).
    int PropLoadCount() const { return m_propLoadCount; }
    // The list's rows while some are still read by the worker (null once every row is stored).
    mdlGridEx::QueryRows* ListRows() const { return m_rows.get(); }
    // The goods item of a list row, made when the row is first used; null for a row with no goods.
    MtlPtr MtlOfRow(int row);

    // ---- menus, commands, hand-over (goods_commands.cpp) ----
    // Builds the menu of the kind (0 goods, 1 groups, 2 picker, 3 prices, 4 components, 5 stock).
    QMenu* BuildPopupMenu(int kind);
    void ShowPopupMenu(int kind);
    void ProcCmd(int id);
    // The group new and imported goods go into: the one highlighted in the tree.
    long SelectedGroup() const;
    void grdPage_DblClick();
    void ProcInsertMtl();
    void ProcReplaceMtl();
    bool InsertMtlBom(const clsMtl& line) override;
    void OpenBomPicker(vgrid::FlexGrid* grid);
    // The window takes components from a picker it opened, and no other kind of record.
    bool TakesMtlBom() const override { return true; }
    void SetControlText(const QString&, const QString&, qint64) override {}

    // ---- property tabs and edits (goods_props.cpp) ----
    void LoadProp(int tabIndex, const MtlPtr& goods);
    void grdPage_AfterRowColChange(int oldRow, int newRow);
    void TabProp_Switch(int newTab);
    void ProcSetDftPrice();
    void dtPick_Change(int index);
    // The limit and price edits; cancel refuses the edit (the cell keeps its old text).
    void grdProp_ValidateEdit(int index, int row, int col, bool& cancel);
    void grdProp_BeforeEdit(int index, int row, int col, bool& cancel);

    // ---- goods maintenance (goods_edit.cpp, goods_bom.cpp, goods_audit.cpp, goods_lib.cpp,
    // goods_labels.cpp) ----
    // Edits the current goods item in the record input window; the save and its carrying into bills
    // of materials, lines and stock rows land together. The arguments are not used.
    void ProcEditMtl(QWidget* frm = nullptr, vgrid::FlexGrid* grid = nullptr);
    // Adds the goods item when its code is new, through the window's connection, and shows it.
    bool InsertMtl(clsMtl& item);
    void InsertMtl(const clsMtl& line) override { InsertMtl(*line.Clone()); }
    void ProcDelMtlInfo();
    // The stock rows of the goods item shown in the tabs, rebuilt from its stock movements.
    void ProcCalcKC();
    // Copies names, models, brands and colours (field "Unit": the unit) of the selected goods into
    // all their order and stock lines.
    void UpdateMtlIO(vgrid::FlexGrid* grid, const QString& field, bool& result);
    void ProcAddDelCK(vgrid::FlexGrid* grid, int kind);
    void ProcAddDelMtl(vgrid::FlexGrid* grid, int kind);
    bool SaveBOM(vgrid::FlexGrid* grid, const MtlPtr& item);
    void ProcAudit(int lFlag);
    bool UpdateMtl(const MtlPtr& mtl);
    void ProcOpenDBFile();
    void ProcSaveDBFile();
    void ProcImpMtlFile();
    // Opens a goods library file in the window (no dialog); false when it is no goods library.
    bool OpenDBFile(const QString& file);
    bool SaveDBFile(const QString& file);
    bool ImpMtlFile(const QString& file);
    // Whether the window shows a goods library file rather than the account set.
    bool LibraryOpen() const;
    void ProcPrintMain(int lType, bool bDirect);
    void ProcPrintPreview(int lType, bool bDirect);
    void tbrTop_ButtonClick(const QString& key);
    void tbrTop_ButtonMenuClick(const QString& key);
    void tbrProp_ButtonClick(const QString& key);
    void tbrProp_ButtonMenuClick(const QString& key);
    void tbrPropEx_ButtonClick(const QString& key);
    void lstProp_DblClick();
    QVariantMap PrintParms;
    QString RptFolder;
    QString PropPrintTitle;
    QLabel* lblFlag = nullptr;
    QLineEdit* txtAuthMan = nullptr;
    QLineEdit* txtAuthDate = nullptr;
    QLineEdit* txtBillMan = nullptr;
    QLineEdit* txtBillDate = nullptr;

    // ---- form state ----
    int mCurGroupIndex = -2; // no group listed yet
    QString mstrNodeIndexs;
    int GridType = 4;
    int WinMode = 0;
    QPointer<QWidget> frmParent;
    int CurTab = 0;
    MtlPtr cMtl;
    QString TableName = QStringLiteral("Pub_CJB");
    QString GroupTable = QStringLiteral("Pub_CJGroup");
    MtlPtr PropMtl;
    QString ViewName = QStringLiteral("v_Pub_CJB");
    std::shared_ptr<vdb::Vollex11Conn> DB;
    int EditTextBox = 0;
    std::shared_ptr<vdb::Recordset> rsMtl;
    int SearchKind = 0;
    int PropID = 0;
    int SCBOM = 0;
    bool BOMChanged = false;
    long MsgID = 0;
    int ShowCode = 1;
    int ExpandAll = 0;
    QString GroupPermList;
    int ShowCK = 0;
    int ShowPiHao = 0;
    QString RptFileName;
    int PropGridType = 0;

    // ---- controls ----
    mdlControl::ElasticPane* elcMain = nullptr;
    QWidget* elcLeft = nullptr;
    mdlControl::ElasticPane* elcRight = nullptr;
    QTreeWidget* treeGroup = nullptr;
    QToolBar* tbrGroup = nullptr;
    std::array<QGroupBox*, 2> frameSql{};
    QComboBox* cmbField = nullptr;
    QDateEdit* dtpStart = nullptr;
    QDateEdit* dtpEnd = nullptr;
    QLineEdit* txtValue = nullptr;
    QComboBox* cmbValue = nullptr;
    std::array<QToolBar*, 3> tbrTop{};
    vgrid::FlexGrid* grdPage = nullptr;
    QTabWidget* TabProp = nullptr;
    std::array<vgrid::FlexGrid*, 3> grdProp{};
    std::array<QDateEdit*, 3> dtPick{};
    std::array<QToolBar*, 2> tbrProp{};
    QListWidget* lstProp = nullptr;
    QToolBar* tbrPropEx = nullptr;
    QCheckBox* chkShowCK = nullptr;
    QCheckBox* chkShowPiHao = nullptr;
    QComboBox* cmbFile = nullptr;
    // The menu shown last (kept until the next one, so tests can read it).
    QPointer<QMenu> LastPopup;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void setupUi();
    void connectEvents();
    void loadTree();
    void loadPrintTemplates();
    void Form_Unload();
    void restorePaneSizes();
    void tbrGroup_ButtonClick(const QString& key);
    void startRowDrag();
    // The parent's receiver; null (and the user told) when the parent has closed or takes no goods.
    void showGridSet(vgrid::FlexGrid* grid, int gridType, int showSqlNo, bool orModal);
    mdlDoc::PickTarget* pickTarget();
    void handOver(const MtlPtr& line);
    QString settingName(const QString& suffix) const { return QStringLiteral("frmGoods") + suffix; }
    QString placementSuffix() const;
    bool writeStockLimit(int row, int col, const QString& text);
    bool writePriceCell(int row, int col, const QString& text);
    // A component line's cell as typed: a code brings its goods (refused when on another line or the
    // goods item's own); the other fields go into the line object. False refuses the edit.
    bool takeComponentCell(int row, int col, const QString& text);

    bool m_loaded = false;
    bool m_panesRestored = false;
    int m_loadCount = 0;
    int m_propLoadCount = 0;
    // The layout the stock tab's grid was given (a changed layout is a new one); applied again only
    // when it changed, not for every goods item.
    std::weak_ptr<const void> m_propLayout;
    std::shared_ptr<mdlGridEx::QueryRows> m_rows;
    QHash<int, MtlPtr> m_rowMtl; // goods items of virtual rows, made on first use
    // The list's rows are whole rows of the goods view: a row's goods item is made from them.
    bool m_rowsOfView = false;
    QPoint m_dragStart;
    QString m_loadedPlacement;
};

namespace mdlGoods {
// Registers the catalogue with the navigation ("frmGoods") and the goods-picker links of the record
// windows (once, at start-up).
void InstallGoodsWindow();
// The shared instance (made when missing).
frmGoods* SharedGoods(QWidget* owner = nullptr);
// Opens the catalogue as the shared window would, or a new window when the shared one is in use for
// another mode or parent. Returns the window shown.
frmGoods* OpenGoods(int lngType, QWidget* parent, const clsMtl* start, long msgID, int editTextBox, bool modal);
} // namespace mdlGoods
