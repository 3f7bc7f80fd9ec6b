// Transport, volume and the position display.
#include "CCorvaniteDlg.h"

#include "TrackbarAccessible.h"
#include "position.h"
#include "tracing.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <algorithm>
#include <utility>

// The engine's reading thread: hand the event to the UI thread without
// waiting for it. Nothing here calls the engine or touches a widget.
void OnEngineEvent(const EngineEvent* event, void* userData)
{
    if (event->type == kEngineTimeChanged)
        qCDebug(lcEngineTrace, "VLC_EVT_TIME_CHANGED: new_time %lld[ms]",
                static_cast<long long>(event->newTime));
    if (auto* dlg = static_cast<CCorvaniteDlg*>(userData))
        dlg->PostEngineEvent(*event);
}

void CCorvaniteDlg::PostEngineEvent(const EngineEvent& event)
{
    std::lock_guard<std::mutex> lock(m_eventsLock);
    // Time comes often and a refresh shows the latest: a waiting one is
    // replaced rather than queued behind.
    // A picture is taken as the newest there is: one waiting says it all.
    if (event.type == kEngineTimeChanged && !m_events.empty() &&
        m_events.back().type == kEngineTimeChanged)
        m_events.back() = event;
    else if (event.type != kEnginePicture ||
             std::none_of(m_events.begin(), m_events.end(),
                          [](const EngineEvent& e) { return e.type == kEnginePicture; }))
        m_events.push_back(event);
    if (std::exchange(m_eventsQueued, true))
        return;
    // Dropped with the window if it dies first; its destructor detaches the
    // engine's events before that, so none is posted after.
    QMetaObject::invokeMethod(this, &CCorvaniteDlg::TakeEngineEvents, Qt::QueuedConnection);
}

void CCorvaniteDlg::TakeEngineEvents()
{
    std::vector<EngineEvent> events;
    {
        std::lock_guard<std::mutex> lock(m_eventsLock);
        events.swap(m_events);
        m_eventsQueued = false;
    }
    // The display moves with time events, and, so that it never shows what
    // is not so, at the two events after which none comes: a failed open
    // shows nothing of the item before, the end shows the end.
    enum class Show
    {
        Nothing,
        Time,
        Empty,
        End
    } show = Show::Nothing;
    // What was told before the last item of a playlist is of the items
    // before it: gone (a picture taken is the newest, of whichever).
    const auto lastItem = std::find_if(events.rbegin(), events.rend(),
                                       [](const EngineEvent& e) { return e.type == kEngineItem; });
    const std::size_t from =
        lastItem == events.rend() ? 0 : std::size_t(events.rend() - lastItem) - 1;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const EngineEvent& event = events[i];
        if (event.type == kEnginePicture) {
            corvanite::PictureView picture;
            const corvanite::PictureTake taken = m_engine.TakePicture(picture);
            if (taken == corvanite::PictureTake::Fresh) {
                m_staticVideo->Show(picture);
                m_playback.ReportPicture();
            } else if (taken == corvanite::PictureTake::Lost) {
                m_staticVideo->Clear();
            }
            continue;
        }
        if (i < from)
            continue;
        // The item before is gone from the display as from the state.
        if (event.type == kEngineItem) {
            ShowItem();
            show = Show::Empty;
            continue;
        }
        // What stopped or failed shows nothing of itself.
        if (event.type == kEngineStopped || event.type == kEngineError)
            m_staticVideo->Clear();
        // Nothing is shown for an error: the window has no error message.
        m_playback.ReportEvent(event);
        if (event.type == kEngineTimeChanged)
            show = Show::Time;
        else if (event.type == kEngineError)
            show = Show::Empty;
        else if (event.type == kEngineEndReached)
            show = Show::End;
    }
    // Media that never played (libvlc ends a broken file at once) stands
    // nowhere, as the playback state has it.
    if (show == Show::End && m_playback.Time() < 0)
        show = Show::Empty;
    if (show == Show::Empty || show == Show::End) {
        const MediaTime length = show == Show::End ? m_engine.GetLength() : 0;
        m_length = std::max<MediaTime>(length, 0);
        m_staticTime->setText(
            QString::fromStdString(corvanite::FormatTimeText(m_length, m_length)));
        m_sliderPosition->setValue(m_length > 0 ? 100 : 0);
        return;
    }
    if (show != Show::Time)
        return;
    UpdatePosition();
    // The first position of a new item is news to a screen reader.
    if (std::exchange(m_announcePosition, false))
        if (auto* position = qobject_cast<CTrackbar*>(m_sliderPosition))
            position->Announce();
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
    m_staticVideo->Clear();
    m_playback.StopRequested();
    m_length = 0;
    m_sliderPosition->setValue(0);
    const std::u16string text = m_staticTime->text().toStdU16String();
    m_staticTime->setText(QString::fromStdU16String(corvanite::StopTimeText(text)));
}

void CCorvaniteDlg::OnMute()
{
    // The toggle follows the engine's state, not our last choice.
    m_bMuted = !m_engine.GetMute();
    ShowMuteIcon(m_bMuted);
    m_engine.SetMute(m_bMuted);
}

void CCorvaniteDlg::SetVolumeAsUser(int percent)
{
    // Set as the program sets it (no action of the trackbar's own), then
    // handled once as the user's move.
    m_sliderVolume->setValue(qBound(0, percent, 100));
    OnHScroll(m_sliderVolume);
}

// The seek of the position trackbar, to a time rather than a percentage: the
// trackbar shows where it went, and the time text follows with libvlc's next
// time-changed event, as after the user's own seek.
void CCorvaniteDlg::SeekAsUser(MediaTime time)
{
    m_playback.SeekRequested();
    m_engine.SetTime(time);
    m_sliderPosition->setValue(corvanite::SliderPosition(time, m_length));
    AfterSeek();
}

void CCorvaniteDlg::AfterSeek()
{
    // The time the engine was last told: where playback was until the
    // player has carried the seek out, which it then tells as a time event
    // (libvlc raises none for a seek while paused).
    m_playback.ReportTime(m_engine.GetTime());
}

void CCorvaniteDlg::ShowMuteIcon(bool muted)
{
    m_btnMute->setIcon(muted ? m_hIconSoundOff : m_hIconSoundOn);
    m_btnMute->setChecked(muted);
}

void CCorvaniteDlg::OnHScroll(QAbstractSlider* control)
{
    if (control == m_sliderVolume) {
        const int v = m_sliderVolume->sliderPosition();
        m_engine.SetVolume(v);
        NoteVolume(v);
        // The icon shows sound on again; the engine's own mute is left alone.
        m_bMuted = false;
        ShowMuteIcon(false);
    }
    if (control == m_sliderPosition) {
        const int p = m_sliderPosition->sliderPosition();
        const MediaTime time = corvanite::SeekTime(m_length, p);
        m_playback.SeekRequested();
        m_engine.SetTime(time);
        AfterSeek();
    }
}
