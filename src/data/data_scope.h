#pragma once
// Helpers the windows use when they build queries: the data scope of the logged-in user (groups,
// own records, department, warehouses), pinyin search codes, the password check of a second user,
// order kinds to command ids, the Jet-to-server query rewrite and the scale-barcode template.
// Every value that comes from a user goes into SQL bound or through vdb::SqlQuote.
#include <QString>
#include <functional>

// The warehouses the logged-in user may use, each name quoted, comma-separated in OrderNo order;
// callers add "CKName In (" & gUserCKList & ")" when it is not empty. Empty means every warehouse;
// "NULL" means none (the user's permitted warehouses are all gone), which lets no row through.
extern QString gUserCKList;

namespace mdlSystem {

// What the permission layer (above this one) answers: the permissions link (data_links.h); without
// one, no table has group rights and nothing is denied.
class PermissionSource {
public:
    virtual ~PermissionSource() = default;
    // The base number of the table's group-scope rights; 0 for a table without group rights.
    virtual int GetGroupPermBase(const QString& table) = 0;
    // The permitted group IDs comma-separated, "all" for every group, "" for none.
    virtual QString GetGroupPermList(int base, int moduleId) = 0;
    virtual bool IsOperDenied(int commandId, int position) = 0;
    virtual bool HasUserOperPerm(int userId, int commandCode, int position) = 0;
    // Reads the user's group rights of the base into the permission cache again (after a save).
    virtual void InitUserGroupPerm(int base, int userId) {
        (void)base;
        (void)userId;
    }
};

// The logged-in user's rights through the permissions link (no link: nothing is denied).
bool RightDenied(int commandId, int position);
// As RightDenied; a refusal is shown: "用户" & user & reason & the hint where rights are granted.
bool RightDeniedMsg(int commandId, int position,
                    const QString& reason = QStringLiteral("没有对该操作的权限，请联系管理员为您开通权限！"));
void ShowRightRefusal(const QString& reason);

// Whether a typed password matches the stored Pwd of Sys_Users (a salted hash): the verifyPassword
// link; without one every password check fails, so no stored text is ever compared raw.
using PasswordVerifier = std::function<bool(const QString& stored, const QString& typed)>;

// The condition limiting a query on `field` to the groups the user may see: "" for no restriction,
// "<field> In (<ids>,0)", or "<field> In (0)" when the user was granted no group of a table with
// group rights. For the tables v_EquipmentEx and Sys_UGroup without a group restriction, a user
// denied position 5 of right 1811 is held to the department (and, with includeAncestors 1, its
// ancestors). moduleId 0 means gSoftID; `unused` is accepted for the callers' sake. A failed query
// raises vb::VbError.
QString GetGroupFilter(const QString& table, const QString& field, int moduleId = 0, int unused = 0,
                       int includeAncestors = 0);

// "billman = '<user>'" when the window's command id is denied at position 5, else "".
QString GetBillManFilter(int unused, int commandId);

// Sets gUserCKList from the warehouse table JXC_CK. A failed query raises vb::VbError.
void GetUserCKList();

// The grid rows MakePYCode walks; the grid control provides it.
class PYCodeGrid {
public:
    virtual ~PYCodeGrid() = default;
    virtual int Rows() const = 0;
    virtual int FixedRows() const = 0;
    virtual int ColIndex(const QString& key) const = 0; // -1 when there is no such column
    virtual QString TextMatrix(int row, int col) const = 0;
    virtual void SetTextMatrix(int row, int col, const QString& text) = 0;
};
// Regenerates SName (pinyin initials of Name) of every grid row in the table and in the grid.
void MakePYCode(PYCodeGrid& grid, const QString& table);

// True when Sys_Users has the user and the password matches (else a warning, the same whichever
// was wrong). With a right code other than 0, hasRight gets that user's right at the position.
bool CheckUserPwd(const QString& userName, const QString& password, int rightCode, int rightPosition,
                  bool& hasRight);

// The command id of an order kind (its place in the rights tree); 0 for a kind the program does not ship.
int GetMsgIDByOrderType(int orderType);

// Rewrites a Jet query for the server: #date# literals become quoted date texts and the lower-case
// calls time(), now(), date() become getdate(). Text inside string literals and [names] is left
// alone; the result runs on both engines. The text is changed in place and returned.
QString ToSqlServerSql(QString& sql);

// Splits a scale barcode by gParms.StrBarCodeMode (default "FFWWWWWNNNNNC"): W goods code, N
// quantity and E money amount in hundredths; other positions are dropped.
void ParseCodeByTemplate(const QString& code, QString& goodsCode, double& quantity, double& money);

} // namespace mdlSystem
