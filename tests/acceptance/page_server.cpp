// Serves the advertisement page on 127.0.0.1 for the acceptance tests: prints
// the port, then serves until stdin closes or it is terminated; each time the
// page is asked for, it says so on stderr. The page uses the storage an ad
// may use (IndexedDB, the cache storage, local storage). With --dead it serves nothing:
// connections are completed by the kernel and never read.
#include "loopback_http_server.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::unique_ptr<LoopbackHttpServer> server;
    QTcpServer dead;
    if (argc > 1 && std::strcmp(argv[1], "--dead") == 0) {
        if (!dead.listen(QHostAddress::LocalHost, 0))
            return 1;
        dead.pauseAccepting();
        std::printf("%u\n", dead.serverPort());
    } else {
        server = std::make_unique<LoopbackHttpServer>();
        server->addFile("/sociality/ad_corvanite.htm",
                        "<html><head><title>Corvanite ad</title></head><body><h1>Corvanite "
                        "discs</h1><p><a href=\"/more\">Read more</a></p>"
                        // Storage an ad may use: what the runs check leaves nothing.
                        "<script>indexedDB.open('db');caches.open('c');"
                        "localStorage.setItem('k','v')</script></body></html>",
                        "text/html");
        std::printf("%u\n", server->port());
    }
    std::fflush(stdout);
    const char page[] = "/sociality/ad_corvanite.htm";
    int served = 0;
    QTimer requests;
    QObject::connect(&requests, &QTimer::timeout, &app, [&] {
        for (const int count = server ? server->requestCount(page) : 0; served < count; ++served)
            std::fprintf(stderr, "served %s\n", page);
    });
    requests.start(50);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}
