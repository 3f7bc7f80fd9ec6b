// The video area: black, with the newest picture of what plays drawn in the
// middle in the media's shape. The picture is the engine's memory, not a
// copy (picture_share.h): it stays as it was until the next one is taken,
// and stays shown, scaled, while the area changes size and libvlc has not
// yet drawn one of the new size. It is painted at most at the screen's
// refresh, however often pictures come (a player taken over may announce
// one every millisecond). UI thread only.
#pragma once

#include "picture_share.h"

#include <QElapsedTimer>
#include <QImage>
#include <QSize>
#include <QTimer>
#include <QWidget>

class CVideoView : public QWidget
{
    Q_OBJECT
public:
    explicit CVideoView(QWidget* parent = nullptr);

    void Show(const corvanite::PictureView& picture);
    // Nothing plays: the area is black.
    void Clear();
    bool HasPicture() const { return !m_picture.isNull(); }
    // What is shown, right way up, as a picture of its own (a copy).
    QImage Picture() const { return m_picture.copy(); }
    // The area in the screen's pixels: the size to ask pictures for.
    QSize PixelSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect PictureRect() const;
    // A paint now, or at the next refresh after the last one.
    void Repaint();
    // A size in the widget's units, in the screen's pixels.
    QSize InPixels(const QSize& size) const;

    QImage m_picture;
    QSize m_shape;           // the aspect to draw it in
    QElapsedTimer m_painted; // since the last paint
    QTimer m_nextPaint;      // single shot: the paint held back
};
