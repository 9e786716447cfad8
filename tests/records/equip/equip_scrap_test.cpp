// The scrap copy of an equipment row (by the class of each column's type) and the equipment issued
// to a project, on both engines.
#include "core/msg_box.h"
#include "records/equip/equip_scrap.h"
#include "equip_fixture.h"

namespace {

class EquipScrapTest : public equiptest::AccountSetTest {
protected:
    void SetUp() override {
        AccountSetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        exec(QStringLiteral("Insert Into EquipMent (ID, Code, Name, Price, BuyDate, UseState) Values "
                            "(5, 'E5', '车床', 1200.5, ?, '在用'), (6, 'E6', '铣床', Null, Null, '')"),
             {QDateTime(QDate(2024, 3, 1), QTime(0, 0))});
    }
    QStringList copies() {
        QStringList out;
        for (const QString& row : rows(QStringLiteral("Select ID, Code, Name, Price, BuyDate, UseState From Equip_BF "
                                                      "Order By ID"),
                                       true)) {
            QStringList cells = row.split(u'|');
            cells[4] = cells[4].left(10); // the date without its time
            out << cells.join(u'|');
        }
        return out;
    }
};

TEST_P(EquipScrapTest, OneCopyPerEquipmentWithItsLatestValues) {
    MsgBoxCapture boxes;
    ASSERT_TRUE(mdlDoc::FileEquipScrapCopy(conn(), 5));
    ASSERT_TRUE(mdlDoc::FileEquipScrapCopy(conn(), 6));
    exec(QStringLiteral("Update EquipMent Set UseState='报废', Price=900 Where ID=5"));
    ASSERT_TRUE(mdlDoc::FileEquipScrapCopy(conn(), 5));
    EXPECT_EQ(copies(), (QStringList{"5|E5|车床|900|2024-03-01|报废", "6|E6|铣床|null|null|"}));
    EXPECT_EQ(boxes.Count(), 0);

    // The equipment row is gone: the earlier copy stays, and nothing is said or logged.
    exec(QStringLiteral("Delete From EquipMent Where ID=5"));
    EXPECT_FALSE(mdlDoc::FileEquipScrapCopy(conn(), 5));
    EXPECT_EQ(copies(), (QStringList{"5|E5|车床|900|2024-03-01|报废", "6|E6|铣床|null|null|"}));
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
    EXPECT_TRUE(dir.ErrorLog().isEmpty()) << dir.ErrorLog().toStdString();
}

TEST_P(EquipScrapTest, EquipmentIssuedToAProject) {
    exec(QStringLiteral("Insert Into Equip_IOM (ID, Code, ProjName) Values (1, 'C1', 'O''Neil 厂房'), (2, 'C2', '')"));
    exec(QStringLiteral("Insert Into Equip_IOD (ID, PID, ObjID) Values (1, 1, 5), (2, 1, 6), (3, 2, 7)"));
    const QList<long> ids = mdlDoc::GetProjIODOutIDs(conn(), QStringLiteral("O'Neil 厂房"));
    EXPECT_EQ(QSet<long>(ids.begin(), ids.end()), (QSet<long>{5, 6}));
    EXPECT_EQ(mdlDoc::IDInCondition({5, 6}), QStringLiteral("ID In (5,6)"));
    // A project without issued equipment lists nothing, and its condition runs.
    EXPECT_TRUE(mdlDoc::GetProjIODOutIDs(conn(), QStringLiteral("x' Or '1'='1")).isEmpty());
    const QString none = mdlDoc::IDInCondition({});
    auto rs = conn().OpenRecordset(QStringLiteral("Select * From EquipMent Where ") + none);
    ASSERT_TRUE(rs);
    EXPECT_TRUE(rs->EOF_());
}

// The copy converts by the class of each column's type, on two small tables of the same names.
class ScrapTypeRulesTest : public vrtest::DbTest {
protected:
    vrtest::TestProgramDir dir;
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The copy's table has the columns of the equipment's but one, and one of its own.
        const QByteArray common = "    ID long key\n    Code text\n    Name text\n    Price money\n    Amount double\n"
                                  "    BuyDate date\n    Retired bool\n    Remark memo\n";
        const QByteArray schema =
            "table EquipMent\n" + common + "    OnlyHere text\ntable Equip_BF\n" + common + "    DelReason text\n";
        ASSERT_NO_FATAL_FAILURE(MakeSchema(schema.constData()));
    }
    void exec(const QString& sql, const QVariantList& params = {}) {
        ASSERT_TRUE(conn().ExecuteP(sql, params)) << sql.toStdString() << conn().LastError().toStdString();
    }
    // The copy's cells: Null as "null", a date as its day, a yes/no as 0/1.
    QString copyOf(long id) {
        auto rs = conn().OpenRecordsetP(
            QStringLiteral("Select Code, Name, Price, Amount, BuyDate, Retired, Remark, DelReason From Equip_BF Where ID=?"),
            {qlonglong(id)});
        if (!rs || rs->EOF_()) return QStringLiteral("<none>");
        QStringList cells;
        for (int i = 0; i < rs->FieldCount(); ++i) {
            const QVariant v = rs->Value(i);
            if (v.isNull())
                cells << QStringLiteral("null");
            else if (i == 4)
                cells << v.toDateTime().date().toString(Qt::ISODate);
            else if (i == 5)
                cells << QString::number(v.toBool() ? 1 : 0);
            else
                cells << v.toString();
        }
        return cells.join(u'|');
    }
};

TEST_P(ScrapTypeRulesTest, EachColumnIsCopiedByTheClassOfItsType) {
    exec(QStringLiteral("Insert Into EquipMent (ID, Code, Name, Price, Amount, BuyDate, Retired, Remark, OnlyHere) "
                        "Values (1, 'E1', Null, Null, Null, Null, Null, Null, 'x')"));
    exec(QStringLiteral("Insert Into EquipMent (ID, Code, Name, Price, Amount, BuyDate, Retired, Remark, OnlyHere) "
                        "Values (2, 'E2', '车床', 1200.5, 2.5, ?, ?, '旧', 'y')"),
         {QDateTime(QDate(2024, 3, 1), QTime(0, 0)), true});
    struct Case {
        long id;
        const char* copy;
    };
    std::vector<Case> cases = {
        // Empty texts are "", empty numbers and dates Null, an empty yes/no False; a column the copy's
        // table lacks is left out.
        {1, "E1||null|null|null|0||null"},
        {2, "E2|车床|1200.5|2.5|2024-03-01|1|旧|null"},
    };
    if (!isPg()) {
        // Only SQLite lets a date column hold a text that is no date: the copy takes Null.
        exec(QStringLiteral("Insert Into EquipMent (ID, Code, BuyDate, Retired) Values (3, 'E3', 'soon', 0)"));
        cases.push_back({3, "E3||null|null|null|0||null"});
    }
    MsgBoxCapture boxes;
    for (const Case& c : cases) {
        EXPECT_TRUE(mdlDoc::FileEquipScrapCopy(conn(), c.id)) << c.id;
        EXPECT_EQ(copyOf(c.id), QString::fromUtf8(c.copy)) << c.id;
    }
    EXPECT_EQ(boxes.Count(), 0);
}

VR_INSTANTIATE_DB_TEST(ScrapTypeRulesTest);

VR_INSTANTIATE_DB_TEST(EquipScrapTest);

} // namespace
