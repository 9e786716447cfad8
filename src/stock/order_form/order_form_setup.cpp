// The order window's set-up: the kind row, the line model, the header field controls and the
// copying of a record to and from them, the clock and the focus keys.
#include "app/kind_tables.h"
#include "app/session.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "forms/control_items.h"
#include "forms/form_builder.h"
#include "forms/field_values.h"
#include "forms/field_widgets.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"
#include "stock/order_form/dlg_order.h"
#include "stock/order_kinds.h"

#include <QDateTime>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>

namespace mdlOrderForm {

// Prepares an order window for one kind of order. The constructor builds and connects the widgets,
// Init reads the kind's row into the window's fields, and InitDynamicControl then creates the
// header controls from the layout rows of that kind. SerialOrderEx carries a record's fields to or
// from those controls. Init must succeed first, since the later steps depend on mlngID and on the
// table names chosen here from the system database's version; SettingKey depends on mlngID or the
// order type as well.
void KindTablesAt(int sysDBVer, QString& kindTable, QString& fieldTable) {
    const mdlKind::KindTables t = mdlKind::OrderKindTables(sysDBVer);
    kindTable = t.list;
    fieldTable = t.field;
}

} // namespace mdlOrderForm

namespace {

// A number column of the kind row: empty, missing or not a number stops the reading.
long kindRowNumberOrRaise(vdb::Recordset& rs, const char* column) {
    const QString name = QString::fromLatin1(column);
    // A missing column is reported by name before its value is asked for.
    if (rs.FieldIndex(name) < 0) vb::Err().Raise(vb::ErrNo::ItemNotFound, QStringLiteral("缺少列%1").arg(name));
    const QString text = rs.Value(name).toString().trimmed();
    bool ok = false;
    // The whole text must be a number: "12" passes, while an empty text or "12a" leaves ok false
    // and raises the error below.
    const double v = text.toDouble(&ok);
    if (!ok) vb::Err().Raise(vb::ErrNo::TypeMismatch, QStringLiteral("列%1不是数字：%2").arg(name, text));
    // The fraction is cut off, not rounded, so 12.7 becomes 12.
    return long(v);
}

// A missing column gives an empty text, so columns read this way are optional, unlike the numbers
// above.
QString kindRowText(vdb::Recordset& rs, const char* column) {
    const QString name = QString::fromLatin1(column);
    return rs.FieldIndex(name) < 0 ? QString() : rs.Value(name).toString();
}

} // namespace

// setupUi comes first because the other steps connect the widgets it creates. The database is not
// touched until Init.
dlgOrder::dlgOrder(QWidget* parent) : QDialog(parent) {
    setupUi();
    setupOptions();
    setupPaneEvents();
    setupCommands();
    setupLineEvents();
    connectEntryEvents();
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
}

dlgOrder::~dlgOrder() = default;

// Returns false when the kind cannot be read. The fields have been changed by then, so a caller
// must not go on to use the window.
bool dlgOrder::Init(OrderPtr cOrder, long lngID, long lngModal, long lngObjID, const QString& strMsg) {
    mlngModal = lngModal;
    mlngObjID = lngObjID;
    mlngID = lngID;
    mlngSeeMode = 0;
    // The fields are passed by reference and filled by the call, so the table names and property
    // type below must be worked out after it.
    mbInitOK = InitOrderInfo(lngID, mlngOrderType, mlngGridType, mlngChildGridType, mstrCaption,
                             mlngBusinessType, mlngInOutType, mstrPreCode, mlngRelGridType, mstrParentPath,
                             mstrRptFileName);
    mstrOrderTable = mdlJxc::GetOrderTblName(mlngOrderType);
    mstrDetailTable = mdlJxc::GetOrderDetailTblName(mlngOrderType);
    mbChanged = false;
    mcOrder = std::move(cOrder);
    mstrMsg = strMsg;
    mlngPropType = GetPropType(mlngOrderType);
    mRet = 2;
    mlngRelOper = 0;
    mlngHasFJ = 0;
    // Reads mcOrder because cOrder was moved from above and is empty now; a missing order gives 0.
    mlngAuthMode = mcOrder && mcOrder->OperType == 5 ? 1 : 0;
    if (!mbInitOK) {
        // A window without its kind would number, show and save orders as kind 0.
        MsgBox(QStringLiteral("单据类型[%1]的配置不存在或不完整，无法打开单据窗口。").arg(lngID), vbExclamation);
        return false;
    }
    setWindowTitle(mstrCaption);
    return true;
}

