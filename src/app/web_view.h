#pragma once
// The page view of the program's small web pages (the attachment gallery): a text browser that
// shows the pictures a page names by web address, fetched through the program's web fetch in the
// background with a time-out and a bound on their size. A server that cannot be reached is told
// once in a message, and then left alone for a while instead of being asked for every picture.
// Links open nothing inside the view: the owner opens what anchorClicked names.
#include "platform/report/web_fetch.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QTextBrowser>
#include <QUrl>

class WebView : public QTextBrowser {
public:
    explicit WebView(QWidget* parent = nullptr);
    // How long one picture may take, and how large it may be (tests shorten the time).
    static void SetFetchLimits(int timeoutMs, qint64 maxBytes);
    static int FetchTimeoutMs();

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    void startFetch(const QUrl& url);
    void fetched(const QUrl& url, const vweb::Fetched& result);
    bool hostResting(const QString& host) const;

    QHash<QUrl, QImage> m_images; // pictures fetched, kept across reloads of the page
    QSet<QUrl> m_pending;         // being fetched
    QSet<QUrl> m_broken;          // answered, but no picture
    QHash<QString, QDateTime> m_failedHosts;
};
