// The start-up floor: a bare Qt Widgets window of Corvanite's size.
// usage: bare_window WIDTH HEIGHT
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("BareFloor"));
    window.resize(argc > 2 ? atoi(argv[1]) : 938, argc > 2 ? atoi(argv[2]) : 640);
    window.show();
    return app.exec();
}
