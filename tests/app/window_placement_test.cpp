// Window placement as a user meets it: windows opened, moved, closed and opened again, first in the
// per-user store and then, once start-up hands the configuration database over, in RegPostion.
#include "app/session.h"
#include "app/user_settings.h"
#include "app/window_placement.h"
#include "core/item_roles.h"
#include "core/settings_store.h"
#include "platform/cmdbars/command_bars.h"
#include "platform/db/schema_def.h"
#include "platform/grid/flex_grid.h"
#include "support/db_test_support.h"
#include "support/user_store.h"
#include "support/wait.h"

#include <QTest>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>
#include <QWidget>
#include <QWindow>
#include <QtTest/QTest>

namespace {

// A window that restores its place when made and stores it when closed, as the program's do.
class PlacedWindow : public QWidget {
public:
    // The object name and design geometry are set before the load on purpose. The stored place is
    // looked up by object name plus suffix, and the design geometry is what the window keeps when
    // nothing is stored yet.
    PlacedWindow(const QString& name, const QString& suffix, QRect design) : m_suffix(suffix) {
        setObjectName(name);
        setWindowTitle(QStringLiteral("客户"));
        setGeometry(design);
        mdlReg::LoadFormPosEx(*this, m_suffix);
    }

protected:
    // Saves while the window is still open, before the base class handles the event, so the
    // geometry and state stored are those the user last saw. Destroying a window without close()
    // sends no close event and so stores nothing, which several tests rely on.
    void closeEvent(QCloseEvent* e) override {
        mdlReg::SaveFormPosEx(*this, m_suffix);
        QWidget::closeEvent(e);
    }

private:
    // Kept so that closing saves under the same key the constructor loaded from: "dlgCustomer"
    // with suffix "12" is stored as "dlgCustomer12".
    QString m_suffix;
};

// A window made inside its owner and turned into a window of its own, placing itself as it shows,
// as the list windows do.
class ShowPlacedWindow : public QWidget {
public:
    // Passing the owner to QWidget makes this a child widget, and the Qt::Window flag then makes
    // it top-level while the owner still owns it. Without the flag its coordinates would be
    // relative to the owner instead of the screen.
    ShowPlacedWindow(const QString& name, QWidget* owner) : QWidget(owner) {
        setObjectName(name);
        setWindowFlag(Qt::Window, true);
    }

protected:
    // The load follows the base handler here, so the window is placed while it is already being
    // shown, unlike PlacedWindow, which is placed before show().
    void showEvent(QShowEvent* e) override {
        QWidget::showEvent(e);
        mdlReg::LoadFormPosEx(*this, QString(), false);
    }
    // The empty suffix matches the one in showEvent, so the object name alone is the key for both
    // loading and saving.
    void closeEvent(QCloseEvent* e) override {
        mdlReg::SaveFormPosEx(*this, QString());
        QWidget::closeEvent(e);
    }
};

// Converts pixels to twips, 1440 to the inch, with the screen's own resolution for the axis asked
// for. At 96 dpi 420 px gives 420 * 1440 / 96 = 6300 twips. Rounding to nearest keeps the expected
// value whole, as the stored values are.
int Twips(const QWidget& w, int px, bool x) {
    const double dpi = x ? w.screen()->logicalDotsPerInchX() : w.screen()->logicalDotsPerInchY();
    return int(qRound64(px * 1440.0 / dpi));
}

// Starts each test with placement in the per-user store. A test moves to the RegPostion table by
// calling mdlReg::SetRegDB(db->conn), and tests covering both do the settings store first, since
// they never switch back.
class PlacementTest : public vrtest::DbTest {
protected:
    // Holds user.ini and Config.ini. It is declared before userStore, so it is destroyed after it
    // and the files' directory outlives the store that uses it.
    QTemporaryDir dir;
    vrtest::UserStore userStore;
    void SetUp() override {
        shippedTables = QStringLiteral("vrcfg");
        DbTest::SetUp();
        // A skip or a fatal failure inside the base SetUp returns from that function only, so it
        // has to be checked here. Otherwise the steps below would go on to use a connection that
        // may not exist.
        if (IsSkipped() || HasFatalFailure()) return;
        // mdlReg's state belongs to the process, not to an object, so it is cleared before the
        // paths are set. A table connection or path left by an earlier test would otherwise decide
        // where this one reads and writes.
        mdlReg::ResetForTest();
        userStore.Use(dir.filePath(QStringLiteral("user.ini")));
        mdlReg::InitRegPath(QStringLiteral("SOFTWARE\\Test\\vrequip"), QStringLiteral("Postion"),
                            QStringLiteral("Setting"));
        // Settings in INI mode: placement still goes to the per-user store.
        mdlReg::SetRegIni(dir.filePath(QStringLiteral("Config.ini")));
        QString err;
        ASSERT_TRUE(vrtest::CreateShippedSchema(conn(), "vrcfg", &err)) << err.toStdString();
        // Kind 0 switches the caption tables off, so the placement tests leave captions alone. The
        // caption tests set their own kind and put 0 back at the end.
        gSession.LanKind = 0;
    }
    // mdlReg lets go of the connection before the base class tears the database down, so nothing
    // in it still refers to that connection afterwards.
    void TearDown() override {
        mdlReg::SetRegDB(nullptr);
        mdlReg::ResetForTest();
        DbTest::TearDown();
    }
    // Opens the window, lets the user move it, closes it, and opens it again.
    void RoundTrip(const QString& name, const QString& suffix) {
        {
            // The design rectangle differs from the moved one in position and size, so the checks
            // below can pass only if the values came back from the store. The inner scope destroys
            // this window before the second one is made.
            PlacedWindow w(name, suffix, QRect(10, 10, 200, 150));
            w.show();
            w.move(130, 90);
            w.resize(420, 310);
            // close() delivers the close event before it returns, so the place is already saved
            // when the next window loads it.
            w.close();
        }
        PlacedWindow again(name, suffix, QRect(10, 10, 200, 150));
        again.show();
        // move() positions the frame while resize() sets the area inside it, so the position is
        // compared by frame and the size without it.
        EXPECT_EQ(again.frameGeometry().topLeft(), QPoint(130, 90));
        EXPECT_EQ(again.size(), QSize(420, 310));
        EXPECT_EQ(again.windowState() & Qt::WindowMaximized, 0);
    }
    // Reads one column of a window's row. The column name is joined into the text because a bound
    // parameter can stand only for a value, so pass a literal column name. With no such row the
    // result is an invalid QVariant, which callers test with isValid().
    QVariant Row(const QString& key, const char* col) {
        return conn().Scalar(
            QStringLiteral("Select ") + col + QStringLiteral(" From RegPostion Where Name=?"), {key});
    }
};

// Follows one start-up in order: a round trip in the per-user store, the hand-over of the
// database, a first load that finds no row, then a round trip in the table.
TEST_P(PlacementTest, SurvivesARestartInTheSettingsStoreThenInTheTable) {
    RoundTrip(QStringLiteral("dlgCustomer"), QStringLiteral("12"));
    // The key is the placement path plus the object name and suffix run together, here
    // "dlgCustomer" and "12".
    auto key = mdlReg::OpenRegKey(mdlReg::HKEY_CURRENT_USER, mdlReg::RegPostionPath() + "\\dlgCustomer12");
    ASSERT_TRUE(key);
    // Only lends its screen to Twips(), because the windows made inside RoundTrip are gone by now.
    QWidget probe;
    probe.show();
    // The size inside the frame is kept: it is what the next load sets before any frame is known.
    EXPECT_EQ(mdlReg::ReadRegDword(*key, QStringLiteral("Width"), -1), Twips(probe, 420, true));
    // Position is stored in twips as well: 90 px down is 1350 twips at 96 dpi.
    EXPECT_EQ(mdlReg::ReadRegDword(*key, QStringLiteral("Top"), -1), Twips(probe, 90, false));
    // Nothing may reach the table while no connection has been handed over, although the table
    // already exists.
    EXPECT_FALSE(Row(QStringLiteral("dlgCustomer12"), "Width").isValid());

    // From this call on, loading and saving go to RegPostion. Places kept in the per-user store
    // stay there, and this test goes on with a window name it has not stored before.
    mdlReg::SetRegDB(db->conn);
    // First load in table mode: the window keeps its design-time place, stored in a row once the
    // load's turn is over (no write while the window opens).
    {
        PlacedWindow w(QStringLiteral("frmEquip"), QString(), QRect(40, 50, 300, 200));
        EXPECT_EQ(w.geometry().size(), QSize(300, 200));
        // No events have been processed since the constructor returned, so the postponed write
        // cannot have happened yet. This check has to stay ahead of qWaitFor, which runs the event
        // loop and lets the write through.
        EXPECT_FALSE(Row(QStringLiteral("frmEquip"), "Width").isValid());
        EXPECT_TRUE(QTest::qWaitFor([&] { return Row(QStringLiteral("frmEquip"), "Width").isValid(); },
                                    vrtest::kWaitMs));
        // The row holds the design size in twips, 300 px being 4500 at 96 dpi.
        EXPECT_EQ(Row(QStringLiteral("frmEquip"), "Width").toInt(), Twips(w, 300, true));
        EXPECT_EQ(Row(QStringLiteral("frmEquip"), "State").toInt(), 0);
    }
    // The window above was never closed, so its row came from the load alone. Deleting it makes
    // the round trip start without a row again.
    conn().Execute(QStringLiteral("Delete From RegPostion"));
    RoundTrip(QStringLiteral("frmEquip"), QString());
    // At 96 dpi the moved window's 130 px and 310 px are stored as 1950 and 4650 twips. Left uses
    // the horizontal resolution and Height the vertical one.
    EXPECT_EQ(Row(QStringLiteral("frmEquip"), "Left").toInt(), Twips(probe, 130, true));
    EXPECT_EQ(Row(QStringLiteral("frmEquip"), "Height").toInt(), Twips(probe, 310, false));
}

// In table mode a window's row is read once: opened and closed again where it was, the window sends
// nothing (the fault hook's statement is left over); a place saved is the one the next opening
// gets, and a row written by anything else on that database is read afresh.
TEST_P(PlacementTest, APlaceIsReadOnceAndASavedPlaceIsReadBack) {
    mdlReg::SetRegDB(db->conn);
    RoundTrip(QStringLiteral("frmKept"), QString());
    // Arms the hook so that the next statement on this connection fails. If either window below
    // sent one, it would use up the failure and the Delete after the loop would succeed, which is
    // how an unwanted statement shows.
    conn().SetFailAfter(1);
    for (int i = 0; i < 2; ++i) {
        PlacedWindow w(QStringLiteral("frmKept"), QString(), QRect(10, 10, 200, 150));
        w.show();
        EXPECT_EQ(w.frameGeometry().topLeft(), QPoint(130, 90));
        w.close();
    }
    // Deliberately matches no row: the statement is there to meet the armed failure, and the error
    // text proves that this failure, not some other, stopped it.
    EXPECT_FALSE(conn().Execute(QStringLiteral("Delete From RegPostion Where Name='nothing'")));
    EXPECT_EQ(conn().LastError(), QStringLiteral("injected failure"));
    // Zero disarms the hook, so the saves and updates that follow run normally.
    conn().SetFailAfter(0);

    {
        PlacedWindow w(QStringLiteral("frmKept"), QString(), QRect(10, 10, 200, 150));
        w.show();
        // The place now differs from the one read, so closing has to write it. The next window
        // must get 150, 110 and not the copy remembered from the earlier read.
        w.move(150, 110);
        w.close();
    }
    PlacedWindow moved(QStringLiteral("frmKept"), QString(), QRect(10, 10, 200, 150));
    moved.show();
    EXPECT_EQ(moved.frameGeometry().topLeft(), QPoint(150, 110));
    moved.close();

    QWidget probe;
    // Writes straight through the connection, past mdlReg, so the remembered row is out of date.
    // The next load has to notice the change and open at 360 px, stored as 5400 twips at 96 dpi.
    ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Update RegPostion Set Width=? Where Name='frmKept'"),
                                {Twips(probe, 360, true)}));
    PlacedWindow edited(QStringLiteral("frmKept"), QString(), QRect(10, 10, 200, 150));
    edited.show();
    EXPECT_EQ(edited.size().width(), 360);
}

