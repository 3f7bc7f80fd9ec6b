// A drag source, as a file manager is one: a small window titled
// "DragSource" that starts a real drag of the given URLs when pressed, and
// ends once the drag is over, printing "dropped" or "refused". Once it is
// first drawn it says where its centre is on the screen, on stderr:
// "shown X Y".
// usage: drag_source URL...
// Started as the page helper is (drag_source --parent-window ID --size WxH
// ...), it stands in for a helper whose page got past its refusal: its
// window goes inside the page control, and the drag carries the URL in
// DRAG_SOURCE_URL.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <utility>

class Source : public QWidget
{
public:
    explicit Source(QList<QUrl> urls) : m_urls(std::move(urls))
    {
        setWindowTitle(QStringLiteral("DragSource"));
        resize(200, 150);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QWidget::paintEvent(event);
        if (std::exchange(m_shown, true))
            return;
        const QPoint centre = mapToGlobal(rect().center());
        std::fprintf(stderr, "shown %d %d\n", centre.x(), centre.y());
        std::fflush(stderr);
    }
    void mousePressEvent(QMouseEvent*) override
    {
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls(m_urls);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::puts(action == Qt::CopyAction ? "dropped" : "refused");
        std::fflush(stdout);
        // The target may still read the data after the drop.
        QTimer::singleShot(3000, qApp, &QApplication::quit);
    }

private:
    QList<QUrl> m_urls;
    bool m_shown = false;
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--parent-window")) {
        const QStringList size = args.value(4).split(QLatin1Char('x'));
        auto* source = new Source({QUrl(qEnvironmentVariable("DRAG_SOURCE_URL"))});
        // Not to be taken for the other program's window.
        source->setWindowTitle(QStringLiteral("DragSourceInPage"));
        source->setAttribute(Qt::WA_NativeWindow);
        source->setPalette(QPalette(QColor(0, 192, 0)));
        source->setAutoFillBackground(true);
        source->winId();
        source->windowHandle()->setParent(QWindow::fromWinId(args.value(2).toULongLong()));
        source->setGeometry(0, 0, size.value(0).toInt(), size.value(1).toInt());
        source->show();
        return app.exec();
    }
    QList<QUrl> urls;
    for (int i = 1; i < argc; ++i)
        urls << QUrl(QString::fromLocal8Bit(argv[i]));
    Source source(urls);
    source.move(20, 20);
    source.show();
    return app.exec();
}
