/*
 * Both entry points have empty bodies, so calling them changes nothing.
 */
#include "data/grid_func_check.h"

namespace mdlControl {

void CheckGridFunc(const QString&, int, int, const QString&, int) {}

void ApplyGridFunc(const QString&, qint64, long, const QString&, qint64) {}

} // namespace mdlControl
