#pragma once
// The one message box of the program. Core shows nothing itself: it hands the request to the
// msgBox link (core_links.h). The program links a window handler at start-up; without one the
// text goes to stderr and the default button's answer is returned. Tests install MsgBoxCapture.
#include <QString>
#include <deque>
#include <functional>
#include <initializer_list>
#include <vector>

// Style flags, added together: one button set, one icon, one default button.
enum VbMsgBoxStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton1 = 0,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
    vbDefaultButton4 = 768,
};

// Answers.
enum VbMsgBoxResult : int {
    vbOK = 1,
    vbCancel = 2,
    vbAbort = 3,
    vbRetry = 4,
    vbIgnore = 5,
    vbYes = 6,
    vbNo = 7,
};

struct MsgBoxRequest {
    QString prompt;
    int style = vbOKOnly;
    QString title; // never empty: the application title when the caller gave none

    int ButtonSet() const { return style & 0x0F; }
    int Icon() const { return style & 0x70; }
    // The answers of the buttons, left to right.
    std::vector<int> Answers() const;
    // The 0-based index of the default button (the first when the flag names a missing button).
    int DefaultIndex() const;
    int DefaultAnswer() const;
};

using MsgBoxHandler = std::function<int(const MsgBoxRequest&)>;

// Shows the prompt and returns the answer (a VbMsgBoxResult). An empty title is the application title.
int MsgBox(const QString& prompt, int style = vbOKOnly, const QString& title = QString());

// Test handler: records every message and answers from a queue, then with a fixed answer, else
// with the default button. Restores the previous handler when it goes out of scope.
class MsgBoxCapture {
public:
    MsgBoxCapture();
    explicit MsgBoxCapture(int fixedAnswer);
    ~MsgBoxCapture();
    MsgBoxCapture(const MsgBoxCapture&) = delete;
    MsgBoxCapture& operator=(const MsgBoxCapture&) = delete;

    // Answers for the next messages, in order.
    void Queue(std::initializer_list<int> answers) { m_queue.insert(m_queue.end(), answers); }
    const std::vector<MsgBoxRequest>& Messages() const { return m_messages; }
    int Count() const { return int(m_messages.size()); }
    // The prompt of the last message, empty when there was none.
    QString LastPrompt() const { return m_messages.empty() ? QString() : m_messages.back().prompt; }
    void Clear() { m_messages.clear(); }

private:
    int answer(const MsgBoxRequest& request);
    std::vector<MsgBoxRequest> m_messages;
    std::deque<int> m_queue;
    int m_fixed = 0;
    MsgBoxHandler m_previous;
};
