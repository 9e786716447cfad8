// The list fields of the shipped entry forms as a new user meets them: every drop-down of every
// record kind of the default configuration lists its entries when opened, and an entry chosen from
// such a list is what the record stores.
#include "input_fixture.h"

#include "forms/field_values.h"
#include "support/double_click.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

using namespace inputtest;

namespace {

class InputListsTest : public InputTest {
protected:
    std::unique_ptr<dlgInputEx> w;

    void TearDown() override {
        w.reset();
        InputTest::TearDown();
    }

    // A new record of the kind in a shown window, as the list window's 新增 opens it.
    dlgInputEx* openNew(int kind, const QString& table) {
        w = std::make_unique<dlgInputEx>();
        auto rs =
            conn().OpenRecordset(QStringLiteral("Select * From %1 Where ID= -1 Order By ID").arg(table));
        if (!rs) return nullptr;
        w->Init(2, kind, 0, nullptr, rs, QString(), nullptr, QString(), 0);
        if (!w->Load()) return nullptr;
        w->show();
        w->activateWindow();
        QApplication::processEvents();
        return w.get();
    }
};

// The drop-down of a list field opened as the user opens it: a click on its arrow. The entries it
// lists, the popup closed again.
int OpenedEntries(QComboBox* combo) {
    QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(combo->width() - 4, combo->height() / 2));
    QApplication::processEvents();
    const int n = combo->count();
    combo->hidePopup();
    QApplication::processEvents();
    return n;
}

// Opens the drop-down and clicks the entry of that text, as the user chooses; false when the list
// does not hold it.
bool ChooseEntry(QComboBox* combo, const QString& text) {
    const vrtest::ShortDoubleClick shortDoubleClick;
    QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(combo->width() - 4, combo->height() / 2));
    QApplication::processEvents();
    const int row = combo->findText(text);
    if (row < 0 || !combo->view()->isVisible()) {
        combo->hidePopup();
        return false;
    }
    QAbstractItemView* view = combo->view();
    // A person's click comes a moment after the list opened; one at once is taken for the opening's.
    // On a loaded machine the wait may still fall short: while the list stays open, click again.
    for (int attempt = 0; attempt < 3 && view->isVisible(); ++attempt) {
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        const QRect cell = view->visualRect(view->model()->index(row, combo->modelColumn()));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QApplication::processEvents();
    }
    return combo->currentText() == text;
}

TEST_P(InputListsTest, ScrappingAnEquipmentStoresTheChosenEntriesAndTheTypedDate) {
    addEquipment(41, QStringLiteral("SB041"), QStringLiteral("旧车床"), firstGroup().first);
    const QString reason =
        scalar(QStringLiteral("Select D.Name From Pub_TypeDetail D Inner Join Pub_TypeList "
                              "L On D.ObjID=L.ID Where L.Code='DelReason' Order By D.OrderNo"))
            .toString();
    ASSERT_FALSE(reason.isEmpty());
    for (bool typeDate : {false, true}) {
        SCOPED_TRACE(typeDate ? "date typed" : "date left empty");
        w = std::make_unique<dlgInputEx>();
        auto rs = conn().OpenRecordset(QStringLiteral("Select * From EquipMent Where ID=41"));
        ASSERT_TRUE(rs);
        w->Init(3, 5010, 0, nullptr, rs, QString(), nullptr, QString(), 0);
        ASSERT_TRUE(w->Load());
        w->show();
        w->activateWindow();
        QApplication::processEvents();
        ASSERT_TRUE(ChooseEntry(Field(*w, "UseState")->cmbBox, QStringLiteral("已报废")));
        ASSERT_TRUE(ChooseEntry(Field(*w, "DelReason")->cmbBox, reason));
        if (typeDate) {
            QLineEdit* edit = Field(*w, "DelDate")->dtp->findChild<QLineEdit*>();
            ASSERT_TRUE(edit);
            QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(6, edit->height() / 2));
            QApplication::processEvents();
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2026-12-13"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QApplication::processEvents();
        }
        boxes().Clear();
        ClickTop(*w, "OK");
        const auto stored = [&](const char* column) {
            return scalar(QStringLiteral("Select %1 From EquipMent Where ID=41")
                              .arg(QString::fromLatin1(column)))
                .toString();
        };
        if (!typeDate) {
            // A date picker is never a required field that can be empty: the record is saved
            // without the date.
            EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
            EXPECT_FALSE(w->isVisible());
            EXPECT_EQ(stored("UseState"), QStringLiteral("已报废"));
            EXPECT_TRUE(stored("DelDate").isEmpty());
        } else {
            EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
            EXPECT_FALSE(w->isVisible());
            EXPECT_EQ(stored("UseState"), QStringLiteral("已报废"));
            EXPECT_EQ(stored("DelReason"), reason);
            EXPECT_EQ(stored("DelDate").left(10), QStringLiteral("2026-12-13"));
        }
        w.reset();
    }
}

