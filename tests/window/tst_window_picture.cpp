// The picture on real libvlc: decoded in the playback process into memory,
// painted by the window. The clips are two bars of known colours (red left,
// blue right); the video area is read as the window paints it.
#include "test_support.h"
#include "vlc_window_fixture.h"

#include <QElapsedTimer>
#include <QImage>
#include <QMessageBox>
#include <cmath>

using namespace windowtest;
using testsupport::MediaPath;

namespace {

bool Near(QRgb pixel, QRgb wanted)
{
    return std::abs(qRed(pixel) - qRed(wanted)) < 48 &&
           std::abs(qGreen(pixel) - qGreen(wanted)) < 48 &&
           std::abs(qBlue(pixel) - qBlue(wanted)) < 48;
}

constexpr QRgb kRed = 0xE02020;
constexpr QRgb kBlue = 0x2020E0;
constexpr QRgb kBlack = 0x000000;

// The part of the area that is not black.
QRect PictureIn(const QImage& area)
{
    QRect found;
    for (int y = 0; y < area.height(); y += 2)
        for (int x = 0; x < area.width(); x += 2)
            if (!Near(area.pixel(x, y), kBlack))
                found |= QRect(x, y, 2, 2);
    return found;
}

} // namespace

class TstWindowPicture : public QObject, public VlcWindow
{
    Q_OBJECT

    QWidget* Video() { return Child<QWidget>(W(), "m_staticVideo"); }
    QImage Area() { return Video()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // The area shows the picture: within 10 s, its middle left is red and
    // its middle right blue (in the picture's own rectangle).
    bool ShowsBars(QRect* where = nullptr)
    {
        for (int i = 0; i < 500; ++i) {
            QTest::qWait(20);
            const QImage area = Area();
            const QRect r = PictureIn(area);
            if (r.width() < 20 || r.height() < 20)
                continue;
            const int y = r.center().y();
            if (Near(area.pixel(r.left() + r.width() / 4, y), kRed) &&
                Near(area.pixel(r.right() - r.width() / 4, y), kBlue)) {
                if (where)
                    *where = r;
                return true;
            }
        }
        return false;
    }
    // Within 5 s, every point of the area is black.
    bool Black()
    {
        for (int i = 0; i < 250; ++i) {
            if (PictureIn(Area()).isEmpty())
                return true;
            QTest::qWait(20);
        }
        return false;
    }

private slots:
    void init()
    {
        Show();
        QVERIFY(m_dlg);
    }
    void cleanup() { m_dlg.reset(); }

    void blackAtStart() { QVERIFY(Black()); }

    // The picture, in the media's shape, fills the area's width or height.
    void pictureReachesTheArea_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<double>("aspect"); // width / height as shown
        QTest::newRow("640x360") << "bars.mp4" << 16.0 / 9;
        QTest::newRow("360x360 at a 16:9 sample aspect") << "bars-sar.mp4" << 16.0 / 9;
        // Shapes libvlc learns only once the picture is decoded.
        QTest::newRow("DVD-style MPEG-2, 64:45") << "bars-dvd.mpg" << 16.0 / 9;
        QTest::newRow("broadcast MPEG-2 TS, 16:15") << "bars-broadcast.ts" << 4.0 / 3;
        QTest::newRow("1080i H.264 TS, 1088 lines coded") << "bars-1080i.ts" << 16.0 / 9;
    }
    void pictureReachesTheArea()
    {
        QFETCH(QString, clip);
        QFETCH(double, aspect);
        OpenClip(MediaPath(clip));
        QRect r;
        QVERIFY(ShowsBars(&r));
        // The media's shape, within what the area's pixels measure (the
        // faults: square pixels, 1088 lines for 1080, 0.85 % off).
        const auto shown = [this] {
            const QRect in = PictureIn(Area());
            return in.width() / double(std::max(in.height(), 1));
        };
        QElapsedTimer settling;
        settling.start();
        QTRY_VERIFY2_WITH_TIMEOUT(std::abs(shown() / aspect - 1) < 0.005,
                                  qPrintable(QString::number(shown(), 'f', 4)), 5000);
        qInfo("shown at %.4f, the media's %.4f, %lld ms after the first picture", shown(), aspect,
              settling.elapsed());
        r = PictureIn(Area());
        QVERIFY(r.width() >= Video()->width() - 4 || r.height() >= Video()->height() - 4);
    }