// Uses three windows in turn: one stores a normal place, one closes maximised, and the last must
// be maximised yet still know the first one's place.
TEST_P(PlacementTest, AMaximisedWindowKeepsItsLastNormalPlace) {
    for (bool table : {false, true}) {
        SCOPED_TRACE(table ? "table" : "settings store");
        if (table) mdlReg::SetRegDB(db->conn);
        {
            PlacedWindow w(QStringLiteral("frmList"), QString(), QRect(10, 10, 200, 150));
            w.show();
            // Sets the area inside the frame, and the final check compares geometry() as well, so
            // frame sizes do not enter into it.
            w.setGeometry(60, 70, 380, 260);
            w.close(); // normal: place stored
        }
        {
            PlacedWindow w(QStringLiteral("frmList"), QString(), QRect(10, 10, 200, 150));
            w.show();
            // From here geometry() describes the maximised window. Storing it on close would
            // overwrite the normal place and leave showNormal() nothing smaller to return to.
            w.showMaximized();
            w.close(); // maximised: only the state
        }
        PlacedWindow w(QStringLiteral("frmList"), QString(), QRect(10, 10, 200, 150));
        // Checked before show(), so the state must have been set by the load in the constructor.
        EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
        w.show();
        // Leaving the maximised state must bring back 60, 70, 380 x 260, so the load has to set
        // the normal geometry as well as the state.
        w.showNormal();
        EXPECT_EQ(w.geometry(), QRect(60, 70, 380, 260));
    }
}

