// What every window shares: Qt's standard texts in Chinese and the program's own icon.
#include "app/app_icon.h"
#include "app/ui_setup.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

TEST(UiSetup, StandardDialogsAndTextBoxesSpeakChinese) {
    ASSERT_TRUE(mdlUiSetup::InstallQtTranslations());
    EXPECT_TRUE(mdlUiSetup::InstallQtTranslations()); // once is enough; a second call changes nothing
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Open |
                         QDialogButtonBox::Save);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    EXPECT_EQ(box.button(QDialogButtonBox::Open)->text(), QStringLiteral("打开"));
    EXPECT_EQ(box.button(QDialogButtonBox::Save)->text(), QStringLiteral("保存"));
    // The context menu of a text box.
    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList items;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) items << a->text();
    EXPECT_TRUE(items.filter(QStringLiteral("全选")).size() == 1) << items.join(u'|').toStdString();
    EXPECT_TRUE(items.filter(QStringLiteral("粘贴")).size() == 1) << items.join(u'|').toStdString();
}

TEST(UiSetup, TheProgramHasAnIconOfItsOwn) {
    const QImage big = mdlIcon::DrawAppIcon(64);
    ASSERT_EQ(big.size(), QSize(64, 64));
    // A tile with transparent corners and the gear in white in the middle band.
    EXPECT_EQ(qAlpha(big.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(big.pixel(32, 6)), 255);
    EXPECT_GT(qBlue(big.pixel(32, 6)), qRed(big.pixel(32, 6)));
    EXPECT_EQ(big.pixelColor(32, 12).lightness() > 230, true);
    const QIcon icon = mdlUiSetup::AppIcon();
    EXPECT_GE(icon.availableSizes().size(), 5);
    for (int side : {16, 32, 40, 256}) {
        const QImage drawn = icon.pixmap(side).toImage();
        EXPECT_EQ(drawn.size(), QSize(side, side));
        EXPECT_EQ(qAlpha(drawn.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(drawn.pixel(side / 2, side / 2)), 255);
    }
    mdlUiSetup::SetUpApplication();
    QDialog d;
    EXPECT_FALSE(d.windowIcon().isNull());
    EXPECT_EQ(d.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
}

// Started with LANG=C (a virtual display, a service): the calendars, dates and Qt's own dialogs
// still speak Chinese.
TEST(UiSetup, CalendarsAndFileDialogsSpeakChineseWhateverTheEnvironment) {
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    mdlUiSetup::SetUpApplication();
    EXPECT_EQ(QLocale().name(), QStringLiteral("zh_CN"));
    QCalendarWidget calendar;
    EXPECT_EQ(calendar.locale().monthName(5), QStringLiteral("五月"));
    EXPECT_EQ(calendar.locale().dayName(1), QStringLiteral("星期一"));
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs));
    QFileDialog dialog;
    auto* nameLabel = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    ASSERT_TRUE(nameLabel);
    EXPECT_TRUE(nameLabel->text().contains(QStringLiteral("文件"))) << nameLabel->text().toStdString();
    QLocale::setDefault(before);
}

// Every toolbar's overflow button takes its picture from the style: made once, shared by all of them,
// and the style keeps its name and can be changed by name (a skin does).
TEST(UiSetup, ToolbarsShareTheOverflowPictureOfTheStyle) {
    const QString before = mdlUiSetup::StyleName();
    ASSERT_TRUE(mdlUiSetup::UseStyle());
    EXPECT_EQ(mdlUiSetup::StyleName(), before);
    auto overflowIcon = [](QToolBar& bar) {
        auto* b = bar.findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        return b ? b->icon() : QIcon();
    };
    QToolBar one, two;
    const QIcon a = overflowIcon(one), b = overflowIcon(two);
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a.cacheKey(), b.cacheKey());
    ASSERT_TRUE(mdlUiSetup::UseStyle(QStringLiteral("Windows")));
    EXPECT_EQ(mdlUiSetup::StyleName().toLower(), QStringLiteral("windows"));
    EXPECT_FALSE(mdlUiSetup::UseStyle(QStringLiteral("NoSuchStyle")));
    EXPECT_EQ(mdlUiSetup::StyleName().toLower(), QStringLiteral("windows"));
    ASSERT_TRUE(mdlUiSetup::UseStyle(before));
    EXPECT_EQ(mdlUiSetup::StyleName(), before);
}