    // Turned a quarter by its metadata: shown standing, the bars one above
    // the other.
    void rotatedClipStandsUp()
    {
        OpenClip(MediaPath("bars-rotated.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(!PictureIn(Area()).isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(PictureIn(Area()).height() > PictureIn(Area()).width() * 1.5,
                                 5000);
        const QImage area = Area();
        const QRect r = PictureIn(area);
        const QRgb top = area.pixel(r.center().x(), r.top() + r.height() / 4);
        const QRgb bottom = area.pixel(r.center().x(), r.bottom() - r.height() / 4);
        QVERIFY((Near(top, kRed) && Near(bottom, kBlue)) ||
                (Near(top, kBlue) && Near(bottom, kRed)));
    }

    // A larger area gets the picture at its size within seconds, and the
    // bars stay shown meanwhile and after, never a grey picture: also for a
    // clip with a key frame only every 8 s, whose decoder starts again.
    void resizeKeepsThePicture_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::newRow("a key frame a second") << "bars.mp4";
        QTest::newRow("a key frame in 8 s") << "bars-longgop.mp4";
    }
    void resizeKeepsThePicture()
    {
        QFETCH(QString, clip);
        OpenClip(MediaPath(clip));
        QVERIFY(ShowsBars());
        QTest::qWait(1500); // into the clip, away from its first key frame
        const QSize before = Video()->size();
        m_dlg->resize(m_dlg->width() + 200, m_dlg->height() + 120);
        QTRY_VERIFY(Video()->size() != before);
        // Each look for 2 s: the bars, red left and blue right.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 2000) {
            const QImage area = Area();
            const QRect r = PictureIn(area);
            QVERIFY(r.width() > 20);
            QVERIFY2(Near(area.pixel(r.left() + r.width() / 4, r.center().y()), kRed) &&
                         Near(area.pixel(r.right() - r.width() / 4, r.center().y()), kBlue),
                     qPrintable(QString::number(area.pixel(r.center()), 16)));
            QTest::qWait(40);
        }
        QRect r;
        QVERIFY(ShowsBars(&r));
        QVERIFY(r.width() >= Video()->width() - 4 || r.height() >= Video()->height() - 4);
    }

    // Full screen: the picture fills the area that fills the window, at
    // once and at its new size; back again, the same.
    void fullScreenShowsThePicture()
    {
        OpenClip(MediaPath("bars-longgop.mp4"));
        QVERIFY(ShowsBars());
        QTest::mouseDClick(Video(), Qt::LeftButton);
        QVERIFY(m_dlg->Playback().FullScreen());
        QRect r;
        QTRY_VERIFY_WITH_TIMEOUT(
            ShowsBars(&r) && Video()->geometry() == W()->rect() &&
                (r.width() >= Video()->width() - 4 || r.height() >= Video()->height() - 4),
            5000);
        QTest::mouseDClick(Video(), Qt::LeftButton);
        QVERIFY(!m_dlg->Playback().FullScreen());
        QTRY_VERIFY_WITH_TIMEOUT(
            ShowsBars(&r) && Video()->width() < W()->width() &&
                (r.width() >= Video()->width() - 4 || r.height() >= Video()->height() - 4),
            5000);
    }

    // A subtitle file beside the clip is drawn into the picture: white text
    // in its lower part, where the bars alone are red and blue.
    void subtitlesAreShown_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<bool>("subtitled");
        QTest::newRow("a subtitle file beside it") << "subtitled.mp4" << true;
        QTest::newRow("none") << "bars.mp4" << false;
    }
    void subtitlesAreShown()
    {
        QFETCH(QString, clip);
        QFETCH(bool, subtitled);
        OpenClip(MediaPath(clip));
        QVERIFY(ShowsBars());
        const auto whiteBelow = [this] {
            const QImage area = Area();
            const QRect r = PictureIn(area);
            for (int y = r.top() + r.height() * 3 / 4; y < r.bottom(); ++y)
                for (int x = r.left(); x < r.right(); ++x)
                    if (Near(area.pixel(x, y), 0xffffff) || Near(area.pixel(x, y), 0xf0f0f0))
                        return true;
            return false;
        };
        if (subtitled) {
            QTRY_VERIFY_WITH_TIMEOUT(whiteBelow(), 5000);
        } else {
            QTest::qWait(1000);
            QVERIFY(!whiteBelow());
        }
    }

    // Capture writes the picture shown: 640 x 480 (whatever its shape, as
    // ever), right way up, at once, paused right after a seek too.
    void captureWritesThePictureShown_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<bool>("standing"); // the bars one above the other
        QTest::addColumn<bool>("pauseAndSeek");
        QTest::newRow("playing") << "bars.mp4" << false << false;
        QTest::newRow("turned a quarter") << "bars-rotated.mp4" << true << false;
        QTest::newRow("interlaced TS, paused right after a seek")
            << "bars-interlaced.ts" << false << true;
    }
    void captureWritesThePictureShown()
    {
        QFETCH(QString, clip);
        QFETCH(bool, standing);
        QFETCH(bool, pauseAndSeek);
        OpenClip(MediaPath(clip));
        QTRY_VERIFY_WITH_TIMEOUT(!PictureIn(Area()).isEmpty(), 10000);
        if (pauseAndSeek) {
            QTRY_VERIFY_WITH_TIMEOUT(m_dlg->Playback().Length() > 0, 10000);
            QTest::mouseClick(Child<QPushButton>(W(), "m_btnPause"), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(int(m_dlg->Playback().Status()),
                                      int(corvanite::PlaybackStatus::Paused), 5000);
            Position()->setFocus();
            Position()->setSliderPosition(60);
        }
        QTemporaryDir dir;
        const QString shot = dir.filePath(QStringLiteral("shot.png"));
        AnswerFileDialog(shot);
        QTest::mouseClick(Child<QPushButton>(W(), "m_btnCapture"), Qt::LeftButton);
        QImage image;
        QTRY_VERIFY_WITH_TIMEOUT(image.load(shot, "PNG"), 5000);
        QCOMPARE(image.size(), QSize(640, 480));
        const QRgb a = standing ? image.pixel(320, 120) : image.pixel(160, 240);
        const QRgb b = standing ? image.pixel(320, 360) : image.pixel(480, 240);
        QVERIFY((Near(a, kRed) && Near(b, kBlue)) || (Near(a, kBlue) && Near(b, kRed)));
        if (!standing)
            QVERIFY2(Near(a, kRed), "red is on the left");
    }

    // Stop, a failed open, and a dialog over a stopped item leave the area
    // black.
    void blackWhenNothingPlays()
    {
        OpenClip(MediaPath("bars.mp4"));
        QVERIFY(ShowsBars());
        QTest::mouseClick(Child<QPushButton>(W(), "m_btnStop"), Qt::LeftButton);
        QVERIFY(Black());
        OpenClip(MediaPath("bars.mp4"));
        QVERIFY(ShowsBars());
        OpenClip(MediaPath("random.mp4"));
        QVERIFY(Black());
        // A box over the area, gone again.
        QTimer::singleShot(200, [] {
            if (QWidget* box = QApplication::activeModalWidget())
                box->close();
        });
        QMessageBox::information(W(), QStringLiteral("Over"), QStringLiteral("the video"));
        QVERIFY(Black());
    }
};

QTEST_MAIN(TstWindowPicture)
#include "tst_window_picture.moc"