// The same small values are put into both stores to show that the minimum size applies to the
// table alone, while state 1 opens normal in either.
TEST_P(PlacementTest, StoredValuesAndTheirRules) {
    // Settings store: a stored 300 twips is used unchanged; a stored state 1 opens normal.
    const QString path = mdlReg::RegPostionPath() + "\\frmSmall";
    const QStringList names{"State", "Left", "Top", "Width", "Height"};
    QWidget probe;
    // At 96 dpi 300 twips is 20 px and 3000 twips is 200 px. Both are worked out from the
    // horizontal resolution, so the height below is converted separately.
    const int px300 = int(qRound64(300 * probe.screen()->logicalDotsPerInchX() / 1440.0));
    const int px3000 = int(qRound64(3000 * probe.screen()->logicalDotsPerInchX() / 1440.0));
    // Runs parallel to the names above, so both lists must keep the same order: State 1, Left and
    // Top 1500, Width and Height 300.
    const QList<int> values{1, 1500, 1500, 300, 300};
    for (int i = 0; i < 5; ++i)
        mdlReg::WriteRegValue(mdlReg::HKEY_CURRENT_USER, path, names[i], values[i], true);
    {
        PlacedWindow w(QStringLiteral("frmSmall"), QString(), QRect(10, 10, 200, 150));
        EXPECT_EQ(w.width(), px300);
        EXPECT_FALSE(w.windowState() & Qt::WindowMinimized);
    }
    // Table: widths and heights under 500 twips become 3000.
    mdlReg::SetRegDB(db->conn);
    // The row is written by SQL and not by closing a window, so values a window would not normally
    // save can reach the load.
    ASSERT_TRUE(conn().Execute(QStringLiteral(
        "Insert Into RegPostion (Name, State, Left, Top, Width, Height) Values ('frmSmall', 1, 1500, "
        "1500, 300, 300)")));
    {
        PlacedWindow w(QStringLiteral("frmSmall"), QString(), QRect(10, 10, 200, 150));
        // At 96 dpi the raised size is 200 x 200 px. The design width is 200 as well, so at that
        // resolution it is the height, 200 against 150, that shows the stored row was used.
        EXPECT_EQ(w.size(), QSize(px3000, int(qRound64(3000 * probe.screen()->logicalDotsPerInchY() / 1440.0))));
        EXPECT_FALSE(w.windowState() & Qt::WindowMinimized);
    }
    // The main window's first start in table mode leaves its defaults aside: its current place is
    // stored and it opens normal.
    QWidget main;
    main.setObjectName(QStringLiteral("frmMain"));
    main.setGeometry(20, 30, 500, 400);
    // The numbers passed in must not be what gets stored. The checks expect the window's own 500
    // px, 7500 twips at 96 dpi, instead of 10000, and State 0 instead of the final 2.
    mdlReg::LoadFormPos(main, false, 1000, 1000, 10000, 7000, 2);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return Row(QStringLiteral("frmMain"), "Width").isValid(); }, vrtest::kWaitMs));
    EXPECT_EQ(Row(QStringLiteral("frmMain"), "Width").toInt(), Twips(main, 500, true));
    EXPECT_EQ(Row(QStringLiteral("frmMain"), "State").toInt(), 0);
    main.show();
    EXPECT_FALSE(main.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(main.width(), 500);
}

// Repeats opening and closing to catch drift. If the saved size included the frame but the load
// set the size inside it, a 30 px title bar would turn a height of 330 into 360, then 390, and so
// on.
TEST_P(PlacementTest, AWindowOpenedAgainAndAgainKeepsItsSize) {
    for (bool table : {false, true}) {
        SCOPED_TRACE(table ? "table" : "settings store");
        if (table) mdlReg::SetRegDB(db->conn);
        QSize first;
        for (int run = 0; run < 5; ++run) {
            PlacedWindow w(QStringLiteral("dlgInputEx"), QStringLiteral("6020"), QRect(50, 60, 400, 300));
            w.show();
            // Only the first run resizes. The size is read back from the window, so later runs are
            // compared with what it really took, and they can reach it only through the store.
            if (run == 0) {
                w.resize(420, 330);
                first = w.size();
            }
            EXPECT_EQ(w.size(), first) << run;
            w.close();
        }
    }
}

// Stores places no window should open at, and expects the whole frame inside the screen's
// available area from both stores.
TEST_P(PlacementTest, AStoredPlaceOffTheScreenComesBackWhollyOnIt) {
    QWidget probe;
    probe.show();
    const QRect area = probe.screen()->availableGeometry();
    // Pixels per twip, 1/15 at 96 dpi, so the helpers below divide by it: -400 px becomes -6000
    // twips.
    const double dx = probe.screen()->logicalDotsPerInchX() / 1440.0;
    const double dy = probe.screen()->logicalDotsPerInchY() / 1440.0;
    const auto twipsX = [&](int px) { return int(qRound64(px / dx)); };
    const auto twipsY = [&](int px) { return int(qRound64(px / dy)); };
    // Each case is a place in pixels relative to the screen the test runs on. The first three can
    // be cured by moving the window, while the last is larger than the screen and has to be shrunk
    // too.
    struct Case {
        const char* what;
        int left, top, width, height; // pixels
    } cases[] = {
        {"title above the screen", 100, -400, 300, 200},
        {"left of the screen", -900, 50, 300, 200},
        {"beyond the right and bottom", area.right() + 50, area.bottom() + 50, 300, 200},
        {"taller and wider than the screen", 10, 10, area.width() + 300, area.height() + 400},
    };
    for (bool table : {false, true}) {
        if (table) mdlReg::SetRegDB(db->conn);
        // Every case uses the same window name, so each must replace the one before. No window
        // here is closed, so none saves its corrected place over the values under test.
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (table ? " (table)" : " (settings store)"));
            const QString name = QStringLiteral("dlgCustomer");
            if (table) {
                // Clears the previous case before inserting, so that the name has a single row.
                // The change bypasses mdlReg, so the load must not answer from a row it read
                // earlier.
                conn().Execute(QStringLiteral("Delete From RegPostion"));
                ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into RegPostion (Name, State, Left, Top, Width, "
                                                           "Height) Values (?, 0, ?, ?, ?, ?)"),
                                            {name, twipsX(c.left), twipsY(c.top), twipsX(c.width),
                                             twipsY(c.height)}));
            } else {
                // Writing a value again replaces it, so this store needs no clearing between
                // cases.
                const QString path = mdlReg::RegPostionPath() + "\\" + name;
                const QList<int> values{0, twipsX(c.left), twipsY(c.top), twipsX(c.width), twipsY(c.height)};
                const QStringList names{"State", "Left", "Top", "Width", "Height"};
                for (int i = 0; i < 5; ++i)
                    mdlReg::WriteRegValue(mdlReg::HKEY_CURRENT_USER, path, names[i], values[i], true);
            }
            PlacedWindow w(name, QString(), QRect(40, 40, 200, 150));
            w.show();
            // The frame is tested, not just the area inside it, because a title bar off the screen
            // would leave the user unable to drag the window.
            EXPECT_TRUE(area.contains(w.frameGeometry()))
                << w.frameGeometry().x() << "," << w.frameGeometry().y() << " " << w.frameGeometry().width()
                << "x" << w.frameGeometry().height();
        }
    }
}

