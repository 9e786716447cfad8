// The sheet view as a designer meets it: clicking cells reports them, typing edits the template
// (a leading "=" makes a formula), the user menu runs its commands; and a picture from the web that
// never arrives gives up after its time-out, one that arrives is shown.
#include "platform/report/china_excel.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QSignalSpy>
#include <QTableWidget>
#include <QBuffer>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

using namespace vrpt;

namespace {

// Takes view positions, which count from 0, while the control's own calls count from 1. The point
// is in viewport coordinates, so the mouse events have to go to the viewport.
QPoint CellCentre(QTableWidget* view, int row, int col) {
    return view->visualRect(view->model()->index(row, col)).center();
}

TEST(RptView, ClicksReportCellsAndTypingEditsWhileDesigning) {
    ChinaExcel ctl;
    ctl.SetRowCount(4);
    ctl.SetColCount(3);
    ctl.SetCellText(1, 1, "5");
    ctl.SetCellDataField(2, 2, "detail.Qty");
    ctl.resize(500, 300);
    ctl.show();
    // Cell positions and keyboard focus are dependable only once the window is on screen, and the
    // clicks below need both.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ctl));
    auto* view = ctl.findChild<QTableWidget*>("vsSheet");
    ASSERT_TRUE(view);
    EXPECT_EQ(view->item(1, 1)->text(), "#detail.Qty") << "the designer sees bound fields";
    QSignalSpy changes(&ctl, &ChinaExcel::CellChange);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, CellCentre(view, 2, 1));
    // One click may report more than one change, so only the last is looked at. View cell (2, 1)
    // is reported as row 3, column 2.
    ASSERT_GE(changes.count(), 1);
    EXPECT_EQ(changes.last().at(0).toInt(), 3);
    EXPECT_EQ(changes.last().at(1).toInt(), 2);
    // Not designing: no editor opens.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, CellCentre(view, 2, 1));
    // An open editor would have taken the focus, so focus still on the view shows that the double
    // click started none.
    EXPECT_EQ(QApplication::focusWidget(), view);
    EXPECT_EQ(ctl.GetCellText(3, 2), "");
    ctl.SetDesignMode(true);
    // The assertion inside returns from the lambda only; the test goes on, and the checks after
    // the call then fail as well.
    auto type = [&](int row, int col, const char* text) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, CellCentre(view, row, col));
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, CellCentre(view, row, col));
        // The editor is a widget the view creates for the edit, so it is found by the focus it
        // takes.
        QWidget* editor = QApplication::focusWidget();

        ASSERT_TRUE(editor && editor != view) << "an editor opens while designing";
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the view commits the edit on its next turn
    };
    type(2, 1, "Name");
    EXPECT_EQ(ctl.GetCellText(3, 2), "Name");
    type(3, 0, "=A1*2");
    // The leading "=" marks the input as a formula and is not stored with it.
    EXPECT_EQ(ctl.GetCellFormula(4, 1), "A1*2");
    ctl.Recalculate();
    // A1 holds "5", so the formula gives 5 * 2 = 10, and only after Recalculate.
    EXPECT_EQ(ctl.GetCellText(4, 1), "10");
    QCoreApplication::processEvents(); // the view refreshes once after a run of changes
    EXPECT_EQ(view->item(3, 0)->text(), "10");
    EXPECT_TRUE(ctl.Modified());
}

TEST(RptView, UserMenuItemsRunTheirCommands) {
    ChinaExcel ctl;
    ctl.SetRowCount(2);
    ctl.SetColCount(2);
    ctl.AddUserMenuItem(QStringLiteral("插入行"), "InsertRow", 1, false);
    // Kind 3 gives a separator, which needs neither caption nor command but still takes a place
    // among the menu's actions. Kind 2 gives a checkable item whose last argument is its starting
    // state.
    ctl.AddUserMenuItem(QString(), QString(), 3, false);
    ctl.AddUserMenuItem(QStringLiteral("显示网格"), "ShowGrid", 2, true);
    auto* menu = ctl.findChild<QMenu*>("mnuUser");
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_TRUE(menu->actions()[1]->isSeparator());
    EXPECT_TRUE(menu->actions()[2]->isChecked());
    QSignalSpy commands(&ctl, &ChinaExcel::UserMenuCommand);
    menu->actions()[0]->trigger();
    menu->actions()[2]->trigger();
    ASSERT_EQ(commands.count(), 2);
    EXPECT_EQ(commands[0].at(0).toString(), "InsertRow");
    EXPECT_EQ(commands[1].at(0).toString(), "ShowGrid");
}