TEST_P(InputListsTest, EveryListFieldOfEveryShippedEntryFormListsItsEntries) {
    auto kinds = cfg->conn->OpenRecordset(QStringLiteral("Select L.ID, L.tblName From DBTblList L Where L.ID "
                                                         "In (Select ObjID From DBTblField) Order By L.ID"));
    ASSERT_TRUE(kinds);
    // A fresh install has no people, vendors, customers or groups of its own: one of each, so that
    // every list has something to list.
    for (const char* group : {"Pub_VenGroup", "Pub_CusGroup", "Mem_Group", "HT_Group"})
        exec(QStringLiteral(
                 "Insert Into %1 (ID, ParentID, OrderNo, Code, Name) Values (1, 0, 1, '01', '默认')")
                 .arg(QString::fromLatin1(group)));
    exec(QStringLiteral("Insert Into RS_Employee (ID, Code, Name, GroupID) Values (1, 'E1', '李四', 1)"));
    exec(QStringLiteral("Insert Into Pub_Vender (ID, Code, Name, GroupID) Values (1, 'V1', '华东机械', 1)"));
    exec(
        QStringLiteral("Insert Into Pub_Customer (ID, Code, Name, GroupID) Values (1, 'C1', '东方公司', 1)"));
    ASSERT_TRUE(cfg->conn->ExecuteP(
        QStringLiteral("Insert Into AreaGroup (ID, ParentID, Name, OrderNo) Values (2, 1, '浙江', 1)"), {}));
    QStringList empty;
    int checked = 0;
    for (; !kinds->EOF_(); kinds->MoveNext()) {
        const int kind = kinds->Value(0).toInt();
        const QString table = kinds->Value(1).toString();
        if (!conn().IsExistTable(table)) continue;
        dlgInputEx* d = openNew(kind, table);
        if (!d || !d->mCtrlItems) continue;
        for (ControlItem* item : d->mCtrlItems->Items()) {
            QComboBox* combo =
                item->cmbBox ? static_cast<QComboBox*>(item->cmbBox) : static_cast<QComboBox*>(item->cmbTree);
            if (!combo || !combo->isVisible() || !combo->isEnabled()) continue;
            // Cities follow the province chosen, payment lines the contract picked.
            if (item->FieldName.compare(QLatin1String("CorpCity"), Qt::CaseInsensitive) == 0 ||
                item->FieldName.compare(QLatin1String("SFKName"), Qt::CaseInsensitive) == 0)
                continue;
            ++checked;
            const int n = OpenedEntries(combo);
            if (n == 0) empty << QStringLiteral("%1/%2").arg(kind).arg(item->FieldName);
        }
        w.reset();
    }
    EXPECT_GT(checked, 50);
    EXPECT_TRUE(empty.isEmpty()) << empty.join(u' ').toStdString();
}

} // namespace

VR_INSTANTIATE_DB_TEST(InputListsTest);
