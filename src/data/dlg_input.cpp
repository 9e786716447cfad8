#include "data/dlg_input.h"
#include "app/session.h"
#include "core/error_log.h"
#include "core/settings_store.h"
#include "data/user_flows.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

bool isIdentifier(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

} // namespace

namespace mdlGridEx {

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
        if (!list->Value(1).toString().trimmed().isEmpty()) idField = list->Value(1).toString().trimmed();
        if (table.isEmpty())
            rs = conn->OpenRecordsetP(
                QStringLiteral("Select Pub_TypeDetail.ID, Pub_TypeDetail.Name From Pub_TypeDetail Inner Join "
                               "Pub_TypeList On Pub_TypeDetail.ObjID = Pub_TypeList.ID"
                               " Where Pub_TypeList.Code = ? Order By Pub_TypeDetail.OrderNo"),
                {key});
    }
    if (!rs) {
        // names of configuration tables and fields must be plain names
        if (!isIdentifier(table) || !isIdentifier(idField)) return items;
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

dlgInput::dlgInput(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgInput"));
    lblPrompt = new QLabel(this);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    txtInput = new QLineEdit(this);
    txtInput->setObjectName(QStringLiteral("txtInput"));
    cmbField = new QComboBox(this);
    cmbField->setObjectName(QStringLiteral("cmbField"));
    cmbEdit = new QComboBox(this);
    cmbEdit->setObjectName(QStringLiteral("cmbEdit"));
    cmbEdit->setEditable(true);
    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblPrompt);
    layout->addWidget(txtInput);
    layout->addWidget(cmbField);
    layout->addWidget(cmbEdit);
    layout->addLayout(buttons);
    setWindowTitle(QStringLiteral("批量修改"));

    connect(cmbField, &QComboBox::currentIndexChanged, this, [this] { fillValues(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        mRet = 1;
        if (m_mode == 3 && cmbField->currentIndex() >= 0)
            mdlReg::SaveRegSetting(settingName(), cmbField->currentIndex());
        accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        mRet = 0;
        reject();
    });
}

void dlgInput::Init(int mode, const QVariant& message, const QString& tableName) {
    m_mode = mode;
    m_table = tableName;
    mRet = 0;
    if (mode == 21) {
        const QString prompt = QStringLiteral("请选择审核流程");
        setWindowTitle(prompt);
        lblPrompt->setText(prompt);
        txtInput->setVisible(false);
        cmbField->setVisible(false);
        cmbEdit->setVisible(true);
        cmbEdit->setEditable(false);
        cmbEdit->clear();
        try {
            for (const mdlSystem::FlowItem& flow : mdlSystem::UserFlowItems(m_gridType, gSession.UserName))
                cmbEdit->addItem(flow.name, flow.id);
        } catch (const vb::VbError& e) {
            mdlFile::WriteErrorLog(this, QStringLiteral("Init"), QStringLiteral("21"), e.Description());
        }
        cmbEdit->setCurrentIndex(-1);
        return;
    }
    const bool batch = mode == 3;
    m_gridType = batch ? message.toString().toInt() : 0;
    lblPrompt->setText(batch ? QStringLiteral("请选择对应的字段信息进行批量修改") : message.toString());
    txtInput->setVisible(!batch);
    // Mode 2 asks for a password: what is typed is not shown.
    txtInput->setEchoMode(mode == 2 ? QLineEdit::Password : QLineEdit::Normal);
    if (mode == 2) setWindowTitle(QStringLiteral("输入密码"));
    cmbField->setVisible(batch);
    cmbEdit->setVisible(batch);
    cmbEdit->setEditable(true);
}

QString dlgInput::settingName() const {
    return objectName() + cmbField->objectName() + QString::number(m_gridType);
}

void dlgInput::RegLoadCmbField() {
    const int index = mdlReg::GetRegSetting(settingName(), -1).toInt();
    if (index >= 0 && index < cmbField->count()) cmbField->setCurrentIndex(index);
}

void dlgInput::fillValues() {
    cmbEdit->clear();
    // An entry may carry its key as data and show only a caption; otherwise the key leads its text.
    const QVariant data = cmbField->currentData();
    const QString key =
        data.isValid() ? data.toString() : cmbField->currentText().section(QLatin1Char('|'), 0, 0);
    if (key.isEmpty()) return;
    // The first entry stands for typed text; the others carry their record IDs.
    cmbEdit->addItem(QString());
    for (const auto& [id, name] : mdlGridEx::FieldValueItems(key, m_table))
        cmbEdit->addItem(name, id);
    cmbEdit->setCurrentIndex(0);
}