// A window that grows after its place was restored (widened for its columns, as the input window
// is) still shows wholly on the screen, in both stores; a maximised one is left maximised.
TEST_P(PlacementTest, AWindowThatGrowsAfterItsPlaceWasRestoredShowsWhollyOnTheScreen) {
    QWidget probe;
    probe.show();
    const QRect area = probe.screen()->availableGeometry();
    for (bool table : {false, true}) {
        SCOPED_TRACE(table ? "table" : "settings store");
        if (table) mdlReg::SetRegDB(db->conn);
        const QString name = QStringLiteral("dlgGrows");
        {
            PlacedWindow w(name, QString(), QRect(40, 40, 200, 150));
            w.show();
            // Leaves the 300 x 200 window about 20 px from the right edge and 60 px from the
            // bottom, so growing it in place must run off the screen.
            w.setGeometry(area.right() - 320, area.bottom() - 260, 300, 200);
            w.close(); // keeps the place near the bottom right corner
        }
        PlacedWindow w(name, QString(), QRect(40, 40, 200, 150));
        // The place was restored in the constructor, so this comes after any correction made by
        // the load. The window is now 700 x 500 px and has to be brought onto the screen as it
        // shows.
        w.resize(w.width() + 400, w.height() + 300);
        w.show();
        // Lets events queued by show() run before the geometry is read.
        QTest::qWait(20);
        EXPECT_TRUE(area.contains(w.frameGeometry()))
            << w.frameGeometry().x() << "," << w.frameGeometry().y() << " " << w.frameGeometry().width() << "x"
            << w.frameGeometry().height();
        // The width was 300 + 400 = 700 px. The bound of 600 allows some shrinking but rules out a
        // return to the stored 300.
        EXPECT_GE(w.width(), 600) << "the grown size is kept where the screen has room";
        w.close();
        PlacedWindow big(name, QString(), QRect(40, 40, 200, 150));
        big.showMaximized();
        QTest::qWait(20);
        EXPECT_TRUE(big.isMaximized());
        big.close();
    }
}

// Covers windows that load their place inside showEvent, starting from a row at 0, 0. Putting the
// inner area there without allowing for the frame would push the title bar above the screen.
TEST_P(PlacementTest, AWindowPlacedAsItShowsHasItsTitleBarOnTheScreen) {
    mdlReg::SetRegDB(db->conn);
    QWidget owner;
    owner.show();
    const QRect area = owner.screen()->availableGeometry();
    ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into RegPostion (Name, State, Left, Top, Width, Height) "
                                               "Values (?, 0, 0, 0, ?, ?)"),
                                {QStringLiteral("dlgCustomer"), Twips(owner, 300, true), Twips(owner, 200, false)}));
    {
        ShowPlacedWindow w(QStringLiteral("dlgCustomer"), &owner);
        w.show();
        QTest::qWait(10);
        // Confirms that it really is a top-level window. As a plain child its position would be
        // relative to the owner, and the comparisons with the screen area would mean nothing.
        EXPECT_TRUE(w.isWindow());
        EXPECT_GE(w.frameGeometry().top(), area.top());
        EXPECT_GE(w.frameGeometry().left(), area.left());
        EXPECT_GE(w.geometry().top(), w.frameGeometry().top());
        w.close();
    }
    // What was stored opens the window there again, title bar included.
    EXPECT_GE(Row(QStringLiteral("dlgCustomer"), "Top").toInt(), 0);
    // The second opening reads what the first close saved, so saving and loading have to agree on
    // how the frame is counted.
    ShowPlacedWindow again(QStringLiteral("dlgCustomer"), &owner);
    again.show();
    EXPECT_GE(again.frameGeometry().top(), area.top());
}

// The windows here have no parent in code. Their owner must come from whichever window is active
// during the load, and a main window is the exception.
TEST_P(PlacementTest, AWindowWithoutParentStaysAboveTheWindowItWasOpenedFrom) {
    QWidget list;
    list.setObjectName(QStringLiteral("dlgCustomer"));
    list.show();
    list.activateWindow();
    // Activation arrives from the platform later, so the test waits for it. Were the list not
    // active when the next window loads, there would be no opener to find.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
    {
        PlacedWindow record(QStringLiteral("dlgInputEx"), QStringLiteral("6020"), QRect(60, 60, 300, 200));
        record.show();
        // windowHandle() is null until the native window has been created, so this is asserted
        // before it is used.
        ASSERT_TRUE(record.windowHandle());
        EXPECT_EQ(record.windowHandle()->transientParent(), list.windowHandle());
        record.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&record));
        record.close();
    }
    // The focus goes back to the list, not to whichever window the platform picks.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&list));
    // A main window belongs to no other window, whatever is active while it loads (the splash).
    QMainWindow main;
    main.setObjectName(QStringLiteral("frmMain"));
    // The list has just become active again, so there is a window that could have been taken as
    // owner. That gives the null transient parent below its meaning.
    mdlReg::LoadFormPos(main, false, 1000, 1000, 10000, 7000, 2);
    main.show();
    ASSERT_TRUE(main.windowHandle());
    EXPECT_EQ(main.windowHandle()->transientParent(), nullptr);
}

// Takes one small window through the caption tables: switched off, applied while empty, collected
// twice, then applied after the titles were edited.
TEST_P(PlacementTest, CaptionTablesCollectThenApply) {
    QString err;
    ASSERT_TRUE(vrtest::CreateShippedSchema(conn(), "vrLan", &err)) << err.toStdString();
    // The caption tables are reached through this global, here pointing at the test's own
    // connection. It shares ownership of the connection, so it is reset at the end of the test.
    gDbLan = db->conn;
    QWidget w;
    w.setObjectName(QStringLiteral("frmCustomer"));
    w.setWindowTitle(QStringLiteral("客户"));
    auto* lbl = new QLabel(QStringLiteral("名称"), &w);
    lbl->setObjectName(QStringLiteral("lblName"));
    auto* ok = new QPushButton(QStringLiteral("确定"), &w);
    ok->setObjectName(QStringLiteral("cmdOK"));
    auto* edit = new QLineEdit(QStringLiteral("text"), &w);
    edit->setObjectName(QStringLiteral("txtName"));
    // The first three numbers go into gSession. As the cases use them, debug 1 with mul 0 collects
    // captions and mul 1 applies stored titles. The row counts are the totals expected after the
    // step. The three detail rows are the window, its label and its button.
    struct Case {
        int kind, debug, mul;
        int listRows, detailRows;
        const char* title;
    } cases[] = {
        {0, 1, 1, 0, 0, "客户"},     // LanKind 0: nothing
        {1, 0, 1, 0, 0, "客户"},     // apply without a row: nothing added
        {1, 1, 0, 1, 3, "客户"},     // collect
        {1, 1, 0, 1, 3, "客户"},     // collect again: no second row
        {1, 0, 1, 1, 3, "Customer"}, // apply the edited titles
    };
    int step = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(step++);
        // step was already increased by the trace line, so 5 is the last case, shown as 4 in the
        // trace. The titles are edited here because they must exist after collecting and before
        // applying.
        if (step == 5) {
            ASSERT_TRUE(conn().Execute(
                QStringLiteral("Update FrmDetail Set Title='Customer' Where Code='frmCustomer'")));
            ASSERT_TRUE(
                conn().Execute(QStringLiteral("Update FrmDetail Set Title='OK!' Where Code='cmdOK'")));
        }
        gSession.LanKind = c.kind;
        gSession.LanDebug = c.debug;
        gSession.LanMul = c.mul;
        // The code passed in carries the suffix and names the FrmList row, while the window's own
        // FrmDetail row goes by the object name, "frmCustomer".
        mdlReg::ApplyFormLan(w, QStringLiteral("frmCustomer12"), w.windowTitle());
        EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From FrmList")).toInt(), c.listRows);
        EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From FrmDetail")).toInt(), c.detailRows);
        EXPECT_EQ(w.windowTitle(), QString::fromUtf8(c.title));
    }
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Code From FrmList")).toString(),
              QStringLiteral("frmCustomer12"));
    // Name keeps the caption as collected and Title holds what is shown, so the original text
    // stays available after a title is edited.
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Name From FrmDetail Where Code='lblName'")).toString(),
              QStringLiteral("名称"));
    EXPECT_EQ(ok->text(), QStringLiteral("OK!"));
    // The default title is the control's name without its three-letter prefix, so "lblName" gives
    // "Name".
    EXPECT_EQ(lbl->text(), QStringLiteral("Name")); // its collected default title
    // A line edit holds the user's data and not a caption, so it gets no row and its text must
    // survive.
    EXPECT_EQ(edit->text(), QStringLiteral("text"));
    gDbLan.reset();
}

