// A small HTTP/1.1 server on 127.0.0.1 for tests, on a thread of its own so
// that a test blocked in a libvlc call cannot starve it. Serves fixed bodies
// (with byte ranges, which libvlc uses to seek), slowly, or accepts and never
// answers.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>

class QTcpServer;
class QTcpSocket;

class LoopbackHttpServer
{
public:
    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    void addFile(const QString& path, const QByteArray& body, const QByteArray& contentType);
    // Sends the head at once and the body in 20 pieces spread over spreadMs;
    // with stallHalfway, only the first half of them, and then nothing more.
    void addSlowFile(const QString& path, const QByteArray& body, const QByteArray& contentType,
                     int spreadMs, bool stallHalfway = false);
    // Serves body as a live source does: no byte ranges, no length.
    void addStream(const QString& path, const QByteArray& body, const QByteArray& contentType);
    // Serves body whole with its length, and no byte ranges, as Python's
    // http.server does: a Range header is ignored.
    void addFileWithoutRanges(const QString& path, const QByteArray& body,
                              const QByteArray& contentType);
    // Answers GET path (any query) with 302 to location.
    void addRedirect(const QString& path, const QByteArray& location);
    // Accept connections and read requests, but never send a byte back.
    void setNeverAnswer(bool never);
    quint16 port() const { return m_port; }
    QString url(const QString& path) const;
    int requestCount(const QString& path) const;
    int totalRequests() const;
    // Every path asked for so far (as sent, escapes and query included).
    QStringList requestedPaths() const;

private:
    struct File
    {
        QByteArray body;
        QByteArray contentType;
        int spreadMs = 0;
        bool stallHalfway = false;
        bool stream = false;
        bool noRanges = false;
    };
    void onNewConnection();
    // The reply to request; for a slow file, its head only, and the file in slow.
    QByteArray respond(const QByteArray& request, File* slow);
    void sendSlowly(QTcpSocket* socket, const File& file);

    QThread m_thread;
    QTcpServer* m_server = nullptr; // lives on m_thread
    quint16 m_port = 0;
    mutable QMutex m_lock;
    QHash<QString, File> m_files;
    QHash<QString, QByteArray> m_redirects;
    QHash<QString, int> m_requests;
    int m_total = 0;
    bool m_neverAnswer = false;
};
