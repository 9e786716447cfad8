// The input window's panes and what sits in them, as the user meets them: pane sizes kept per kind
// between openings, the tab area by kind, the select-object button picking the owning equipment into
// the record, the floating date picker of text-box date fields, and a page row edited or added
// through a nested input window.
#include "save_fixture.h"

#include "../pickers/pick_list.h"
#include "app/pane_sizes.h"
#include "app/place_rows.h"
#include "data/modal_script.h"
#include "records/input/list_grid_events.h"
#include "records/list/frm_document.h"
#include "support/calendar_popup.h"
#include "support/wait.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>

using namespace inputtest;

namespace {

constexpr int kKind = 6991; // an equipment-range kind, so that a picked owner is equipment
constexpr int kPageKind = 9802;

const char* kSchema = R"(
table PaneRec
    ID long key
    Code text
    Name text
    ObjID long
    ObjName text
    address text
    DateA text
    DateB date
table PaneLine
    ID long key
    PID long
    Name text
)";

class InputPanesTest : public SaveTestBase {
protected:
    void SetUp() override {
        SaveTestBase::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kSchema));
        ASSERT_NO_FATAL_FAILURE(addKind(
            kKind, "PaneRec",
            {{"Code"}, {"Name"}, {"ObjID"}, {"ObjName"}, {"address"}, {"DateA", 2}, {"DateB", 2, 1}}));
        ASSERT_NO_FATAL_FAILURE(addKind(kPageKind, "PaneLine", {{"Name"}}));
        auto& c = *cfg->conn;
        ASSERT_TRUE(c.Execute(QStringLiteral("Insert Into GridList (GridType, FixRows) Values (9802, 1)")));
        int n = 0;
        for (const char* key : {"ID", "PID", "Name"})
            ASSERT_TRUE(
                c.ExecuteP(QStringLiteral("Insert Into GridDisp (GridType, OrderNo, Key, Caption, DataType, "
                                          "IsHidden) Values (9802, ?, ?, ?, 0, 0)"),
                           {++n, QString::fromLatin1(key), QString::fromLatin1(key)}));
        exec(QStringLiteral("Insert Into PaneRec (ID, Code, Name) Values (1, 'R1', '甲')"));
    }
    void kindSet(const QString& assignments, const QVariantList& values = {}) {
        ASSERT_TRUE(cfg->conn->ExecuteP(QStringLiteral("Update DBTblList Set ") + assignments +
                                            QStringLiteral(" Where ID=") + QString::number(kKind),
                                        values))
            << cfg->conn->LastError().toStdString();
    }
    void withPages() {
        kindSet(QStringLiteral("GridTypeC=?, TableSub=?, RelField=?"),
                {kPageKind, QStringLiteral("PaneLine"), QStringLiteral("PID")});
    }
    // The window of record 1 for editing, shown as the user sees it.
    dlgInputEx& show(bool nav = true) {
        w = std::make_unique<dlgInputEx>();
        auto rs = conn().OpenRecordset(QStringLiteral("Select * From PaneRec Where ID=1"));
        w->Init(3, kKind, 0, nullptr, rs, QString(), nullptr, QString(), kMsg);
        if (!nav) w->SetSub(QString(), 0, QString(), QString(), false);
        EXPECT_TRUE(w->Load());
        w->resize(1000, 700);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        QTest::qWait(20);
        return *w;
    }
    int navWidth() { return mdlControl::PaneSize(*w->elcTop, 0); }
    int tabHeight() { return mdlControl::PaneSize(*w->elcTopRows, 1); }
    static QString paneKey() {
        return QStringLiteral("dlgInputEx") + QStringLiteral("elcTop") + QString::number(kKind);
    }
    QVariant stored(const char* column) {
        return cfg->conn->Scalar(QStringLiteral("Select ") + QLatin1String(column) +
                                     QStringLiteral(" From RegPostion Where Name=?"),
                                 {paneKey()});
    }
};

