// The playback state the window's additions, the desktop's media controls and
// accessibility observe: one record (corvanite::PlaybackModel), fed by the
// engine's events and by what the user set, and one signal for what changed.
// UI thread only; the engine's events reach it through the window's queued
// hand-over from libvlc's thread.
#pragma once

#include "CMediaEngine.h"
#include "playback.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class CPlaybackState : public QObject
{
    Q_OBJECT
public:
    explicit CPlaybackState(QObject* parent = nullptr);

    corvanite::PlaybackStatus Status() const { return m_model.Status(); }
    int Track() const { return m_model.Track(); }
    QString Address() const { return QString::fromStdU16String(m_model.Address()); }
    MediaTime Length() const { return m_model.Length(); } // ms, -1 unknown
    MediaTime Time() const { return m_model.Time(); }     // ms, -1 stopped
    int Volume() const { return m_model.Volume(); }
    bool FullScreen() const { return m_model.FullScreen(); }
    bool Seekable() const { return m_model.Seekable(); }
    bool Pausable() const { return m_model.Pausable(); }
    bool Video() const { return m_model.Video(); }

    // An event of the engine (state, time, length, seekable, pausable), in
    // the order the player raised them.
    void ReportEvent(const EngineEvent& event);
    // The time the engine reports (ms), after a time event or a seek.
    void ReportTime(MediaTime time);
    // A picture of the current item was shown.
    void ReportPicture();
    void SeekRequested();
    void Opened(const QString& address);
    void StopRequested();
    void SetVolume(int percent);
    void SetFullScreen(bool on);

signals:
    // Emitted at once, for each change; observers that speak to other
    // processes gather one event-loop turn's changes themselves.
    void Changed(corvanite::Changes changes);

private:
    void Apply(corvanite::Changes changes);
    qint64 Now() const { return m_clock.elapsed(); }

    corvanite::PlaybackModel m_model;
    QElapsedTimer m_clock;
    // libvlc said Playing, and no time came yet: it plays if nothing ends it
    // within this wait.
    QTimer m_confirm;
};
