/*
 * Shows one small modal window whose mode number selects its caption, prompt, visible controls and
 * lists. Init restores the designed layout, then the mode's saved placement, and only then applies
 * the mode through LoadEx, because LoadEx changes just what differs from the design. The lists
 * come from SQL tables or from a lookup by code, and choosing an entry in cmbField can refill
 * cmbEdit with the values for that field. OK, Cancel and the close box all end in done, which
 * settles mRet and saves the placement; the caller then reads the controls directly. m_mode,
 * m_gridType, m_message and m_table carry the request between these steps.
 */
#include "data/dlg_input.h"
#include "app/session.h"
#include "app/system_services.h"
#include "app/window_placement.h"
#include "core/error_block.h"
#include "core/settings_store.h"
#include "core/text_convert.h"
#include "data/data_links.h"
#include "data/type_lists.h"
#include "data/user_flows.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"

#include <QComboBox>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace mdlGridEx {

// Resolves a code in up to three ways. "GroupID" reads groupTable; another code is looked up in
// Pub_TypeList, whose row either names a table of its own or, with an empty tblName, leaves the
// values in Pub_TypeDetail. With tblName "Pub_Vender" and an empty DataField the query becomes
// "Select ID, Name From Pub_Vender Order By OrderNo". Without a connection, or for an unknown
// code, the list is empty.
QList<QPair<QVariant, QString>> FieldValueItems(const QString& key, const QString& groupTable) {
    QList<QPair<QVariant, QString>> items;
    vdb::Vollex11Conn* conn = gSession.DbConn.get();
    if (!conn) return items;
    QString table, idField = QStringLiteral("ID");
    vdb::RecordsetPtr rs;
    if (key.compare(QLatin1String("GroupID"), Qt::CaseInsensitive) == 0) {
        table = groupTable;
    } else {
        vdb::RecordsetPtr list = conn->OpenRecordsetP(
            QStringLiteral("Select tblName, DataField From Pub_TypeList Where Code = ?"), {key});
        if (!list || list->EOF_()) return items;
        table = list->Value(0).toString().trimmed();
        // DataField replaces ID as the first column, so the first half of each pair is then that
        // field's value and not the record ID.
        if (!list->Value(1).toString().trimmed().isEmpty()) idField = list->Value(1).toString().trimmed();
        if (table.isEmpty())
            rs = conn->OpenRecordsetP(
                QStringLiteral("Select Pub_TypeDetail.ID, Pub_TypeDetail.Name From Pub_TypeDetail Inner Join "
                               "Pub_TypeList On Pub_TypeDetail.ObjID = Pub_TypeList.ID"
                               " Where Pub_TypeList.Code = ? Order By Pub_TypeDetail.OrderNo"),
                {key});
    }
    // Still null here for "GroupID" and for a code with its own table; the Pub_TypeDetail query
    // has already set rs.
    if (!rs) {
        // names of configuration tables and fields must be plain names
        if (!mdlSystem::IsPlainName(table) || !mdlSystem::IsPlainName(idField)) return items;
        // Table and field names cannot be bound as parameters, so they are joined into the text
        // after the check above. The table must have the columns Name and OrderNo.
        rs = conn->OpenRecordset(QStringLiteral("Select ") + idField + QStringLiteral(", Name From ") +
                                 table + QStringLiteral(" Order By OrderNo"));
    }
    for (; rs && !rs->EOF_(); rs->MoveNext()) {
        const QString name = rs->Value(1).toString();
        if (!name.isEmpty()) items.append({rs->Value(0), name});
    }
    return items;
}

} // namespace mdlGridEx

