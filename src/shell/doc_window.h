#pragma once
// What the main window asks of a record list window: the list windows (a later layer) implement it
// and carry the object name "frmDocument"; the main window hands them the command ids it does not
// finish itself.
#include <QVariant>

namespace mdlMainWnd {

class DocWindow {
public:
    virtual ~DocWindow() = default;
    // A command id of the main window's bars; an id the window does not know is ignored.
    virtual void WinCmdMsg(long id, const QVariant& wParam = QVariant(),
                           const QVariant& lParam = QVariant()) = 0;
    virtual long SoftID() const = 0;
    virtual long GetMsgID() const = 0;
    virtual long GetAuthState() const = 0;
};

} // namespace mdlMainWnd
