#include "MprisWindowLink.h"

#include "CCorvaniteDlg.h"
#include "CMprisService.h"
#include "dropping.h"

#include <QMimeData>
#include <QUrl>

void ConnectMprisToWindow(CMprisService& mpris, CCorvaniteDlg& dlg)
{
    mpris.SetTimeReader([&dlg] { return dlg.Time(); });
    mpris.SetVolume(dlg.Volume());
    mpris.SetStatus(dlg.Playback().Status());
    if (!dlg.Media().isEmpty()) {
        mpris.SetMedia(dlg.Media());
        mpris.SetLength(dlg.Playback().Length());
    }

    QObject::connect(&dlg, &CCorvaniteDlg::PlaybackStatusChanged, &mpris,
                     &CMprisService::SetStatus);
    QObject::connect(&dlg, &CCorvaniteDlg::MediaOpened, &mpris, &CMprisService::SetMedia);
    QObject::connect(&dlg, &CCorvaniteDlg::MediaLengthChanged, &mpris, &CMprisService::SetLength);
    QObject::connect(&dlg, &CCorvaniteDlg::VolumeChanged, &mpris, &CMprisService::SetVolume);
    QObject::connect(&dlg, &CCorvaniteDlg::Seeked, &mpris, &CMprisService::NotifySeeked);

    QObject::connect(&mpris, &CMprisService::PlayRequested, &dlg, &CCorvaniteDlg::OnPlay);
    QObject::connect(&mpris, &CMprisService::PauseRequested, &dlg, &CCorvaniteDlg::OnPause);
    QObject::connect(&mpris, &CMprisService::StopRequested, &dlg, &CCorvaniteDlg::OnStop);
    QObject::connect(&mpris, &CMprisService::SeekRequested, &dlg, &CCorvaniteDlg::SeekAsUser);
    QObject::connect(&mpris, &CMprisService::VolumeRequested, &dlg,
                     &CCorvaniteDlg::SetVolumeAsUser);
    // As if the address had been dropped on the window: a folder is refused.
    QObject::connect(&mpris, &CMprisService::OpenRequested, &dlg, [&dlg](const QString& uri) {
        QMimeData data;
        data.setUrls({QUrl(uri)});
        const QString media = DroppedMedia(data);
        if (!media.isEmpty())
            dlg.OpenAsDropped(media);
    });
    // As the close box: playback stops and the program ends.
    QObject::connect(&mpris, &CMprisService::QuitRequested, &dlg, [&dlg] { dlg.close(); });
    QObject::connect(&mpris, &CMprisService::RaiseRequested, &dlg, [&dlg] {
        if (dlg.isMinimized())
            dlg.showNormal();
        dlg.raise();
        dlg.activateWindow();
    });
}
