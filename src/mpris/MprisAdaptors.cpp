/*
 * Answers property reads and method calls from the bus by passing them to the CMprisService behind
 * the adaptor, apart from the fixed names and the scheme list. No playback state is held here, so
 * each read of status, metadata, volume or position asks the service again.
 */
#include "MprisAdaptors.h"

#include "CMprisService.h"
#include "mpris_rules.h"

MprisRootAdaptor::MprisRootAdaptor(CMprisService* service)
    : QDBusAbstractAdaptor(service), m_service(service)
{
}

QString MprisRootAdaptor::Identity() const
{
    return QStringLiteral("Corvanite");
}

QString MprisRootAdaptor::DesktopEntry() const
{
    // Desktop clients look up corvanite.desktop by this name, so it must stay the installed file's
    // name without its suffix.
    return QStringLiteral("corvanite");
}

QStringList MprisRootAdaptor::SupportedUriSchemes() const
{
    QStringList schemes;
    // The list is rebuilt from kUriSchemes on each read, so a scheme added there is announced
    // without a change here. Entries must be plain ASCII, as QString::fromLatin1 takes each byte
    // as one character.
    for (const char* scheme : corvanite::mpris::kUriSchemes)
        schemes << QString::fromLatin1(scheme);
    return schemes;
}

void MprisRootAdaptor::Quit()
{
    m_service->Quit();
}

void MprisRootAdaptor::Raise()
{
    m_service->Raise();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(CMprisService* service)
    : QDBusAbstractAdaptor(service), m_service(service)
{
}

QString MprisPlayerAdaptor::PlaybackStatus() const
{
    return m_service->PlaybackStatusName();
}

QVariantMap MprisPlayerAdaptor::Metadata() const
{
    return m_service->Metadata();
}

double MprisPlayerAdaptor::Volume() const
{
    return m_service->VolumeFraction();
}

void MprisPlayerAdaptor::SetVolume(double volume)
{
    m_service->SetVolumeFraction(volume);
}

qlonglong MprisPlayerAdaptor::Position() const
{
    return m_service->PositionUs();
}

void MprisPlayerAdaptor::Play()
{
    m_service->Play();
}

void MprisPlayerAdaptor::Pause()
{
    m_service->Pause();
}

void MprisPlayerAdaptor::PlayPause()
{
    m_service->PlayPause();
}

void MprisPlayerAdaptor::Stop()
{
    m_service->Stop();
}

void MprisPlayerAdaptor::Seek(qlonglong Offset)
{
    m_service->Seek(Offset);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position)
{
    m_service->SetPosition(TrackId.path(), Position);
}

void MprisPlayerAdaptor::OpenUri(const QString& Uri)
{
    m_service->OpenUri(Uri);
}
