/*
 * Copies this computer's address, name and Windows user into gSession, with the login time
 * formatted as text.
 */
#include "app/machine_info.h"

#include "app/session.h"
#include "core/machine_identity.h"

namespace mdlMachine {

void FillSessionIdentity(const QDateTime& loginTime) {
    gSession.LocalIP = GetLocalIP(QString());
    gSession.PcName = GetPcName();
    gSession.WinUser = GetWinUserName();
    gSession.LoginTime = loginTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace mdlMachine
