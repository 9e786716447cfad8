#pragma once
// The record list window makes its set-up in turns after it is first shown (toolbars, search
// fields, group tree, the list it opens with); tests read what a user sees once it is done.
#include "core/settings_store.h"
#include "records/list/frm_document.h"
#include "support/wait.h"

#include <QTest>

namespace vrtest {

// Waits until the shown list window finished its set-up; false when it did not get there.
inline bool WaitSetUp(const frmDocument& d, int timeoutMs = kWaitMs) {
    return QTest::qWaitFor([&] { return d.IsFormLoaded(); }, timeoutMs);
}

// The user left this form's list of the kind on the group tree's root "所有": it opens on every
// record (with nothing saved it opens on the group with ID 2).
inline void RememberRootGroup(const QString& formName, long gridType) {
    mdlReg::SaveRegSetting(formName + QStringLiteral("CurGroupIndex") + QString::number(gridType), 0);
}

// Shows the list window and waits for its set-up.
inline bool ShowSetUp(frmDocument& d) {
    d.show();
    return WaitSetUp(d);
}

} // namespace vrtest
