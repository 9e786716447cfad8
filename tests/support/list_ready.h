#pragma once
// The record list window makes its set-up in turns after it is first shown (toolbars, search
// fields, group tree, the list it opens with); tests read what a user sees once it is done.
#include "records/list/frm_document.h"
#include "support/wait.h"

#include <QTest>

namespace vrtest {

// Waits until the shown list window finished its set-up; false when it did not get there.
inline bool WaitSetUp(const frmDocument& d, int timeoutMs = kWaitMs) {
    return QTest::qWaitFor([&] { return d.IsFormLoaded(); }, timeoutMs);
}

// Shows the list window and waits for its set-up.
inline bool ShowSetUp(frmDocument& d) {
    d.show();
    return WaitSetUp(d);
}

} // namespace vrtest
