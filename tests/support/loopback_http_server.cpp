#include "loopback_http_server.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

LoopbackHttpServer::LoopbackHttpServer()
{
    m_thread.start();
    // It has no parent, since an object with one cannot be moved to another thread.
    QObject* context = new QObject;
    context->moveToThread(&m_thread);
    // The call blocks until the lambda has run on m_thread, so m_port is known when the
    // constructor ends. The server is created in there because a socket belongs to the thread that
    // makes it.
    QMetaObject::invokeMethod(
        context,
        [this, context] {
            m_server = new QTcpServer(context);
            // Port 0 lets the system pick a free one, so test programs can run side by side.
            m_server->listen(QHostAddress::LocalHost, 0);
            m_port = m_server->serverPort();
            QObject::connect(m_server, &QTcpServer::newConnection, m_server,
                             [this] { onNewConnection(); });
        },
        Qt::BlockingQueuedConnection);
    // Deleting the context on its own thread takes the server, its child, along.
    QObject::connect(&m_thread, &QThread::finished, context, &QObject::deleteLater);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The thread must have ended before the members go, as its handlers use the tables and the
    // lock.
    m_thread.quit();
    m_thread.wait();
}

void LoopbackHttpServer::addFile(const QString& path, const QByteArray& body,
                                 const QByteArray& contentType)
{
    // A second entry for the same path replaces the first.
    QMutexLocker guard(&m_lock);
    m_files.insert(path, File{body, contentType});
}

void LoopbackHttpServer::addStream(const QString& path, const QByteArray& body,
                                   const QByteArray& contentType)
{
    QMutexLocker guard(&m_lock);
    File file{body, contentType};
    file.stream = true;
    m_files.insert(path, file);
}

void LoopbackHttpServer::addFileWithoutRanges(const QString& path, const QByteArray& body,
                                              const QByteArray& contentType)
{
    QMutexLocker guard(&m_lock);
    File file{body, contentType};
    file.noRanges = true;
    m_files.insert(path, file);
}

void LoopbackHttpServer::addSlowFile(const QString& path, const QByteArray& body,
                                     const QByteArray& contentType, int spreadMs, bool stallHalfway)
{
    QMutexLocker guard(&m_lock);
    m_files.insert(path, File{body, contentType, spreadMs, stallHalfway});
}

void LoopbackHttpServer::addRedirect(const QString& path, const QByteArray& location)
{
    QMutexLocker guard(&m_lock);
    m_redirects.insert(path, location);
}

void LoopbackHttpServer::setNeverAnswer(bool never)
{
    QMutexLocker guard(&m_lock);
    m_neverAnswer = never;
}

QString LoopbackHttpServer::url(const QString& path) const
{
    // The path goes in last: an escape such as "%20" in it would be taken for a place marker by a
    // later arg().
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

int LoopbackHttpServer::requestCount(const QString& path) const
{
    QMutexLocker guard(&m_lock);
    return m_requests.value(path);
}

int LoopbackHttpServer::totalRequests() const
{
    QMutexLocker guard(&m_lock);
    return m_total;
}

QStringList LoopbackHttpServer::requestedPaths() const
{
    QMutexLocker guard(&m_lock);
    return m_requests.keys();
}

void LoopbackHttpServer::onNewConnection()
{
    // One signal may stand for several waiting connections, so all are taken.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Each connection has its own buffer, kept alive by the handler, because a head may arrive
        // in several reads.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // One request at a time on a connection (no pipelining from our clients).
            while (true) {
                const int end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                const QByteArray request = buffer->left(end + 4);
                buffer->remove(0, end + 4);
                File slow;
                const QByteArray reply = respond(request, &slow);
                // An empty reply means silence, and the connection stays open.
                if (!reply.isEmpty())
                    socket->write(reply);
                if (slow.spreadMs > 0)
                    sendSlowly(socket, slow);
                // A body of no stated length ends with the connection.
                if (slow.stream) {
                    // The socket closes only after the bytes already written have gone out.
                    socket->disconnectFromHost();
                    return;
                }
            }
        });
    }
}