TEST_P(InputPanesTest, PaneSizesComeBackPerKindAndUnusableOnesGetTheDefaults) {
    withPages();
    dlgInputEx& d = show();
    // The first opening has the defaults: a navigation column and a tab area.
    EXPECT_NEAR(navWidth(), 2400, 20);
    EXPECT_NEAR(tabHeight(), 3600, 20);
    mdlControl::SetPaneSize(*d.elcTop, 0, 3000);
    mdlControl::SetPaneSize(*d.elcTopRows, 1, 2500);
    w.reset(); // closing keeps the sizes
    EXPECT_NEAR(stored("Width").toInt(), 3000, 20);
    EXPECT_NEAR(stored("Height").toInt(), 2500, 20);
    show();
    EXPECT_NEAR(navWidth(), 3000, 20);
    EXPECT_NEAR(tabHeight(), 2500, 20);
    w.reset();

    // Sizes this window never writes: one that leaves no room for the fields, one below nothing.
    ASSERT_TRUE(cfg->conn->ExecuteP(QStringLiteral("Update RegPostion Set Width=?, Height=? Where Name=?"),
                                    {99999, -500, paneKey()}));
    show();
    EXPECT_NEAR(navWidth(), 2400, 20);
    EXPECT_NEAR(tabHeight(), 3600, 20);
    EXPECT_GT(mdlControl::PaneSize(*w->elcTop, 1), 2000);
}

// A kept place opens the window wholly on the screen, also when the window then widens itself (to
// its least width, for its field columns) and gets its frame: title bar, close button and the
// panes at its right stay reachable.
TEST_P(InputPanesTest, AKeptPlaceOpensTheWindowWhollyOnTheScreen) {
    QWidget probe;
    probe.show();
    const QRect area = probe.screen()->availableGeometry();
    const double dpiX = probe.screen()->logicalDotsPerInchX(), dpiY = probe.screen()->logicalDotsPerInchY();
    const auto tx = [&](int px) { return int(qRound64(px * 1440.0 / dpiX)); };
    const auto ty = [&](int px) { return int(qRound64(px * 1440.0 / dpiY)); };
    const struct {
        const char* what;
        QRect place; // pixels: the frame's corner, the size inside it
    } cases[] = {
        {"narrow, at the right edge", QRect(area.right() - 460, area.top() + 40, 450, 400)},
        {"the screen's size, shifted right and down", QRect(area.left() + 120, area.top() + 90, area.width(), area.height())},
        {"beyond the bottom right", QRect(area.right() - 100, area.bottom() - 50, 700, 500)},
    };
    const QString name = QStringLiteral("dlgInputExPaneRec%1").arg(kKind);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(cfg->conn->ExecuteP(QStringLiteral("Delete From RegPostion Where Name=?"), {name}));
        ASSERT_TRUE(cfg->conn->ExecuteP(
            QStringLiteral("Insert Into RegPostion (Name, State, Left, Top, Width, Height) Values (?, 0, ?, ?, ?, ?)"),
            {name, tx(c.place.x()), ty(c.place.y()), tx(c.place.width()), ty(c.place.height())}));
        mdlReg::ForgetPlaceRow(name);
        w = std::make_unique<dlgInputEx>();
        auto rs = conn().OpenRecordset(QStringLiteral("Select * From PaneRec Where ID=1"));
        w->Init(3, kKind, 0, nullptr, rs, QString(), nullptr, QString(), kMsg);
        ASSERT_TRUE(w->Load());
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        QTest::qWait(50);
        EXPECT_GE(w->width(), 577);
        EXPECT_TRUE(area.contains(w->frameGeometry()))
            << w->frameGeometry().x() << "," << w->frameGeometry().y() << " " << w->frameGeometry().width() << "x"
            << w->frameGeometry().height() << " in " << area.width() << "x" << area.height();
        w.reset();
    }
}

