/*
 * Carries an icon size class to the session setting, the bar's pixel size and the stored user
 * setting, in that order, and then has the bars laid out again.
 */
#include "toolbar_icons.h"

#include "app/user_settings.h"
#include "core/settings_store.h"
#include "platform/cmdbars/command_bars.h"

namespace mdlSystem {

void ApplyIconSize(CommandBar& bar, int size) {
    gSettings.ShowIconSize = size;
    static const int pixels[] = {16, 24, 32};
    // The range check keeps the index inside pixels.
    if (size >= 0 && size <= 2) bar.IconSize = QSize(pixels[size], pixels[size]);
}

void SaveIconSize(int size) {
    mdlReg::SaveRegSetting(QStringLiteral("ShowIconSize"), size);
}

void SetToolbarIconSize(CommandBars& bars, int size) {
    CommandBar* bar = bars.Item(2);
    if (!bar) return;
    ApplyIconSize(*bar, size);
    SaveIconSize(size);
    bars.RecalcLayout();
}

} // namespace mdlSystem
