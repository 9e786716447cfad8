#pragma once
// Start-up's record of who and where the program runs, in the session record.
#include <QDateTime>

namespace mdlMachine {

// Sets gSession.LocalIP, PcName and WinUser from this computer, and LoginTime from loginTime as
// "yyyy-MM-dd HH:mm:ss" (the start of the program).
void FillSessionIdentity(const QDateTime& loginTime = QDateTime::currentDateTime());

} // namespace mdlMachine
