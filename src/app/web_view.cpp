#include "web_view.h"

#include "core/msg_box.h"

#include <QFutureWatcher>
#include <algorithm>
#include <atomic>

namespace {
std::atomic<int> gTimeoutMs{10000};
std::atomic<qint64> gMaxBytes{20LL * 1024 * 1024};
// A server that did not answer is not asked again before this many seconds.
constexpr int kHostRestSeconds = 60;

bool isWeb(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}
} // namespace

WebView::WebView(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

void WebView::SetFetchLimits(int timeoutMs, qint64 maxBytes) {
    gTimeoutMs = std::max(1, timeoutMs);
    gMaxBytes = std::max<qint64>(1, maxBytes);
}

int WebView::FetchTimeoutMs() { return gTimeoutMs; }

QVariant WebView::loadResource(int type, const QUrl& name) {
    if (!isWeb(name)) return QTextBrowser::loadResource(type, name);
    // Only pictures come from the web; a page by web address is not shown here.
    if (type != QTextDocument::ImageResource) return {};
    if (const auto it = m_images.constFind(name); it != m_images.constEnd()) return *it;
    if (!m_pending.contains(name) && !m_broken.contains(name) && !hostResting(name.host())) startFetch(name);
    return {}; // blank until it arrives
}

bool WebView::hostResting(const QString& host) const {
    const auto it = m_failedHosts.constFind(host);
    return it != m_failedHosts.constEnd() && it->secsTo(QDateTime::currentDateTimeUtc()) < kHostRestSeconds;
}

void WebView::startFetch(const QUrl& url) {
    m_pending.insert(url);
    auto* watcher = new QFutureWatcher<vweb::Fetched>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, url] {
        const vweb::Fetched result = watcher->future().resultCount() > 0 ? watcher->result() : vweb::Fetched{};
        watcher->deleteLater();
        fetched(url, result);
    });
    // The fetch waits for the network in a thread of its own: the window goes on painting.
    watcher->setFuture(vweb::FetchLater(url.toString(QUrl::FullyEncoded), gTimeoutMs, gMaxBytes));
}

void WebView::fetched(const QUrl& url, const vweb::Fetched& result) {
    m_pending.remove(url);
    if (result.ok) {
        QImage image;
        if (image.loadFromData(result.data)) {
            m_images.insert(url, image);
            document()->addResource(QTextDocument::ImageResource, url, image);
            document()->markContentsDirty(0, document()->characterCount());
            viewport()->update();
        } else {
            m_broken.insert(url);
        }
        return;
    }
    const QString host = url.host();
    if (hostResting(host)) return; // already told
    m_failedHosts.insert(host, QDateTime::currentDateTimeUtc());
    MsgBox(QStringLiteral("无法从附件服务器【") + url.authority() + QStringLiteral("】取得图片：") + result.error +
               QStringLiteral("。\n请检查系统参数中的附件服务器地址和网络连接。"),
           vbExclamation);
}
