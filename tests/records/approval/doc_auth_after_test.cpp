// What the final approval changes around a record, by kind, inside the concluding action.
#include "approval_fixture.h"
#include "core/core_links.h"
#include "records/approval/doc_auth.h"
#include "records/approval/doc_auth_after.h"
#include "records/records_links.h"

using namespace approvaltest;

// Calls SaveAuthInfoOneAfter directly with a kind number, a table name and a record ID, then reads
// the tables to see which rows moved and which stayed. The kind picks the effect; the ID may be
// the changed record itself, a line pointing at it through ObjID, or a parent of such lines.
// Effects outside these tables go through the shared mdlLinks::Records(), which the tests fill
// with lambdas. The last test goes through SaveAuthInfoOneEx instead, where an effect and the
// approval step must stand or fall together.
class AuthEffects : public ApprovalDbTest {
protected:
    // The lambdas set in these tests capture locals by reference, so none may stay in the shared
    // links once its test has ended.
    mdlLinks::KeepLinks<RecordsLinks> keep{mdlLinks::Records()};
    double num(const QString& sql) { return scalar(sql).toDouble(); }
    QString text(const QString& sql) { return scalar(sql).toString(); }
};

TEST_P(AuthEffects, EquipmentQuantitiesAndValuesFollowTheirRecords) {
    // Amount times Price gives 30, 10 and 5, so a value landing on the wrong equipment is
    // recognisable.
    exec(QStringLiteral(
        "Insert Into EquipMent (ID, Amount, Price, SumP, AmountDJ) Values (1,3,10,0,0),(2,4,2.5,0,0),"
        "(3,5,1,0,0)"));
    // Kind 5101 takes Amount into AmountDJ for the given ID only: 3 for equipment 1, while
    // equipment 2 keeps 0 despite its Amount of 4.
    ASSERT_TRUE(mdlDoc::SaveAuthInfoOneAfter(5101, QStringLiteral("EquipMent"), 1));
    EXPECT_EQ(num(QStringLiteral("Select AmountDJ From EquipMent Where ID=1")), 3);
    EXPECT_EQ(num(QStringLiteral("Select AmountDJ From EquipMent Where ID=2")), 0);

    exec(QStringLiteral("Insert Into Equip_ZCCZ (ID, ObjID) Values (7,2)"));
    ASSERT_TRUE(mdlDoc::SaveAuthInfoOneAfter(5105, QStringLiteral("Equip_ZCCZ"), 7));
    EXPECT_EQ(num(QStringLiteral("Select SumP From EquipMent Where ID=2")), 10);
    EXPECT_EQ(num(QStringLiteral("Select SumP From EquipMent Where ID=3")), 0);

    // two lines naming the same equipment
    exec(QStringLiteral("Insert Into Equip_FS (ID, PID, ObjID) Values (1,9,3),(2,9,3),(3,10,1)"));
    // Here 9 is the PID of the Equip_FS lines, although the table passed is EquipMent. Both lines
    // under it lead to equipment 3, whose value must be 5 × 1 = 5 and not 10. The line under PID
    // 10 must leave equipment 1 at 0.
    ASSERT_TRUE(mdlDoc::SaveAuthInfoOneAfter(5106, QStringLiteral("EquipMent"), 9));
    EXPECT_EQ(num(QStringLiteral("Select SumP From EquipMent Where ID=3")), 5);
    EXPECT_EQ(num(QStringLiteral("Select SumP From EquipMent Where ID=1")), 0);
    // a kind without effects changes nothing
    ASSERT_TRUE(mdlDoc::SaveAuthInfoOneAfter(5107, QStringLiteral("EquipMent"), 1));
    EXPECT_EQ(num(QStringLiteral("Select SumP From EquipMent Where ID=1")), 0);
}

