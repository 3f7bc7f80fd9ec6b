// The page's floor: a bare Qt WebEngine view showing an address at a given
// size, drawn as the page helper draws (Qt Quick's software renderer), with
// the helper's Chromium switches and none of its guard: what Chromium itself
// costs for the page, against which the helper's cost is read.
// usage: page_floor URL WIDTH HEIGHT
#include "page_protocol.h"

#include <QApplication>
#include <QQuickWindow>
#include <QUrl>
#include <QWebEngineView>

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    qputenv(
        "QTWEBENGINE_CHROMIUM_FLAGS",
        pagehelper::ChromiumSwitches(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").toStdString()).c_str());
    QApplication app(argc, argv);
    QWebEngineView view;
    // Named after the page, as the helper's view is.
    QObject::connect(&view, &QWebEngineView::titleChanged, &view, &QWidget::setWindowTitle);
    view.resize(atoi(argv[2]), atoi(argv[3]));
    view.load(QUrl(QString::fromLocal8Bit(argv[1])));
    view.show();
    return app.exec();
}
