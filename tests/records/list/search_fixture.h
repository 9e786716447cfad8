#pragma once
// The list window's search tests: six equipment records whose names (a quote, "%", "_"), start
// dates, departments, amounts and groups the conditions pick apart, and the window opened on them.
#include "platform/db/schema_def.h"
#include "platform/grid/flex_grid.h"
#include "records/list/frm_document.h"
#include "records/list/list_fixture.h"
#include "support/test_dirs.h"

#include <QDateTime>
#include <QTest>
#include <algorithm>

namespace listtest {

class SearchTest : public ListTest {
protected:
    void rows() {
        struct R {
            int id;
            const char* name;
            const char* begin;
            const char* dept;
            int amount;
            int group;
        };
        const R rs[] = {{1, "普通设备", "2026-03-01 00:00:00", "设备部", 3, 1},
                        {2, "O'Brien 设备", "2026-03-05 23:30:00", "公司", 5, 5},
                        {3, "100% 完好", "2026-03-06 00:00:00", "设备部", 5, 6},
                        {4, "A_B", "2026-02-28 23:59:59", "公司", 1, 2},
                        {5, "AxB 100x", "2026-03-02 12:00:00", "车间", 2, 1},
                        {6, "空日期", nullptr, "车间", 2, 1}};
        for (const R& r : rs)
            ASSERT_TRUE(conn().ExecuteP(
                QStringLiteral("Insert Into EquipMent (ID,Code,Name,BeginDate,UseDepartMent,Amount,GroupID) "
                               "Values (?,?,?,?,?,?,?)"),
                {r.id, QStringLiteral("E%1").arg(r.id), QString::fromUtf8(r.name),
                 r.begin ? QVariant(at(r.begin)) : QVariant(), QString::fromUtf8(r.dept), r.amount, r.group}))
                << conn().LastError().toStdString();
    }
    // The shipped lookup lists and their entries, and the equipment kinds.
    void lookupRows() {
        vdb::SchemaDef schema;
        QString error;
        ASSERT_TRUE(
            vdb::ParseSchemaFile(vrtest::SourcePath("/schema/tmpvr.schema"), &schema, &error))
            << error.toStdString();
        for (const char* t : {"Pub_TypeList", "Pub_TypeDetail", "Equip_TypeX"})
            ASSERT_TRUE(vdb::LoadTableRows(conn(), schema, QString::fromLatin1(t),
                                           vrtest::SourcePath("/schema"), QStringLiteral("tmpvr"),
                                           &error))
                << t << " " << error.toStdString();
    }
    static QDateTime at(const char* text) {
        return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }

    // The equipment list as the main window opens it, shown, its first load done.
    std::unique_ptr<frmDocument> openMain() {
        auto w = NewListWindow();
        w->SetSoftID(106);
        w->Init(106, nullptr);
        w->SetPropID(6);
        w->SetLoadAll(1);
        w->resize(1000, 700);
        w->show();
        loaded(*w);
        return w;
    }
    // Runs the event loop until every row of the page is in the grid.
    static bool loaded(frmDocument& w) {
        listtest::SettleList(w);
        return w.RecordCount() >= 0 && !w.grdPage->DataSource();
    }
    // The "ID"s of the list's rows, in ID order.
    static QList<qint64> listed(frmDocument& w) {
        EXPECT_TRUE(loaded(w));
        QList<qint64> ids;
        const int c = w.grdPage->ColIndex(QStringLiteral("ID"));
        for (int r = w.grdPage->FixedRows(); c >= 0 && r < w.grdPage->Rows(); ++r)
            ids << w.grdPage->TextMatrix(r, c).toLongLong();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

} // namespace listtest
