/*
 * Shows the playback state on the session bus as an MPRIS player and turns clients' calls into
 * request signals. Properties are read straight from CPlaybackState, and a client's call does not
 * alter that state here: it emits a signal for others to act on. State changes run from
 * OnStateChanged through one queued Flush to SendChanges, which compares them with what was last
 * told and sends the differences. Jumps in time take their own way, through the m_seekSettled
 * timer to Seeked. Until Register has succeeded, no property change is sent.
 */
#include "CMprisService.h"

#include "CPlaybackState.h"
#include "mpris_player_adaptor.h"
#include "mpris_root_adaptor.h"
#include "mpris_rules.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QUrl>
#include <cmath>

namespace {
const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kBusName = QStringLiteral("org.mpris.MediaPlayer2.corvanite");
// A drag of the position trackbar is many seeks, a few ms apart: Seeked goes
// out once they have settled this long (ms).
constexpr int kSeekSettleMs = 250;

bool IsAddress(const QString& media)
{
    return media.contains(QLatin1String("://"));
}

template <typename List> QStringList Latin1List(const List& list)
{
    QStringList out;
    for (const char* item : list)
        out << QString::fromLatin1(item);
    return out;
}
} // namespace

CMprisService::CMprisService(const CPlaybackState& state, QObject* parent)
    : QObject(parent), m_state(state)
{
    // Owned by this object; they relay Seeked and read the properties above.
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
    // The state at construction counts as told, so the first Flush sends only what has changed
    // since.
    m_toldRoot = Announced(true);
    m_toldPlayer = Announced(false);
    // Each jump restarts the timer, so a run of seeks yields one Seeked, 250 ms after the last of
    // them.
    m_seekSettled.setSingleShot(true);
    m_seekSettled.setInterval(kSeekSettleMs);
    connect(&m_seekSettled, &QTimer::timeout, this, [this] {
        // Stopped since: there is no position to tell.
        if (m_state.Status() != corvanite::PlaybackStatus::Stopped)
            emit Seeked(Position());
    });
    connect(&m_state, &CPlaybackState::Changed, this, &CMprisService::OnStateChanged);
}

CMprisService::~CMprisService()
{
    // An empty name means Register was not called or failed, and a failed Register leaves no
    // object behind.
    if (!m_serviceName.isEmpty()) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(kObjectPath);
        bus.unregisterService(m_serviceName);
    }
}

bool CMprisService::Register()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    // The object goes up before the name, so that a client that sees the name appear finds the
    // object already there. By default registerObject exports the adaptors made in the
    // constructor.
    if (!bus.registerObject(kObjectPath, this))
        return false;
    // The plain name goes to the first player running; another one falls back to a name ending in
    // its process id, such as .instance1234. DontQueueService makes a taken name fail at once
    // instead of waiting for its owner to leave.
    for (const QString& name :
         {kBusName,
          kBusName + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid())}) {
        const auto reply =
            bus.interface()->registerService(name, QDBusConnectionInterface::DontQueueService,
                                             QDBusConnectionInterface::DontAllowReplacement);
        if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
            m_serviceName = name;
            return true;
        }
    }
    bus.unregisterObject(kObjectPath);
    return false;
}

// The keys must be the exact D-Bus property names, as SendChanges puts them into the signal
// unchanged.
QVariantMap CMprisService::Announced(bool root) const
{
    if (root)
        return {{QStringLiteral("Fullscreen"), Fullscreen()}};
    // Position is never announced: clients read it, and hear of jumps.
    return {{QStringLiteral("PlaybackStatus"), PlaybackStatus()},
            {QStringLiteral("Metadata"), Metadata()},
            {QStringLiteral("Volume"), Volume()},
            {QStringLiteral("CanPlay"), CanPlay()},
            {QStringLiteral("CanPause"), CanPause()},
            {QStringLiteral("CanSeek"), CanSeek()}};
}

void CMprisService::OnStateChanged(unsigned changes)
{
    if (changes & corvanite::kJumped)
        m_seekSettled.start();
    // The time moves several times a second and is never announced.
    if ((changes & ~(corvanite::kTimeChanged | corvanite::kJumped)) == 0)
        return;
    // What changed in this turn of the event loop goes out once, at its end.
    if (m_flushQueued)
        return;
    // Set until Flush runs, so ten changes in one turn queue a single Flush, which reads the state
    // as it is by then.
    m_flushQueued = true;
    QMetaObject::invokeMethod(this, &CMprisService::Flush, Qt::QueuedConnection);
}

void CMprisService::Flush()
{
    // Cleared before anything is sent, so a change that arrives from here on queues a Flush of its
    // own.
    m_flushQueued = false;
    SendChanges(kRootInterface, Announced(true), &m_toldRoot);
    QVariantMap player = Announced(false);
    // A new track and a new status at once: the status goes first, alone.
    // Clients such as playerctl apply a message's Metadata before its
    // PlaybackStatus, and would show the new item with the old status for a
    // moment (a broken file as playing, when it replaced a playing clip).
    const QString metadata = QStringLiteral("Metadata");
    if (player.value(metadata) != m_toldPlayer.value(metadata) &&
        player.value(QStringLiteral("PlaybackStatus")) !=
            m_toldPlayer.value(QStringLiteral("PlaybackStatus"))) {
        QVariantMap first = player;
        // With the old Metadata put back, SendChanges finds no difference in it and leaves it out,
        // while the status and whatever else changed go out. It also records the old Metadata as
        // told, so the second call below still sees the new one as a change and sends just that.
        first.insert(metadata, m_toldPlayer.value(metadata));
        SendChanges(kPlayerInterface, first, &m_toldPlayer);
    }
    SendChanges(kPlayerInterface, player, &m_toldPlayer);
    // Stopped: a settling seek has nothing left to tell.
    if (m_state.Status() == corvanite::PlaybackStatus::Stopped)
        m_seekSettled.stop();
}

