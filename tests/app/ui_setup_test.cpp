// What every window shares: Qt's standard texts in Chinese and the program's own icon.
#include "app/app_icon.h"
#include "app/ui_setup.h"
#include "support/wait.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTabWidget>
#include <QTest>
#include <QMdiSubWindow>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>
#include <functional>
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

// Every toolbar's overflow button and every child window's menu take their pictures from the style:
// made once, shared by all of them,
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
    // So are the title bar buttons of the child windows' menus.
    auto menuIcons = [](QMdiSubWindow& w) {
        QList<qint64> keys;
        for (QAction* action : w.systemMenu()->actions())
            if (!action->icon().isNull()) keys << action->icon().cacheKey();
        return keys;
    };
    QMdiSubWindow first, second;
    const QList<qint64> icons = menuIcons(first);
    EXPECT_GE(icons.size(), 3);
    EXPECT_EQ(menuIcons(second), icons);
    ASSERT_TRUE(mdlUiSetup::UseStyle(QStringLiteral("Windows")));
    EXPECT_EQ(mdlUiSetup::StyleName().toLower(), QStringLiteral("windows"));
    EXPECT_FALSE(mdlUiSetup::UseStyle(QStringLiteral("NoSuchStyle")));
    EXPECT_EQ(mdlUiSetup::StyleName().toLower(), QStringLiteral("windows"));
    ASSERT_TRUE(mdlUiSetup::UseStyle(before));
    EXPECT_EQ(mdlUiSetup::StyleName(), before);
}

// Scroll bars are drawn from kept pictures: every look, drawn again, is the base style's drawing
// of that bar to the pixel, and a look that does not cover its place is drawn as it is.
TEST(UiSetup, KeptScrollBarsLookAsTheBaseStyleDrawsThem) {
    const QString before = mdlUiSetup::StyleName();
    for (const QString& styleName : {QStringLiteral("Fusion"), QStringLiteral("Windows")}) {
        SCOPED_TRACE(styleName.toStdString());
        ASSERT_TRUE(mdlUiSetup::UseStyle(styleName));
        std::unique_ptr<QStyle> base(QStyleFactory::create(styleName));
        ASSERT_TRUE(base);
        QPalette translucent = QApplication::palette();
        for (auto role : {QPalette::Button, QPalette::Window, QPalette::Base, QPalette::Dark, QPalette::Mid})
            translucent.setColor(role, QColor(40, 90, 160, 90));
        struct Case {
            Qt::Orientation orientation;
            QSize size;
            int value;
            QStyle::State extra;
            QStyle::SubControls active;
            bool translucent;
        };
        const Case cases[] = {
            {Qt::Vertical, {14, 305}, 0, {}, QStyle::SC_None, false},
            {Qt::Vertical, {14, 305}, 5000, {}, QStyle::SC_None, false},
            {Qt::Horizontal, {556, 14}, 30, {}, QStyle::SC_None, false},
            {Qt::Horizontal, {556, 14}, 30, QStyle::State_MouseOver, QStyle::SC_ScrollBarSlider, false},
            {Qt::Vertical, {16, 120}, 99, QStyle::State_Sunken, QStyle::SC_ScrollBarAddLine, false},
            {Qt::Vertical, {16, 120}, 99, QStyle::State_None, QStyle::SC_None, false}, // disabled
            {Qt::Horizontal, {200, 16}, 0, {}, QStyle::SC_None, true},
        };
        // As a window paints a bar of its own: moved to its place and clipped to itself.
        auto paintAt = [](QSize size, const std::function<void(QPainter&)>& draw) {
            QImage img(size + QSize(20, 20), QImage::Format_RGB32);
            img.fill(QColor(250, 240, 200));
            QPainter p(&img);
            p.translate(7, 5);
            p.setClipRect(QRect(QPoint(0, 0), size));
            draw(p);
            return img;
        };
        std::vector<QImage> looks;
        for (const Case& c : cases) {
            QScrollBar bar(c.orientation);
            bar.resize(c.size);
            QStyleOptionSlider o;
            o.initFrom(&bar);
            o.rect = bar.rect();
            o.orientation = c.orientation;
            o.minimum = 0;
            o.maximum = 10000;
            o.pageStep = 300;
            o.singleStep = 1;
            o.sliderPosition = o.sliderValue = c.value;
            o.state = (c.extra == QStyle::State_None ? QStyle::State_None : QStyle::State_Enabled) |
                      QStyle::State_Active | c.extra |
                      (c.orientation == Qt::Horizontal ? QStyle::State_Horizontal : QStyle::State_None);
            o.subControls = QStyle::SC_All;
            o.activeSubControls = c.active;
            o.palette = c.translucent ? translucent : QApplication::palette();
            const QImage direct = paintAt(c.size, [&](QPainter& p) {
                base->drawComplexControl(QStyle::CC_ScrollBar, &o, &p, &bar);
            });
            // A bar's picture is made when it is first met (a see-through one is left to the base
            // style): each round, before and after the turns that make the later pictures, shows it.
            for (int round = 0; round < 3; ++round) {
                if (round == 2) QCoreApplication::processEvents();
                const QImage kept = paintAt(c.size, [&](QPainter& p) {
                    QApplication::style()->drawComplexControl(QStyle::CC_ScrollBar, &o, &p, &bar);
                });
                EXPECT_EQ(kept, direct) << "case " << (&c - cases) << " round " << round;
            }
            looks.push_back(direct);
        }
        // Each look is its own picture: a moved slider or a hovered one is not served another's.
        EXPECT_NE(looks[0], looks[1]);
        EXPECT_NE(looks[2], looks[3]);
        EXPECT_NE(looks[4], looks[5]);

        // A real scroll bar as a window grabs it, against the same bar drawn by the base style.
        QScrollBar bar(Qt::Horizontal);
        bar.setRange(0, 500);
        bar.setValue(120);
        bar.resize(300, 16);
        const QImage ours = bar.grab().toImage(), again = bar.grab().toImage();
        bar.setStyle(base.get());
        const QImage theirs = bar.grab().toImage();
        EXPECT_EQ(ours, theirs);
        EXPECT_EQ(again, theirs);
        bar.setStyle(nullptr);
    }
    ASSERT_TRUE(mdlUiSetup::UseStyle(before));
}

