// The two MPRIS interfaces as Qt D-Bus adaptors of the service object: they
// map the bus's properties and methods onto CMprisService and nothing else.
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

// Declares what clients see on the bus: Qt D-Bus exports an adaptor's properties, public slots and
// signals under the interface named in its D-Bus Interface class info. Calls that need the player
// go on to the CMprisService given at construction, while fixed capabilities are answered inline.
// Property names, slot signatures and argument types are therefore the bus contract, and renaming
// one breaks clients even though the program still compiles.
class CMprisService;

class MprisRootAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool CanSetFullscreen READ CanSetFullscreen)
    Q_PROPERTY(bool Fullscreen READ Fullscreen)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)
public:
    // The service becomes the QObject parent, which is how Qt D-Bus finds the adaptor and what
    // deletes it, so create it with new and never on the stack.
    explicit MprisRootAdaptor(CMprisService* service);
    bool CanQuit() const { return true; }
    bool CanRaise() const { return true; }
    bool CanSetFullscreen() const { return false; }
    bool Fullscreen() const { return false; }
    bool HasTrackList() const { return false; }
    QString Identity() const;
    QString DesktopEntry() const;
    QStringList SupportedUriSchemes() const;
    QStringList SupportedMimeTypes() const { return {}; }

public slots:
    void Quit();
    void Raise();

private:
    // Not owned: it is also the parent, so it outlives the adaptor's use of it. It must not be
    // null, since calls go through it unchecked.
    CMprisService* m_service;
};

class MprisPlayerAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(double Rate READ Rate WRITE SetRate)
    Q_PROPERTY(double MinimumRate READ Rate)
    Q_PROPERTY(double MaximumRate READ Rate)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(bool CanGoNext READ CanGoNext)
    Q_PROPERTY(bool CanGoPrevious READ CanGoPrevious)
    Q_PROPERTY(bool CanPlay READ CanControl)
    Q_PROPERTY(bool CanPause READ CanControl)
    Q_PROPERTY(bool CanSeek READ CanControl)
    Q_PROPERTY(bool CanControl READ CanControl)
public:
    explicit MprisPlayerAdaptor(CMprisService* service);
    QString PlaybackStatus() const;
    double Rate() const { return 1.0; }
    void SetRate(double) {} // one rate only
    QVariantMap Metadata() const;
    double Volume() const;
    void SetVolume(double volume);
    qlonglong Position() const;
    bool CanGoNext() const { return false; }
    bool CanGoPrevious() const { return false; }
    // This one getter also serves CanPlay, CanPause and CanSeek, so the four cannot differ and do
    // not follow the playback state.
    bool CanControl() const { return true; }

public slots:
    void Next() {}
    void Previous() {}
    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    // Offset is a signed distance in microseconds, so -5000000 asks for five seconds back. The
    // parameter's name appears in the introspection data that Qt builds from this class, hence the
    // capital.
    void Seek(qlonglong Offset);
    void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position);
    void OpenUri(const QString& Uri);

signals:
    void Seeked(qlonglong Position);

private:
    CMprisService* m_service;
};