TEST_P(InputPanesTest, TheTabAreaShowsThePagesTheKindHas) {
    struct Case {
        const char* what;
        bool pages, approval;
        bool area, propPage, flowPage, tabBar;
        int current;
    };
    const Case cases[] = {
        {"neither", false, false, false, false, false, false, -1},
        {"pages", true, false, true, true, false, false, 0},
        {"approval", false, true, true, false, true, false, 1},
        {"both", true, true, true, true, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kindSet(
            QStringLiteral("GridTypeC=?, TableSub=?, NeedAuth=?"),
            {c.pages ? kPageKind : 0, c.pages ? QStringLiteral("PaneLine") : QString(), c.approval ? 1 : 0});
        dlgInputEx& d = show();
        EXPECT_EQ(tabHeight() > 0, c.area);
        EXPECT_EQ(d.TabProp->isVisible(), c.area);
        // Without a tab area the property page is not made; the approval panel is made only for a
        // kind with approval, and shown beside the fields.
        EXPECT_EQ(d.HasPropPage(), c.area);
        EXPECT_EQ(d.grdPage.made() != nullptr, c.area);
        EXPECT_EQ(d.HasAuthPanel(), c.approval);
        // A page grid shown builds its panes; one asked for while its tab area is hidden does not.
        EXPECT_EQ(d.grdPage->findChildren<QTableView*>().isEmpty(), !c.propPage);
        EXPECT_EQ(d.findChild<QWidget*>(QStringLiteral("frameAuth")) != nullptr, c.approval);
        EXPECT_EQ(d.elcRight->isVisible(), c.approval);
        if (c.area) {
            EXPECT_EQ(d.TabProp->isTabVisible(0), c.propPage);
            EXPECT_EQ(d.TabProp->isTabVisible(1), c.flowPage);
            EXPECT_EQ(d.TabProp->tabBar()->isVisible(), c.tabBar);
            EXPECT_EQ(d.TabProp->currentIndex(), c.current);
        }
        // The flow's steps and history are on the approval page, made when first asked for.
        EXPECT_TRUE(d.TabProp->widget(1)->isAncestorOf(d.grdAuth));
        EXPECT_TRUE(d.elcRight->isAncestorOf(d.frameAuth));
        EXPECT_TRUE(d.HasAuthPanel());
        w.reset();
    }
}

TEST_P(InputPanesTest, APropertyPageMadeAfterTheLoadGetsTheStatesOfOneMadeBeforeIt) {
    // The states the load gives the page: its buttons, the barcode row, the grid's editing.
    auto pageState = [](dlgInputEx& d) {
        QStringList state;
        for (const char* key : {"Add", "AddNew", "Sel", "Edit", "Delete", "Find", "Export", "Print"}) {
            QAction* a = d.PropButton(QString::fromLatin1(key));
            state << QStringLiteral("%1 %2 %3")
                         .arg(QLatin1String(key))
                         .arg(a && a->isVisible())
                         .arg(a && a->isEnabled());
        }
        state << QStringLiteral("barcode %1").arg(!d.txtBarCode->isHidden());
        state << QStringLiteral("icons %1").arg(!d.PropButton(QStringLiteral("Add"))->icon().isNull());
        state << QStringLiteral("editable %1").arg(d.grdPage->Editable());
        return state;
    };
    auto open = [&](bool pageFirst) {
        w = std::make_unique<dlgInputEx>();
        w->Init(3, kKind, 0, nullptr,
                conn().OpenRecordset(QStringLiteral("Select * From PaneRec Where ID=1")), QString(), nullptr,
                QString(), kMsg);
        if (pageFirst) {
            EXPECT_NE(w->grdPage.get(), nullptr);
        }
        EXPECT_TRUE(w->Load());
        EXPECT_EQ(w->HasPropPage(), pageFirst);
        return pageState(*w);
    };
    const QStringList before = open(true);
    w.reset();
    const QStringList after = open(false);
    EXPECT_EQ(after, before);
    // Made on demand, it sits on the first page of the tabs.
    EXPECT_TRUE(w->TabProp->widget(0)->isAncestorOf(w->grdPage));
    EXPECT_TRUE(w->grdPage->isAncestorOf(w->dtPick));
}

TEST_P(InputPanesTest, WithoutNavigationTheColumnIsShutAndItsWidthIsNotStored) {
    dlgInputEx& d = show(false);
    EXPECT_LE(navWidth(), 15);
    EXPECT_GT(mdlControl::PaneSize(*d.elcTop, 1), 2000);
    w.reset();
    EXPECT_TRUE(stored("Width").isNull());
    // A window that never showed stores nothing at all.
    w = std::make_unique<dlgInputEx>();
    w->Init(3, kKind, 0, nullptr, conn().OpenRecordset(QStringLiteral("Select * From PaneRec Where ID=1")),
            QString(), nullptr, QString(), kMsg);
    ASSERT_TRUE(w->Load());
    w.reset();
    EXPECT_TRUE(stored("State").isNull());
}

TEST_P(InputPanesTest, TheSelectObjectButtonPicksTheOwningEquipmentIntoTheRecord) {
    const auto [groupID, groupName] = firstGroup();
    addEquipment(21, QStringLiteral("SB-21"), QStringLiteral("车床"), groupID);
    addEquipment(22, QStringLiteral("SB-22"), QStringLiteral("铣床"), groupID);
    exec(QStringLiteral("Update EquipMent Set Address=? Where ID=22"), {QStringLiteral("一号车间")});
    kindSet(QStringLiteral("TableMain=?, ShowSelObj=1"), {QStringLiteral("EquipMent")});
    dlgInputEx& d = show();
    ASSERT_TRUE(d.cmdSelObj->isVisible());
    EXPECT_EQ(d.cmdSelObj->text(), QStringLiteral("选择设备"));
    EXPECT_TRUE(d.cmdSelObj->isEnabled());
    // The card button keeps its caption, hidden.
    EXPECT_EQ(d.cmdReadCard->text(), QStringLiteral("读取卡号"));
    EXPECT_FALSE(d.cmdReadCard->isVisible());
    vrtest::ModalScript pick("dlgCustomer", [&](QWidget* win) {
        auto* list = qobject_cast<frmDocument*>(win);
        ASSERT_TRUE(list);
        ASSERT_NO_FATAL_FAILURE(picktest::ChooseGroup(*list, groupName));
        picktest::PickRow(win, "Code", QStringLiteral("SB-22"));
    });
    QTest::mouseClick(d.cmdSelObj, Qt::LeftButton);
    EXPECT_EQ(pick.shown, 1);
    EXPECT_EQ(Field(d, "ObjID")->Text(), QStringLiteral("22"));
    EXPECT_EQ(Field(d, "ObjName")->Text(), QStringLiteral("铣床"));
    EXPECT_EQ(Field(d, "address")->Text(), QStringLiteral("一号车间"));
    EXPECT_EQ(d.txtDetail->property("Tag").toString(), QStringLiteral("22"));
    EXPECT_EQ(d.mlngObjID, 22);
    // A later pick of another kind (the next approvers) leaves the owner alone.
    d.mlngPickTarget = 0;
    d.SetControlText(QStringLiteral("U"), QStringLiteral("李四"), 3);
    EXPECT_EQ(Field(d, "ObjID")->Text(), QStringLiteral("22"));
    Field(d, "DateB")->dtp->setDate(QDate(2026, 1, 5)); // a required date
    ClickTop(d, "OK");
    EXPECT_EQ(scalar(QStringLiteral("Select ObjID From PaneRec Where ID=1")).toInt(), 22)
        << boxes().LastPrompt().toStdString();
}

TEST_P(InputPanesTest, ADateFieldInATextBoxIsEditedThroughTheFloatingPicker) {
    exec(QStringLiteral("Update PaneRec Set DateA='2024-03-05' Where ID=1"));
    dlgInputEx& d = show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    ControlItem* dateA = Field(d, "DateA");
    ASSERT_TRUE(dateA && dateA->txtBox);
    QTest::mouseClick(dateA->txtBox, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.dtPickMain->isVisible(); }, vrtest::kWaitMs));
    // It lies over the field, shows the field's date and has changed nothing.
    EXPECT_EQ(d.dtPickMain->geometry(), dateA->txtBox->geometry());
    EXPECT_EQ(d.dtPickMain->date(), QDate(2024, 3, 5));
    EXPECT_EQ(dateA->Text(), QStringLiteral("2024-03-05"));
    EXPECT_TRUE(d.mblnChanged); // the field left on the way counts as a change
    // A date picked goes into the field; Esc hides the picker and keeps it, the window stays.
    d.dtPickMain->setDate(QDate(2024, 5, 6));
    EXPECT_EQ(dateA->Text(), QStringLiteral("2024-05-06"));
    QTest::keyClick(d.dtPickMain, Qt::Key_Escape);
    EXPECT_FALSE(d.dtPickMain->isVisible());
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(dateA->Text(), QStringLiteral("2024-05-06"));
    // Back in the field the user types on; coming to it again offers the picker, Enter hides it.
    EXPECT_TRUE(dateA->txtBox->hasFocus());
    Field(d, "Name")->txtBox->setFocus();
    QTest::mouseClick(dateA->txtBox, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.dtPickMain->isVisible(); }, vrtest::kWaitMs));
    QTest::keyClick(d.dtPickMain, Qt::Key_Return);
    EXPECT_FALSE(d.dtPickMain->isVisible());
    // Leaving it for another field hides it as well.
    Field(d, "Name")->txtBox->setFocus();
    QTest::mouseClick(dateA->txtBox, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.dtPickMain->isVisible(); }, vrtest::kWaitMs));
    if (QWidget* calendar = QApplication::activePopupWidget()) QTest::keyClick(calendar, Qt::Key_Escape);
    Field(d, "Name")->txtBox->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !d.dtPickMain->isVisible(); }, vrtest::kWaitMs));
    // A required date field keeps its own picker: the floating one stays away.
    ControlItem* dateB = Field(d, "DateB");
    ASSERT_TRUE(dateB && dateB->dtp);
    dateB->dtp->setFocus();
    QTest::qWait(20);
    EXPECT_FALSE(d.dtPickMain->isVisible());
}

