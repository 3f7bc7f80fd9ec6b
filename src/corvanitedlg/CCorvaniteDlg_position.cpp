// Transport, volume and the position display.
#include "CCorvaniteDlg.h"

#include "position.h"
#include "tracing.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>

Q_LOGGING_CATEGORY(lcEngineTrace, "corvanite.engine.trace", QtInfoMsg)

// libvlc's event thread: trace, then hand the refresh to the UI thread without
// waiting for it. Nothing here calls the engine or touches a widget.
void OnEngineEvent(const EngineEvent* event, void* userData)
{
    if (event->type != kEngineTimeChanged)
        return;
    qCDebug(lcEngineTrace, "VLC_EVT_TIME_CHANGED: new_time %lld[ms]",
            static_cast<long long>(event->newTime));
    if (userData)
        static_cast<CCorvaniteDlg*>(userData)->RequestUpdatePosition();
}

void CCorvaniteDlg::RequestUpdatePosition()
{
    if (m_refreshPending.exchange(true))
        return;
    // A plain posted event, run on the UI thread.
    QMetaObject::invokeMethod(this, &CCorvaniteDlg::OnRefreshQueued, Qt::QueuedConnection);
}

void CCorvaniteDlg::OnRefreshQueued()
{
    // Cleared first: an event arriving during this refresh queues the next.
    m_refreshPending = false;
    UpdatePosition();
}

void CCorvaniteDlg::UpdatePosition()
{
    m_length = m_engine.GetLength();
    const MediaTime time = m_engine.GetTime();
    m_staticTime->setText(QString::fromStdString(corvanite::FormatTimeText(time, m_length)));
    m_sliderPosition->setValue(corvanite::SliderPosition(time, m_length));
}

void CCorvaniteDlg::OnPlay()
{
    m_engine.Play();
}

void CCorvaniteDlg::OnPause()
{
    m_engine.Pause();
}

void CCorvaniteDlg::OnStop()
{
    m_engine.Stop();
    m_length = 0;
    m_sliderPosition->setValue(0);
    const std::u16string text = m_staticTime->text().toStdU16String();
    m_staticTime->setText(QString::fromStdU16String(corvanite::StopTimeText(text)));
}

void CCorvaniteDlg::OnMute()
{
    // The toggle follows the engine's state, not our last choice.
    m_bMuted = !m_engine.GetMute();
    m_btnMute->setIcon(m_bMuted ? m_hIconSoundOff : m_hIconSoundOn);
    m_engine.SetMute(m_bMuted);
}

void CCorvaniteDlg::OnHScroll(QAbstractSlider* control)
{
    if (control == m_sliderVolume) {
        const int v = m_sliderVolume->sliderPosition();
        m_engine.SetVolume(v);
        SetVolumeText(v);
        // The icon shows sound on again; the engine's own mute is left alone.
        m_bMuted = false;
        m_btnMute->setIcon(m_hIconSoundOn);
    }
    if (control == m_sliderPosition) {
        const int p = m_sliderPosition->sliderPosition();
        m_engine.SetTime(corvanite::SeekTime(m_length, p));
    }
}
