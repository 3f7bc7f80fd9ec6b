// Ordinary ads, as ad servers send them every day, in the page window on real
// Qt WebEngine: each is still shown after its page has been watched for two
// whole windows of the guard, and what it cost is quoted. The guard runs
// with the player's own load stall and memory bound, and the player's half a
// core within a shorter window (4 s): stricter than the player's 30 s, since
// a short window averages a burst over less time.
#include "fake_libvlc.h"
#include "page_fixture.h"
#include "page_protocol.h"
#include "window_fixture.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>

using namespace windowtest;
using namespace pagetest;

namespace {

const pagehelper::PageLimits kShortLimits = [] {
    pagehelper::PageLimits limits;
    limits.cpuWindowMs = 4000;
    limits.cpuBudgetMs = 2000;
    return limits;
}();

// CORVANITE_ADS_WATCH_S=60 watches each ad for that long (s) under the
// player's own limits instead: the long form, run by hand before a release.
const int kLongWatchS = qEnvironmentVariableIntValue("CORVANITE_ADS_WATCH_S");
const pagehelper::PageLimits kLimits = kLongWatchS > 0 ? pagehelper::PageLimits() : kShortLimits;
const int kWatchMs = kLongWatchS > 0 ? kLongWatchS * 1000 : 2 * kLimits.cpuWindowMs;

QByteArray Png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray SolidPng(const QColor& colour)
{
    QImage image(300, 250, QImage::Format_RGB32);
    image.fill(colour);
    return Png(image);
}

// Noise does not compress: about 800 KB of PNG each.
QByteArray NoisePng(quint32 seed)
{
    QImage image(600, 450, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    return Png(image);
}

// Each ad is titled "ad" once all of it has loaded.
const char kAdHead[] = "<!doctype html><html><head><meta charset='utf-8'><title>arriving</title>"
                       "<script>onload=()=>document.title='ad'</script>";

const QByteArray kCssAd =
    kAdHead +
    QByteArray(
        "<style>"
        "body{margin:0;background:#fff;font:16px sans-serif;overflow:hidden}"
        ".s{position:absolute;width:60px;height:60px;animation:m 3s ease-in-out infinite alternate}"
        ".a{background:#e33;top:20px}.b{background:#3a3;top:120px;border-radius:50%;"
        "animation-delay:-1s}.c{background:#33e;top:220px;animation-delay:-2s;"
        "transform:rotate(45deg)}@keyframes m{from{left:10px}to{left:600px}}"
        "h1{position:absolute;right:20px;top:60px;animation:p 1s ease-in-out infinite alternate}"
        "@keyframes p{from{transform:scale(1);opacity:.6}to{transform:scale(1.2);opacity:1}}"
        "</style></head><body><div class='s a'></div><div class='s b'></div>"
        "<div class='s c'></div><h1>Big sale!</h1></body></html>");

QByteArray Page(const QByteArray& body)
{
    return kAdHead + QByteArray("</head><body style='margin:0'>") + body + "</body></html>";
}

} // namespace

class TstPageAds : public QObject
{
    Q_OBJECT
    struct ServedFile
    {
        QString path;
        QByteArray data;
        QByteArray type;
    };
    QList<ServedFile> m_files;

private slots:
    void initTestCase()
    {
        CExplorer1::SetHelperProgram(QStringLiteral(CORVANITE_PAGE_HELPER));
        CExplorer1::SetPageLimits(kLimits);
        // What every row's server sends beside its page, made once: encoding
        // the noise images took half a second of every row.
        const QString dir = QStringLiteral("/sociality/");
        for (const char* name : {"banner.gif", "banner.mp4", "banner.webm"}) {
            QFile file(testsupport::MediaPath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray type = QByteArray(name).endsWith("gif")   ? "image/gif"
                                    : QByteArray(name).endsWith("mp4") ? "video/mp4"
                                                                       : "video/webm";
            m_files.append({dir + QLatin1String(name), file.readAll(), type});
        }
        m_files.append({dir + "red.png", SolidPng(Qt::red), "image/png"});
        m_files.append({dir + "green.png", SolidPng(Qt::green), "image/png"});
        m_files.append({dir + "blue.png", SolidPng(Qt::blue), "image/png"});
        for (int i = 0; i < 6; ++i)
            m_files.append({dir + QStringLiteral("n%1.png").arg(i), NoisePng(i + 1), "image/png"});
    }

    void init() { fakevlc::reset(); }

    void ordinaryAdsStay_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<int>("arrivesOverMs"); // the page itself, sent slowly
        QTest::newRow("CSS animation") << QByteArray(kCssAd) << 0;
        QTest::newRow("animated GIF banner")
            << Page("<img src='banner.gif' width='300' height='250'>") << 0;
        QTest::newRow("carousel fading every 3 s")
            << Page("<style>img{position:absolute;left:0;top:0;opacity:0;transition:opacity 1s}"
                    "img.on{opacity:1}</style><img class='on' src='red.png'>"
                    "<img src='green.png'><img src='blue.png'><script>var i=0,k=document.images;"
                    "setInterval(function(){k[i].className='';i=(i+1)%k.length;"
                    "k[i].className='on'},3000)</script>")
            << 0;
        QTest::newRow("muted looping video, H.264")
            << Page("<video src='banner.mp4' width='300' height='250' autoplay muted loop "
                    "playsinline></video>")
            << 0;
        QTest::newRow("muted looping video, VP9")
            << Page("<video src='banner.webm' width='300' height='250' autoplay muted loop "
                    "playsinline></video>")
            << 0;
        QTest::newRow("5 MB of images")
            << Page("<img src='n0.png'><img src='n1.png'><img src='n2.png'><img src='n3.png'>"
                    "<img src='n4.png'><img src='n5.png'>")
            << 0;
        QTest::newRow("WebGL banner")
            << Page("<canvas id='c' width='300' height='250'></canvas><script>"
                    "var g=document.getElementById('c').getContext('webgl');"
                    "function f(){if(g){g.clearColor(0,Math.random(),0,1);"
                    "g.clear(g.COLOR_BUFFER_BIT)}requestAnimationFrame(f)}f()</script>")
            << 0;
        QTest::newRow("CSS animation arriving over 7 s") << QByteArray(kCssAd) << 7000;
        QTest::newRow("CSS animation arriving over 10 s") << QByteArray(kCssAd) << 10000;
    }
    void ordinaryAdsStay()
    {
        QFETCH(QByteArray, page);
        QFETCH(int, arrivesOverMs);
        LoopbackHttpServer server;
        for (const ServedFile& file : m_files)
            server.addFile(file.path, file.data, file.type);
        if (arrivesOverMs > 0)
            server.addSlowFile(kPage, page, "text/html; charset=utf-8", arrivesOverMs);
        else
            server.addFile(kPage, page, "text/html; charset=utf-8");
        PointAt(server);

        PageWindow w;
        QVERIFY(ShowPageWindow(w));
        CDialogAD* ad = w.ad;
        QVERIFY(Shows(ad, "ad", arrivesOverMs + 20000));

        PageCost cost(w.helper);
        cost.WatchFor(kWatchMs);
        qInfo("over %d s: %lld ms CPU (%lld %% of a core), at most %lld ms within %d s; "
              "peak %lld MiB",
              kWatchMs / 1000, cost.CpuMs(), cost.CpuMs() * 100 / kWatchMs,
              cost.WorstWithinMs(kLimits.cpuWindowMs), kLimits.cpuWindowMs / 1000, cost.PeakMiB());
        QVERIFY2(PageShown(ad) == "ad", qPrintable("the page shows " + PageShown(ad)));
        QCOMPARE(server.requestCount(kPage), 1); // loaded once, never again
        QCOMPARE(HelperPid(ad), w.helper);
    }
};

CORVANITE_TEST_MAIN(TstPageAds)
#include "tst_pageads.moc"
