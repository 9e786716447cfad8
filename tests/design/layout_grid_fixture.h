#pragma once
// The designer opened on the equipment kind (6020) with a layout the test lays down itself: the
// kind's size, its layout rows, and a user's way of choosing and typing in the layout grid.
#include "design_fixture.h"
#include "platform/grid/flex_types.h"

#include <QComboBox>
#include <QMenu>
#include <QTimer>

namespace designtest {

class LayoutGridTest : public DesignTest {
protected:
    static constexpr long kKind = 6020;
    std::unique_ptr<dlgDBStyle> d;

    void SetUp() override {
        DesignTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        execCfg(QStringLiteral("Delete From DBTblField Where ObjID=6020"));
        setKind(4, 6);
        d = openDesigner(kKind, 106);
    }
    void TearDown() override {
        d.reset();
        DesignTest::TearDown();
    }

    vgrid::FlexGrid* g() const { return d->grdField; }
    void setKind(int rows, int cols) {
        execCfg(QStringLiteral("Update DBTblList Set Rows=?, Cols=? Where ID=6020"), {rows, cols});
    }
    void addCell(int id, int row, int col, const QString& code, const QString& title = QString(),
                 int style = 0) {
        execCfg(QStringLiteral(
                    "Insert Into DBTblField (ID, GridType, ObjID, Row, Col, Code, Title, Field, Style) "
                    "Values (?, 6020, 6020, ?, ?, ?, ?, ?, ?)"),
                {id, row, col, code, title, QStringLiteral("@") + title, style});
    }
    void reload() { d->LoadTableField(kKind); }
    QVariant stored(const char* column, long long id) {
        return cfgScalar(QStringLiteral("Select ") + QLatin1String(column) +
                             QStringLiteral(" From DBTblField Where ID=?"),
                         {id});
    }
    long long cellID(int r, int c) const { return g()->Cell(vgrid::CellSetting::Data, r, c).toLongLong(); }
    // The kind's stored cells as "row,col:code", in row and column order.
    QStringList layout() {
        QStringList out;
        vdb::RowsRead rs;
        EXPECT_TRUE(cfg().ReadRows(
            QStringLiteral("Select Row, Col, Code From DBTblField Where ObjID=6020 Order By Row, Col"), {},
            &rs));
        for (const auto& v : rs.rows)
            out << v[0].toString() + QLatin1Char(',') + v[1].toString() + QLatin1Char(':') + v[2].toString();
        return out;
    }
    // The texts of a grid row from column 1 on, joined by "|".
    QString rowText(vgrid::FlexGrid* grid, int r) const {
        QStringList cells;
        for (int c = 1; c < grid->Cols(); ++c)
            cells << grid->TextMatrix(r, c);
        return cells.join(QLatin1Char('|'));
    }
    // Opens the cell's drop-down as the user does and picks the entry with that text.
    void choose(int r, int c, const QString& text) {
        g()->SetRow(r);
        g()->SetCol(c);
        g()->EditCell();
        auto* combo = qobject_cast<QComboBox*>(g()->EditWindow());
        ASSERT_NE(combo, nullptr) << r << "," << c;
        const int i = combo->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        combo->setCurrentIndex(i);
        emit combo->activated(i);
        QApplication::processEvents();
    }
    // Types into the cell's editor and confirms with Enter.
    void typeIn(vgrid::FlexGrid* grid, int r, int c, const QString& text) {
        grid->SetRow(r);
        grid->SetCol(c);
        grid->EditCell();
        QWidget* editor = grid->EditWindow();
        ASSERT_NE(editor, nullptr);
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line) line = editor->findChild<QLineEdit*>();
        ASSERT_NE(line, nullptr);
        line->setText(text);
        QTest::keyClick(line, Qt::Key_Return);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A press of that mouse button on a cell; the captions of the menu it opened (closed at once).
    QStringList pressOn(vgrid::FlexGrid* grid, int r, int c, Qt::MouseButton button) {
        QStringList captions;
        QTimer::singleShot(0, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* a : menu->actions())
                    captions << a->text();
                menu->close();
            }
        });
        const QRect rect = grid->CellRect(r, c);
        QWidget* target = grid->childAt(rect.center());
        if (!target) target = grid;
        QTest::mouseClick(target, button, {}, target->mapFrom(grid, rect.center()));
        QApplication::processEvents();
        return captions;
    }
};

} // namespace designtest