TEST_P(PlacementTest, CaptionTablesOfToolbarsTreesAndLists) {
    QString err;
    ASSERT_TRUE(vrtest::CreateShippedSchema(conn(), "vrLan", &err)) << err.toStdString();
    gDbLan = db->conn;
    QToolBar bar;
    // The action's data serves as the key its caption row is coded by. An action without data,
    // like the one added below, has no code to be stored under.
    auto button = [&bar](const char* key, const char* caption) {
        QAction* a = bar.addAction(QString::fromUtf8(caption));
        a->setData(QString::fromLatin1(key));
        return a;
    };
    QAction* add = button("Add", "增加");
    bar.addSeparator();
    QAction* unkeyed = bar.addAction(QStringLiteral("无键"));
    QAction* print = button("Print", "打印");
    QMenu menu;
    QAction* preview = menu.addAction(QStringLiteral("预览"));
    // A menu item is coded by its button's key followed by its own, so "Print" and "Pre" give
    // "PrintPre".
    preview->setData(QStringLiteral("Pre"));
    print->setMenu(&menu);
    QTreeWidget tree;
    auto* top = new QTreeWidgetItem(&tree, {QStringLiteral("报表")});
    top->setData(0, vb::kNodeKeyRole, QStringLiteral("1K"));
    auto* child = new QTreeWidgetItem(top, {QStringLiteral("日报")});
    child->setData(0, vb::kNodeKeyRole, QStringLiteral("5K"));
    new QTreeWidgetItem(child, {QStringLiteral("...")}); // a placeholder has no key
    vgrid::FlexGrid grid;
    // Both rows are fixed, which makes them heading rows, and they carry the same text. Column 1
    // has a key and must yield a single row, while column 2 has none and must be left alone.
    grid.SetCols(3);
    grid.SetRows(2);
    grid.SetFixedRows(2);
    grid.SetFixedCols(1);
    grid.SetColKey(1, QStringLiteral("Code"));
    grid.SetTextMatrix(0, 1, QStringLiteral("编号"));
    grid.SetTextMatrix(1, 1, QStringLiteral("编号"));
    grid.SetTextMatrix(0, 2, QStringLiteral("无键列"));
    QListWidget list;
    auto* item = new QListWidgetItem(QStringLiteral("采购单"), &list);
    // The item's key gives its code. The default title joins key and caption with a bar,
    // "1801K|采购单".
    item->setData(vb::kListKeyRole, QStringLiteral("1801K"));
    auto* untitled = new QListWidgetItem(QStringLiteral("销售单"), &list);
    untitled->setData(vb::kListKeyRole, QStringLiteral("1802K"));

    gSession.LanKind = 1;
    gSession.LanDebug = 1;
    gSession.LanMul = 0;
    mdlReg::ApplyFormLan(bar, QStringLiteral("ToolBar"), QStringLiteral("ToolBar"));
    mdlReg::ApplyFormLan(tree, QStringLiteral("AnlyList"), QStringLiteral("报表"));
    mdlReg::ApplyFormLan(list, QStringLiteral("lstView3"), QStringLiteral("列表设置3"));
    mdlReg::ApplyFormLan(grid, QStringLiteral("grdMain12"), QStringLiteral("网格设置12"));
    // Reads the collected rows back as "owner/code/name/title". Ordering by the detail ID makes
    // the order of collecting part of what is checked.
    auto titles = [&] {
        QStringList out;
        auto rs = conn().OpenRecordset(
            QStringLiteral("Select L.Code, D.Code, D.Name, D.Title From FrmDetail D Inner Join FrmList L On "
                           "L.ID=D.ObjID Order By D.ID"));
        // If the query fails, rs is null and the list stays empty, so the comparison fails instead
        // of the test crashing.
        for (; rs && !rs->EOF_(); rs->MoveNext())
            out << QStringList{rs->Value(0).toString(), rs->Value(1).toString(), rs->Value(2).toString(),
                               rs->Value(3).toString()}
                       .join(u'/');
        return out;
    };
    // Menu items before their button; separators, unkeyed buttons and unkeyed nodes get no row.
    EXPECT_EQ(titles(), (QStringList{"ToolBar/Add/增加/Add", "ToolBar/PrintPre/预览/PrintPre",
                                     "ToolBar/Print/打印/Print", "AnlyList/1K/报表/1K", "AnlyList/5K/日报/5K",
                                     "lstView3/1801K/采购单/1801K|采购单", "lstView3/1802K/销售单/1802K|销售单",
                                     "grdMain12/Code/编号/Code"}));

    // Applied: toolbars plain, tree nodes and list items marked with the owner's number while
    // captions are still being collected.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update FrmDetail Set Title='Reports' Where Code='1K'")));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update FrmDetail Set Title='Orders' Where Code='1801K'")));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update FrmDetail Set Title='No.' Where Code='Code'")));
    // The mark in brackets is the ID of the owner's FrmList row, which the database assigns, so it
    // is read back instead of being written into the expectations.
    const QString treeOwner =
        conn().Scalar(QStringLiteral("Select ID From FrmList Where Code='AnlyList'")).toString();
    const QString listOwner =
        conn().Scalar(QStringLiteral("Select ID From FrmList Where Code='lstView3'")).toString();
    // Both switches are on now, so titles are applied and marked. The second pass meets text that
    // already has a mark and must not turn "Reports[n]" into "Reports[n][n]".
    gSession.LanMul = 1;
    for (int pass = 0; pass < 2; ++pass) { // marks do not pile up
        mdlReg::ApplyFormLan(bar, QStringLiteral("ToolBar"), QStringLiteral("ToolBar"));
        mdlReg::ApplyFormLan(tree, QStringLiteral("AnlyList"), QStringLiteral("报表"));
        mdlReg::ApplyFormLan(list, QStringLiteral("lstView3"), QStringLiteral("列表设置3"));
        mdlReg::ApplyFormLan(grid, QStringLiteral("grdMain12"), QStringLiteral("网格设置12"));
    }
    // Every heading row of the column, no mark; a column without key keeps its heading.
    EXPECT_EQ(grid.TextMatrix(0, 1), QStringLiteral("No."));
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("No."));
    EXPECT_EQ(grid.TextMatrix(0, 2), QStringLiteral("无键列"));
    // Titles that were not edited are applied as well, so the default, equal to the code here,
    // replaces the Chinese caption.
    EXPECT_EQ(add->text(), QStringLiteral("Add"));
    EXPECT_EQ(preview->text(), QStringLiteral("PrintPre"));
    EXPECT_EQ(unkeyed->text(), QStringLiteral("无键"));
    EXPECT_EQ(top->text(0), QStringLiteral("Reports[%1]").arg(treeOwner));
    EXPECT_EQ(item->text(), QStringLiteral("Orders[%1]").arg(listOwner));
    // A title left as collected shows as the column holds it.
    EXPECT_EQ(untitled->text(), QStringLiteral("1802K|销售单[%1]").arg(listOwner));
    // With the collecting switch off the same titles appear bare, which shows that the mark is
    // added on display and is not part of the stored title.
    gSession.LanDebug = 0;
    mdlReg::ApplyFormLan(tree, QStringLiteral("AnlyList"), QStringLiteral("报表"));
    EXPECT_EQ(top->text(0), QStringLiteral("Reports"));
    EXPECT_EQ(child->text(0), QStringLiteral("5K"));
    // Still the eight rows collected at the start, so applying added none.
    EXPECT_EQ(titles().size(), 8);
    gSession.LanKind = 0;
    gDbLan.reset();
}


