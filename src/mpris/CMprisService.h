// The player on the session bus as org.mpris.MediaPlayer2.corvanite (MPRIS 2):
// media keys, the desktop's media widgets and playerctl read its state and
// send it commands. It reads the playback state and keeps none of its own;
// what a client asks for goes out as requests, already checked against that
// state and in the player's units. The bus sees it through adaptors generated
// from the interfaces' XML. UI thread only.
#pragma once

#include "CMediaEngine.h"

#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

class CPlaybackState;

class CMprisService : public QObject
{
    Q_OBJECT
    // org.mpris.MediaPlayer2
    Q_PROPERTY(bool CanQuit READ CanQuit CONSTANT)
    Q_PROPERTY(bool CanRaise READ CanRaise CONSTANT)
    Q_PROPERTY(bool CanSetFullscreen READ CanSetFullscreen CONSTANT)
    Q_PROPERTY(bool Fullscreen READ Fullscreen WRITE SetFullscreen)
    Q_PROPERTY(bool HasTrackList READ HasTrackList CONSTANT)
    Q_PROPERTY(QString Identity READ Identity CONSTANT)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry CONSTANT)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes CONSTANT)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes CONSTANT)
    // org.mpris.MediaPlayer2.Player
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(double Rate READ Rate WRITE SetRate)
    Q_PROPERTY(double MinimumRate READ Rate CONSTANT)
    Q_PROPERTY(double MaximumRate READ Rate CONSTANT)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(bool CanGoNext READ CanGoNext CONSTANT)
    Q_PROPERTY(bool CanGoPrevious READ CanGoPrevious CONSTANT)
    Q_PROPERTY(bool CanPlay READ CanPlay)
    Q_PROPERTY(bool CanPause READ CanPause)
    Q_PROPERTY(bool CanSeek READ CanSeek)
    Q_PROPERTY(bool CanControl READ CanControl CONSTANT)
public:
    explicit CMprisService(const CPlaybackState& state, QObject* parent = nullptr);
    ~CMprisService() override;

    // Exports the object and takes the bus name: the plain name, or with
    // ".instance<pid>" when another player holds it. False, quietly, when
    // there is no session bus.
    bool Register();

    bool CanQuit() const { return true; }
    bool CanRaise() const { return true; }
    bool CanSetFullscreen() const { return true; }
    bool Fullscreen() const;
    void SetFullscreen(bool on);
    bool HasTrackList() const { return false; }
    QString Identity() const;
    QString DesktopEntry() const;
    QStringList SupportedUriSchemes() const;
    QStringList SupportedMimeTypes() const;

    QString PlaybackStatus() const;
    double Rate() const { return 1.0; } // one rate only
    void SetRate(double rate);
    QVariantMap Metadata() const;
    double Volume() const;
    void SetVolume(double volume);
    qlonglong Position() const;
    bool CanGoNext() const { return false; }
    bool CanGoPrevious() const { return false; }
    bool CanPlay() const;
    bool CanPause() const;
    bool CanSeek() const;
    bool CanControl() const { return true; }

public slots:
    void Raise() { emit RaiseRequested(); }
    void Quit() { emit QuitRequested(); }
    void Next() {}
    void Previous() {}
    void Play();
    void Pause();
    void PlayPause();
    void Stop() { emit StopRequested(); }
    void Seek(qlonglong offsetUs);
    void SetPosition(const QDBusObjectPath& trackId, qlonglong positionUs);
    void OpenUri(const QString& uri);

signals:
    // On the bus: a jump in time a client could not foresee (microseconds).
    void Seeked(qlonglong Position);

    void PlayRequested();
    void PauseRequested(); // the window's Pause toggles: sent only while playing
    void StopRequested();
    void SeekRequested(MediaTime time);
    void VolumeRequested(int percent);
    void FullScreenRequested(bool on);
    void OpenRequested(const QString& media); // an address, as the client sent it
    void QuitRequested();
    void RaiseRequested();

private:
    QString TrackId() const;
    // The properties clients hear of when they change, with their values
    // now, for the root interface or the player's: compared with what they
    // were last told, what differs goes out in one PropertiesChanged.
    QVariantMap Announced(bool root) const;
    void OnStateChanged(unsigned changes);
    void Flush();
    void SendChanges(const QString& interface, const QVariantMap& now, QVariantMap* told);

    const CPlaybackState& m_state;
    QString m_serviceName;
    QVariantMap m_toldRoot;
    QVariantMap m_toldPlayer;
    bool m_flushQueued = false;
    // A seek (or a drag of seeks) has settled: Seeked goes out once, with
    // where libvlc says playback is.
    QTimer m_seekSettled;
};
