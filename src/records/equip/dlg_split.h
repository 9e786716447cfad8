#pragma once
// The asset split window "资产拆分": "预生成" divides an asset of several units into pieces (working
// rows of Equip_CF shown in the grid, editable), "确定" replaces the asset by one new EquipMent row per
// piece and removes it with its transfer, in/out, acceptance and maintenance rows, in one transaction.
#include <QDialog>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QSplitter;
class QToolBar;
namespace vdb {
class Recordset;
}
namespace vgrid {
class FlexGrid;
}

class dlgSplit : public QDialog {
public:
    explicit dlgSplit(QWidget* parent = nullptr);

    static constexpr int kPieceGridType = 5123;

    // The asset's row and the record kind's grid type (for the asset's text); before the window shows.
    void Init(std::shared_ptr<vdb::Recordset> rs, long lGridType);
    // Builds the pieces of the asset from the count (0 counts as 1); the message is the one shown.
    // False, told, when the count or the asset's amount lies outside 0 to 32767 or the rows were
    // not written (the earlier pieces then stay).
    bool SplitEquip(long id, int& count, QString& message);
    // Writes the grid's pieces as new assets and removes the split asset; false (told, nothing
    // changed) without pieces, with a cell that is no number or amounts beyond the asset's, or when
    // a write fails.
    bool SaveProp();
    void tbrTop_ButtonClick(const QString& key);

    int mRet = 0; // 1 after a save

    QSplitter* elcMain;
    QGroupBox* fraInfo;
    QLabel* lblMsg;
    QLabel* lblAmount;
    QLineEdit* txtAmount;
    QToolBar* tbrTop;
    vgrid::FlexGrid* grdPage;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void Form_Load();
    void loadPieces(long id);

    std::shared_ptr<vdb::Recordset> m_rs;
    long m_id = 0;
    long m_gridType = 0;
    bool m_loaded = false;
};

namespace mdlDoc {

// The split window for the asset's row, modal over owner; 1 when a split was saved.
int ShowSplitEquip(std::shared_ptr<vdb::Recordset> asset, long gridType, QWidget* owner);

} // namespace mdlDoc
