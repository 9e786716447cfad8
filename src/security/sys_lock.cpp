#include "security/sys_lock.h"

#include "app/sys_parms.h"
#include "core/msg_box.h"
#include "security/perm_check.h"

namespace mdlSystem {

namespace {

int storedState() {
    const QVariant v = GetParmValue(QStringLiteral("SysLock"), QStringLiteral("0"));
    return v.isValid() ? int(v.toString().trimmed().toDouble()) : 0;
}

// Writes the state and reads it back: the parameter writer keeps no failure of its own.
bool writeState(int state) {
    SetParmValue(QStringLiteral("SysLock"), QString::number(state));
    if (storedState() == state) return true;
    MsgBox(QStringLiteral("系统锁定状态保存失败！"), vbExclamation);
    return false;
}

} // namespace

bool IsSysLocked() {
    return storedState() >= 1;
}

bool MayEnterLocked(long userID, const QString& userName) {
    return userName == QLatin1String("Admin") || HasUserOperPerm(userID, 1906, 1);
}

void ToggleSysLock() {
    // The first use on a fresh account set stores the default.
    const int state = int(GetParmStr(QStringLiteral("SysLock"), QStringLiteral("0")).trimmed().toDouble());
    if (state < 1) {
        if (MsgBox(QStringLiteral("是否确定锁定系统？") + QChar(13) +
                       QStringLiteral(
                           "锁定之后，将只有具有系统锁定功能的人进入帐套哦，其他用户均无法进入帐套操作？"),
                   vbOKCancel | vbQuestion) != vbOK)
            return;
        if (writeState(1)) MsgBox(QStringLiteral("系统已锁定！"), vbInformation);
    } else {
        if (MsgBox(QStringLiteral("当前系统已经锁定，是否确定解锁？"), vbOKCancel | vbQuestion) != vbOK)
            return;
        if (writeState(0)) MsgBox(QStringLiteral("系统已解锁！"), vbInformation);
    }
}

} // namespace mdlSystem
