#pragma once
// The appearance dialog ("界面方案"): skin source, skin, colour scheme and font size, the font-size
// class of the program's own windows, the skin options, the command bars' look and whether the
// toolbar layout comes back at the next start.
#include "shell/skins.h"

#include <QDialog>
#include <vector>

class frmMain;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

class frmOption : public QDialog {
    Q_OBJECT
public:
    explicit frmOption(frmMain* main);

    // Shows the saved choices; opening applies the saved command-bar look.
    void Init();

    void ApplyTheme(int index);
    void SetColorSystemTheme(int theme);
    void ApplySkinEx();
    void SaveSysSetting();
    void AddIniFile(const mdlSkin::ColorScheme& scheme);

    QRadioButton* optSkinType;
    QRadioButton* optLocalSkins;
    QRadioButton* optSystemSkins;
    QListWidget* lstSkins;
    QLabel* lblColorScheme;
    QComboBox* cboColorScheme;
    QLabel* lblFontSize;
    QComboBox* cboFontSize;
    QGroupBox* frmOptions;
    QCheckBox* chkApplyColors;
    QCheckBox* chkApplyMetrics;
    QCheckBox* chkApplyFrameSkin;
    QGroupBox* frmThemes;
    std::vector<QRadioButton*> optCommandBarTheme;
    QRadioButton* optBlue;
    QRadioButton* optOlive;
    QRadioButton* optMetallic;
    QComboBox* cmbFontSize;
    QCheckBox* chkSaveToolBar;
    QLabel* Label1;
    QPushButton* cmdApply;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    void done(int r) override;

private:
    void setupUi();
    void fillSkins(int skinType);
    void skinChosen();
    void setOption(int bit, bool on);

    frmMain* m_main;
    std::vector<mdlSkin::SkinInfo> m_skins;
};