namespace {

// The designed client area and places, in twips.
constexpr int kClientWidth = 5772;
constexpr int kClientHeight = 3024;
constexpr int kCheckListHeight = 9000;

// Adds an entry with its item data and leaves the selection as it was (nothing chosen at first).
void addKeep(QComboBox& combo, const QString& text, const QVariant& data) {
    // Qt makes the first entry of an empty combo box current by itself. The blocker keeps that
    // change and its undoing below from reaching cmbField_Click.
    const QSignalBlocker block(combo);
    const int index = combo.currentIndex();
    const QString typed = combo.currentText();
    combo.addItem(text, data);
    combo.setCurrentIndex(index);
    // Setting the index to -1 empties the edit line, so text that was typed without choosing an
    // entry has to be put back.
    if (index < 0 && combo.isEditable()) combo.setEditText(typed);
}

QString msgText(const QVariant& v) {
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

} // namespace

dlgInput::dlgInput(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgInput"));
    // resizable, no maximise button; the controls keep their designed places
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // The object names are more than labels: objectName() of the window and of its combo boxes
    // forms the names under which positions are stored, so renaming one loses its stored position.
    auto named = [](auto* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    lblInput = named(new QLabel(this), "lblInput");
    lblInput->setWordWrap(true);
    lblInput->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    cmbField = named(new QComboBox(this), "cmbField");
    txtEdit = named(new QLineEdit(this), "txtEdit");
    cmbEdit = named(new QComboBox(this), "cmbEdit");
    // Both boxes are editable because a mode may show text that is no entry, such as a user name
    // missing from the list or a font size like 10.5.
    for (QComboBox* c : {cmbField, cmbEdit}) {
        c->setEditable(true);
        // typed text stays text; it never becomes an entry of the list
        c->setInsertPolicy(QComboBox::NoInsert);
    }
    txtEditMul = named(new QPlainTextEdit(this), "txtEditMul");
    lstBox = named(new QListWidget(this), "lstBox");
    cmdOK = named(new QPushButton(QStringLiteral("确  定"), this), "cmdOK");
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(false);
    // Enter presses the button that has the focus, Cancel included.
    cmdCancel = named(new QPushButton(QStringLiteral("取  消"), this), "cmdCancel");
    // Mode 7 shows lstBox from the top edge and mode 24 shows txtEditMul from 360 twips down,
    // while the label reaches down to 735; above them it would cover their first lines.
    lblInput->lower(); // beneath every other control
    setTabOrder(txtEdit, cmdCancel);
    setTabOrder(cmdCancel, cmbField);
    setTabOrder(cmbField, cmbEdit);
    setTabOrder(cmbEdit, cmdOK);
    setTabOrder(cmdOK, lstBox);
    setTabOrder(lstBox, txtEditMul);

    // This also fires when code changes the index, so each place that fills or resets cmbField
    // either blocks signals or relies on the passive modes in cmbField_Click.
    connect(cmbField, &QComboBox::currentIndexChanged, this, [this] { cmbField_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(lstBox, &QListWidget::itemDoubleClicked, this, [this] { cmdOK_Click(); });
    resetDesign();
}

// Converts twips, 1440 to the inch, to pixels at the window's resolution. At 96 dpi the designed
// width of 5772 gives 384.8, rounded to 385.
int dlgInput::px(int twips) const {
    return int(qRound64(twips * logicalDpiX() / 1440.0));
}

// Undoes whatever an earlier mode left behind: geometry, visibility, lists, texts and echo mode. A
// new control or property that a mode changes must be reset here too, or it carries over into the
// next use of the same window.
void dlgInput::resetDesign() {
    // Clearing cmbField would otherwise run cmbField_Click, and with it a lookup, in the middle of
    // the reset.
    const QSignalBlocker blockField(cmbField);
    setWindowTitle(QStringLiteral("输入框"));
    lblInput->setText(QStringLiteral("请选择相应字段"));
    const auto place = [this](QWidget* w, int left, int top, int width, int height, bool shown) {
        w->setGeometry(px(left), px(top), px(width), px(height));
        w->setVisible(shown);
    };
    place(lblInput, 360, 120, 5175, 615, true);
    place(cmbField, 360, 840, 3015, 300, true);
    place(txtEdit, 360, 1320, 5055, 270, true);
    // Takes the same place as txtEdit; a mode that needs a single entry line hides the other one.
    place(cmbEdit, 360, 1320, 5055, 300, true);
    place(txtEditMul, 120, 360, 5412, 1692, false);
    place(lstBox, 0, 0, 5535, 1950, false);
    place(cmdOK, 2400, 2400, 1215, 375, true);
    place(cmdCancel, 3840, 2400, 1215, 375, true);
    cmbField->clear();
    cmbEdit->clear();
    cmbEdit->setEditText(QString());
    cmbField->setEditText(QString());
    txtEdit->clear();
    // Modes 2, 10 and 11 switch to password echo, which must not stay on for a mode with plain
    // text.
    txtEdit->setEchoMode(QLineEdit::Normal);
    txtEditMul->clear();
    lstBox->clear();
    resize(px(kClientWidth), px(kClientHeight));
}

bool dlgInput::Init(int lType, const QVariant& strMsg, const QString& table) {
    mRet = 2;
    m_mode = lType;
    // Kept for fillCheckList, which reads the ticked keys from it while LoadEx runs, so it must be
    // set before that call.
    m_message = msgText(strMsg);
    // every use starts from the box as designed, placed where this mode was left
    resetDesign();
    // Comes before LoadEx so that the check-list modes can set their own height over the restored
    // one while keeping the restored width.
    vdb::SkipFailure([&] { mdlReg::LoadFormPosEx(*this, QString::number(lType)); });
    m_placed = true;
    const bool applied = ErrorBlock(this, "Init", lType, [&] { LoadEx(lType, strMsg); });
    // Assigned after LoadEx, which does not need it: the codes LoadEx looks up are not "GroupID",
    // the one key that reads the group table. It serves the later choices in cmbField.
    m_table = table;
    return applied;
}

// Changes the prompt alone; m_message, and so the ticks already set from it, stay as they are.
// Call it after Init, which writes the mode's own prompt.
void dlgInput::SetMsg(const QVariant& strMsg) {
    lblInput->setText(msgText(strMsg));
}

// Expects the state resetDesign leaves, with empty lists and txtEditMul hidden, since the modes
// set only their differences. Modes that read a table can throw from fillTableList or
// fillCheckList; Init runs this inside ErrorBlock for that reason.
void dlgInput::LoadEx(int lType, const QVariant& strMsg) {
    m_mode = lType;
    const QString msg = msgText(strMsg);
    setWindowTitle(QStringLiteral("输入框"));
    lstBox->hide();
    // Applies the part common to the simple modes. An empty caption keeps the default title set
    // above.
    const auto row = [this](const QString& caption, const QString& prompt,
                            std::initializer_list<QWidget*> shown, std::initializer_list<QWidget*> hidden) {
        if (!caption.isEmpty()) setWindowTitle(caption);
        lblInput->setText(prompt);
        for (QWidget* w : shown)
            w->show();
        for (QWidget* w : hidden)
            w->hide();
    };
    // Modes 3, 7 and 9 receive the grid type as the number at the start of the message, which
    // replaces the one given to SetGridType.
    const auto gridTypeFromMsg = [&] { m_gridType = int(mdlConvert::LeadingValue(msg)); };
    // Built from the grid type held on entry, which is why modes 15, 19 and 20 need SetGridType
    // first. Modes 3, 7 and 9 change m_gridType only afterwards and do not use this text.
    const QString gridDisp =
        QStringLiteral("Select * From GridDisp  Where GridType=") + QString::number(m_gridType);
    switch (lType) {
    case 0:
        row(QStringLiteral("输入框"), QStringLiteral("请输入相应的信息"), {cmbEdit, txtEdit}, {cmbField});
        break;
    case 2:
        row(QStringLiteral("请输入密码"), msg, {txtEdit}, {cmbField, cmbEdit});
        txtEdit->setEchoMode(QLineEdit::Password);
        break;
    case 3:
        row(QString(), QStringLiteral("请选择对应的字段信息进行批量修改"), {cmbField, cmbEdit}, {txtEdit});
        gridTypeFromMsg();
        break;
    case 4:
        row(QStringLiteral("请选择计费方法"), QStringLiteral("请选择计费方法"), {cmbEdit},
            {cmbField, txtEdit});
        fillValueList(QStringLiteral("ratetype"));
        break;
    case 5:
        row(QStringLiteral("请输入数量"), QStringLiteral("请选择消费数量"), {txtEdit}, {cmbField, cmbEdit});
        txtEdit->setText(msg);
        break;
    case 6:
        row(QStringLiteral("设置当班时间段"),
            QStringLiteral("请输入班次时间段 类似 02:00:00 这样！当班时间会自动 从当天的 02:00:00 到 "
                           "第二天的  01:59:59"),
            {txtEdit}, {cmbField, cmbEdit});
        txtEdit->setText(msg);
        break;
    case 7:
        row(msg, msg, {lstBox}, {cmbField, cmbEdit, txtEdit});
        // The list itself stays empty here; only the grid type is taken over, and the entries are
        // left to the caller.
        gridTypeFromMsg();
        break;
    case 9:
        row(QString(), QStringLiteral("请选择要导出的字段,在下面输入每行的列数"), {cmbField, txtEdit},
            {cmbEdit});
        gridTypeFromMsg();
        break;
    case 10:
    case 11: {
        row(lType == 10 ? QStringLiteral("删除单据") : QStringLiteral("赠单消费"),
            lType == 10 ? QStringLiteral("请选择用户，并在下面输入密码！需要有管理员权限才能删除单据！")
                        : QStringLiteral("请选择用户，并在下面输入密码！需要有管理员权限才能赠单！"),
            {cmbField, txtEdit}, {cmbEdit, lstBox});
        // Restores the last position first, but both branches below replace it: the message
        // decides the user, and an empty message leaves nobody chosen.
        fillTableList(*cmbField, QStringLiteral("Select * From Sys_Users Where ParentID<>0 Order By OrderNo"),
                      true);
        // the message names the user: that entry when the list holds it, else the text alone
        const int named = msg.isEmpty() ? -1 : cmbField->findText(msg, Qt::MatchExactly);
        if (named >= 0) {
            cmbField->setCurrentIndex(named);
        } else {
            cmbField->setCurrentIndex(-1);
            cmbField->setEditText(msg);
        }
        if (lType == 11) txtEdit->clear();
        txtEdit->setEchoMode(QLineEdit::Password);
        break;
    }
    case 12: {
        row(QString(), QStringLiteral("请选择字体"), {cmbField, cmbEdit}, {txtEdit});
        // This mode takes a QFont in the message instead of text; any other type falls back to the
        // application's default font.
        const QFont font = strMsg.metaType().id() == QMetaType::QFont ? strMsg.value<QFont>() : QFont();
        cmbField->clear();
        cmbField->addItem(QStringLiteral("常规"));
        cmbField->addItem(QStringLiteral("粗体"));
        // The index carries the meaning: 0 is regular and 1 is bold, so the two entries must keep
        // their order.
        cmbField->setCurrentIndex(font.bold() ? 1 : 0);
        cmbEdit->clear();
        mdlSystem::LoadFontSizeList(cmbEdit);
        // Drops any entry chosen while the sizes were loaded, so that the box shows the font's own
        // size even when the list lacks it.
        cmbEdit->setCurrentIndex(-1);
        cmbEdit->setEditText(QString::number(font.pointSizeF()));
        break;
    }
    case 13:
        row(QString(), QStringLiteral("请输入数据"), {txtEdit}, {cmbField, cmbEdit});
        txtEdit->setText(msg);
        break;
    case 14:
        checkListLayout(QStringLiteral("隐藏下拉订单列表"), QStringLiteral("选择不想显示的订单形式"));
        // Here the ticks come from the IsHide column of each row and not from the message.
        fillCheckList(QStringLiteral("Select * From OrderList  Order By SoftID,ID"), false);
        break;
    case 15:
        checkListLayout(QStringLiteral("设置校验字段"), QStringLiteral("请设置需要校验的字段"));
        fillCheckList(gridDisp, true);
        break;
    case 16: {
        row(QStringLiteral("请输入评审意见"), QStringLiteral("请输入评审意见"), {cmbEdit},
            {cmbField, txtEdit});
        fillValueList(QStringLiteral("AuthCont"));
        // The first opinion is the default; the search below replaces it when the message equals
        // an entry. With the entries A, B, A and the message A, index 2 is chosen.
        if (cmbEdit->count() > 0) cmbEdit->setCurrentIndex(0);
        // the last entry equal to the message wins
        if (!msg.isEmpty())
            for (int i = cmbEdit->count() - 1; i >= 0; --i)
                if (cmbEdit->itemText(i) == msg) {
                    cmbEdit->setCurrentIndex(i);
                    break;
                }
        break;
    }
    case 17:
        row(QStringLiteral("请选择供应商"), QStringLiteral("请选择供应商"), {cmbEdit}, {cmbField, txtEdit});
        fillTableList(*cmbEdit, QStringLiteral("Select ID, Code,Name From Pub_Vender   Order By OrderNo"),
                      true);
        break;
    case 18:
        row(QStringLiteral("请选择领料人"), QStringLiteral("请选择领料人"), {cmbEdit}, {cmbField, txtEdit});
        fillValueList(QStringLiteral("empman"));
        break;
    case 19:
        checkListLayout(
            QStringLiteral("设置保密字段"),
            QStringLiteral("管理员将不受此保密字段限制，一般操作员只能查看自己录入资料的详细信息，"
                           "而不能查看他人录入资料的保密字段信息"));
        fillCheckList(gridDisp + QStringLiteral(" Order By OrderNo"), true);
        break;
    case 20:
        checkListLayout(
            QStringLiteral("设置严管字段"),
            QStringLiteral("管理员将不受此严管字段限制，一般操作员只能在新增的时候录入严管字段的信息，"
                           "无法修改严管字段信息"));
        fillCheckList(gridDisp + QStringLiteral(" Order By OrderNo"), true);
        break;
    case 21:
        row(QStringLiteral("请选择审核流程"), QStringLiteral("请选择审核流程"), {cmbEdit},
            {cmbField, txtEdit});
        // Reads m_gridType for the flows of that grid type, so SetGridType has to come before Init
        // here as well.
        cmbEdit->clear();
        // whole-name membership in the flow's list of users, bound (no pattern built from the name)
        for (const mdlSystem::FlowItem& flow : mdlSystem::UserFlowItems(m_gridType, gSession.UserName))
            addKeep(*cmbEdit, flow.name, flow.id);
        cmbEdit->setCurrentIndex(-1);
        break;
    case 22:
        row(QStringLiteral("请选择权限模板"), QStringLiteral("请选择权限模板"), {cmbEdit},
            {cmbField, txtEdit});
        cmbEdit->clear();
        // Without a restored position nothing is chosen, because addKeep leaves the index at -1;
        // the user has to pick an entry.
        fillTableList(*cmbEdit, QStringLiteral("Select * From Sys_Users Where IsTemp=1"), false);
        break;
    case 23:
        row(QStringLiteral("请选择仓库"), QStringLiteral("请选择仓库"), {cmbEdit}, {cmbField, txtEdit});
        cmbEdit->clear();
        fillTableList(*cmbEdit, QStringLiteral("Select * From JXC_CK Order BY OrderNo"), false);
        break;
    case 24:
        row(QStringLiteral("设置用户自定义字符串值"), QStringLiteral("请输入用户自定义字符串值"),
            {txtEditMul}, {cmbField, cmbEdit, txtEdit});
        txtEditMul->setPlainText(msg);
        break;
    default: // 1, 8 and numbers outside the table: the box as designed
        break;
    }
    // Prefilled text is selected whole, so the first key typed replaces it.
    txtEdit->selectAll();
}

// Stretches the window for a long list: the list runs from 1000 to 7800 twips and the buttons sit
// at 8000 of 9000. At 96 dpi that is a height of 600 pixels with the buttons at 533.
void dlgInput::checkListLayout(const QString& caption, const QString& prompt) {
    resize(width(), px(kCheckListHeight));
    lstBox->setGeometry(0, px(1000), lstBox->width(), px(kCheckListHeight - 2200));
    for (QPushButton* b : {cmdOK, cmdCancel})
        b->move(b->x(), px(kCheckListHeight - 1000));
    for (QWidget* w :
         {static_cast<QWidget*>(cmbField), static_cast<QWidget*>(cmbEdit), static_cast<QWidget*>(txtEdit)})
        w->hide();
    lstBox->show();
    lblInput->show();
    setWindowTitle(caption);
    lblInput->setText(prompt);
}

// Fills lstBox from the system database. With byKey the entry reads "Key|Caption" and its tick
// comes from m_message; without it the entry is the Name and the tick comes from IsHide. A missing
// connection or a failed query throws, so LoadEx stops there.
void dlgInput::fillCheckList(const QString& sql, bool byKey) {
    if (!gDbSys) throw vb::VbError(91, QStringLiteral("对象变量未设置"));
    vdb::RecordsetPtr rs = gDbSys->OpenRecordset(sql);
    if (!rs) vdb::RaiseDbError(*gDbSys);
    // a key is ticked only whole: "|Key|" within "|" + message + "|", letter case counting
    const QString ticked = QLatin1Char('|') + m_message + QLatin1Char('|');
    for (; !rs->EOF_(); rs->MoveNext()) {
        const QString key = byKey ? rs->Value(QStringLiteral("Key")).toString() : QString();
        // The key must stay in front of the first bar, because TickedKeys cuts the text there.
        // Passing lstBox as parent adds the item and gives the list ownership of it.
        auto* item = new QListWidgetItem(byKey ? key + QLatin1Char('|') +
                                                     rs->Value(QStringLiteral("Caption")).toString()
                                               : rs->Value(QStringLiteral("Name")).toString(),
                                         lstBox);
        item->setData(Qt::UserRole, rs->Value(QStringLiteral("ID")).toInt());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        const bool on = byKey ? ticked.contains(QLatin1Char('|') + key + QLatin1Char('|'), Qt::CaseSensitive)
                              : rs->Value(QStringLiteral("IsHide")).toInt() != 0;
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
}

// Appends the rows of a query that must return Name and ID; it does not clear the combo box, so
// callers refilling one do that first. The ID becomes the item data. It throws when there is no
// connection or the query fails.
void dlgInput::fillTableList(QComboBox& combo, const QString& sql, bool restore) {
    vdb::Vollex11Conn* conn = gSession.DbConn.get();
    if (!conn) throw vb::VbError(91, QStringLiteral("对象变量未设置"));
    vdb::RecordsetPtr rs = conn->OpenRecordset(sql);
    if (!rs) vdb::RaiseDbError(*conn);
    for (; !rs->EOF_(); rs->MoveNext())
        addKeep(combo, rs->Value(QStringLiteral("Name")).toString(), rs->Value(QStringLiteral("ID")).toInt());
    if (restore) {
        // The stored name is made from the window and the control, such as "dlgInputcmbEdit", so
        // the modes that restore the same control share one position.
        QString name = objectName() + combo.objectName();
        mdlReg::RestoreComboPos(combo, name);
    }
}

// Uses the loader registered in mdlLinks when there is one; otherwise it reads the values through
// FieldValueItems and leaves nothing chosen.
void dlgInput::fillValueList(const QString& code) {
    if (const auto& load = mdlLinks::Data().loadCmbList) {
        load(*cmbEdit, code, true);
        return;
    }
    cmbEdit->clear();
    for (const auto& [id, name] : mdlGridEx::FieldValueItems(code, m_table))
        addKeep(*cmbEdit, name, id);
}

// Reacts to a new field by loading that field's values into cmbEdit. "GroupID" lists the group
// table, an empty code empties cmbEdit, and any other code goes to fillValueList.
void dlgInput::cmbField_Click() {
    // In modes 10 and 11 cmbField holds users and in mode 12 font weights, which are no field
    // codes; a lookup in mode 12 would overwrite the font sizes in cmbEdit.
    static const QList<int> passive{8, 10, 11, 12, 13, 17};
    if (passive.contains(m_mode)) return;
    vdb::SkipFailure([&] {
        // an entry may carry its key as item data and show only its caption
        const QVariant data = cmbField->currentData();
        // Item data goes first; without it the code is the text before the first bar, so
        // "Price|单价" gives "Price".
        const QString code = data.isValid() && !data.toString().isEmpty()
                                 ? data.toString()
                                 : cmbField->currentText().section(QLatin1Char('|'), 0, 0);
        if (code == QLatin1String("GroupID")) {
            cmbEdit->clear();
            // only a plain table name goes into the statement
            if (!m_table.isEmpty() && mdlSystem::IsPlainName(m_table))
                fillTableList(*cmbEdit, QStringLiteral("Select * From ") + m_table, true);
            return;
        }
        if (code.isEmpty()) {
            cmbEdit->clear();
            return;
        }
        fillValueList(code);
    });
}

// Shared by saving and loading, so both must go through it: grid type 5 gives "dlgInputcmbField5".
QString dlgInput::fieldSettingName() const {
    return objectName() + cmbField->objectName() + QString::number(m_gridType);
}

// Call it after filling cmbField, since an empty list returns at once. A position that differs
// from the current one also runs cmbField_Click and so loads the values of that field.
void dlgInput::RegLoadCmbField() {
    if (cmbField->count() == 0) return;
    vdb::SkipFailure([&] {
        const double stored =
            mdlConvert::LeadingValue(mdlReg::GetRegSetting(fieldSettingName(), 0).toString());
        // a position that does not fit the list changes nothing
        if (stored >= 0 && stored < cmbField->count()) cmbField->setCurrentIndex(int(stored));
    });
}

// Entries "Code|编码" and "Name|名称" both ticked give "Code|Name|"; with nothing ticked the result is
// empty. An entry without a bar contributes its whole text.
QString dlgInput::TickedKeys() const {
    QString keys;
    for (int i = 0; i < lstBox->count(); ++i)
        if (lstBox->item(i)->checkState() == Qt::Checked)
            keys += lstBox->item(i)->text().section(QLatin1Char('|'), 0, 0) + QLatin1Char('|');
    return keys;
}

void dlgInput::cmdOK_Click() {
    // Set before accept, since done leaves mRet alone for an accepted result.
    mRet = 1;
    if (cmbField->count() > 0)
        vdb::SkipFailure([&] { mdlReg::SaveRegSetting(fieldSettingName(), cmbField->currentIndex()); });
    // hidden, still loaded: the caller reads the controls; no input is checked here
    accept();
}

// Accept and reject both pass through here, so mRet and the placement are handled in one place.
// The placement is saved under the mode number, the same key Init loads from, and only once Init
// has run.
void dlgInput::done(int r) {
    if (r != QDialog::Accepted) mRet = 2;
    if (m_placed) vdb::SkipFailure([&] { mdlReg::SaveFormPosEx(*this, QString::number(m_mode)); });
    QDialog::done(r);
}

void dlgInput::keyPressEvent(QKeyEvent* e) {
    // Esc is bound to no button: only Cancel and the close box leave without OK
    if (e->key() == Qt::Key_Escape) {
        // QDialog would answer Esc with reject; accepting the event here ends its handling without
        // closing the window.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}
