#pragma once
// The multi-purpose input box: one small modal window that asks for one thing. The mode given to
// Init decides the caption, the prompt, which controls show and which list is filled from which
// table (a password, a batch-edit field and value, review opinions, approval flows, permission
// templates, warehouses, ticked fields or order kinds, a time or a free text). It writes nothing to
// a database: after the modal showing the caller reads mRet and the controls the mode fills.
// The field list's position is kept per grid type, the window's placement per mode.
#include <QDialog>
#include <QVariant>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class dlgInput : public QDialog {
public:
    explicit dlgInput(QWidget* parent = nullptr);

    // Starts from the designed layout, restores the mode's placement and applies the mode; table is
    // the group table whose names the field "GroupID" offers. mRet is 2 afterwards. False (logged)
    // when a list of the mode could not be read: the caller does not show the box then.
    bool Init(int lType, const QVariant& strMsg, const QString& table);
    void SetMsg(const QVariant& strMsg);
    // Modes 15, 19, 20 and 21 read it while Init applies them; set it before Init.
    void SetGridType(int lGridType) { m_gridType = lGridType; }
    int GridType() const { return m_gridType; }
    // Applies a mode to the window; raises vb::VbError when a list cannot be read.
    void LoadEx(int lType, const QVariant& strMsg);
    // Sets the field list to the position stored for the grid type, when it fits the list.
    void RegLoadCmbField();
    // The keys of the ticked check-list entries, each followed by "|", in list order.
    QString TickedKeys() const;

    int mRet = 2; // 1 after OK, Enter or a double-click in lstBox; 2 otherwise

    QLabel* lblInput;
    QComboBox* cmbField;
    QLineEdit* txtEdit;
    QComboBox* cmbEdit;
    QPlainTextEdit* txtEditMul;
    QListWidget* lstBox;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

protected:
    void done(int r) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void resetDesign();
    void checkListLayout(const QString& caption, const QString& prompt);
    void fillCheckList(const QString& sql, bool byKey);
    void fillTableList(QComboBox& combo, const QString& sql, bool restore);
    void fillValueList(const QString& code);
    void cmbField_Click();
    void cmdOK_Click();
    QString fieldSettingName() const;
    int px(int twips) const;

    int m_mode = 0;
    int m_gridType = 0;
    QString m_message;
    QString m_table;
    bool m_placed = false;
};

namespace mdlGridEx {

// The values of a lookup list (by code) with their record IDs; the names of the group table for
// the key "GroupID". Names that are empty are left out; a table name that is no plain name gives
// nothing.
QList<QPair<QVariant, QString>> FieldValueItems(const QString& key, const QString& groupTable);

} // namespace mdlGridEx