// Rows of the caption tables as "owner/code/name/title", in the order they were added.
QStringList LanRows(Vollex11Conn& c) {
    QStringList out;
    auto rs = c.OpenRecordset(
        QStringLiteral("Select L.Code, D.Code, D.Name, D.Title From FrmDetail D Inner Join FrmList L On "
                       "L.ID=D.ObjID Order By D.ID"));
    for (; rs && !rs->EOF_(); rs->MoveNext())
        out << QStringList{rs->Value(0).toString(), rs->Value(1).toString(), rs->Value(2).toString(),
                           rs->Value(3).toString()}
                   .join(u'/');
    return out;
}

// Covers the kinds of control whose code is built from numbers, and controls that share one name.
TEST_P(PlacementTest, CaptionTablesOfCommandBarsTabsAndControlArrays) {
    QString err;
    ASSERT_TRUE(vrtest::CreateShippedSchema(conn(), "vrLan", &err)) << err.toStdString();
    gDbLan = db->conn;
    QMainWindow host;
    CommandBars bars(&host);
    // Builds two levels below the bar: "文件" holds "打开" and "最近", and "最近" holds "甲", which lies
    // too deep to be collected.
    CommandBarControl* file = bars.Item(1)->Add(xtpControlPopup, 1000, QStringLiteral("文件"));
    CommandBarControl* open = file->SubBar()->Add(xtpControlButton, 1001, QStringLiteral("打开"));
    CommandBarControl* recent = file->SubBar()->Add(xtpControlPopup, 1002, QStringLiteral("最近"));
    CommandBarControl* deep = recent->SubBar()->Add(xtpControlButton, 1003, QStringLiteral("甲"));
    // Has the same id as the submenu's "打开". The two stay apart because a control directly on a
    // bar adds its position to its id: 1001 at position 1 gives "10011", while the submenu's stays
    // "1001".
    CommandBarControl* tool = bars.AddToolBar(QStringLiteral("标准"), 2)->Add(xtpControlButton, 1001,
                                                                            QStringLiteral("打开"));
    QTabWidget tabs;
    tabs.addTab(new QWidget, QStringLiteral("基本"));
    tabs.addTab(new QWidget, QStringLiteral("明细"));
    tabs.addTab(new QWidget, QStringLiteral("附件"));
    // A data value of 0 counts as a number and gives "0K". The third tab has no data, so its index
    // 2 gives "2K".
    tabs.tabBar()->setTabData(0, 0);
    tabs.tabBar()->setTabData(1, 7); // a data number codes the tab; none, its index
    QWidget w;
    w.setObjectName(QStringLiteral("dlgOrder"));
    w.setWindowTitle(QStringLiteral("采购单"));
    auto* tip0 = new QCheckBox(QStringLiteral("库存不足提醒"), &w);
    auto* tip1 = new QCheckBox(QStringLiteral("消费时提醒"), &w);
    // Both boxes deliberately share one object name, as members of a control array. They yield one
    // row, with the first box's caption as its name.
    tip0->setObjectName(QStringLiteral("chkAutoCKTip"));
    tip1->setObjectName(QStringLiteral("chkAutoCKTip"));

    gSession.LanKind = 1;
    gSession.LanDebug = 1;
    gSession.LanMul = 0;
    for (int pass = 0; pass < 2; ++pass) { // collecting twice adds nothing
        mdlReg::ApplyFormLan(bars, QStringLiteral("frmMain"), QStringLiteral("主窗口"));
        mdlReg::ApplyFormLan(tabs, QStringLiteral("NavfrmGoodsTab'1"), QStringLiteral("商品"));
        mdlReg::ApplyFormLan(w, QStringLiteral("dlgOrder1801"), w.windowTitle());
    }
    // Bar controls by id and position, the submenu's by id, one level; tabs by number or index.
    EXPECT_EQ(LanRows(conn()),
              (QStringList{"frmMain/10001/文件/10001文件", "frmMain/1001/打开/1001打开",
                           "frmMain/1002/最近/1002最近", "frmMain/10011/打开/10011打开",
                           "NavfrmGoodsTab'1/0K/基本/0K_基本", "NavfrmGoodsTab'1/7K/明细/7K_明细",
                           "NavfrmGoodsTab'1/2K/附件/2K_附件", "dlgOrder1801/dlgOrder/采购单/dlgOrder",
                           "dlgOrder1801/chkAutoCKTip/库存不足提醒/AutoCKTip"}));
    // An order window's row follows its caption while captions are collected.
    w.setWindowTitle(QStringLiteral("采购订单"));
    mdlReg::ApplyFormLan(w, QStringLiteral("dlgOrder1801"), w.windowTitle());
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Name From FrmList Where Code=?"), {QStringLiteral("dlgOrder1801")})
                  .toString(),
              QStringLiteral("采购订单"));
    // Changing the window's caption updated its existing FrmList row, and the nine detail rows are
    // still nine.
    EXPECT_EQ(LanRows(conn()).size(), 9);

    // Edits a title by code alone, whoever owns it, which is enough because each code used below
    // occurs once. The ASSERT leaves only this lambda, so the test itself carries on after a
    // failure.
    const auto title = [&](const char* code, const char* text) {
        ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Update FrmDetail Set Title=? Where Code=?"),
                                    {QString::fromUtf8(text), QString::fromLatin1(code)}));
    };
    title("10001", "File");
    title("1001", "Open");
    title("7K", "Lines");
    title("chkAutoCKTip", "Low stock");
    // The code contains an apostrophe, which would end a quoted SQL literal, so it is passed as a
    // parameter.
    const QString tabOwner = conn()
                                 .Scalar(QStringLiteral("Select ID From FrmList Where Code=?"),
                                         {QStringLiteral("NavfrmGoodsTab'1")})
                                 .toString();
    gSession.LanMul = 1;
    for (int pass = 0; pass < 2; ++pass) { // marks do not pile up
        mdlReg::ApplyFormLan(bars, QStringLiteral("frmMain"), QStringLiteral("主窗口"));
        mdlReg::ApplyFormLan(tabs, QStringLiteral("NavfrmGoodsTab'1"), QStringLiteral("商品"));
        mdlReg::ApplyFormLan(w, QStringLiteral("dlgOrder1801"), w.windowTitle());
    }
    // A control on a bar is marked with its own code, unlike tabs, which are marked with their
    // owner's ID.
    EXPECT_EQ(file->Caption, QStringLiteral("File[10001]"));
    EXPECT_EQ(open->Caption, QStringLiteral("Open")); // a submenu's controls carry no mark
    // This title was never edited, so the default of code plus caption is shown, followed by the
    // mark.
    EXPECT_EQ(tool->Caption, QStringLiteral("10011打开[10011]"));
    // Being two levels below the bar, it was not collected and its caption stays as made.
    EXPECT_EQ(deep->Caption, QStringLiteral("甲"));
    EXPECT_EQ(tabs.tabText(1), QStringLiteral("Lines[%1]").arg(tabOwner));
    EXPECT_EQ(tabs.tabText(0), QStringLiteral("0K_基本[%1]").arg(tabOwner));
    EXPECT_EQ(tip0->text(), QStringLiteral("Low stock"));
    EXPECT_EQ(tip1->text(), QStringLiteral("Low stock")); // the array shares its code
    // Without the collecting switch no marks.
    gSession.LanDebug = 0;
    mdlReg::ApplyFormLan(bars, QStringLiteral("frmMain"), QStringLiteral("主窗口"));
    EXPECT_EQ(file->Caption, QStringLiteral("File"));
    gSession.LanKind = 0;
    gDbLan.reset();
}