namespace {
class OpenTabWidget : public QTabWidget {
public:
    using QTabWidget::initStyleOption;
};
} // namespace

// The frames of tab pages are drawn from kept pictures too: the same pixels as the base style's on
// any background under their see-through edges, for every shape and state.
TEST(UiSetup, KeptTabPageFramesLookAsTheBaseStyleDrawsThem) {
    const QString before = mdlUiSetup::StyleName();
    for (const QString& styleName : {QStringLiteral("Fusion"), QStringLiteral("Windows")}) {
        SCOPED_TRACE(styleName.toStdString());
        ASSERT_TRUE(mdlUiSetup::UseStyle(styleName));
        std::unique_ptr<QStyle> base(QStyleFactory::create(styleName));
        ASSERT_TRUE(base);
        struct Case {
            QTabWidget::TabPosition position;
            QSize size;
            bool documentMode;
            bool enabled;
        };
        const Case cases[] = {
            {QTabWidget::North, {572, 347}, false, true}, {QTabWidget::North, {220, 796}, false, true},
            {QTabWidget::South, {300, 200}, false, true}, {QTabWidget::West, {300, 200}, false, false},
            {QTabWidget::North, {300, 200}, true, true},
        };
        // Under the frame: the window's colour, a dark one, and a gradient that differs at every pixel.
        auto background = [](int kind, QSize size) {
            QImage img(size + QSize(12, 12), QImage::Format_RGB32);
            QPainter p(&img);
            if (kind == 0) p.fillRect(img.rect(), QApplication::palette().window());
            if (kind == 1) p.fillRect(img.rect(), QColor(30, 40, 60));
            if (kind == 2) {
                QLinearGradient g(0, 0, img.width(), img.height());
                g.setColorAt(0, QColor(255, 0, 0));
                g.setColorAt(1, QColor(0, 60, 255));
                p.fillRect(img.rect(), g);
            }
            return img;
        };
        std::vector<QImage> looks;
        for (const Case& c : cases) {
            OpenTabWidget tabs;
            tabs.addTab(new QWidget, QStringLiteral("属性"));
            tabs.addTab(new QWidget, QStringLiteral("备注"));
            tabs.setTabPosition(c.position);
            tabs.setDocumentMode(c.documentMode);
            tabs.setEnabled(c.enabled);
            tabs.resize(c.size);
            QStyleOptionTabWidgetFrame o;
            tabs.initStyleOption(&o);
            o.rect = QRect(QPoint(0, 26), c.size - QSize(0, 26));
            for (int kind = 0; kind < 3; ++kind) {
                auto paint = [&](QStyle* style) {
                    QImage img = background(kind, c.size);
                    QPainter p(&img);
                    p.translate(6, 6);
                    style->drawPrimitive(QStyle::PE_FrameTabWidget, &o, &p, &tabs);
                    return img;
                };
                const QImage direct = paint(base.get());
                // Drawn by the base style (a band of lines at a time) until the picture is made in
                // later turns, a band a turn; then from the picture.
                for (int round = 0; round < 3; ++round) {
                    if (round == 2) {
                        EXPECT_TRUE(kind > 0 || mdlUiSetup::StylePicturesPending());
                        EXPECT_TRUE(QTest::qWaitFor([] { return !mdlUiSetup::StylePicturesPending(); },
                                                    vrtest::kWaitMs));
                    }
                    EXPECT_EQ(paint(QApplication::style()), direct)
                        << "case " << (&c - cases) << " background " << kind << " round " << round;
                }
                if (kind == 0) looks.push_back(direct);
            }
        }
        EXPECT_NE(looks[2], looks[3]); // another shape and state is another picture
    }
    ASSERT_TRUE(mdlUiSetup::UseStyle(before));
}

// A dialog owned by the main window but opened from another window (a list beside it) is shown
// over that window, and that window is in front again once the dialog closes; a dialog opened
// from the main window leaves it active as before.
TEST(UiSetup, AWindowIsBackInFrontWhenADialogItOpenedCloses) {
    mdlUiSetup::SetUpApplication();
    QWidget main;
    main.setWindowTitle(QStringLiteral("main"));
    main.show();
    QWidget list;
    list.setWindowTitle(QStringLiteral("list"));
    list.show();
    for (QWidget* opener : {&list, &main}) {
        SCOPED_TRACE(opener->windowTitle().toStdString());
        opener->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == opener; }, vrtest::kWaitMs));
        QDialog dialog(&main);
        QWindow* over = nullptr;
        QTimer::singleShot(20, &dialog, [&] {
            over = dialog.windowHandle() ? dialog.windowHandle()->transientParent() : nullptr;
            dialog.accept();
        });
        dialog.exec();
        EXPECT_EQ(over, opener->windowHandle());
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == opener; }, vrtest::kWaitMs));
        QTest::qWait(20);
        EXPECT_EQ(QApplication::activeWindow(), opener) << "and it stays in front";
    }
}