bool dlgOrder::InitOrderInfo(long lngID, long& orderType, long& gridType, long& childGridType, QString& caption,
                             long& businessType, long& inOutType, QString& preCode, long& relGridType,
                             QString& parentPath, QString& rptFileName) {
    // Set outside the error block and kept in fields, because InitDynamicControl uses the same two
    // tables later.
    mdlOrderForm::KindTablesAt(gSession.SysDBVer, mstrKindTable, mstrListFieldTable);
    return ErrorBlock(this, "InitOrderInfo", lngID, [&] {
        // Raised errors end in ErrorBlock, whose result tells Init whether the kind was read.
        if (!gDbSys) vb::Err().Raise(vb::ErrNo::DbFailure, QStringLiteral("系统配置库未打开"));
        auto rs = gDbSys->OpenRecordsetP(QStringLiteral("Select * From ") + mstrKindTable +
                                             QStringLiteral(" Where ID=?"),
                                         {qlonglong(lngID)});
        if (!rs) vdb::RaiseDbError(*gDbSys);
        if (rs->EOF_()) vb::Err().Raise(vb::ErrNo::NoCurrentRecord, QStringLiteral("没有单据类型%1的配置行").arg(lngID));
        // The number columns are required: the first one that is missing or unreadable stops the
        // reading, and the values after it keep what they held.
        orderType = kindRowNumberOrRaise(*rs, "OrderType");
        gridType = kindRowNumberOrRaise(*rs, "GridType");
        childGridType = kindRowNumberOrRaise(*rs, "ChildGridType");
        caption = kindRowText(*rs, "Caption");
        businessType = kindRowNumberOrRaise(*rs, "BusinessType");
        inOutType = kindRowNumberOrRaise(*rs, "InOutType");
        preCode = kindRowText(*rs, "PreCode");
        rptFileName = kindRowText(*rs, "RptFileName");
        parentPath = kindRowText(*rs, "ParentPath");
        // Read through the optional text, so a kind table without this column does not stop the
        // window from opening.
        relGridType = long(mdlControl::VbVal(kindRowText(*rs, "RelGridType")));
        // These go straight into fields instead of through a parameter. The two group tables name
        // what grdLeft_AfterCollapse loads, and the format feeds the numbering in dtpDate_Change.
        mstrTableGroup = kindRowText(*rs, "TableGroup");
        mstrTableGroupEx = kindRowText(*rs, "TableGroupEx");
        mstrCodeFormat = kindRowText(*rs, "Format");
    });
}

// Sorts order types into classes: 59 and 4701 give 1, 61 and 4699 give 2, and 5101 gives 4. The
// values 60, 4700 and 5100 lie between the ranges and give 0. Class 1 makes the grid's date picker
// update clsMtl lines.
long dlgOrder::GetPropType(long orderType) {
    if (orderType <= 59 || (orderType >= 4701 && orderType <= 5099)) return 1;
    if (orderType >= 61 && orderType <= 4699) return 2;
    if (orderType >= 5101) return 4;
    return 0;
}

