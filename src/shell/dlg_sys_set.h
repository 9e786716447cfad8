#pragma once
// The administrator's options of the installation ("系统选项"): user settings, the edition and the
// server connection, the colours, the font size, the default folders and the system parameters of
// the account set. A tree switches the pages. Apply writes what was loaded, the parameters in one
// transaction.
#include <QDialog>
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace vgrid {
class FlexGrid;
}

class dlgSysSet : public QDialog {
    Q_OBJECT
public:
    explicit dlgSysSet(QWidget* parent = nullptr);
    ~dlgSysSet() override;

    // A key not empty becomes the page shown and is stored at once under "SysKey".
    void Init(const QString& key);
    void SetParm(bool showNav, const QString& key);

    // Loads the pages once (the first show does it): false when the user is refused, and then
    // the window closes itself.
    bool FormLoad();
    // Writes what was loaded; a failed parameter write is logged and leaves the parameters as they
    // were. False only for a window not loaded or refused.
    bool Apply();

    int ModalResult = 0;
    QString mstrCurSysKey;
    bool IsChangeColor = false;

    // One option of the window: where it is stored, under which key, how its control encodes it.
    struct Option {
        enum Store { Setting, Ini, Parm } store;
        QString key;
        enum Encoding { Check, Index, Text, NumberText, Trimmed } encoding;
        QWidget* control = nullptr;       // a check box, a text box or a list
        QButtonGroup* group = nullptr;    // an option group (Index)
        std::function<QVariant()> session; // the session's current value
        bool loaded = false;
    };
    // In the order Apply writes them (settings, then parameters).
    const std::vector<Option>& Options() const { return m_options; }
    // The text an option's control gives for saving; invalid when nothing is chosen.
    static QVariant SavedValue(const Option& option);

    QTreeWidget* treeNavigate;
    QTabWidget* TabMain;
    QLabel* lblCaption;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QPushButton* cmdApply;

    // 进销存设置
    QComboBox* cmbBarCodeMode;
    QLabel* lblBarCodeNote;
    QLineEdit* txtCess;
    QGroupBox* frameGoodsPrice;
    std::vector<QRadioButton*> optGoodsPriceCalcType;
    QButtonGroup* grpGoodsPriceCalcType;
    QGroupBox* frameDecimal;
    QLineEdit* txtAmountDecimalLen;
    QLineEdit* txtMoneyDecimalLen;
    QGroupBox* frameStock;
    QCheckBox* chkAllowFKCJZ;
    QCheckBox* chkAllowZeroKC;
    QCheckBox* chkTHAutoCalcDD;
    QCheckBox* chkAutoBuildLLD;
    QCheckBox* chkPrintExec;
    std::vector<QCheckBox*> chkAutoCKTip; // 0 on 进销存设置, 1 on 操作设置; kept equal
    QGroupBox* frameOrder;
    QCheckBox* chkNeedAudit;
    QCheckBox* chkAuditSame;
    QCheckBox* chkAllowSameMakeOrder;
    QCheckBox* chkOnlySeeMe;
    QCheckBox* chkYYCheck;
    QCheckBox* chkDelState;
    QCheckBox* chkPrintOne;

    // 操作设置
    QGroupBox* frameConsume;
    QComboBox* cmbCK;
    QComboBox* cmbDept;
    QComboBox* cmbDftPriceType;
    QLineEdit* txtZDDays;
    QLineEdit* txtWHDays;
    QCheckBox* chkUseZRDaysLY;
    QCheckBox* chkUseZRDaysWH;
    QCheckBox* chkAutoLog;
    QCheckBox* chkShowSysIcon;
    QGroupBox* frameEnter;
    std::vector<QRadioButton*> optEnter;
    QButtonGroup* grpEnter;
    QCheckBox* chkAllowAppend;
    QCheckBox* chkMergeDeptGroup;

    // 文件设置
    QCheckBox* chkFileSaveDB;
    QCheckBox* chkUseServerShare;
    QLineEdit* txtServerSharePath;
    QGroupBox* frameFilePath;
    vgrid::FlexGrid* grdFilePath;
    QGroupBox* frameFileServer; // hidden; loaded and written back
    std::vector<QRadioButton*> optImgSaveMode;
    QButtonGroup* grpImgSaveMode;
    QLineEdit* txtServerFTP;
    QLineEdit* txtServerHttp;
    QLineEdit* txtFtpUser;
    QLineEdit* txtFtpPwd;
    QComboBox* cmbImgPath;

    // 颜色设置
    QGroupBox* frameColor;
    vgrid::FlexGrid* grdColor;
    QPushButton* cmdSetBackColor;
    QPushButton* cmdResetColor;
    QLabel* lblFontSize;
    QComboBox* cmbFontSize;

    // 版本设置
    QGroupBox* frameVersion;
    std::vector<QRadioButton*> optVersion;
    QButtonGroup* grpVersion;
    QGroupBox* frameConnect;
    QLineEdit* txtServer;
    QLineEdit* txtDBName;
    QLineEdit* txtUserName;
    QLineEdit* txtPwd;
    QPushButton* cmdTest;
    QGroupBox* frameSoftVer; // hidden; loaded and written back
    QLineEdit* txtSoftVerDB;
    QLineEdit* txtSoftVerPath;
    QLineEdit* txtSoftVerUser;
    QLineEdit* txtSoftVerPwd;

    // 打印设置 (kitchen printing, product variants 21 and 22)
    QCheckBox* chkPrintAfter;
    QCheckBox* chkPrintByType;
    std::vector<QComboBox*> cmbPrint;
    QGroupBox* framePrintByType;
    vgrid::FlexGrid* grdPrint;

    // 提醒设置
    QCheckBox* chkShowRemind;
    QCheckBox* chkRemindMinutes;
    QLineEdit* txtRemindMinutes;

    // The page without node: 权限控制 and 部门选项
    QGroupBox* framePerm;
    QCheckBox* chkPrintFlagAuth;
    QCheckBox* chkOnlySeeDept;
    QCheckBox* chkOnlyOperMe;
    QGroupBox* frameDept;
    QCheckBox* chkUseSysGDept;
    QCheckBox* chkUseDftDept;

    // The page of a tree key; -1 for none.
    int PageOf(const QString& key) const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setupUi();
    QWidget* pageInventory();
    QWidget* pageOperation();
    QWidget* pageFiles();
    QWidget* pageColours();
    QWidget* pageVersion();
    QWidget* pageKitchen();
    QWidget* pageRemind();
    QWidget* pageNoNode();
    void buildOptions();

    void InitSetting();
    void buildTree();
    void treeNavigate_NodeClick(QTreeWidgetItem* node);
    void loadFilePaths();
    void loadKitchen();
    void saveKitchen();
    bool SaveSysSetting();
    void cmdApply_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdTest_Click();
    void cmdSetBackColor_Click();
    void cmdResetColor_Click();
    void grdFilePath_CellButtonClick(int row, int col);
    void optVersion_Click();

    std::vector<Option> m_options;
    std::vector<std::pair<QString, QWidget*>> m_pages; // key, page
    bool m_loaded = false;
    bool m_refused = false;
    bool m_fontLoaded = false;
    bool m_kitchenLoaded = false;
};

namespace mdlShell {

// The windows of the system options in the navigation's table (dlgSysSet, dlgSysInfo, frmAbout).
void InstallSysWindows();

} // namespace mdlShell
