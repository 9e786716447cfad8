/*
 * Stamps this variant's identity into the shared globals; gSoftID must be set before InitSoftParm
 * uses it.
 */
#include "soft_const.h"

#include "app/session.h"
#include "core/app_info.h"

namespace mdlSoftParm {

void InitSoftConst() {
    gHideBOM = 1;
    gShowRelCG = 0;
    gSoftName = QStringLiteral("卓衡软件");
    gEditionName = QStringLiteral("设备管理系统");
    gSoftID = 106;
    mdlApp::SetAppTitle(QStringLiteral("卓衡") + gEditionName);
}

} // namespace mdlSoftParm