TEST(RptView, TheControlsOwnMenuCommandsRunInsideItAndItemsAreRemovedByCaption) {
    ChinaExcel ctl;
    ctl.SetRowCount(3);
    ctl.SetColCount(2);
    ctl.SetSelection(2, 1, 3, 2);
    const QString wrap = QStringLiteral("设置文字自动换行");
    // The command is a statement about the control itself, which it can run alone; other commands,
    // such as "InsertRow", go out through UserMenuCommand.
    ctl.AddUserMenuItem(wrap, QStringLiteral("ChinaExcel.AutoWrap = Not ChinaExcel.AutoWrap"), 2, ctl.AutoWrap());
    auto* menu = ctl.findChild<QMenu*>("mnuUser");
    QSignalSpy commands(&ctl, &ChinaExcel::UserMenuCommand);
    menu->actions().last()->trigger();
    EXPECT_TRUE(ctl.AutoWrap());
    EXPECT_TRUE(ctl.Sheet().at(3, 2).wrap) << "the whole selection wraps";
    EXPECT_FALSE(ctl.Sheet().at(1, 1).wrap);
    EXPECT_EQ(commands.count(), 0) << "the control ran it itself";
    // The designer puts the item back with the cell's state after each cell change.
    ctl.RemoveUserMenuItem(wrap);
    ctl.AddUserMenuItem(wrap, QStringLiteral("ChinaExcel.AutoWrap = Not ChinaExcel.AutoWrap"), 2, ctl.AutoWrap());
    // One item left shows that removal by caption took the old one away before the new one was
    // added.
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_TRUE(menu->actions()[0]->isChecked());
    // False tells the caller that the control did not run the command, both for an unknown member
    // of its own and for a name without the ChinaExcel prefix.
    EXPECT_FALSE(ctl.RunCommand(QStringLiteral("ChinaExcel.NoSuchCommand")));
    EXPECT_FALSE(ctl.RunCommand(QStringLiteral("OnChooseFont")));
}

TEST(RptView, AWebPictureThatNeverArrivesGivesUpAndIsLogged) {
    QTcpServer silent; // accepts and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QStringList logged;
    // The log function and the time-out are set for the whole process, not for one control. The
    // function also holds a reference to the local list, so it must be taken out before this test
    // returns.
    SetReportLog([&](const QString& proc, const QString& t) { logged << proc + ':' + t; });
    SetWebPictureTimeout(400);
    ChinaExcel ctl;
    ctl.SetRowCount(1);
    ctl.SetColCount(1);
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(ctl.LoadCellPicture(1, 1, QStringLiteral("http://127.0.0.1:%1/a.jpg").arg(silent.serverPort()), 1));
    // Given up by its own time-out, not the usual one of 10 s: with room for a busy machine.
    EXPECT_LT(t.elapsed(), 9000);
    EXPECT_TRUE(ctl.Sheet().at(1, 1).picture.isNull());
    // A missing local file fails through the same call, and it accounts for the second log entry.
    EXPECT_FALSE(ctl.LoadCellPicture(1, 1, "/no/such/picture.png", 1));
    SetReportLog({});
    SetWebPictureTimeout(10000);
    // This assertion can leave the test, so it comes after the log function and the time-out are
    // put back.
    ASSERT_EQ(logged.size(), 2);
    EXPECT_TRUE(logged[0].startsWith("LoadCellPicture"));
}

