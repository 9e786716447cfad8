#pragma once
// The user list: every user of the account set with its grade, and buttons to add a user, delete
// the selected one and change its password. It works on the rows of the user table the rest of the
// system uses (Name, ParentID); groups are not listed.
#include <QDialog>
#include <memory>

namespace vdb {
class Vollex11Conn;
}
namespace vgrid {
class FlexGrid;
}
class QPushButton;

class dlgUserSet : public QDialog {
    Q_OBJECT
public:
    explicit dlgUserSet(QWidget* owner = nullptr);

    void Init(std::shared_ptr<vdb::Vollex11Conn> conn);

    bool Modal = false;
    std::shared_ptr<vdb::Vollex11Conn> gDbAdo;

    vgrid::FlexGrid* grdUser = nullptr;
    QPushButton* cmdAddUser = nullptr;
    QPushButton* cmdDelUser = nullptr;
    QPushButton* cmdEditPwd = nullptr;
    QPushButton* cmdCancel = nullptr;

    // The grid's columns after the fixed one.
    static constexpr int kColName = 1;
    static constexpr int kColGrade = 2;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void Form_Load();
    void appendRow(long id, const QString& name, const QVariant& grade);
    // The current data row, 0 when the current row is the fixed one.
    int dataRow() const;
    // The group a new user joins: the selected user's group, else the first group; 0 when none.
    long groupForNewUser() const;
    void cmdAddUser_Click();
    void cmdDelUser_Click();
    void cmdEditPwd_Click();

    bool m_loaded = false;
};

namespace mdlSecurity {
// Opens the user list modally over owner (the main window when null) for a user who may manage
// users; others are told they lack the right.
void ShowUserList(QWidget* owner);
} // namespace mdlSecurity
