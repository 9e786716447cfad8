#pragma once
// The goods window's tests: the shipped configuration and an account set on the test's engine with
// a small goods library (groups with a sub-group, goods in each, one without a group), the window
// opened offscreen as the catalogue or as a picker.
#include "data/tree_index.h"
#include "platform/db/recordset.h"
#include "records/list/list_fixture.h"
#include "stock/goods/frm_goods.h"

#include <QApplication>
#include <QLineEdit>
#include <QSet>
#include <QTreeWidget>

namespace goodstest {

class GoodsTest : public listtest::ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        gSession.DBVer = 25;
        // 1 备品备件 (ID 1 as shipped), 2 电气 with the sub-group 3 开关, 4 冷却.
        const char* groups[][4] = {
            {"1", "0", "01", "备品备件"}, {"2", "0", "02", "电气"}, {"3", "2", "0201", "开关"}, {"4", "0", "03", "冷却"}};
        for (const auto& g : groups)
            exec(QStringLiteral("Insert Into Pub_CJGroup (ID,ParentID,OrderNo,Code,Name,IsHide) Values (?,?,?,?,?,0)"),
                 {QString::fromLatin1(g[0]).toInt(), QString::fromLatin1(g[1]).toInt(), QString::fromLatin1(g[0]).toInt(),
                  QString::fromUtf8(g[2]), QString::fromUtf8(g[3])});
        // ID, code, name, group, sale price, date.
        struct G {
            int id;
            const char* code;
            const char* name;
            int group;
            double sale;
            const char* date;
        };
        const G goods[] = {{1, "B01", "轴承", 1, 12.5, "2026-03-01 00:00:00"},
                           {2, "B02", "密封圈", 1, 3, "2026-03-31 23:59:59"},
                           {3, "E01", "接触器", 2, 120, "2026-04-01 00:00:00"},
                           {4, "E02", "空气开关", 3, 85, "2026-02-28 23:59:59"},
                           {5, "C01", "冷却泵", 4, 512, "2026-03-15 10:00:00"},
                           {6, "X01", "杂件", 0, 1, "2026-05-01 00:00:00"}};
        for (const G& g : goods)
            exec(QStringLiteral("Insert Into Pub_CJB (ID,Code,Name,GroupID,SalePrice,BookInDate,Unit) Values "
                                "(?,?,?,?,?,?,'个')"),
                 {g.id, QString::fromLatin1(g.code), QString::fromUtf8(g.name), g.group, g.sale,
                  QDateTime::fromString(QString::fromLatin1(g.date), QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    }

    void exec(const QString& sql, const QVariantList& params = {}) {
        ASSERT_TRUE(conn().ExecuteP(sql, params)) << sql.toStdString() << conn().LastError().toStdString();
    }
    QVariant scalar(const QString& sql, const QVariantList& params = {}) { return conn().Scalar(sql, params); }

    // The catalogue as the navigation opens it (command 1245), shown offscreen.
    std::unique_ptr<frmGoods> openCatalogue(long msgID = 1245) {
        auto w = std::make_unique<frmGoods>();
        w->Init(0, nullptr, nullptr);
        w->SetMsgID(msgID);
        w->resize(1100, 700);
        w->show();
        QTest::qWait(20);
        return w;
    }
    // The codes the goods grid lists, in grid order.
    static QStringList codes(frmGoods& w) {
        vgrid::FlexGrid* g = w.grdPage;
        const int c = g->ColIndex(QStringLiteral("Code"));
        QStringList out;
        for (int r = g->FixedRows(); r < g->Rows(); ++r) out << g->TextMatrix(r, c);
        return out;
    }
    static QSet<QString> codeSet(frmGoods& w) {
        const QStringList l = codes(w);
        return QSet<QString>(l.begin(), l.end());
    }
    // The tree node of a group (0: the root "所有").
    static QTreeWidgetItem* node(frmGoods& w, int id) {
        return mdlIndex::NodeByKey(w.treeGroup, QString::number(id) + QStringLiteral("K"));
    }
    // Clicks the node as a user does.
    static void clickNode(frmGoods& w, QTreeWidgetItem* n) {
        w.treeGroup->scrollToItem(n);
        const QRect r = w.treeGroup->visualItemRect(n);
        QTest::mouseClick(w.treeGroup->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Types into a cell as the user does: the editor on the cell, the text, Enter; a refused edit
    // is given up with Esc.
    static void typeInto(vgrid::FlexGrid* g, int row, const QString& key, const QString& text) {
        g->SetRow(row);
        g->SetCol(g->ColIndex(key));
        g->EditCell();
        QApplication::processEvents();
        QWidget* editor = g->EditWindow();
        auto* line = editor ? (qobject_cast<QLineEdit*>(editor) ? qobject_cast<QLineEdit*>(editor)
                                                                 : editor->findChild<QLineEdit*>())
                            : nullptr;
        ASSERT_NE(line, nullptr) << key.toStdString();
        line->selectAll();
        bool ascii = true;
        for (QChar ch : text) ascii = ascii && ch.unicode() < 128;
        if (ascii)
            QTest::keyClicks(line, text);
        else
            line->insert(text); // as an input method hands it over

        QTest::keyClick(line, Qt::Key_Return);
        QApplication::processEvents();
        if (QWidget* open = g->EditWindow(); open && open->isVisible()) QTest::keyClick(open, Qt::Key_Escape);
        QApplication::processEvents();
    }
    // Selects the goods rows of the codes (the first becomes the current row).
    static void selectCodes(frmGoods& w, const QStringList& list) {
        vgrid::FlexGrid* g = w.grdPage;
        const int c = g->ColIndex(QStringLiteral("Code"));
        for (int r = g->FixedRows(); r < g->Rows(); ++r) g->SetIsSelected(r, false);
        bool first = true;
        for (const QString& code : list) {
            const int r = g->FindRow(code, g->FixedRows(), c);
            ASSERT_GE(r, g->FixedRows()) << code.toStdString();
            if (first) g->SetRow(r);
            first = false;
            g->SetIsSelected(r, true);
        }
    }
};

} // namespace goodstest
