#pragma once
// How long a test waits for what a worker thread, a queued step or a timer brings. A wait ends as
// soon as its result is there; the bound only stops a test whose result never comes, and it is long
// enough for a machine busy with other work (the tests run side by side, beside other builds).

namespace vrtest {

constexpr int kWaitMs = 120000;

} // namespace vrtest