// told is brought up to date even when nothing can be sent. Changes made before registration are
// therefore not sent later; a client that connects then reads the current values through the
// properties.
void CMprisService::SendChanges(const QString& interface, const QVariantMap& now, QVariantMap* told)
{
    QVariantMap changed;
    for (auto it = now.constBegin(); it != now.constEnd(); ++it)
        if (told->value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    *told = now;
    if (changed.isEmpty() || m_serviceName.isEmpty())
        return;
    QDBusMessage signal =
        QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    // The last argument lists properties that changed without their value being given; it is empty
    // because each value is sent along.
    signal << interface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

bool CMprisService::Fullscreen() const
{
    return m_state.FullScreen();
}

void CMprisService::SetFullscreen(bool on)
{
    // Only a request: Fullscreen keeps its old value, and clients hear nothing, until the state
    // itself changes.
    emit FullScreenRequested(on);
}

QString CMprisService::Identity() const
{
    return QStringLiteral("Corvanite");
}

QString CMprisService::DesktopEntry() const
{
    return QStringLiteral("corvanite");
}

QStringList CMprisService::SupportedUriSchemes() const
{
    return Latin1List(corvanite::mpris::kUriSchemes);
}

QStringList CMprisService::SupportedMimeTypes() const
{
    return Latin1List(corvanite::mpris::kMimeTypes);
}

QString CMprisService::PlaybackStatus() const
{
    return QString::fromLatin1(corvanite::mpris::StatusName(m_state.Status()));
}

void CMprisService::SetRate(double rate)
{
    // One rate only; 0 is a request to pause, as MPRIS asks.
    if (rate == 0.0)
        Pause();
}

// The track number is part of the path, so an id that a client kept from an earlier track no
// longer matches in SetPosition. Track 0 means nothing is open, for which MPRIS reserves the
// NoTrack path.
QString CMprisService::TrackId() const
{
    if (m_state.Track() == 0)
        return QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
    return QStringLiteral("/org/corvanite/track/%1").arg(m_state.Track());
}

QVariantMap CMprisService::Metadata() const
{
    QVariantMap map{
        {QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(TrackId()))}};
    if (m_state.Track() == 0)
        return map;
    const QString media = m_state.Address();
    const bool address = IsAddress(media);
    map.insert(QStringLiteral("xesam:title"), address ? media : QFileInfo(media).fileName());
    map.insert(QStringLiteral("xesam:url"),
               address ? media : QUrl::fromLocalFile(media).toString(QUrl::FullyEncoded));
    // Left out while the length is unknown or 0. MPRIS counts in microseconds and the state in
    // milliseconds, so 30000 becomes 30000000.
    if (m_state.Length() > 0)
        map.insert(QStringLiteral("mpris:length"), qlonglong(m_state.Length()) * 1000);
    return map;
}

double CMprisService::Volume() const
{
    return corvanite::mpris::VolumeFraction(m_state.Volume());
}

void CMprisService::SetVolume(double volume)
{
    // The conversion may yield no value, and then the request is dropped.
    if (const auto percent = corvanite::mpris::VolumePercent(volume))
        emit VolumeRequested(*percent);
}

qlonglong CMprisService::Position() const
{
    // A negative time, as when nothing plays, is told as 0.
    return qMax<qlonglong>(m_state.Time(), 0) * 1000;
}

bool CMprisService::CanPlay() const
{
    return m_state.Track() != 0;
}

bool CMprisService::CanPause() const
{
    return m_state.Pausable();
}

bool CMprisService::CanSeek() const
{
    return m_state.Seekable();
}

namespace {
// Any Transport value other than Play and Pause emits nothing, so the rules can answer that a call
// needs no action in the present status.
void Request(corvanite::mpris::Transport act, CMprisService* service)
{
    using corvanite::mpris::Transport;
    if (act == Transport::Play)
        emit service->PlayRequested();
    else if (act == Transport::Pause)
        emit service->PauseRequested();
}
} // namespace

void CMprisService::Play()
{
    if (CanPlay())
        Request(corvanite::mpris::ForPlay(m_state.Status()), this);
}

void CMprisService::Pause()
{
    // Not tied to CanPlay as Play and PlayPause are: the status alone decides. SetRate comes
    // through here too, for a rate of 0.
    Request(corvanite::mpris::ForPause(m_state.Status()), this);
}

void CMprisService::PlayPause()
{
    if (CanPlay())
        Request(corvanite::mpris::ForPlayPause(m_state.Status()), this);
}

void CMprisService::Seek(qlonglong offsetUs)
{
    if (!CanSeek())
        return;
    // The offset is in microseconds while the time and length are in milliseconds; SeekTargetMs
    // takes them mixed and its result goes out as the target.
    emit SeekRequested(corvanite::mpris::SeekTargetMs(m_state.Time(), offsetUs, m_state.Length()));
}

void CMprisService::SetPosition(const QDBusObjectPath& trackId, qlonglong positionUs)
{
    // A stale track id means the client acts on media that is gone: ignored.
    if (!CanSeek() || trackId.path() != TrackId())
        return;
    // No value means the position is not one to go to, and the call ends without a seek.
    if (const auto target = corvanite::mpris::SetPositionTargetMs(positionUs, m_state.Length()))
        emit SeekRequested(*target);
}

void CMprisService::OpenUri(const QString& uri)
{
    // StrictMode makes a malformed URI invalid instead of repairing it. The URL is parsed just for
    // this test; the client's own text is what goes out.
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid() || !corvanite::mpris::SupportedScheme(url.scheme().toStdString()))
        return;
    emit OpenRequested(uri);
}