TEST(RptView, AWebPictureArrivesInItsCell) {
    // PNG keeps colours exactly, so the pixel can be compared for equality after the round trip.
    QImage sent(3, 2, QImage::Format_RGB32);
    sent.fill(QColor(10, 200, 30));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(sent.save(&buffer, "PNG"));
    QTcpServer server; // answers every request with the picture
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // The server runs in the same thread as the control, so it can answer only if LoadCellPicture
    // keeps events running while it waits.
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = server.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, s, [s, png] {
            // Nothing is sent until the blank line that ends the request's headers has come in.
            if (!s->readAll().contains("\r\n\r\n")) return;
            s->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: " +
                     QByteArray::number(png.size()) + "\r\n\r\n" + png);
            // Closes only after the pending bytes are written, so the picture is not cut short.
            s->disconnectFromHost();
        });
    });
    ChinaExcel ctl;
    ctl.SetRowCount(1);
    ctl.SetColCount(1);
    ASSERT_TRUE(ctl.LoadCellPicture(1, 1, QStringLiteral("http://127.0.0.1:%1/b.png").arg(server.serverPort()), 1));
    const QImage shown = ctl.Sheet().at(1, 1).picture;
    EXPECT_EQ(shown.size(), QSize(3, 2));
    EXPECT_EQ(shown.pixelColor(1, 1), QColor(10, 200, 30));
}

} // namespace

namespace {

// Drags the lower edge of a row's header (or the right edge of a column's) by `by` pixels.
void DragHeaderEdge(QHeaderView* header, int section, int by) {
    // The last pixel inside the section, where the header takes a press as a resize: a section at
    // 30 that is 30 long gives 59.
    const int edge = header->sectionViewportPosition(section) + header->sectionSize(section) - 1;
    const bool rows = header->orientation() == Qt::Vertical;
    const QPoint from = rows ? QPoint(header->width() / 2, edge) : QPoint(edge, header->height() / 2);
    const QPoint to = rows ? from + QPoint(0, by) : from + QPoint(by, 0);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, from);
    // Built by hand so that the move carries the left button as held down; without it the header
    // would not treat the move as a drag.
    QMouseEvent move(QEvent::MouseMove, to, header->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &move);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, to);
}

} // namespace

// A row made taller and a column made wider by dragging while designing are saved with the
// template and come back with it; the preview's drags change only what it shows.
TEST(RptView, SizesDraggedWhileDesigningAreSavedWithTheTemplate) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("qr.tab"));
    ChinaExcel ctl;
    ctl.SetRowCount(3);
    ctl.SetColCount(3);
    ctl.SetCellText(1, 1, "QR");
    ctl.resize(500, 300);
    ctl.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ctl));
    auto* view = ctl.findChild<QTableWidget*>("vsSheet");
    ASSERT_TRUE(view);
    const double rowBefore = ctl.GetRowHeight(2), colBefore = ctl.GetColWidth(1);
    // Header sections count from 0, so section 1 is sheet row 2.
    DragHeaderEdge(view->verticalHeader(), 1, 40);
    EXPECT_DOUBLE_EQ(ctl.GetRowHeight(2), rowBefore) << "not designing: only the view";
    ctl.SetDesignMode(true);
    DragHeaderEdge(view->verticalHeader(), 1, 40);
    DragHeaderEdge(view->horizontalHeader(), 0, 30);
    EXPECT_NEAR(ctl.GetRowHeight(2), view->rowHeight(1), 0.5);
    // The limits stay below the 40 and 30 pixels dragged, leaving room for rounding and for where
    // the drag takes hold.
    EXPECT_GT(ctl.GetRowHeight(2), rowBefore + 30);
    EXPECT_GT(ctl.GetColWidth(1), colBefore + 20);
    EXPECT_TRUE(ctl.Modified());
    ASSERT_TRUE(ctl.SaveFile(path));
    // A second control starts without these sizes, so they can only come from the file. The
    // tolerance of 1 allows for rounding on the way.
    ChinaExcel again;
    ASSERT_TRUE(again.OpenFile(path));
    EXPECT_NEAR(again.GetRowHeight(2), ctl.GetRowHeight(2), 1.0);
    EXPECT_NEAR(again.GetColWidth(1), ctl.GetColWidth(1), 1.0);
    EXPECT_NEAR(again.GetRowHeight(1), rowBefore, 1.0) << "the other rows keep theirs";
}
