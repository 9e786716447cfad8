#include "msg_box.h"

#include "core/app_info.h"
#include "core/core_links.h"
#include "core/not_available.h"

#include <cstdio>
#include <utility>

namespace {

int defaultHandler(const MsgBoxRequest& request) {
    const QByteArray text = (request.title + QLatin1String(": ") + request.prompt).toUtf8();
    std::fprintf(stderr, "%s\n", text.constData());
    return request.DefaultAnswer();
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

int MsgBox(const QString& prompt, int style, const QString& title) {
    MsgBoxRequest request{prompt, style, title.isEmpty() ? mdlApp::AppTitle() : title};
    const MsgBoxHandler handler = mdlLinks::Core().msgBox; // a copy: the handler may replace itself
    return handler ? handler(request) : defaultHandler(request);
}

void NotAvailableMsg(const QString& what) {
    MsgBox(QStringLiteral("【") + what + QStringLiteral("】功能暂未提供。"), vbInformation);
}

MsgBoxCapture::MsgBoxCapture() {
    m_previous = std::exchange(mdlLinks::Core().msgBox, [this](const MsgBoxRequest& r) { return answer(r); });
}

MsgBoxCapture::MsgBoxCapture(int fixedAnswer) : MsgBoxCapture() {
    m_fixed = fixedAnswer;
}

MsgBoxCapture::~MsgBoxCapture() {
    mdlLinks::Core().msgBox = std::move(m_previous);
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
