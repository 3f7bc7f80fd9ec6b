/*
 * Connects each request signal of the service to the window, either straight to a handler or
 * through a small lambda. Call it once for a pair: a second call would connect everything again,
 * and each request would then run twice. The window is the context object of every connection, so
 * Qt drops them when it is destroyed and the lambdas cannot run with a dangling dlg.
 */
#include "MprisWindowLink.h"

#include "CCorvaniteDlg.h"
#include "CMprisService.h"
#include "dropping.h"

#include <QMimeData>
#include <QUrl>

void ConnectMprisToWindow(CMprisService& mpris, CCorvaniteDlg& dlg)
{
    QObject::connect(&mpris, &CMprisService::PlayRequested, &dlg, &CCorvaniteDlg::OnPlay);
    QObject::connect(&mpris, &CMprisService::PauseRequested, &dlg, &CCorvaniteDlg::OnPause);
    QObject::connect(&mpris, &CMprisService::StopRequested, &dlg, &CCorvaniteDlg::OnStop);
    QObject::connect(&mpris, &CMprisService::SeekRequested, &dlg, &CCorvaniteDlg::SeekAsUser);
    QObject::connect(&mpris, &CMprisService::VolumeRequested, &dlg,
                     &CCorvaniteDlg::SetVolumeAsUser);
    QObject::connect(&mpris, &CMprisService::FullScreenRequested, &dlg,
                     &CCorvaniteDlg::SetFullScreen);
    // As if the address had been dropped on the window: a folder is refused.
    QObject::connect(&mpris, &CMprisService::OpenRequested, &dlg, [&dlg](const QString& uri) {
        QMimeData data;
        data.setUrls({QUrl(uri)});
        // An empty result means there is nothing to open, and the request ends here without a
        // reply to the client.
        const QString media = DroppedMedia(data);
        if (!media.isEmpty())
            dlg.OpenAsDropped(media);
    });
    // As the close box: playback stops and the program ends.
    QObject::connect(&mpris, &CMprisService::QuitRequested, &dlg, [&dlg] { dlg.close(); });
    QObject::connect(&mpris, &CMprisService::RaiseRequested, &dlg, [&dlg] {
        // Raising alone does not restore a minimized window, so it is shown first; otherwise
        // showNormal is skipped, as it would undo a maximized or full-screen window.
        if (dlg.isMinimized())
            dlg.showNormal();
        dlg.raise();
        dlg.activateWindow();
    });
}