TEST_P(InputPanesTest, EnteringADateFieldDropsTheCalendarAndADayChosenThereFillsIt) {
    exec(QStringLiteral("Update PaneRec Set DateA='2024-03-05' Where ID=1"));
    dlgInputEx& d = show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    ControlItem* dateA = Field(d, "DateA");
    ASSERT_TRUE(dateA && dateA->txtBox);
    QTest::mouseClick(dateA->txtBox, Qt::LeftButton);
    QCalendarWidget* calendar = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (calendar = vrtest::OpenCalendar()) != nullptr; }, vrtest::kWaitMs));
    EXPECT_TRUE(d.dtPickMain->isVisible());
    EXPECT_EQ(calendar->selectedDate(), QDate(2024, 3, 5));
    vrtest::PickNextDay(calendar);
    EXPECT_EQ(vrtest::OpenCalendar(), nullptr);
    EXPECT_EQ(dateA->Text(), QStringLiteral("2024-03-06"));
    QTest::keyClick(d.dtPickMain, Qt::Key_Return);
    EXPECT_FALSE(d.dtPickMain->isVisible());
    EXPECT_EQ(dateA->Text(), QStringLiteral("2024-03-06"));
}

TEST_P(InputPanesTest, ADateTypedWhileTheCalendarOfAnEmptyFieldIsOpenGoesIntoTheField) {
    dlgInputEx& d = show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    ControlItem* dateA = Field(d, "DateA");
    ASSERT_TRUE(dateA && dateA->txtBox);
    ASSERT_TRUE(dateA->Text().isEmpty());
    QTest::mouseClick(dateA->txtBox, Qt::LeftButton);
    QCalendarWidget* calendar = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (calendar = vrtest::OpenCalendar()) != nullptr; }, vrtest::kWaitMs));
    // An empty field's picker starts from yesterday; opening it writes nothing.
    EXPECT_EQ(calendar->selectedDate(), QDate::currentDate().addDays(-1));
    EXPECT_TRUE(dateA->Text().isEmpty());
    // Typed at the keyboard once the calendar is up (its window events handled), as the user types:
    // the keys reach the window the calendar drops over.
    QCoreApplication::processEvents();
    for (const char c : QByteArrayLiteral("2026-12-13"))
        QTest::keyClick(d.windowHandle(), c);
    EXPECT_EQ(vrtest::OpenCalendar(), nullptr);
    EXPECT_EQ(dateA->Text(), QStringLiteral("2026-12-13"));
    EXPECT_TRUE(d.dtPickMain->isVisible());
    QTest::keyClick(d.windowHandle(), Qt::Key_Return);
    EXPECT_FALSE(d.dtPickMain->isVisible());
    EXPECT_EQ(dateA->Text(), QStringLiteral("2026-12-13"));
    Field(d, "DateB")->dtp->setDate(QDate(2026, 1, 5)); // a required date
    ClickTop(d, "OK");
    EXPECT_EQ(scalar(QStringLiteral("Select DateA From PaneRec Where ID=1")).toString(), QStringLiteral("2026-12-13"))
        << boxes().LastPrompt().toStdString();
}

