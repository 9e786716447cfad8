// Skins and the appearance dialog: the saved skin loaded at start, the dialog's choices applied and
// saved, the command bars' look.
#include "shell_fixture.h"

#include "core/settings_store.h"
#include "shell/frm_option.h"
#include "shell/skins.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

using apptest::AppFolder;
using shelltest::SetRights;

namespace {

struct SkinFolder : AppFolder {
    SkinFolder() {
        mdlSystem::SetProductRoot(dir.path()); // the settings reload makes its folders here
        QDir(bin).mkpath(QStringLiteral("Skin"));
        write(QStringLiteral("a_classic.qss"),
              "/* schemes: Blue/NormalSize Olive/LargeSize Olive/NormalSize */\nQWidget{background:@light@}");
        write(QStringLiteral("b_plain.qss"), "QPushButton{color:@dark@}");
    }
    ~SkinFolder() {
        mdlSkin::LoadSkin(nullptr, QString());
        mdlSystem::SetProductRoot(QString());
    }
    void write(const QString& name, const char* text) {
        QFile f(QDir(bin).filePath(QStringLiteral("Skin/") + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
};

} // namespace

TEST(Skins, TheSavedSkinIsLoadedOnlyWhenItsSchemeIsThere) {
    struct Case {
        int type;
        int file;
        const char* colour;
        const char* size;
        const char* loaded; // display name, empty: no skin
    } cases[] = {
        {0, 0, "Olive", "LargeSize", "a_classic"}, {0, 1, "Blue", "NormalSize", "b_plain"},
        {0, 1, "Olive", "NormalSize", ""}, // the scheme is not in that skin
        {0, 5, "Blue", "NormalSize", ""},  // beyond the list
        {2, 0, "Blue", "NormalSize", ""},  // no skin
        {7, 0, "Blue", "NormalSize", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loaded);
        SkinFolder folder;
        gSettings.SkinType = c.type;
        gSettings.SkinFile = c.file;
        gSettings.SkinColor = QString::fromLatin1(c.colour);
        gSettings.SkinFontSize = QString::fromLatin1(c.size);
        frmMain w;
        EXPECT_EQ(mdlSkin::LoadedSkin(), QString::fromLatin1(c.loaded));
        if (*c.loaded) {
            EXPECT_FALSE(qApp->styleSheet().contains(QLatin1Char('@')));
            EXPECT_FALSE(qApp->styleSheet().isEmpty());
        } else {
            EXPECT_TRUE(qApp->styleSheet().isEmpty());
        }
        if (c.type == 7) {
            EXPECT_EQ(gSettings.SkinType, 2);
        }
    }
    // Without a Skin folder: no skin, no message.
    AppFolder bare;
    gSettings.SkinType = 0;
    frmMain w;
    EXPECT_TRUE(mdlSkin::LoadedSkin().isEmpty());
    EXPECT_EQ(bare.boxes.Count(), 0);
    // The system's styles, each by a Chinese name.
    const std::vector<mdlSkin::SkinInfo> styles = mdlSkin::EnumerateSkinDirectory(1);
    EXPECT_FALSE(styles.empty());
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    for (const mdlSkin::SkinInfo& s : styles)
        EXPECT_FALSE(s.displayName.contains(latin)) << s.displayName.toStdString();
    EXPECT_EQ(mdlSkin::StyleDisplayName(QStringLiteral("Fusion"), 1), QStringLiteral("现代风格"));
    EXPECT_EQ(mdlSkin::StyleDisplayName(QStringLiteral("Unknown"), 3), QStringLiteral("系统风格3"));
}

TEST(Skins, TheDialogShowsSavesAndAppliesTheChoices) {
    SkinFolder folder;
    gSettings.SkinType = 0;
    gSettings.SkinFile = 0;
    gSettings.SkinColor = QStringLiteral("Olive");
    gSettings.SkinFontSize = QStringLiteral("LargeSize");
    gSettings.SysFontSize = QStringLiteral("MiddleSize");
    gSettings.VisualTheme = 2;
    SetRights(true, {});
    frmMain w;
    w.ExecuteCommand(1093);
    auto* dlg = w.findChild<frmOption*>(QStringLiteral("frmOption"));
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(dlg->optLocalSkins->isChecked());
    EXPECT_EQ(dlg->lstSkins->count(), 2);
    EXPECT_EQ(dlg->lstSkins->currentRow(), 0);
    // The first scheme's names are shown, not the saved ones.
    EXPECT_EQ(dlg->cboColorScheme->currentData().toString(), QStringLiteral("Blue"));
    EXPECT_EQ(dlg->cboColorScheme->currentText(), QStringLiteral("Blue"));
    EXPECT_EQ(dlg->cboColorScheme->count(), 2);
    EXPECT_EQ(dlg->cboFontSize->count(), 2);
    EXPECT_EQ(dlg->cmbFontSize->currentData().toString(), QStringLiteral("MiddleSize"));
    EXPECT_EQ(dlg->cmbFontSize->currentText(), QStringLiteral("MiddleSize"));
    EXPECT_EQ(dlg->optCommandBarTheme[4]->text(), QStringLiteral("Whidbey"));
    EXPECT_EQ(dlg->chkApplyMetrics->text(), QStringLiteral("Apply Metrics"));
    EXPECT_TRUE(dlg->optCommandBarTheme[2]->isChecked());
    EXPECT_EQ(w.menuBar()->styleSheet(), mdlSkin::CommandBarsStyleSheet(2, 6));

    QTest::mouseClick(dlg->cmdOK, Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(mdlReg::GetRegSetting("SkinType").toInt(), 0);
    EXPECT_EQ(mdlReg::GetRegSetting("SkinFile").toInt(), 0);
    EXPECT_EQ(mdlReg::GetRegSetting("SkinColor").toString(), QStringLiteral("Blue"));
    EXPECT_EQ(mdlReg::GetRegSetting("SkinFontSize").toString(), QStringLiteral("NormalSize"));
    EXPECT_EQ(mdlReg::GetRegSetting("SysFontSize").toString(), QStringLiteral("MiddleSize"));
    EXPECT_EQ(mdlReg::GetRegSetting("SkinOption2").toInt(), 1);
    EXPECT_EQ(mdlReg::GetRegSetting("VisualTheme").toInt(), 2);
    EXPECT_EQ(mdlSkin::LoadedSkin(), QStringLiteral("a_classic"));
    EXPECT_EQ(mdlSkin::LoadedDefinition(), QStringLiteral("Blue/NormalSize"));

    // No skin: gone at once, the list position kept (-1 with an empty list).
    w.ExecuteCommand(1093);
    dlg->optSkinType->click();
    dlg->chkSaveToolBar->setChecked(true);
    QTest::mouseClick(dlg->cmdApply, Qt::LeftButton);
    EXPECT_TRUE(mdlSkin::LoadedSkin().isEmpty());
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_EQ(mdlReg::GetRegSetting("SkinType").toInt(), 2);
    EXPECT_EQ(mdlReg::GetRegSetting("SkinFile").toInt(), -1);
    EXPECT_EQ(mdlReg::GetRegSetting("SkinSaveToolBar").toInt(), 1);

    // A theme clicked and cancelled stays on the bars but is not saved.
    dlg->optCommandBarTheme[4]->click();
    EXPECT_EQ(w.menuBar()->styleSheet(), mdlSkin::CommandBarsStyleSheet(4, 6));
    QTest::mouseClick(dlg->cmdCancel, Qt::LeftButton);
    EXPECT_EQ(mdlReg::GetRegSetting("VisualTheme").toInt(), 2);
    EXPECT_EQ(w.menuBar()->styleSheet(), mdlSkin::CommandBarsStyleSheet(4, 6));
    // The colour variants switch to the "Office 2003" look in their colour.
    w.ExecuteCommand(1093);
    dlg->optOlive->click();
    EXPECT_EQ(w.menuBar()->styleSheet(), mdlSkin::CommandBarsStyleSheet(2, 2));
    dlg->close();
    gPermCache.reset();
}

// The size class chosen in the appearance dialog reaches the menus of the next main window: the menu
// bar's entries and the items of the first pop-up (the one the bar finds for their shared id), not
// the window already open.
TEST(Skins, TheFontSizeClassReachesTheMenusOfTheNextMainWindow) {
    SkinFolder folder;
    // Placements in the configuration database's table, as start-up hands them over.
    vrtest::TempDatabase cfg(vdb::Engine::SQLite, QStringLiteral("vrcfg"));
    ASSERT_TRUE(cfg.ok()) << cfg.error.toStdString();
    mdlReg::SetRegDB(cfg.conn);
    gSettings.SysFontSize = QStringLiteral("NormalSize");
    SetRights(true, {});
    frmMain w;
    const auto menuEntry = [](frmMain& m, int i) { return m.menuBar()->actions().value(i); };
    ASSERT_TRUE(menuEntry(w, 0));
    const int design = menuEntry(w, 0)->font().pointSize();
    ASSERT_NE(design, 13);
    CommandBarControl* skins = w.CmdBars->ActiveMenuBar()->Item(3)->SubBar()->FindControl(1093);
    ASSERT_TRUE(skins && skins->Action());
    skins->Action()->trigger();
    auto* dlg = w.findChild<frmOption*>(QStringLiteral("frmOption"));
    ASSERT_TRUE(dlg && dlg->isVisible());
    const int large = dlg->cmbFontSize->findData(QStringLiteral("LargeSize"));
    ASSERT_GE(large, 0);
    dlg->cmbFontSize->setCurrentIndex(large);
    QTest::mouseClick(dlg->cmdOK, Qt::LeftButton);
    EXPECT_EQ(mdlReg::GetRegSetting("SysFontSize").toString(), QStringLiteral("LargeSize"));

    frmMain next;
    const QList<QAction*> entries = next.menuBar()->actions();
    ASSERT_GE(entries.size(), 3);
    for (QAction* entry : entries)
        EXPECT_EQ(entry->font().pointSize(), 13) << entry->text().toStdString();
    QMenu* file = entries[0]->menu();
    ASSERT_TRUE(file);
    int items = 0;
    for (QAction* a : file->actions()) {
        if (a->isSeparator()) continue;
        ++items;
        EXPECT_EQ(a->font().pointSize(), 13) << a->text().toStdString();
    }
    EXPECT_GT(items, 3);
    EXPECT_EQ(menuEntry(w, 0)->font().pointSize(), design);
    dlg->close();
    gSettings.SysFontSize = QStringLiteral("NormalSize");
    gPermCache.reset();
}
