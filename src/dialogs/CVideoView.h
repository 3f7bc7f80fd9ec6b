// The video area: black, with the newest picture of what plays drawn in the
// middle in the media's shape. The picture is the engine's memory, not a
// copy (picture_share.h): it stays as it was until the next one is taken,
// and stays shown, scaled, while the area changes size and libvlc has not
// yet drawn one of the new size. UI thread only.
#pragma once

#include "picture_share.h"

#include <QImage>
#include <QSize>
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
    // A size in the widget's units, in the screen's pixels.
    QSize InPixels(const QSize& size) const;

    QImage m_picture;
    QSize m_shape; // the aspect to draw it in
};
