/*
 * Turns engine events and user actions into changes of one playback model, and signals what
 * changed. Nearly every entry point hands its input to the model, stamped from one running clock
 * where timing matters, and passes the returned change set to Apply. Apply also runs the timer
 * that confirms a Playing report no time has followed.
 */
#include "CPlaybackState.h"

namespace {
// Broken media says Playing and fails within milliseconds; media that plays
// reports its first time within half a second. A stream whose time does not
// move yet (still buffering) counts as playing after this (ms).
constexpr int kConfirmPlayingMs = 700;
} // namespace

CPlaybackState::CPlaybackState(QObject* parent) : QObject(parent)
{
    // Started before anything can call Now(), since an unstarted QElapsedTimer has no defined
    // elapsed time.
    m_clock.start();
    m_confirm.setSingleShot(true);
    m_confirm.setInterval(kConfirmPlayingMs);
    connect(&m_confirm, &QTimer::timeout, this, [this] { Apply(m_model.ConfirmPlaying(Now())); });
}

void CPlaybackState::Apply(corvanite::Changes changes)
{
    // The model has already taken the report by now, so this asks about its new state.
    if (m_model.PlayingUnconfirmed()) {
        // A running wait is left alone: a length arriving 300 ms after Playing still lets it end
        // at 700 ms, not 1000.
        if (!m_confirm.isActive())
            m_confirm.start();
    } else {
        m_confirm.stop();
    }
    if (changes != 0)
        emit Changed(changes);
}

void CPlaybackState::ReportEvent(const EngineEvent& event)
{
    using corvanite::PlayerReport;
    switch (event.type) {
    case kEngineLengthChanged:
        return Apply(m_model.ReportLength(event.newLength));
    case kEngineSeekableChanged:
        return Apply(m_model.ReportSeekable(event.newFlag));
    case kEnginePausableChanged:
        return Apply(m_model.ReportPausable(event.newFlag));
    case kEngineTimeChanged:
        return Apply(m_model.ReportTime(event.newTime, Now()));
    case kEnginePlaying:
        return Apply(m_model.Report(PlayerReport::Playing, Now()));
    case kEnginePaused:
        return Apply(m_model.Report(PlayerReport::Paused, Now()));
    case kEngineStopped:
        return Apply(m_model.Report(PlayerReport::Stopped, Now()));
    case kEngineEndReached:
        return Apply(m_model.Report(PlayerReport::EndReached, Now()));
    case kEngineError:
        return Apply(m_model.Report(PlayerReport::Error, Now()));
    default:
        return;
    }
}

void CPlaybackState::ReportTime(MediaTime time)
{
    Apply(m_model.ReportTime(time, Now()));
}

void CPlaybackState::ReportPicture()
{
    Apply(m_model.ReportPicture());
}

void CPlaybackState::SeekRequested()
{
    // Bypasses Apply, so a request by itself emits nothing and leaves the confirming timer as it
    // was.
    m_model.SeekRequested(Now());
}

void CPlaybackState::StopRequested()
{
    Apply(m_model.StopRequested());
}

void CPlaybackState::Opened(const QString& address)
{
    Apply(m_model.Opened(address.toStdU16String(), Now()));
}

void CPlaybackState::SetVolume(int percent)
{
    Apply(m_model.SetVolume(percent));
}

void CPlaybackState::SetFullScreen(bool on)
{
    Apply(m_model.SetFullScreen(on));
}
