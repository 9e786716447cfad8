#pragma once
// The one way a control whose window is not there yet answers the user.
#include <QString>

// Shows "【what】功能暂未提供。" (information icon) through the message box.
void NotAvailableMsg(const QString& what);
