#pragma once
// The related-orders picker ("相关订单"): the orders an order may reference, the lines of the selected
// one, a query panel (date range, bill maker, six condition rows, "模糊查询"), and the commands that
// hand orders or lines back to the window that opened it (an order window or a record input window)
// through mdlDoc::PickTarget.
#include "records/input/list_grid_events.h"
#include "stock/order_form/order_refs_query.h"

#include <QDialog>
#include <QString>
#include <QVariantList>
#include <array>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QSplitter;
class QToolBar;
namespace vgrid {
class FlexGrid;
}

class dlgRelOrder : public QDialog, public mdlDoc::PickTarget {
    Q_OBJECT
public:
    explicit dlgRelOrder(QWidget* parent = nullptr);
    ~dlgRelOrder() override;

    // ---- set-up (before showing) ----
    void Init(const QString& sVender, const QString& sCustromer, long lngOrderType, long lngRelGridType,
              mdlDoc::PickTarget* frmP);
    void InitEx(long lngOrderType, long lngRelOrderType, long lngRelGridType, mdlDoc::PickTarget* frmP);
    void InitRel(const QString& strTableRel, const QString& strDateCode, long lngRelGridType,
                 mdlDoc::PickTarget* frmP);
    void SetRelOrderType(long lngRelOrderType);

    // ---- commands ----
    void ProcInsert();
    void ProcInsertMtl();
    void ProcInsertRelOrder();
    void ProcSeeOrder();
    // The search: the panel's condition, then the list again.
    void ProcFind();
    // The popup of the orders grid (0) or the lines grid (1); RunPopupCommand runs an item by id.
    void ShowPopupMenu(int which);
    void RunPopupCommand(int id);
    // The date range and the condition rows as a condition with its bound values ("" none).
    QString GetSqlContent(QVariantList& values);
    QString GetFieldSqlCont(QVariantList& values);
    // Lists the referenceable orders under the search condition.
    void LoadRelOrder(const QString& cond = QString(), const QVariantList& values = {});
    // The lines of the order of the orders grid's current row.
    void LoadProp();
    // The button of condition row i: the vendors', customers' or goods' list; the picked value
    // becomes the row's condition text.
    void cmdField_Click(int i);
    void SetControlText(const QString& code, const QString& name, qint64 id) override;
    void SetMtl(const clsMtl& line) override;
    void InsertMtl(const clsMtl& line) override { SetMtl(line); }

    // ---- read by callers and tests ----
    long OrderType() const { return mlngOrderType; }
    long RelOrderType() const { return mlngRelOrderType; }
    long SubGridType() const { return mlngSubGridType; }
    const QString& TableRel() const { return mstrTableRel; }
    const QString& TableSub() const { return mstrTableSub; }
    const mdlRelOrder::RelQuery& LastQuery() const { return mLast; }
    bool LinesPaneShown() const;

    // ---- controls ----
    vgrid::FlexGrid *grdPage = nullptr, *grdProp = nullptr;
    QSplitter *elcMain = nullptr;
    QGroupBox* frameSql = nullptr;
    QFrame* frameSQLCon = nullptr;
    std::array<QDateEdit*, 1> dtpStart{}, dtpEnd{};
    QComboBox* cmbUserID = nullptr;
    std::array<QLabel*, 6> lblField{};
    std::array<QComboBox*, 6> cmbField{};
    std::array<QPushButton*, 6> cmdField{};
    QCheckBox* chkSqlLike = nullptr;
    QToolBar* tbrPropEx = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void setupUi();
    void Form_Load();
    void InitFieldCond();
    void showLinesPane(bool shown);

    mdlDoc::PickTarget* mfrmParent = nullptr;
    QString mstrVender, mstrCustomer, mstrTableRel, mstrDateField, mstrTableSub;
    long mlngRelGridType = 0, mlngOrderType = 0, mlngRelOrderType = 0, mlngHint = 0, mlngSubGridType = 0;
    long mbSqlLike = 0;
    int mlngPickRow = -1; // the condition row whose button opened a list
    bool mbLoaded = false;
    mdlRelOrder::RelQuery mLast;
};

namespace mdlRelOrder {

// Shows the picker modally (the records' runModal link when set: tests drive it there).
void RunPicker(QDialog& picker);
// Fills the record input window's related-bill link with the picker.
void InstallRelOrderPicker();

} // namespace mdlRelOrder
