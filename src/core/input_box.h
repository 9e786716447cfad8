#pragma once
// The one text input box of the program. Core shows nothing itself: the application installs a
// window handler at start-up; without one every request answers as a cancelled box (no text).
// Tests install their own handler.
#include <QString>
#include <functional>
#include <optional>

struct InputBoxRequest {
    QString prompt;
    QString title;
    QString defaultText;
};

// The confirmed text, or nothing when the user cancelled.
using InputBoxHandler = std::function<std::optional<QString>(const InputBoxRequest&)>;

// Installs a handler and returns the one it replaces; an empty handler restores the default.
InputBoxHandler SetInputBoxHandler(InputBoxHandler handler);

// The text the user confirmed; the empty text when the box was cancelled.
QString InputBox(const QString& prompt, const QString& title = QString(),
                 const QString& defaultText = QString());
