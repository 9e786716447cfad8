#pragma once
// The multi-purpose input box in the modes in use: the batch edit of grid rows (mode 3), a choice of
// field and a value box whose list holds the values of the chosen field, with their record IDs as
// item data (the box remembers the field chosen last per grid type); the flow choice (mode 21), the
// approval flows of the grid type given by SetGridType that the logged-in user may start, each
// carrying its flow ID as item data, none chosen at first.
#include <QDialog>
#include <QVariant>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class dlgInput : public QDialog {
public:
    explicit dlgInput(QWidget* parent = nullptr);

    // Mode 3: message is the grid type, tableName the group table of the field "GroupID".
    // Mode 21: message and tableName are not used. Mode 2: a password box with message as its prompt.
    void Init(int mode, const QVariant& message, const QString& tableName);
    void SetGridType(int gridType) { m_gridType = gridType; }
    // Chooses the field entry chosen last for this grid type, when there is one.
    void RegLoadCmbField();

    int mRet = 0; // 1 after OK

    QLabel* lblPrompt;
    QLineEdit* txtInput;
    QComboBox* cmbField;
    QComboBox* cmbEdit;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

private:
    void fillValues();
    QString settingName() const;

    int m_mode = 0;
    int m_gridType = 0;
    QString m_table;
};

namespace mdlGridEx {

// The values of a lookup list (by code) with their record IDs; the names of the group table for
// the key "GroupID". Names that are empty are left out; a table name that is no plain name gives
// nothing.
QList<QPair<QVariant, QString>> FieldValueItems(const QString& key, const QString& groupTable);

} // namespace mdlGridEx