// The TEST_P cases above need this instantiation to be given parameters and run. It must name the
// fixture they use.
VR_INSTANTIATE_DB_TEST(PlacementTest);

// Needs no database: combo histories are tested against the per-user store, set up afresh in a
// temporary directory for each test.
class ComboListTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    vrtest::UserStore userStore;
    void SetUp() override {
        // Also drops any table connection an earlier test left behind, so nothing here depends on
        // the order in which tests run.
        mdlReg::ResetForTest();
        userStore.Use(dir.filePath(QStringLiteral("user.ini")));
        mdlReg::InitRegPath(QStringLiteral("SOFTWARE\\Test\\vrequip"), QStringLiteral("Postion"),
                            QStringLiteral("Setting"));
        mdlReg::SetRegIni(dir.filePath(QStringLiteral("Config.ini")));
    }
    void TearDown() override {
        mdlReg::ResetForTest();
    }
    // Collects the entries in order and keeps empty ones, since the tests check that an empty
    // entry survives saving.
    static QStringList Items(const QComboBox& c) {
        QStringList out;
        for (int i = 0; i < c.count(); ++i)
            out << c.itemText(i);
        return out;
    }
};

// New text goes in at the front, and the ninth entry pushes out the oldest. Text already present,
// compared without regard to case, leaves the list as it is and gives its index, so "A" after
// "b,a" returns 1 and keeps the spelling "a".
TEST_F(ComboListTest, HistoryKeepsAtMostEightNewestFirst) {
    QComboBox combo;
    struct Case {
        const char* text;
        int index;
        const char* items;
    } cases[] = {
        {"a", 0, "a"},
        {"b", 0, "b,a"},
        {"A", 1, "b,a"},
        {"c", 0, "c,b,a"},
        {"d", 0, "d,c,b,a"},
        {"e", 0, "e,d,c,b,a"},
        {"f", 0, "f,e,d,c,b,a"},
        {"g", 0, "g,f,e,d,c,b,a"},
        {"h", 0, "h,g,f,e,d,c,b,a"},
        {"i", 0, "i,h,g,f,e,d,c,b"},
        {"B", 7, "i,h,g,f,e,d,c,b"},
        {"j", 0, "j,i,h,g,f,e,d,c"},
    };
    // All cases act on the same combo, so each expected list builds on the one before and the
    // order of the table matters.
    for (const Case& c : cases) {
        EXPECT_EQ(mdlControl::AddToComboBoxList(combo, QString::fromUtf8(c.text)), c.index) << c.text;
        EXPECT_EQ(Items(combo).join(u','), QString::fromUtf8(c.items)) << c.text;
    }
}

