// The player on the session bus as org.mpris.MediaPlayer2.corvanite (MPRIS 2):
// media keys, the desktop's media widgets and playerctl read its state and
// send it commands. Knows nothing of the window: it is told the state, and
// emits what a client asked for, already checked and in the player's units.
// UI thread only.
#pragma once

#include "CMediaEngine.h"
#include "playback.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>

class MprisRootAdaptor;
class MprisPlayerAdaptor;

class CMprisService : public QObject
{
    Q_OBJECT
public:
    explicit CMprisService(QObject* parent = nullptr);
    ~CMprisService() override;

    // Exports the object and takes the bus name: the plain name, or with
    // ".instance<pid>" when another player holds it. False, quietly, when
    // there is no session bus.
    bool Register();
    QString ServiceName() const { return m_serviceName; }

    // What the player is doing; each sends PropertiesChanged when it changes.
    void SetStatus(corvanite::PlaybackStatus status);
    void SetMedia(const QString& media); // a path or an address; a new track
    void SetLength(MediaTime length);    // ms, -1 unknown
    void SetVolume(int percent);
    // A jump in time the client could not foresee (ms).
    void NotifySeeked(MediaTime time);
    // Reads the playback time (ms) when a client asks for Position.
    void SetTimeReader(std::function<MediaTime()> read) { m_readTime = std::move(read); }

    // What clients read, in MPRIS's types and units.
    QString PlaybackStatusName() const;
    QVariantMap Metadata() const;
    double VolumeFraction() const;
    qlonglong PositionUs() const;

    // What clients ask for, checked against the state.
    void Play();
    void Pause();
    void PlayPause();
    void Stop() { emit StopRequested(); }
    void Seek(qlonglong offsetUs);
    void SetPosition(const QString& trackId, qlonglong positionUs);
    void SetVolumeFraction(double volume);
    void OpenUri(const QString& uri);
    void Quit() { emit QuitRequested(); }
    void Raise() { emit RaiseRequested(); }

signals:
    void PlayRequested();
    void PauseRequested(); // the window's Pause toggles: sent only while playing
    void StopRequested();
    void SeekRequested(MediaTime time);
    void VolumeRequested(int percent);
    void OpenRequested(const QString& media);
    void QuitRequested();
    void RaiseRequested();

private:
    QString TrackId() const;
    void PropertiesChanged(const QVariantMap& changed);

    MprisRootAdaptor* m_root = nullptr;
    MprisPlayerAdaptor* m_player = nullptr;
    QString m_serviceName;
    corvanite::PlaybackStatus m_status = corvanite::PlaybackStatus::Stopped;
    QString m_media;
    int m_track = 0; // counts the media opened; 0: none yet
    MediaTime m_length = -1;
    int m_volume = 0;
    std::function<MediaTime()> m_readTime;
};
