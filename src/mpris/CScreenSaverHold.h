// The desktop's screen saver held off while video plays: Inhibit of
// org.freedesktop.ScreenSaver on the session bus while the playback state
// says Playing and the item has shown a picture; UnInhibit on pause, stop,
// the end, another item, and closing. Every call is sent without waiting for
// its answer: the UI thread never waits on the bus. Where no screen saver
// answers, it is asked once per item, not at every change of state. UI
// thread only.
#pragma once

#include <QObject>
#include <optional>

class CPlaybackState;

class CScreenSaverHold : public QObject
{
    Q_OBJECT
public:
    explicit CScreenSaverHold(const CPlaybackState& state, QObject* parent = nullptr);
    // Releases a hold still taken.
    ~CScreenSaverHold() override;

private:
    void Update();
    void Release();

    const CPlaybackState& m_state;
    bool m_want = false;          // the state wants the hold
    bool m_asking = false;        // an Inhibit is on its way, its cookie not yet come
    std::optional<uint> m_cookie; // the hold taken
    int m_refusedTrack = -1;      // the item for which no screen saver answered
};
