#pragma once
// What the stock layer offers the record windows below it.

namespace mdlJxc {

// Fills the order links of the record windows: the line table of a kind, the partner totals.
void InstallStockLinks();

} // namespace mdlJxc
