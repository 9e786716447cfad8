/*
 * Builds the dialog's controls in code and carries the choices between them, gSettings, mdlSkin
 * and the stored settings. The constructor creates and wires the widgets; Init has to follow to
 * put the saved choices on screen. Picking a skin source fills m_skins and the list in the same
 * order, so a list row is an index into m_skins, and picking a row fills the colour and font-size
 * boxes. Theme buttons and skin option boxes act at once, while SaveSysSetting, behind both Apply
 * and OK, loads the skin and writes the keys.
 */
#include "frm_option.h"

#include "frm_main.h"

#include "app/user_settings.h"
#include "app/window_placement.h"
#include "core/settings_store.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// An entry shown by the setting's own name, which it also keeps as its data.
void addNamed(QComboBox& box, const QString& name) {
    // The data copy is what findData and currentData work on when entries are looked up, applied
    // and saved.
    box.addItem(name, name);
}

} // namespace

// The main window is also the Qt parent, so it deletes the dialog with itself. A null main is
// tolerated: the theme calls then do nothing.
frmOption::frmOption(frmMain* main) : QDialog(main), m_main(main) {
    setupUi();
}

void frmOption::setupUi() {
    setObjectName(QStringLiteral("frmOption"));
    setWindowTitle(QStringLiteral("界面方案"));
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    // These three exclude each other without a button group because they are the radio buttons
    // placed directly under the dialog; the theme and colour buttons have frmThemes as parent.
    optSkinType = new QRadioButton(QStringLiteral("无皮肤"), this);
    optLocalSkins = new QRadioButton(QStringLiteral("本地皮肤"), this);
    optSystemSkins = new QRadioButton(QStringLiteral("系统皮肤"), this);
    named(optSkinType, "optSkinType");
    named(optLocalSkins, "optLocalSkins");
    named(optSystemSkins, "optSystemSkins");
    optSkinType->setChecked(true);
    lstSkins = new QListWidget(this);
    named(lstSkins, "lstSkins");
    lblColorScheme = new QLabel(QStringLiteral("颜色设置:"), this);
    cboColorScheme = new QComboBox(this);
    named(cboColorScheme, "cboColorScheme");
    lblFontSize = new QLabel(QStringLiteral("字体:"), this);
    cboFontSize = new QComboBox(this);
    named(cboFontSize, "cboFontSize");

    frmOptions = new QGroupBox(QStringLiteral("皮肤选项"), this);
    named(frmOptions, "frmOptions");
    chkApplyColors = new QCheckBox(QStringLiteral("Apply Colors"), frmOptions);
    chkApplyMetrics = new QCheckBox(QStringLiteral("Apply Metrics"), frmOptions);
    chkApplyFrameSkin = new QCheckBox(QStringLiteral("Apply Frame Skin"), frmOptions);
    named(chkApplyColors, "chkApplyColors");
    named(chkApplyMetrics, "chkApplyMetrics");
    named(chkApplyFrameSkin, "chkApplyFrameSkin");
    // Ticked before the toggled signals are connected, so these defaults do not run setOption.
    for (QCheckBox* c : {chkApplyColors, chkApplyMetrics, chkApplyFrameSkin})
        c->setChecked(true);
    auto* optionsLayout = new QVBoxLayout(frmOptions);
    optionsLayout->addWidget(chkApplyColors);
    optionsLayout->addWidget(chkApplyMetrics);
    optionsLayout->addWidget(chkApplyFrameSkin);

    frmThemes = new QGroupBox(QStringLiteral("CommandBars 外观"), this);
    named(frmThemes, "frmThemes");
    // Themes and colours share the parent frmThemes, so without a group for each, Qt would treat
    // all eight buttons as one exclusive set and a colour would uncheck the theme.
    auto* themes = new QButtonGroup(this);
    auto* themeLayout = new QGridLayout(frmThemes);
    const char16_t* themeNames[] = {u"Office 2000", u"Office XP", u"Office 2003", u"Native WinXP", u"Whidbey"};
    // The index is button id, grid row and theme number at once, so the order of themeNames must
    // stay in step with the stored VisualTheme values. A click changes gSettings and the main
    // window immediately, without waiting for Apply.
    for (int i = 0; i < 5; ++i) {
        auto* b = new QRadioButton(QString::fromUtf16(themeNames[i]), frmThemes);
        b->setObjectName(QStringLiteral("optCommandBarTheme%1").arg(i));
        themes->addButton(b, i);
        optCommandBarTheme.push_back(b);
        themeLayout->addWidget(b, i, 0);
        connect(b, &QRadioButton::clicked, this, [this, i] {
            gSettings.VisualTheme = i;
            ApplyTheme(i);
        });
    }
    optBlue = new QRadioButton(QStringLiteral("Blue"), frmThemes);
    optOlive = new QRadioButton(QStringLiteral("Olive"), frmThemes);
    optMetallic = new QRadioButton(QStringLiteral("Metallic"), frmThemes);
    named(optBlue, "optBlue");
    named(optOlive, "optOlive");
    named(optMetallic, "optMetallic");
    auto* colours = new QButtonGroup(this);
    int colourTheme = 1;
    // Colours are numbered from 1 and sit one row lower than their number: Olive is 2 and lands in
    // row 3, so Blue starts beside theme 2, the one a colour click switches to. The lambda copies
    // the number, so the increment below does not alter earlier buttons.
    for (QRadioButton* b : {optBlue, optOlive, optMetallic}) {
        colours->addButton(b, colourTheme);
        themeLayout->addWidget(b, colourTheme + 1, 1);
        connect(b, &QRadioButton::clicked, this, [this, colourTheme] {
            SetColorSystemTheme(colourTheme);
            if (m_main) m_main->SetVisualTheme(2);
        });
        ++colourTheme;
    }
    // Not to be confused with cboFontSize: this box holds SysFontSize and has three fixed entries,
    // while cboFontSize lists the sizes offered by the chosen skin.
    cmbFontSize = new QComboBox(this);
    named(cmbFontSize, "cmbFontSize");
    chkSaveToolBar = new QCheckBox(QStringLiteral("允许工具栏自定义保存"), this);
    named(chkSaveToolBar, "chkSaveToolBar");
    Label1 = new QLabel(
        QStringLiteral(
            "说明：如果是64位操作系统要选择皮肤的话，请选择exe 右键属性兼容性设置禁用视觉元素禁用桌面主题"),
        this);
    named(Label1, "Label1");
    Label1->setWordWrap(true);
    cmdApply = new QPushButton(QStringLiteral("应用(&A)"), this);
    cmdOK = new QPushButton(QStringLiteral("确  定"), this);
    cmdCancel = new QPushButton(QStringLiteral("取  消"), this);
    named(cmdApply, "cmdApply");
    named(cmdOK, "cmdOK");
    named(cmdCancel, "cmdCancel");

    auto* grid = new QGridLayout(this);
    auto* sources = new QHBoxLayout;
    sources->addWidget(optSkinType);
    sources->addWidget(optLocalSkins);
    sources->addWidget(optSystemSkins);
    grid->addLayout(sources, 0, 0, 1, 2);
    grid->addWidget(lstSkins, 1, 0, 4, 1);
    auto* schemeRow = new QHBoxLayout;
    schemeRow->addWidget(lblColorScheme);
    schemeRow->addWidget(cboColorScheme, 1);
    schemeRow->addWidget(lblFontSize);
    schemeRow->addWidget(cboFontSize, 1);
    grid->addLayout(schemeRow, 5, 0);
    grid->addWidget(frmOptions, 1, 1);
    grid->addWidget(frmThemes, 2, 1);
    grid->addWidget(cmbFontSize, 3, 1);
    grid->addWidget(chkSaveToolBar, 4, 1);
    grid->addWidget(Label1, 6, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdApply);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    grid->addLayout(buttons, 7, 0, 1, 2);

    // clicked is emitted for user clicks but not for setChecked, which is why Init calls fillSkins
    // itself after checking a source.
    connect(optSkinType, &QRadioButton::clicked, this, [this] { fillSkins(2); });
    connect(optLocalSkins, &QRadioButton::clicked, this, [this] { fillSkins(0); });
    connect(optSystemSkins, &QRadioButton::clicked, this, [this] { fillSkins(1); });
    connect(lstSkins, &QListWidget::currentRowChanged, this, [this] { skinChosen(); });
    connect(chkApplyColors, &QCheckBox::toggled, this, [this](bool on) { setOption(4, on); });
    connect(chkApplyFrameSkin, &QCheckBox::toggled, this, [this](bool on) { setOption(2, on); });
    // Without metrics the skin's font size cannot be changed, but its current entry still takes
    // part in finding the scheme in ApplySkinEx.
    connect(chkApplyMetrics, &QCheckBox::toggled, this, [this](bool on) {
        setOption(1, on);
        cboFontSize->setEnabled(on);
    });
    connect(cmdApply, &QPushButton::clicked, this, [this] { SaveSysSetting(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        SaveSysSetting();
        accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Changes one bit of mdlSkin's option mask and keeps the others: with a mask of 7, switching bit 2
// off gives 5, and switching it on again gives 7. The bit argument is a mask value, not a
// position.
void frmOption::setOption(int bit, bool on) {
    const int opts = mdlSkin::ApplyOptions();
    mdlSkin::SetApplyOptions(on ? (opts | bit) : (opts & ~bit));
}

// An out-of-range theme checks no button and applies nothing. The cmbFontSize entries are cleared
// before filling, so a repeated call adds no duplicates.
void frmOption::Init() {
    const int theme = gSettings.VisualTheme;
    if (theme >= 0 && theme < int(optCommandBarTheme.size())) {
        optCommandBarTheme[size_t(theme)]->setChecked(true);
        ApplyTheme(theme);
    }
    mdlReg::LoadFormPos(*this);
    const int type = gSettings.SkinType;
    (type == 0 ? optLocalSkins : type == 1 ? optSystemSkins : optSkinType)->setChecked(true);
    // Any type other than 0 or 1 means no skin. The list must be filled before the saved row is
    // tested against its count; selecting that row then fires skinChosen, which fills the scheme
    // boxes.
    fillSkins(type == 0 || type == 1 ? type : 2);
    if (gSettings.SkinFile >= 0 && gSettings.SkinFile < lstSkins->count())
        lstSkins->setCurrentRow(gSettings.SkinFile);
    chkSaveToolBar->setChecked(gSettings.SkinSaveToolBar == 1);
    cmbFontSize->clear();
    for (const char* size : {"NormalSize", "MiddleSize", "LargeSize"})
        addNamed(*cmbFontSize, QString::fromLatin1(size));
    // An unknown or missing saved size falls back to the first entry, NormalSize.
    const int at = cmbFontSize->findData(gSettings.SysFontSize);
    cmbFontSize->setCurrentIndex(at >= 0 ? at : 0);
}

// Rebuilds the list for source 0 (local), 1 (system) or 2 (none, which leaves it empty). Signals
// stay blocked so that skinChosen cannot run while the list and m_skins are out of step; for that
// reason the scheme boxes are cleared here too.
void frmOption::fillSkins(int skinType) {
    lstSkins->blockSignals(true);
    lstSkins->clear();
    cboColorScheme->clear();
    cboFontSize->clear();
    m_skins = skinType == 2 ? std::vector<mdlSkin::SkinInfo>{} : mdlSkin::EnumerateSkinDirectory(skinType);
    for (const auto& s : m_skins)
        lstSkins->addItem(s.displayName);
    // No skin is preselected, so the scheme boxes stay empty until a row is chosen.
    lstSkins->setCurrentRow(-1);
    lstSkins->blockSignals(false);
}

// Clearing comes before the row check, so losing the selection also empties both boxes.
void frmOption::skinChosen() {
    cboColorScheme->clear();
    cboFontSize->clear();
    const int row = lstSkins->currentRow();
    if (row < 0 || row >= int(m_skins.size())) return;
    for (const auto& scheme : m_skins[size_t(row)].schemes)
        AddIniFile(scheme);
    cboColorScheme->setCurrentIndex(0);
    cboFontSize->setCurrentIndex(0);
}

// Splits a scheme into its two parts and adds each once. Blue/NormalSize, Blue/LargeSize and
// Silver/NormalSize give two colours and two sizes, so the boxes can also form Silver/LargeSize, a
// pair with no scheme behind it.
void frmOption::AddIniFile(const mdlSkin::ColorScheme& scheme) {
    if (cboColorScheme->findData(scheme.colorName) < 0) addNamed(*cboColorScheme, scheme.colorName);
    if (cboFontSize->findData(scheme.fontSizeName) < 0) addNamed(*cboFontSize, scheme.fontSizeName);
}

void frmOption::SetColorSystemTheme(int theme) {
    if (m_main) m_main->SetColorSystemTheme(theme);
}

// The accepted range matches the five theme buttons and must grow with them. The colour theme is
// set before the visual theme, the same order as in the colour buttons' handler.
void frmOption::ApplyTheme(int index) {
    if (index < 0 || index > 4) return;
    SetColorSystemTheme(6);
    if (m_main) m_main->SetVisualTheme(index);
}

// Loads what the controls show, not what is stored. With a skin source selected but no row, colour
// or size, it returns and leaves the current skin alone.
void frmOption::ApplySkinEx() {
    if (optSkinType->isChecked()) {
        mdlSkin::LoadSkin(nullptr, QString());
        return;
    }
    const int row = lstSkins->currentRow();
    const QString fontSize = cboFontSize->currentData().toString();
    const QString colour = cboColorScheme->currentData().toString();
    if (row < 0 || row >= int(m_skins.size()) || fontSize.isEmpty() || colour.isEmpty()) return;
    const mdlSkin::SkinInfo& skin = m_skins[size_t(row)];
    // If several schemes match, the last one wins. If none does, the definition stays empty and
    // LoadSkin gets a null skin, just as for the no-skin choice.
    QString definition;
    for (const auto& s : skin.schemes)
        if (s.fontSizeName == fontSize && s.colorName == colour) definition = s.definition;
    mdlSkin::LoadSkin(definition.isEmpty() ? nullptr : &skin, definition);
    ApplyTheme(gSettings.VisualTheme);
}

// An early return from ApplySkinEx does not stop the saving: the keys are written even when no
// skin could be loaded.
void frmOption::SaveSysSetting() {
    ApplySkinEx();
    using mdlReg::SaveRegSetting;
    SaveRegSetting(QStringLiteral("SkinType"), optLocalSkins->isChecked()    ? 0
                                               : optSystemSkins->isChecked() ? 1
                                                                             : 2);
    // The row is -1 when nothing is selected; Init's range check ignores such a value.
    SaveRegSetting(QStringLiteral("SkinFile"), lstSkins->currentRow());
    SaveRegSetting(QStringLiteral("SkinColor"), cboColorScheme->currentData().toString());
    SaveRegSetting(QStringLiteral("SkinFontSize"), cboFontSize->currentData().toString());
    SaveRegSetting(QStringLiteral("SysFontSize"), cmbFontSize->currentData().toString());
    // The digit in the key is not the bit given to setOption: SkinOption0 goes with bit 2,
    // SkinOption1 with bit 1 and SkinOption2 with bit 4.
    SaveRegSetting(QStringLiteral("SkinOption0"), chkApplyFrameSkin->isChecked() ? 1 : 0);
    SaveRegSetting(QStringLiteral("SkinOption1"), chkApplyMetrics->isChecked() ? 1 : 0);
    SaveRegSetting(QStringLiteral("SkinOption2"), chkApplyColors->isChecked() ? 1 : 0);
    SaveRegSetting(QStringLiteral("SkinSaveToolBar"), chkSaveToolBar->isChecked() ? 1 : 0);
    // With no theme button checked, 0 is stored, the number of the first button.
    int theme = 0;
    for (size_t i = 0; i < optCommandBarTheme.size(); ++i)
        if (optCommandBarTheme[i]->isChecked()) theme = int(i);
    SaveRegSetting(QStringLiteral("VisualTheme"), theme);
    // Has to stay after the last write, so that it runs with the complete new set of keys stored.
    mdlSystem::LoadSysSetting();
}

// accept and reject both end here, so the window position is kept after Cancel as well as after
// OK.
void frmOption::done(int r) {
    mdlReg::SaveFormPos(*this);
    QDialog::done(r);
}