TEST_P(AuthEffects, ListedItemsOfTheOwnerMoveWithTheRecord) {
    exec(QStringLiteral("Insert Into Equip_MX (ID, ObjID, CKName, Address, LYType, DBState) Values "
                        "(7,100,'旧库','旧处','旧','在用'),(8,100,'旧库','旧处','旧','在用'),(9,200,'旧库','"
                        "旧处','旧','在用'),"
                        "(10,300,'','','','')"));
    exec(QStringLiteral(
        "Insert Into Equip_MXIO (ID, ObjID, MXList, InCK, Address, LYType) Values "
        "(1,100,',7,9','新库','三楼','调拨出库'),(2,100,'8','二库','二楼','领用'),(3,100,'','x','x','x'),"
        "(4,100,'8) Or (1=1','x','x','x')"));
    // An item moves only if the list names it and its ObjID equals that of the movement. Item 8
    // has the right owner but is not listed, item 9 is listed but belongs to 200, so only item 7
    // changes. The leading comma of the list does no harm.
    ASSERT_TRUE(mdlDoc::SaveAuthInfoOneAfter(5303, QStringLiteral("Equip_MXIO"), 1));
    EXPECT_EQ(text(QStringLiteral(
                  "Select CKName & '|' & Address & '|' & LYType & '|' & DBState From Equip_MX Where ID=7")),
              QStringLiteral("新库|三楼|调拨出库|完成"));
    EXPECT_EQ(text(QStringLiteral("Select CKName From Equip_MX Where ID=8")), QStringLiteral("旧库"));
    EXPECT_EQ(text(QStringLiteral("Select CKName From Equip_MX Where ID=9")),
              QStringLiteral("旧库")); // another owner's
    // entries keep the movement kind
    ASSERT_TRUE(mdlDoc::SaveAuthInfoOneAfter(5302, QStringLiteral("Equip_MXIO"), 2));
    // Kind 5302 copies store and address as 5303 does, but LYType stays 旧 instead of becoming 领用.
    EXPECT_EQ(text(QStringLiteral(
                  "Select CKName & '|' & Address & '|' & LYType & '|' & DBState From Equip_MX Where ID=8")),
              QStringLiteral("二库|二楼|旧|完成"));
    // an empty list changes nothing and says so; a list that is no list of IDs changes nothing
    ASSERT_TRUE(mdlDoc::SaveAuthInfoOneAfter(5303, QStringLiteral("Equip_MXIO"), 3));
    EXPECT_TRUE(infoLog().contains(QStringLiteral("明细清单为空")));
    ASSERT_TRUE(mdlDoc::SaveAuthInfoOneAfter(5303, QStringLiteral("Equip_MXIO"), 4));
    // Counted over the whole table, because the text of movement 4 holds a condition true for
    // every row and could reach items of any owner.
    EXPECT_EQ(count(QStringLiteral("Equip_MX"), QStringLiteral("CKName='x'")), 0);

    exec(QStringLiteral("Insert Into Equip_MX (ID, ObjID, DBState, LYType) Values (11,5,'','')"));
    // Kind 5301 takes the owner's ID, with no movement row: the items whose ObjID is 5 are
    // completed and marked as 入库.
    ASSERT_TRUE(mdlDoc::SaveAuthInfoOneAfter(5301, QStringLiteral("EquipMent"), 5));
    EXPECT_EQ(text(QStringLiteral("Select DBState & LYType From Equip_MX Where ID=11")),
              QStringLiteral("完成入库"));
}

TEST_P(AuthEffects, AContractPaymentRecomputesItsContractAndOrdersCountAsAudited) {
    exec(QStringLiteral("Insert Into HT_FKB (ID, ObjID) Values (4,12)"));
    QStringList calls;
    mdlLinks::Records().updateHTLR = [&](const QString& parent, int id, const QString& child, int childID) {
        calls << QStringLiteral("%1:%2:%3:%4").arg(parent).arg(id).arg(child).arg(childID);
    };
    ASSERT_TRUE(mdlDoc::SaveAuthInfoOneAfter(4249, QStringLiteral("HT_FKB"), 4));
    ASSERT_TRUE(
        mdlDoc::SaveAuthInfoOneAfter(4249, QStringLiteral("HT_FKB"), 5)); // no payment row: contract 0
    EXPECT_EQ(calls, (QStringList{QStringLiteral("HTB:12:HT_FKB:4"), QStringLiteral("HTB:0:HT_FKB:5")}));
    // An unset link must be passed over with a log entry; the effect still reports success.
    mdlLinks::Records().updateHTLR = nullptr;
    ASSERT_TRUE(mdlDoc::SaveAuthInfoOneAfter(4249, QStringLiteral("HT_FKB"), 4));
    EXPECT_TRUE(infoLog().contains(QStringLiteral("合同金额重算暂未提供")));

    exec(QStringLiteral("Insert Into JXC_Order (ID, CheckFlag) Values (1,0),(2,0)"));
    exec(QStringLiteral("Insert Into JXC_IOCK (ID, CheckFlag) Values (1,0)"));
    ASSERT_TRUE(mdlDoc::SaveAuthInfoOneAfter(9, QStringLiteral("JXC_Order"), 1));
    // Kind 9 is used for both tables, so the table name has to decide. Both hold a record 1, which
    // would show a flag written to the wrong one.
    ASSERT_TRUE(mdlDoc::SaveAuthInfoOneAfter(9, QStringLiteral("jxc_iock"), 1));
    EXPECT_EQ(num(QStringLiteral("Select CheckFlag From JXC_Order Where ID=1")), 1);
    EXPECT_EQ(num(QStringLiteral("Select CheckFlag From JXC_Order Where ID=2")), 0);
    EXPECT_EQ(num(QStringLiteral("Select CheckFlag From JXC_IOCK Where ID=1")), 0);
}

