#pragma once
// The small code-and-name dialog: new account sets, the server manager database's name, and the
// group box of the group trees ("分组维护").
#include "data/tree_index.h"

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

class dlgInputDB : public QDialog {
    Q_OBJECT
public:
    explicit dlgInputDB(QWidget* parent = nullptr);

    // Presets shown in the boxes; Modal goes back to 2 so that any close but OK counts as cancel.
    void Init(const QString& caption, const QString& code, const QString& name);

    int Modal = 2; // 1 after OK, 2 otherwise
    QString mstrName;
    QString mstrCode;

    QLabel* lblCode;
    QLineEdit* txtCode;
    QLabel* lblName;
    QLineEdit* txtName;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void cmdOK_Click();
    void cmdCancel_Click();
};

// Asks for a group's code and name with this dialog (the group trees' groupDialog link): nothing
// when the user cancelled.
std::optional<mdlIndex::GroupInput> AskGroup(QWidget* owner, const QString& caption, const QString& code,
                                             const QString& name);
