// Serves the advertisement page on 127.0.0.1 for the acceptance test: prints
// the port, then serves until stdin closes or it is terminated.
#include "loopback_http_server.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    LoopbackHttpServer server;
    server.addFile("/sociality/ad_corvanite.htm",
                   "<html><head><title>Corvanite ad</title></head><body>Ad</body></html>",
                   "text/html");
    std::printf("%u\n", server.port());
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}
