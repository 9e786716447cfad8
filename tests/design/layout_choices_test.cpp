// The designer as an administrator meets it when choosing: a field's type picked from its opened
// drop-down both ways, a label typed over the one a chosen field brought, a placed field keeping the
// properties stored for its cell, and the property sheet following the kind shown.
#include "layout_grid_fixture.h"

#include <QAbstractItemView>
#include <QPointer>

namespace designtest {
namespace {

// Opens the drop-down of the cell's editor as a click on its arrow does and clicks the entry.
void chooseFromOpenList(vgrid::FlexGrid* grid, int r, int c, const QString& text) {
    grid->SetRow(r);
    grid->SetCol(c);
    grid->EditCell();
    QPointer<QComboBox> combo = qobject_cast<QComboBox*>(grid->EditWindow());
    ASSERT_TRUE(combo);
    combo->showPopup();
    QApplication::processEvents();
    ASSERT_TRUE(combo) << "the editor closed as its list opened";
    QAbstractItemView* view = combo->view();
    ASSERT_TRUE(view->isVisible()) << "the list did not open";
    const int i = combo->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    const QRect rect = view->visualRect(view->model()->index(i, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int propRow(vgrid::FlexGrid* sheet, const QString& caption) {
    for (int r = sheet->FixedRows(); r < sheet->Rows(); ++r)
        if (sheet->TextMatrix(r, sheet->ColIndex(QStringLiteral("Name"))) == caption) return r;
    return -1;
}

QString propShown(vgrid::FlexGrid* sheet, const QString& caption) {
    const int r = propRow(sheet, caption);
    return r < 0 ? QString() : sheet->TextMatrix(r, sheet->ColIndex(QStringLiteral("Value")));
}

class GoodsFormTypes : public DesignTest {};

// The goods form's code is text as shipped, and its type can be set either way from the sheet.
TEST_P(GoodsFormTypes, TheCodesTypeIsChosenFromItsOpenedListEitherWay) {
    auto d = openDesigner(4, 106);
    vgrid::FlexGrid* sheet = d->grdPropEx;
    d->grdField->SetRow(1);
    d->grdField->SetCol(2);
    QApplication::processEvents();
    ASSERT_EQ(propShown(sheet, QStringLiteral("编码")), QStringLiteral("Code"));
    EXPECT_EQ(propShown(sheet, QStringLiteral("文本类型")), QStringLiteral("普通文本型"));
    const auto stored = [&] {
        return cfgScalar(QStringLiteral("Select DataType From DBTblField Where ObjID=4 And Code='Code'")).toInt();
    };
    const int r = propRow(sheet, QStringLiteral("文本类型"));
    for (const auto& [text, code] : {std::pair{"数字型", 1}, std::pair{"普通文本型", 0}}) {
        SCOPED_TRACE(text);
        ASSERT_NO_FATAL_FAILURE(chooseFromOpenList(sheet, r, sheet->ColIndex(QStringLiteral("Value")),
                                                   QString::fromUtf8(text)));
        EXPECT_EQ(stored(), code);
        EXPECT_EQ(propShown(sheet, QStringLiteral("文本类型")), QString::fromUtf8(text));
    }
    EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
}

VR_INSTANTIATE_DB_TEST(GoodsFormTypes);

class LayoutChoices : public LayoutGridTest {
protected:
    // Types over a cell as a user does: the first key opens the editor, the rest follow, Enter.
    void typeOver(int r, int c, const QString& text) {
        g()->SetRow(r);
        g()->SetCol(c);
        g()->setFocus();
        QTest::keyClick(g(), text.at(0).toLatin1());
        QWidget* editor = g()->EditWindow();
        ASSERT_NE(editor, nullptr);
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line) line = editor->findChild<QLineEdit*>();
        ASSERT_NE(line, nullptr);
        QTest::keyClicks(line, text.mid(1));
        QTest::keyClick(line, Qt::Key_Return);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_P(LayoutChoices, ALabelTypedAfterChoosingAFieldReplacesTheOneItBrought) {
    reload();
    choose(1, 2, QStringLiteral("@规格型号"));
    ASSERT_EQ(g()->TextMatrix(1, 1), QStringLiteral("规格型号"));
    typeOver(1, 1, QStringLiteral("XH"));
    EXPECT_EQ(g()->TextMatrix(1, 1), QStringLiteral("XH"));
    EXPECT_EQ(cfgScalar(QStringLiteral("Select Title From DBTblField Where ObjID=6020 And Row=1 And Col=2")).toString(),
              QStringLiteral("XH"));
}

// Placing a field writes its place, title, field and code only: a new row gets the plain
// properties (a lookup field too), and another field chosen over a placed one keeps the properties
// the sheet stored for that row.
TEST_P(LayoutChoices, PlacingAFieldKeepsTheStoredPropertiesOrTakesTheDefaults) {
    reload();
    const char* props[] = {"Style", "HasButton", "DataType", "NotNull", "RowCount", "ColCount"};
    const auto shownProps = [&](long long id) {
        QStringList out;
        for (const char* p : props) out << QString::fromLatin1(p) + u'=' + stored(p, id).toString();
        return out.join(u' ').toStdString();
    };
    choose(1, 2, QStringLiteral("@设备类别")); // a lookup list's column
    const long long id = cellID(1, 2);
    ASSERT_GT(id, 0);
    EXPECT_EQ(stored("Code", id).toString(), QStringLiteral("EquipTypeX"));
    EXPECT_EQ(shownProps(id), "Style=0 HasButton=0 DataType=0 NotNull=0 RowCount=1 ColCount=1");

    execCfg(QStringLiteral("Update DBTblField Set Style=2, HasButton=1, DataType=1, NotNull=1, RowCount=2 "
                           "Where ID=?"),
            {id});
    reload();
    choose(1, 2, QStringLiteral("@规格型号"));
    EXPECT_EQ(cellID(1, 2), id);
    EXPECT_EQ(stored("Code", id).toString(), QStringLiteral("XHType"));
    EXPECT_EQ(stored("Title", id).toString(), QStringLiteral("规格型号"));
    EXPECT_EQ(shownProps(id), "Style=2 HasButton=1 DataType=1 NotNull=1 RowCount=2 ColCount=1");
}

TEST_P(LayoutChoices, ThePropertySheetFollowsTheKindShown) {
    addCell(900001, 1, 2, QStringLiteral("Name"), QStringLiteral("名称"));
    reload();
    g()->SetRow(1);
    g()->SetCol(2);
    QApplication::processEvents();
    ASSERT_EQ(propShown(d->grdPropEx, QStringLiteral("ID")), QStringLiteral("900001"));
    // Another kind chosen in the kind list, as a click on its row does.
    vgrid::FlexGrid* kinds = d->grdPage;
    const int other = rowOf(kinds, 6003);
    ASSERT_GE(other, 0);
    const int col = kinds->ColIndex(QStringLiteral("Caption"));
    ASSERT_GE(col, kinds->FixedCols());
    kinds->ShowCell(other, col);
    const QRect cell = kinds->CellRect(other, col);
    QTest::mouseClick(kinds->viewport(), Qt::LeftButton, {}, kinds->viewport()->mapFrom(kinds, cell.center()));
    QApplication::processEvents();
    ASSERT_NE(d->mlngSelObj, kKind);
    const long shownID = long(propShown(d->grdPropEx, QStringLiteral("ID")).toLongLong());
    EXPECT_NE(shownID, 900001);
    if (shownID > 0) {
        EXPECT_EQ(cfgScalar(QStringLiteral("Select ObjID From DBTblField Where ID=?"), {qlonglong(shownID)}).toLongLong(),
                  d->mlngSelObj);
    }
}

VR_INSTANTIATE_DB_TEST(LayoutChoices);

} // namespace
} // namespace designtest
