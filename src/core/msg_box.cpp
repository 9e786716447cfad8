#include "msg_box.h"

#include "core/app_info.h"

#include <cstdio>

namespace {

int defaultHandler(const MsgBoxRequest& request) {
    const QByteArray text = (request.title + QLatin1String(": ") + request.prompt).toUtf8();
    std::fprintf(stderr, "%s\n", text.constData());
    return request.DefaultAnswer();
}

MsgBoxHandler& currentHandler() {
    static MsgBoxHandler handler;
    return handler;
}

} // namespace

std::vector<int> MsgBoxRequest::Answers() const {
    switch (ButtonSet()) {
    case vbOKCancel:
        return {vbOK, vbCancel};
    case vbAbortRetryIgnore:
        return {vbAbort, vbRetry, vbIgnore};
    case vbYesNoCancel:
        return {vbYes, vbNo, vbCancel};
    case vbYesNo:
        return {vbYes, vbNo};
    case vbRetryCancel:
        return {vbRetry, vbCancel};
    default:
        return {vbOK};
    }
}

int MsgBoxRequest::DefaultIndex() const {
    const int index = (style >> 8) & 0x0F;
    return index < int(Answers().size()) ? index : 0;
}

int MsgBoxRequest::DefaultAnswer() const {
    return Answers()[DefaultIndex()];
}

MsgBoxHandler SetMsgBoxHandler(MsgBoxHandler handler) {
    MsgBoxHandler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

int MsgBox(const QString& prompt, int style, const QString& title) {
    MsgBoxRequest request{prompt, style, title.isEmpty() ? mdlApp::AppTitle() : title};
    const MsgBoxHandler handler = currentHandler(); // a copy: the handler may replace itself
    return handler ? handler(request) : defaultHandler(request);
}

MsgBoxCapture::MsgBoxCapture() {
    m_previous = SetMsgBoxHandler([this](const MsgBoxRequest& r) { return answer(r); });
}

MsgBoxCapture::MsgBoxCapture(int fixedAnswer) : MsgBoxCapture() {
    m_fixed = fixedAnswer;
}

MsgBoxCapture::~MsgBoxCapture() {
    SetMsgBoxHandler(std::move(m_previous));
}

int MsgBoxCapture::answer(const MsgBoxRequest& request) {
    m_messages.push_back(request);
    if (!m_queue.empty()) {
        const int a = m_queue.front();
        m_queue.pop_front();
        return a;
    }
    return m_fixed != 0 ? m_fixed : request.DefaultAnswer();
}
