#include "input_box.h"

#include "core/core_links.h"

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText) {
    const InputBoxHandler handler = mdlLinks::Core().inputBox; // a copy: the handler may replace itself
    if (!handler) return QString();
    return handler(InputBoxRequest{prompt, title, defaultText}).value_or(QString());
}