TEST_F(ComboListTest, SavedHistoryReadsBackTheSameEight) {
    QComboBox combo;
    // Ten entries go in, so "a" and "b" have dropped out and "j" to "c" remain.
    for (const char* t : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"})
        mdlControl::AddToComboBoxList(combo, QString::fromUtf8(t));
    ASSERT_EQ(combo.count(), 8);
    // Saved and read back in a new window: the same eight.
    QWidget window;
    // The window's object name picks the key and the combo's picks the value in it. Both must be
    // set before saving, and the second combo repeats the name to find the same value.
    window.setObjectName(QStringLiteral("dlgBackup"));
    combo.setObjectName(QStringLiteral("cboPath"));
    mdlReg::SaveComboList(window, combo);
    QComboBox again;
    again.setObjectName(QStringLiteral("cboPath"));
    mdlReg::LoadComboList(window, again);
    EXPECT_EQ(Items(again), Items(combo));
}

TEST_F(ComboListTest, StoredAsCrEndedEntriesAndAppended) {
    QWidget window;
    window.setObjectName(QStringLiteral("frmLogin"));
    QComboBox combo;
    combo.setObjectName(QStringLiteral("cboUser"));
    mdlReg::LoadComboList(window, combo); // nothing stored: nothing added
    EXPECT_EQ(combo.count(), 0);
    // Includes an empty entry on purpose. Each entry is followed by a carriage return, so the
    // empty one shows as two in a row and is not lost.
    combo.addItems({QStringLiteral("a"), QString(), QStringLiteral("b")});
    mdlReg::SaveComboList(window, combo);
    const QString path = mdlReg::RegPostionPath() + "\\frmLogin";
    EXPECT_EQ(mdlReg::ReadRegValue(mdlReg::HKEY_CURRENT_USER, path, "cboUser", 0, true).toString(),
              QStringLiteral("a\r\rb\r"));
    QComboBox other;
    other.setObjectName(QStringLiteral("cboUser"));
    // Loading adds to what the combo already holds, so "own" must still be there, ahead of the
    // stored entries.
    other.addItem(QStringLiteral("own"));
    mdlReg::LoadComboList(window, other);
    EXPECT_EQ(Items(other), (QStringList{"own", "a", "", "b"}));
    // Text after the last CR is ignored.
    mdlReg::WriteRegValue(mdlReg::HKEY_CURRENT_USER, path, "cboUser", QStringLiteral("x\ry"), true);
    QComboBox third;
    third.setObjectName(QStringLiteral("cboUser"));
    // The stored "x\ry" has no carriage return after "y", so "x" is the single complete entry.
    mdlReg::LoadComboList(window, third);
    EXPECT_EQ(Items(third), QStringList{"x"});
    // Clearing leaves a value that reads back as an empty string.
    mdlReg::ClearComboList(window, combo);
    EXPECT_EQ(mdlReg::ReadRegValue(mdlReg::HKEY_CURRENT_USER, path, "cboUser", 0, true).toString(),
              QString());
}

TEST_F(ComboListTest, NothingStoredAddsNothing) {
    QWidget window;
    window.setObjectName(QStringLiteral("frmLogin"));
    QComboBox combo;
    combo.setObjectName(QStringLiteral("cboUser"));
    combo.addItem(QStringLiteral("own"));
    mdlReg::LoadComboList(window, combo);
    EXPECT_EQ(Items(combo), QStringList{"own"});
}

// Checks which controls in a plain window take the larger font. The label sits inside the group
// box, so the change has to reach nested controls and not just direct children.
TEST(ControlFont, SizeClassesEnlargeTextBearingControlsOnly) {
    struct Case {
        const char* cls;
        int size; // 0: untouched
    } cases[] = {{"NormalSize", 0}, {"MiddleSize", 11}, {"LargeSize", 13}};
    for (const Case& c : cases) {
        gSettings.SysFontSize = QString::fromUtf8(c.cls);
        QWidget w;
        auto* frame = new QGroupBox(QStringLiteral("框"), &w);
        auto* label = new QLabel(QStringLiteral("名称"), frame);
        auto* edit = new QLineEdit(frame);
        auto* check = new QCheckBox(QStringLiteral("选"), &w);
        auto* combo = new QComboBox(&w);
        // Sizes are recorded before the call, because the default depends on the platform and
        // cannot be written into the test.
        const double editSize = edit->font().pointSizeF();
        const double labelSize = label->font().pointSizeF();
        mdlReg::LoadCtrlFont(w);
        // A size of 0 stands for no change, so the expected value falls back to the label's
        // original size. This assumes the other controls started at that size too.
        const double want = c.size ? c.size : labelSize;
        EXPECT_EQ(label->font().pointSizeF(), want) << c.cls;
        EXPECT_EQ(check->font().pointSizeF(), want) << c.cls;
        EXPECT_EQ(combo->font().pointSizeF(), want) << c.cls;
        EXPECT_EQ(frame->font().pointSizeF(), want) << c.cls;
        EXPECT_EQ(edit->font().pointSizeF(), editSize) << c.cls;
    }
    // The setting is global to the process, so it is emptied to keep the last size class out of
    // later tests.
    gSettings.SysFontSize.clear();
}

// Widens the check to more control kinds, the exempt ones and command bars. "HugeSize" stands for
// an unknown class and must change nothing.
TEST(ControlFont, EachControlKindAndTheCommandBars) {
    struct Case {
        const char* cls;
        int size; // 0: nothing changes
    } cases[] = {{"NormalSize", 0}, {"MiddleSize", 11}, {"LargeSize", 13}, {"HugeSize", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        gSettings.SysFontSize = QString::fromUtf8(c.cls);
        QMainWindow w;
        auto* central = new QWidget(&w);
        w.setCentralWidget(central);
        auto* tree = new QTreeWidget(central);
        auto* list = new QListWidget(central);
        auto* grid = new vgrid::FlexGrid(central);
        auto* tabs = new QTabWidget(central);
        auto* radio = new QRadioButton(QStringLiteral("选项"), central);
        auto* edit = new QLineEdit(central);
        auto* caption = new QLabel(QStringLiteral("模块"), central);
        // This property exempts a label that would otherwise be enlarged, as the label in the test
        // above is.
        caption->setProperty(mdlReg::kShortcutCaption, true);
        auto* bar = new QToolBar(&w);
        // Placed on a tool bar to show that buttons there keep their font.
        auto* barButton = new QPushButton(QStringLiteral("工具"), bar);
        bar->addWidget(barButton);
        w.addToolBar(bar);
        const double design = edit->font().pointSizeF();
        const double windowSize = w.font().pointSizeF();
        mdlReg::LoadCtrlFont(w);
        const double want = c.size ? c.size : design;
        for (QWidget* enlarged : std::initializer_list<QWidget*>{tree, list, grid, tabs, radio})
            EXPECT_EQ(enlarged->font().pointSizeF(), want) << enlarged->metaObject()->className();
        for (QWidget* kept : std::initializer_list<QWidget*>{edit, caption, barButton})
            EXPECT_EQ(kept->font().pointSizeF(), design) << kept->metaObject()->className();
        // The window's own font must stay as it was. Qt passes a parent's font on to children that
        // have not set one, so enlarging it would also enlarge the controls meant to be left
        // alone.
        EXPECT_EQ(w.font().pointSizeF(), windowSize);

        // A control on its own.
        QTreeWidget alone;
        // A control passed in directly is enlarged itself, unlike the main window above, whose own
        // font stays.
        mdlReg::LoadCtrlFont(alone);
        EXPECT_EQ(alone.font().pointSizeF(), want);

        // Command bars: every control of every bar and a popup's controls, one level down.
        CommandBars bars(&w);
        CommandBarControl* file = bars.Item(1)->Add(xtpControlPopup, 1000, QStringLiteral("文件"));
        CommandBarControl* open = file->SubBar()->Add(xtpControlButton, 1001, QStringLiteral("打开"));
        CommandBarControl* recent = file->SubBar()->Add(xtpControlPopup, 1002, QStringLiteral("最近"));
        CommandBarControl* deep = recent->SubBar()->Add(xtpControlButton, 1003, QStringLiteral("甲"));
        CommandBarControl* tool =
            bars.AddToolBar(QStringLiteral("标准"), 2)->Add(xtpControlButton, 1001, QStringLiteral("打开"));
        mdlReg::LoadCtrlFont(bars);
        // FontSize stays 0 when nothing was set, so here c.size can be compared directly, without
        // falling back to a measured size.
        EXPECT_EQ(file->FontSize, c.size);
        EXPECT_EQ(open->FontSize, c.size);
        EXPECT_EQ(recent->FontSize, c.size);
        EXPECT_EQ(tool->FontSize, c.size);
        // Two levels below the bar, so it stays at 0 in every size class.
        EXPECT_EQ(deep->FontSize, 0);
    }
    gSettings.SysFontSize.clear();
}

} // namespace