TEST_P(InputPanesTest, APageRowIsEditedAndAddedThroughANestedWindow) {
    withPages();
    exec(QStringLiteral(
        "Insert Into PaneLine (ID, PID, Name) Values (11, 1, '甲行'), (12, 1, '乙行'), (13, 2, '他行')"));
    dlgInputEx& d = show();
    vgrid::FlexGrid* g = d.grdPage;
    const int nameCol = g->ColIndex(QStringLiteral("Name"));
    const int idCol = g->ColIndex(QStringLiteral("ID"));
    ASSERT_GT(nameCol, 0);
    // The record's own page rows, not another record's.
    ASSERT_EQ(g->Rows() - g->FixedRows(), 2);
    int row = -1;
    for (int r = g->FixedRows(); r < g->Rows(); ++r)
        if (g->TextMatrix(r, idCol) == QLatin1String("12")) row = r;
    ASSERT_GT(row, 0);
    g->SetRow(row);
    auto type = [&](const QString& text) {
        script().steps.push_back([text](QDialog& dlg) {
            auto& nested = dynamic_cast<dlgInputEx&>(dlg);
            QLineEdit* name = Field(nested, "Name")->txtBox;
            ASSERT_TRUE(name);
            name->selectAll();
            QTest::keyClicks(name, text);
            ClickTop(nested, "OK");
        });
    };
    type(QStringLiteral("Line B2"));
    d.ProcProp(3);
    EXPECT_EQ(script().shown, 1);
    EXPECT_EQ(g->TextMatrix(row, nameCol), QStringLiteral("Line B2")) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("Select Name From PaneLine Where ID=12")).toString(),
              QStringLiteral("Line B2"));
    EXPECT_EQ(g->Rows() - g->FixedRows(), 2);

    // The page toolbar's 新增 adds a row the same way.
    type(QStringLiteral("Line C"));
    d.PropButton(QStringLiteral("AddNew"))->trigger();
    EXPECT_EQ(script().shown, 2);
    EXPECT_EQ(g->Rows() - g->FixedRows(), 3);
    // It belongs to the record at once.
    EXPECT_EQ(
        scalar(QStringLiteral("Select PID From PaneLine Where Name=?"), {QStringLiteral("Line C")}).toInt(),
        1);
    EXPECT_EQ(count("PaneLine"), 4);
}

// The staff tables caption the button but have no picker: it stays enabled and a click does nothing.
TEST_P(InputPanesTest, TheSelectStaffButtonOfAStaffKindDoesNothing) {
    kindSet(QStringLiteral("TableMain=?, ShowSelObj=1"), {QStringLiteral("RS_Employee")});
    dlgInputEx& d = show();
    ASSERT_TRUE(d.cmdSelObj->isVisible());
    EXPECT_EQ(d.cmdSelObj->text(), QStringLiteral("选择人员"));
    EXPECT_TRUE(d.cmdSelObj->isEnabled());
    const QString detail = d.txtDetail->text();
    const int said = boxes().Count();
    QTest::mouseClick(d.cmdSelObj, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(boxes().Count(), said) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(d.txtDetail->text(), detail);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

VR_INSTANTIATE_DB_TEST(InputPanesTest);

} // namespace
