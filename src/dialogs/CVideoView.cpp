#include "CVideoView.h"

#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>

CVideoView::CVideoView(QWidget* parent) : QWidget(parent)
{
    // Every pixel is painted here, black or picture: no background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_nextPaint.setSingleShot(true);
    connect(&m_nextPaint, &QTimer::timeout, this, [this] { update(); });
}

void CVideoView::Repaint()
{
    if (m_nextPaint.isActive())
        return; // the newest picture is painted then
    const QScreen* on = screen();
    const qreal hz = on && on->refreshRate() >= 1 ? on->refreshRate() : 60;
    const qint64 frameMs = std::max<qint64>(1, std::lround(1000 / hz));
    const qint64 since = m_painted.isValid() ? m_painted.elapsed() : frameMs;
    if (since >= frameMs)
        update();
    else
        m_nextPaint.start(int(frameMs - since));
}

void CVideoView::Show(const corvanite::PictureView& picture)
{
    const corvanite::PictureHeader& h = picture.header;
    m_picture = QImage(picture.pixels, static_cast<int>(h.width), static_cast<int>(h.height),
                       static_cast<qsizetype>(h.pitch), QImage::Format_RGB32);
    m_shape = QSize(static_cast<int>(h.aspectWidth), static_cast<int>(h.aspectHeight));
    Repaint();
}

void CVideoView::Clear()
{
    if (m_picture.isNull())
        return;
    m_picture = QImage();
    update();
}

QSize CVideoView::InPixels(const QSize& size) const
{
    const qreal ratio = devicePixelRatioF();
    return QSize(static_cast<int>(std::lround(size.width() * ratio)),
                 static_cast<int>(std::lround(size.height() * ratio)));
}

QSize CVideoView::PixelSize() const
{
    return InPixels(size());
}

QRect CVideoView::PictureRect() const
{
    QSize shown = m_shape.isEmpty() ? m_picture.size() : m_shape;
    shown.scale(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
}

void CVideoView::paintEvent(QPaintEvent*)
{
    m_painted.start();
    QPainter painter(this);
    if (m_picture.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    const QRect target = PictureRect();
    // The bars beside the picture, then the picture: each pixel once.
    const QRegion bars = QRegion(rect()).subtracted(target);
    for (const QRect& bar : bars)
        painter.fillRect(bar, Qt::black);
    // At its own size a picture is copied as it is; scaled (libvlc has not
    // yet drawn the new size) it is smoothed, for the moment that lasts.
    if (InPixels(target.size()) != m_picture.size())
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_picture);
}
