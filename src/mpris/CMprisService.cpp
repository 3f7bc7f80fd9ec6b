#include "CMprisService.h"

#include "MprisAdaptors.h"
#include "mpris_rules.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFileInfo>
#include <QUrl>

namespace {
const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kBusName = QStringLiteral("org.mpris.MediaPlayer2.corvanite");

bool IsAddress(const QString& media)
{
    return media.contains(QLatin1String("://"));
}
} // namespace

CMprisService::CMprisService(QObject* parent)
    : QObject(parent), m_root(new MprisRootAdaptor(this)), m_player(new MprisPlayerAdaptor(this))
{
}

CMprisService::~CMprisService()
{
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
    if (!bus.registerObject(kObjectPath, this))
        return false;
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

void CMprisService::PropertiesChanged(const QVariantMap& changed)
{
    if (m_serviceName.isEmpty())
        return;
    QDBusMessage signal =
        QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    signal << kPlayerInterface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

void CMprisService::SetStatus(corvanite::PlaybackStatus status)
{
    if (status == m_status)
        return;
    m_status = status;
    PropertiesChanged({{QStringLiteral("PlaybackStatus"), PlaybackStatusName()}});
}

void CMprisService::SetMedia(const QString& media)
{
    m_media = media;
    ++m_track;
    m_length = -1;
    PropertiesChanged({{QStringLiteral("Metadata"), Metadata()}});
}

void CMprisService::SetLength(MediaTime length)
{
    if (length == m_length)
        return;
    m_length = length;
    PropertiesChanged({{QStringLiteral("Metadata"), Metadata()}});
}

void CMprisService::SetVolume(int percent)
{
    if (percent == m_volume)
        return;
    m_volume = percent;
    PropertiesChanged({{QStringLiteral("Volume"), VolumeFraction()}});
}

void CMprisService::NotifySeeked(MediaTime time)
{
    emit m_player->Seeked(qMax<qlonglong>(time, 0) * 1000);
}

QString CMprisService::PlaybackStatusName() const
{
    return QString::fromLatin1(corvanite::mpris::StatusName(m_status));
}

QString CMprisService::TrackId() const
{
    if (m_track == 0)
        return QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
    return QStringLiteral("/org/corvanite/track/%1").arg(m_track);
}

QVariantMap CMprisService::Metadata() const
{
    QVariantMap map{
        {QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(TrackId()))}};
    if (m_track == 0)
        return map;
    const bool address = IsAddress(m_media);
    map.insert(QStringLiteral("xesam:title"), address ? m_media : QFileInfo(m_media).fileName());
    map.insert(QStringLiteral("xesam:url"),
               address ? m_media : QUrl::fromLocalFile(m_media).toString(QUrl::FullyEncoded));
    if (m_length > 0)
        map.insert(QStringLiteral("mpris:length"), qlonglong(m_length) * 1000);
    return map;
}

double CMprisService::VolumeFraction() const
{
    return corvanite::mpris::VolumeFraction(m_volume);
}

qlonglong CMprisService::PositionUs() const
{
    const MediaTime time = m_readTime ? m_readTime() : -1;
    return qMax<qlonglong>(time, 0) * 1000;
}

namespace {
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
    Request(corvanite::mpris::ForPlay(m_status), this);
}

void CMprisService::Pause()
{
    Request(corvanite::mpris::ForPause(m_status), this);
}

void CMprisService::PlayPause()
{
    Request(corvanite::mpris::ForPlayPause(m_status), this);
}

void CMprisService::Seek(qlonglong offsetUs)
{
    if (m_track == 0)
        return;
    const MediaTime now = m_readTime ? m_readTime() : 0;
    emit SeekRequested(corvanite::mpris::SeekTargetMs(now, offsetUs, m_length));
}

void CMprisService::SetPosition(const QString& trackId, qlonglong positionUs)
{
    // A stale track id means the client acts on media that is gone: ignored.
    if (m_track == 0 || trackId != TrackId())
        return;
    if (const auto target = corvanite::mpris::SetPositionTargetMs(positionUs, m_length))
        emit SeekRequested(*target);
}

void CMprisService::SetVolumeFraction(double volume)
{
    if (const auto percent = corvanite::mpris::VolumePercent(volume))
        emit VolumeRequested(*percent);
}

void CMprisService::OpenUri(const QString& uri)
{
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid() || !corvanite::mpris::SupportedScheme(url.scheme().toStdString()))
        return;
    emit OpenRequested(uri);
}
