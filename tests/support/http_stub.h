#pragma once
// A web server of the test's own on 127.0.0.1, in a thread of its own (so that a caller waiting for
// a picture does not stop it): it answers every request with one body, or accepts and never
// answers (a server that hangs). ClosedPort() gives a port nobody listens on.
#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <memory>

namespace vrtest {

class HttpStub {
public:
    enum Mode { Answer, Hang };
    explicit HttpStub(Mode mode, QByteArray body = {}, QByteArray type = "image/png")
        : m_mode(mode), m_body(std::move(body)), m_type(std::move(type)) {
        m_context.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                m_server = std::make_unique<QTcpServer>();
                m_server->listen(QHostAddress::LocalHost, 0);
                m_port = m_server->serverPort();
                QObject::connect(m_server.get(), &QTcpServer::newConnection, m_server.get(), [this] {
                    while (QTcpSocket* s = m_server->nextPendingConnection())
                        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { onRead(s); });
                });
            },
            Qt::BlockingQueuedConnection);
    }
    ~HttpStub() {
        QMetaObject::invokeMethod(&m_context, [this] { m_server.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    quint16 Port() const { return m_port; }
    QString Host() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    // The paths asked for, in order.
    QStringList Paths() const {
        QMutexLocker lock(&m_lock);
        return m_paths;
    }

    static quint16 ClosedPort() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        return port;
    }

private:
    void onRead(QTcpSocket* s) {
        QByteArray& got = m_pending[s];
        got += s->readAll();
        if (!got.contains("\r\n\r\n")) return;
        {
            QMutexLocker lock(&m_lock);
            m_paths << QString::fromLatin1(got.split(' ').value(1));
        }
        if (m_mode == Hang) return;
        s->write("HTTP/1.1 200 OK\r\nContent-Type: " + m_type + "\r\nContent-Length: " +
                 QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
        s->disconnectFromHost();
    }
    Mode m_mode;
    QByteArray m_body, m_type;
    QThread m_thread;
    QObject m_context;
    std::unique_ptr<QTcpServer> m_server;
    quint16 m_port = 0;
    QHash<QTcpSocket*, QByteArray> m_pending;
    mutable QMutex m_lock;
    QStringList m_paths;
};

} // namespace vrtest
