// What the window does for Capture, done by an engine test: the engine's
// newest picture, 640 x 480, as a PNG; empty when none came within
// timeoutMs.
#pragma once

#include "CMediaEngine.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <string>

namespace enginetest {

inline std::string PictureAsPng(CMediaEngine& engine, int timeoutMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    corvanite::PictureView picture;
    while (engine.TakePicture(picture) != corvanite::PictureTake::Fresh) {
        if (clock.elapsed() > timeoutMs)
            return {};
        QTest::qWait(20);
    }
    const corvanite::PictureHeader& h = picture.header;
    const QImage image(picture.pixels, int(h.width), int(h.height), qsizetype(h.pitch),
                       QImage::Format_RGB32);
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    image.scaled(640, 480, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(&out, "PNG");
    return png.toStdString();
}

} // namespace enginetest
