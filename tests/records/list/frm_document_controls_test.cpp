// The list window's smaller controls as a user meets them: picked values handed back by a picker,
// the page-size box, Enter in the value box, the sum row's scrolling and the web page's refresh.
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_widgets.h"
#include "records/list/search_fixture.h"
#include "shell/extern_programs.h"
#include "support/desktop_spy.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QUrl>
#include <climits>

namespace {

class FrmDocumentControlsTest : public listtest::SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(rows());
    }
    // The answer of a picker, called by name as the pickers call it.
    static void pick(frmDocument& w, const char* field, const char* text) {
        w.mstrPickField = QString::fromLatin1(field);
        ASSERT_TRUE(QMetaObject::invokeMethod(&w, "SetControlText", Q_ARG(QString, QStringLiteral("C1")),
                                              Q_ARG(QString, QString::fromUtf8(text)), Q_ARG(int, 7)));
    }
};

TEST_P(FrmDocumentControlsTest, PickedValuesComeBackFromThePickers) {
    ASSERT_TRUE(conn().Execute(QStringLiteral(
        "Insert Into Equip_IOM (ID, Code, ProjName) Values (1, 'C1', 'O''Neil 厂房'), (2, 'C2', '二期')")));
    ASSERT_TRUE(conn().Execute(
        QStringLiteral("Insert Into Equip_IOD (ID, PID, ObjID) Values (1, 1, 2), (2, 1, 5), (3, 2, 6)")));
    auto w = openMain();
    ASSERT_EQ(listed(*w), (QList<qint64>{1, 2, 3, 4, 5, 6}));
    w->TabNav->setCurrentIndex(1); // the search fields (the second form has none)
    ControlItem* dept = nullptr;
    if (listtest::OnSecondForm()) {
        EXPECT_FALSE(w->SearchItems());
    } else {
        ASSERT_TRUE(w->SearchItems());
        dept = w->SearchItems()->GetItem(QStringLiteral("UseDepartMent"));
        ASSERT_TRUE(dept);
    }

    // A project: only the equipment issued to it, the name bound as it stands.
    ASSERT_NO_FATAL_FAILURE(pick(*w, "ProjName", "O'Neil 厂房"));
    EXPECT_EQ(listed(*w), (QList<qint64>{2, 5}));
    ASSERT_NO_FATAL_FAILURE(pick(*w, "HTCode", "二期"));
    EXPECT_EQ(listed(*w), QList<qint64>{6});
    EXPECT_EQ(w->mstrPickField, QStringLiteral("HTCode")); // kept for the next answer
    // A project without issued equipment lists nothing, and the load does not fail.
    QSignalSpy loads(w.get(), &frmDocument::ListLoaded);
    ASSERT_NO_FATAL_FAILURE(pick(*w, "ProjName", "x' Or '1'='1"));
    EXPECT_EQ(listed(*w), QList<qint64>{});
    ASSERT_EQ(loads.count(), 1);
    EXPECT_TRUE(loads.at(0).at(0).toBool());

    // A department fills the picked field (on the second form there is none to fill); other
    // families change nothing. Neither reloads the list.
    loads.clear();
    ASSERT_NO_FATAL_FAILURE(pick(*w, "UseDepartMent", "车间"));
    if (dept) {
        EXPECT_EQ(dept->Text(), QStringLiteral("车间"));
    }
    EXPECT_EQ(loads.count(), 0);
    for (const char* field : {"ObjID", "ObjName", "Name"}) {
        SCOPED_TRACE(field);
        loads.clear();
        ASSERT_NO_FATAL_FAILURE(pick(*w, field, "设备部"));
        if (dept) {
            EXPECT_EQ(dept->Text(), QStringLiteral("车间"));
        }
        EXPECT_EQ(loads.count(), 0);
    }
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
}

// A click on the navigation strip never changes its page; the second form does not show its tabs.
TEST_P(FrmDocumentControlsTest, TheNavigationStripStaysOnItsPage) {
    auto w = openMain();
    QTabBar* strip = w->TabNav->tabBar();
    ASSERT_EQ(w->TabNav->currentIndex(), 0);
    EXPECT_TRUE(w->TabNav->isVisible());
    EXPECT_EQ(strip->isVisible(), listtest::FormName() == QLatin1String("frmDocument"));
    const QPoint second = strip->tabRect(1).center();
    QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, second);
    QTest::mouseDClick(strip, Qt::LeftButton, Qt::NoModifier, second);
    EXPECT_EQ(w->TabNav->currentIndex(), 0);
}

