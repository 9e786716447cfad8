#pragma once
// The one text input box of the program. Core shows nothing itself: the inputBox link
// (core_links.h) shows it; without one every request answers as a cancelled box (no text).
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

// The text the user confirmed; the empty text when the box was cancelled.
QString InputBox(const QString& prompt, const QString& title = QString(),
                 const QString& defaultText = QString());
