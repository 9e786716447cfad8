// The session record at program start and the product constants.
#include "app/session.h"
#include "app/soft_const.h"
#include "core/app_info.h"

#include <cstring>
#include <gtest/gtest.h>
#include <new>

namespace {

TEST(SessionRecord, StartsEmpty) {
    // Filled with a pattern first, so a field without an initial value shows up.
    alignas(SessionRecord) unsigned char storage[sizeof(SessionRecord)];
    // An int that no initializer sets would then typically read back as 0x5A5A5A5A (1515870810),
    // not as a zero that happened to be in memory.
    std::memset(storage, 0x5A, sizeof storage);
    // No parentheses after the type: with () or {} the language may zero the whole object first,
    // which would hide a missing initializer.
    auto* s = new (storage) SessionRecord;

    EXPECT_FALSE(s->DbConn);
    EXPECT_FALSE(s->DbMngConn);
    // An invalid variant means never assigned; one holding 0 or an empty string would fail here.
    for (const QVariant* v : {&s->LanMul, &s->LanDebug, &s->LanKind})
        EXPECT_FALSE(v->isValid());
    // The fields are listed by hand, so a new one is checked only once it is added here.
    for (int n : {s->DBVer, s->DBType, s->SysDBVer, s->SysVer, s->UserID, s->PermUserID, s->UserGroupID,
                  s->MergeDeptGroup, s->UseSysUGruopDept, s->UseDftDept, s->OnlySeeDept, s->OnlyOperMe,
                  s->UseGroup, s->UsePermGroup, s->RunInfo, s->ShowDebug, s->FirstRun})
        EXPECT_EQ(n, 0);
    for (const QString* t : {&s->DBSource,      &s->DBName,        &s->DBProj,       &s->DBUser,
                             &s->DBPwd,         &s->DBChineseName, &s->UserName,     &s->UserPwd,
                             &s->AuthGrade,     &s->CurDept,       &s->UserDeptCode, &s->UserDept,
                             &s->UserGroupName, &s->GroupAuthUser, &s->PcName,       &s->LocalIP,
                             &s->WinUser,       &s->LoginTime,     &s->TelePhone,    &s->Email,
                             &s->URL,           &s->URLBuy,        &s->URLAdv,       &s->QQ,
                             &s->Mobile})
        EXPECT_TRUE(t->isEmpty());
    // Placement new has no matching delete; the members are destroyed by hand while the storage
    // belongs to the stack.
    s->~SessionRecord();
}

TEST(SoftConst, InitSoftConstSetsTheProductConstants) {
    const QString title = mdlApp::AppTitle();
    // Starting values differ from the expected ones (7 to 106, 0 to 1, 3 to 0), so a skipped
    // assignment fails.
    gSoftID = 7;
    gHideBOM = 0;
    gShowRelCG = 3;
    mdlApp::SetAppTitle("x");

    mdlSoftParm::InitSoftConst();

    EXPECT_EQ(gSoftID, 106);
    EXPECT_EQ(gSoftName, QStringLiteral("卓衡软件"));
    EXPECT_EQ(gEditionName, QStringLiteral("设备管理系统"));
    EXPECT_EQ(gHideBOM, 1);
    EXPECT_EQ(gShowRelCG, 0);
    EXPECT_EQ(mdlApp::AppTitle(), QStringLiteral("卓衡设备管理系统"));
    mdlApp::SetAppTitle(title);
}

} // namespace