TEST_P(AuthEffects, AnOrderIsAuditedOnceThoughItsFlowConcludesAgain) {
    exec(QStringLiteral("Insert Into JXC_Order (ID, CheckFlag) Values (1,0),(2,1)"));
    QList<int> audited;
    mdlLinks::Records().orderAudited = [&](int id) { audited << id; };
    // Order 2 was audited by its audit command; order 1 concludes twice (its flow started again).
    for (int id : {1, 2, 1})
        ASSERT_TRUE(mdlDoc::SaveAuthInfoOneAfter(9, QStringLiteral("JXC_Order"), id));
    // Only the change of CheckFlag from 0 to 1 may call the link. Calling it on every conclusion
    // would give 1, 2, 1.
    EXPECT_EQ(audited, QList<int>{1});
    EXPECT_EQ(num(QStringLiteral("Select Sum(CheckFlag) From JXC_Order")), 2);
}

TEST_P(AuthEffects, AFailingEffectUndoesTheWholeConcludingPass) {
    // With a single step, the approval by 甲 is already the final one and sets off the payment
    // effect.
    addFlow(1, 4249, QStringLiteral("[所有人]"), {{QStringLiteral("审批"), QStringLiteral("甲")}});
    exec(QStringLiteral("Insert Into HT_FKB (ID, ObjID, BillMan, NextAuthMan) Values (4,12,'张三','甲,')"));
    mdlLinks::Records().updateHTLR = [](const QString&, int, const QString&, int) {
        vb::Err().Raise(vb::ErrNo::DbFailure, QStringLiteral("合同不存在"));
    };
    login(QStringLiteral("甲"));
    // The error raised in the link must come back as an outcome, not as an exception passing
    // through the caller.
    EXPECT_EQ(mdlDoc::SaveAuthInfoOneEx(QStringLiteral("合同付款"), 1, 4249, QStringLiteral("HT_FKB"), 4,
                                        QStringLiteral("通过"), QString(), QString()),
              mdlDoc::AuthOutcome::Failed);
    EXPECT_EQ(count(QStringLiteral("OA_AuthStep")), 0);
    EXPECT_EQ(count(QStringLiteral("OA_FlowAuthList")), 0);
    // Null, as inserted: the status written before the effect ran has to be gone too.
    EXPECT_TRUE(scalar(QStringLiteral("Select AuthStatus From HT_FKB Where ID=4")).isNull());
    int calls = 0;
    mdlLinks::Records().updateHTLR = [&](const QString&, int, const QString&, int) { ++calls; };
    // The same call again with a working link. It can only be recorded if the failed pass left the
    // turn with 甲.
    EXPECT_EQ(mdlDoc::SaveAuthInfoOneEx(QStringLiteral("合同付款"), 1, 4249, QStringLiteral("HT_FKB"), 4,
                                        QStringLiteral("通过"), QString(), QString()),
              mdlDoc::AuthOutcome::Recorded);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(text(QStringLiteral("Select AuthStatus From HT_FKB Where ID=4")), QStringLiteral("办理审结"));
}

VR_INSTANTIATE_DB_TEST(AuthEffects);