TEST_P(FrmDocumentControlsTest, PageSizeBoxTakesTheLeadingWholeNumber) {
    auto w = openMain();
    struct Case {
        const char* typed;
        int stored; // at once
        int loaded; // by the next load
    };
    const Case cases[] = {
        {"abc", 0, 10},         {"0", 0, 10},      {"-5", -5, 10},       {"12.6", 13, 13},
        {"25 行", 25, 25},      {"  30", 30, 30},  {"9", 9, 10},         {"99999999999", INT_MAX, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        w->txtPageSize->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(w->PageSize(), c.stored);
        ASSERT_TRUE(w->LoadMainRSToGrid({}, 0));
        EXPECT_EQ(w->PageSize(), c.loaded);
        EXPECT_EQ(listed(*w).size(), 6);
    }
}

TEST_P(FrmDocumentControlsTest, EnterInTheValueBoxRunsTheQuery) {
    auto w = openMain();
    ASSERT_EQ(listed(*w), (QList<qint64>{1, 2, 3, 4, 5, 6}));
    w->cmbField->setCurrentIndex(w->cmbField->findText(QStringLiteral("设备名称")));
    w->cmbField_Click();
    // The plain value box in place of the list, as for fields without a value list.
    w->cmbValue->hide();
    w->txtValue->show();
    QSignalSpy loads(w.get(), &frmDocument::ListLoaded);
    QTest::keyClicks(w->txtValue, QStringLiteral("100%"));
    EXPECT_EQ(w->txtValue->text(), QStringLiteral("100%"));
    EXPECT_EQ(loads.count(), 0); // typing only edits the text
    QTest::keyClick(w->txtValue, Qt::Key_Return);
    EXPECT_EQ(listed(*w), QList<qint64>{3});
    EXPECT_EQ(loads.count(), 1);
}

// A card type typed instead of chosen from its list gives no condition: the whole list, no message.
TEST_P(FrmDocumentControlsTest, ATypedCardTypeGivesTheWholeList) {
    auto w = openMain();
    w->cmbField->setCurrentIndex(w->cmbField->findText(QStringLiteral("设备名称")));
    w->cmbField_Click();
    w->cmbField->setProperty("Tag", QStringLiteral("MemCardType"));
    ASSERT_TRUE(w->cmbValue->isEditable());
    w->cmbValue->setEditText(QStringLiteral("金卡"));
    QSignalSpy loads(w.get(), &frmDocument::ListLoaded);
    boxes.Clear();
    QTest::keyClick(w->cmbValue, Qt::Key_Return);
    EXPECT_EQ(listed(*w), (QList<qint64>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(loads.count(), 1);
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
}

TEST_P(FrmDocumentControlsTest, SumRowScrollsTheListSideways) {
    auto w = openMain();
    w->resize(420, 500);
    QTest::qWait(20);
    QScrollBar* list = w->grdPage->horizontalScrollBar();
    QScrollBar* sum = w->grdSum->horizontalScrollBar();
    w->chkShowSum->setChecked(true);
    QTest::qWait(20);
    EXPECT_EQ(w->grdPage->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_NE(w->grdPage->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(w->grdSum->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    ASSERT_GT(sum->maximum(), 0) << "the columns fit: nothing to scroll";
    sum->setValue(sum->maximum() / 2);
    EXPECT_EQ(list->value(), sum->value());
    EXPECT_GT(w->grdPage->LeftCol(), 1);
    list->setValue(0); // moved by the keyboard: the sum row follows
    EXPECT_EQ(sum->value(), 0);

    w->chkShowSum->setChecked(false);
    EXPECT_EQ(w->grdPage->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(w->ShowSum, 0);
    sum->setValue(sum->maximum());
    EXPECT_EQ(list->value(), 0);
}

TEST_P(FrmDocumentControlsTest, WebPageIsRefreshedOnceAfterTheWindowLoaded) {
    const QString page = dir.filePath(QStringLiteral("page.html"));
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html><body>图片</body></html>");
    f.close();

    // While the window has not loaded nothing is refreshed.
    frmDocument idle(listtest::FormName());
    QSignalSpy idleSpy(idle.WebBrowser1, &QTextBrowser::sourceChanged);
    idle.WebBrowser1->setSource(QUrl::fromLocalFile(page));
    QTest::qWait(30);
    EXPECT_EQ(idleSpy.count(), 1);

    auto w = openMain();
    ASSERT_TRUE(w->IsFormLoaded());
    QSignalSpy spy(w->WebBrowser1, &QTextBrowser::sourceChanged);
    w->WebBrowser1->setSource(QUrl::fromLocalFile(page));
    QTest::qWait(30);
    EXPECT_EQ(spy.count(), 2); // the page and its one refresh
    EXPECT_EQ(w->WebBrowser1->source(), QUrl::fromLocalFile(page));
    EXPECT_EQ(w->WebBrowser1->backwardHistoryCount(), 0); // the refresh is no navigation
    EXPECT_TRUE(w->WebBrowser1->toPlainText().contains(QStringLiteral("图片")));
}

// A link of the gallery page opens its address with the desktop; an address the desktop cannot
// open leaves the window silent.
TEST_P(FrmDocumentControlsTest, AGalleryLinkOpensItsAddressWithoutAWordWhenItCannot) {
    auto w = openMain();
    QTextBrowser* page = w->WebBrowser1;
    page->setParent(nullptr); // on its own, so that the click reaches the link whatever the panes show
    const auto back = qScopeGuard([&] { delete page; });
    page->resize(300, 120);
    page->show();
    page->setHtml(QStringLiteral("<html><body><a href=\"http://files.example/a.pdf\">附件甲</a></body></html>"));
    QTextCursor at(page->document());
    at.setPosition(1);
    const QPoint onLink = page->cursorRect(at).center();
    for (bool opens : {true, false}) {
        SCOPED_TRACE(opens ? "opened" : "not opened");
        vrtest::DesktopSpy desktop{mdlSystem::Extern().openTarget};
        desktop.opens = opens;
        boxes.Clear();
        QTest::mouseClick(page->viewport(), Qt::LeftButton, {}, onLink);
        EXPECT_EQ(desktop.asked, QStringList{"http://files.example/a.pdf"});
        EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
    }
}

VR_INSTANTIATE_LIST_FORMS_TEST(FrmDocumentControlsTest);

} // namespace
