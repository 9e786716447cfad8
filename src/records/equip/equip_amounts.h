#pragma once
// The quantity columns of an equipment record, summed from the rows that move or change it: its
// in/out lines (v_Equip_ZCIO), changes (v_Equip_ZCBG), disposals (v_Equip_ZCCZ) and acceptances
// (Equip_FS).
namespace mdlDoc {

// What a recalculation computed.
struct EquipAmounts {
    double in = 0;  // entries plus direct use (AmountIn)
    double out = 0; // issues plus direct use (AmountOut)
    double kc = 0;  // stock: located entries less out (AmountKC)
    double bg = 0;  // changes (AmountBG)
    double cz = 0;  // disposals (AmountCZ)
    double hb = 0;  // acceptances (AmountHB)
    double inReal = 0;  // located entries (AmountInReal)
    double outReal = 0; // located issues (AmountOutReal)
};

// Recomputes the quantities of the equipment `id` and writes them, with Amount and SumP, in one
// statement. `kind` names the source an exclusion applies to (5102, 5103, 5302, 5303 in/out lines;
// 5107 changes; 5105 disposals; 5106 acceptances). excludeID above 0 leaves that row of the kind's
// source out of its sums; any excludeID but 0 writes nothing (a check before an edit is saved).
// False when a sum or the write failed (logged under "CalcEquipSBAmount"); nothing is then written,
// and `amounts` holds what was computed so far.
bool CalcEquipSBAmount(long id, long kind, long excludeID = 0, EquipAmounts* amounts = nullptr);

} // namespace mdlDoc