// The body in pieces on this thread's timer; the socket may go first.
void LoopbackHttpServer::sendSlowly(QTcpSocket* socket, const File& file)
{
    constexpr int kPieces = 20;
    const int last = file.stallHalfway ? kPieces / 2 : kPieces;
    QPointer<QTcpSocket> to(socket);
    for (int i = 0; i < last; ++i) {
        // Taking the difference of two rounded bounds loses no byte: 50 bytes give bounds 0, 2, 5,
        // 7, 10, so pieces of 2, 3, 2, 3 and so on.
        const QByteArray piece =
            file.body.mid(file.body.size() * i / kPieces,
                          file.body.size() * (i + 1) / kPieces - file.body.size() * i / kPieces);
        // With spreadMs 1000 the first piece goes after 50 ms and the twentieth after 1000 ms.
        QTimer::singleShot(file.spreadMs * (i + 1) / kPieces, Qt::PreciseTimer, socket,
                           [to, piece] {
                               if (to)
                                   to->write(piece);
                           });
    }
}

QByteArray LoopbackHttpServer::respond(const QByteArray& request, File* slow)
{
    const QList<QByteArray> lines = request.split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    const QString path = QString::fromLatin1(first.value(1));
    // Held until the return, because the iterator and body below point into m_files.
    QMutexLocker guard(&m_lock);
    // Counted before anything is decided, so unanswered and refused requests are included.
    ++m_total;
    ++m_requests[path];
    if (m_neverAnswer)
        return {};
    const auto it = m_files.constFind(path);
    if (first.value(0) != "GET" && first.value(0) != "HEAD")
        return "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n";
    // Redirects are looked up without the query, so "/old?x=1" finds "/old", while files need the
    // path exactly as sent. A redirect wins over a file of the same path.
    if (const auto to = m_redirects.constFind(path.section(QLatin1Char('?'), 0, 0));
        to != m_redirects.constEnd())
        return "HTTP/1.1 302 Found\r\nLocation: " + *to + "\r\nContent-Length: 0\r\n\r\n";
    if (it == m_files.constEnd())
        return "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
    const QByteArray& body = it->body;
    if (it->stream) {
        slow->stream = true;
        const QByteArray head =
            "HTTP/1.1 200 OK\r\nContent-Type: " + it->contentType + "\r\nConnection: close\r\n\r\n";
        return first.value(0) == "HEAD" ? head : head + body;
    }
    qsizetype from = 0;
    qsizetype to = body.size() - 1;
    bool partial = false;
    // The first number is required; a form such as "bytes=-500" does not match and gets the whole
    // body.
    static const QRegularExpression range(QStringLiteral("^range:\\s*bytes=(\\d+)-(\\d*)"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (const QByteArray& line : lines) {
        const auto m = range.match(QString::fromLatin1(line.trimmed()));
        if (m.hasMatch() && !it->noRanges) {
            from = m.captured(1).toLongLong();
            // Both ends are inclusive and the end is capped: for 1000 bytes, "bytes=900-2000"
            // becomes 900 to 999, a slice of 100.
            if (!m.captured(2).isEmpty())
                to = qMin<qsizetype>(to, m.captured(2).toLongLong());
            partial = true;
        }
    }
    // An empty body has to = -1, below from = 0, and is let through as a reply of length 0.
    if (from > to && !body.isEmpty())
        return "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\n\r\n";
    const QByteArray slice = body.isEmpty() ? QByteArray() : body.mid(from, to - from + 1);
    QByteArray head = partial ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
    head += "Content-Type: " + it->contentType + "\r\n";
    if (!it->noRanges)
        head += "Accept-Ranges: bytes\r\n";
    head += "Content-Length: " + QByteArray::number(slice.size()) + "\r\n";
    if (partial)
        head += "Content-Range: bytes " + QByteArray::number(from) + "-" +
                QByteArray::number(from + slice.size() - 1) + "/" +
                QByteArray::number(body.size()) + "\r\n";
    head += "\r\n";
    // Only a whole GET is slowed; a range is answered at once. The entry is copied out so that
    // sending needs no lock.
    if (it->spreadMs > 0 && !partial && first.value(0) == "GET") {
        *slow = *it;
        return head;
    }
    return first.value(0) == "HEAD" ? head : head + slice;
}
