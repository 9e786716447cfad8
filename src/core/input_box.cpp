#include "input_box.h"

namespace {
InputBoxHandler& currentHandler() {
    static InputBoxHandler handler;
    return handler;
}
} // namespace

InputBoxHandler SetInputBoxHandler(InputBoxHandler handler) {
    InputBoxHandler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText) {
    const InputBoxHandler handler = currentHandler(); // a copy: the handler may replace itself
    if (!handler) return QString();
    return handler(InputBoxRequest{prompt, title, defaultText}).value_or(QString());
}
