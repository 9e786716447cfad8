/*
 * Checks that one call replaces stale identity fields in the global session, taking the login time
 * from the moment passed in.
 */
#include "app/machine_info.h"
#include "app/session.h"
#include "core/machine_identity.h"

#include <gtest/gtest.h>

TEST(MachineInfo, FillsTheSessionIdentity) {
    const SessionRecord saved = gSession;
    gSession.LocalIP = gSession.PcName = gSession.WinUser = gSession.LoginTime = QStringLiteral("stale");
    // Single-digit parts prove the zero padding: 9, 5, 2 must give 09:05:02.
    const QDateTime at(QDate(2024, 3, 7), QTime(9, 5, 2));
    mdlMachine::FillSessionIdentity(at);
    EXPECT_EQ(gSession.LoginTime, QStringLiteral("2024-03-07 09:05:02"));
    EXPECT_EQ(gSession.LocalIP, mdlMachine::GetLocalIP());
    EXPECT_EQ(gSession.PcName, mdlMachine::GetPcName());
    EXPECT_EQ(gSession.WinUser, mdlMachine::GetWinUserName());
    EXPECT_NE(gSession.PcName, QStringLiteral("stale"));
    // A failed EXPECT does not return, so this restore still runs for later tests.
    gSession = saved;
}