// Builds the header controls from the database. It uses gDbSys without testing it, relying on
// InitOrderInfo having failed earlier if it was not open.
void dlgOrder::InitDynamicControl() {
    ErrorBlock(this, "InitDynamicControl", {}, [&] {
        if (mCtrlItems) mCtrlItems->Clear();
        // The layout rows with the kind row's geometry (label and field widths, row height).
        const QString sql = QStringLiteral("Select %1.*, %2.* From %1 Inner Join %2 On %1.ID = %2.ObjID "
                                           "Where %2.ObjID=? Order By %2.[Row], %2.[Col]")
                                .arg(mstrKindTable, mstrListFieldTable);
        auto rs = gDbSys->OpenRecordsetP(sql, {qlonglong(mlngID)});
        if (!rs) vdb::RaiseDbError(*gDbSys);
        // A kind without layout rows gets no new controls or header events, which is why the
        // picker methods test mCtrlItems before using it.
        if (rs->EOF_()) return;
        mCtrlItems = std::make_unique<ControlItems>();
        mCtrlItems->SetForm(this, frameLine);
        mCtrlItems->AddDTPickerMain();
        mCtrlItems->SetRemarkTextBox(this, 3);
        mdlControl::InitControls(*mCtrlItems, *rs);
        // The header picker is created with the controls, so its filter and signal are connected
        // here and not in setupPaneEvents. It stays hidden until a field needs it.
        if (QDateTimeEdit* pick = mCtrlItems->GetDtpickMain()) {
            dtPickMain = pick;
            dtPickMain->setObjectName(QStringLiteral("dtPickMain"));
            dtPickMain->hide();
            dtPickMain->installEventFilter(this);
            connect(dtPickMain, &QDateTimeEdit::dateTimeChanged, this, [this] { dtPickMain_Change(); });
        }
        setupHeaderEvents();
    });
}

// Copies in the direction bLoad gives: true fills the controls from the record, false puts their
// text into the record. Saving sets fields without calling Update, which is left to the caller. A
// null argument or a recordset without a current row returns false with nothing copied.
bool dlgOrder::SerialOrderEx(ControlItems* items, vdb::Recordset* rs, bool bLoad) {
    if (!items || !rs || rs->EOF_() || rs->BOF()) return false;
    return ErrorBlock(this, "SerialOrderEx", {}, false, [&] {
        for (ControlItem* item : items->Items()) {
            const int type = item->ControlType;
            // Other control types hold no value to copy.
            if (type != CtrlType::TextBox && type != CtrlType::ComboBox && type != CtrlType::DTPicker) continue;
            // A field missing from this record is skipped, so one layout can serve records with
            // different columns.
            if (rs->FieldIndex(item->FieldName) < 0) continue;
            if (bLoad)
                item->SetText(rs->Value(item->FieldName).toString());
            else
                rs->SetValue(item->FieldName, item->Text());
        }
        for (int i = 0; i < items->RemarkCount(); ++i) {
            QPlainTextEdit* box = items->txtRemark(i);
            // A remark box carries its field name in the Tag property; a missing box or an empty
            // name is passed over.
            const QString field = box ? box->property("Tag").toString() : QString();
            if (field.isEmpty() || rs->FieldIndex(field) < 0) continue;
            if (bLoad)
                box->setPlainText(rs->Value(field).toString());
            else
                rs->SetValue(field, box->toPlainText());
        }
        return true;
    });
}

// Takes 5 for the bar code box and 6 for the amount of the current line; other values do nothing.
void dlgOrder::SetInputFocus(long id) {
    if (id == 5) {
        txtBarCode->setFocus();
        txtBarCode->clear();
    } else if (id == 6) {
        const int col = grdPage->ColIndex(QStringLiteral("Amount"));
        // With no Amount column, or with the current row among the headings, there is no cell to
        // edit.
        if (col < 0 || grdPage->Row() < grdPage->FixedRows()) return;
        // EditCell works on the current cell, so the column must be set before it.
        grdPage->SetCol(col);
        grdPage->setFocus();
        grdPage->EditCell();
    }
}

void dlgOrder::Timer1_Timer() {
    // The label is not refreshed while the date picker is showing.
    if (dtpDate->isVisible()) return;
    lblDate->setText(QStringLiteral("时间:\r") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

QString dlgOrder::SettingKey(const QString& option) const {
    // These two keys carry no window name or kind, so the order windows share one value.
    if (option == QLatin1String("BarCodeSep") || option == QLatin1String("GCLInPutType")) return option;
    if (option == QLatin1String("cmbFile"))
        return objectName() + option + QString::number(mlngOrderType);
    // Other options are kept by kind: PrintGroup for kind 12 ends in "PrintGroup12". Before Init
    // has set mlngID, the key would not belong to the right kind.
    return objectName() + option + QString::number(mlngID);
}
