// Opening media (file, disc, network stream), snapshots, and the
// page window.
#include "CCorvaniteDlg.h"

#include "CDialogAD.h"
#include "CDialogInput.h"
#include "NameOnlyIconProvider.h"
#include "geometry.h"
#include "localnames.h"
#include "text.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QScopedValueRollback>
#include <QScreen>

std::optional<corvanite::OpticalDrive> CCorvaniteDlg::SystemOpticalDrive()
{
    const auto read = [](const char* path) {
        QFile file(QString::fromLatin1(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    };
    return corvanite::FirstOpticalDrive(corvanite::ParseCdromInfo(read("/proc/sys/dev/cdrom/info")),
                                        read("/proc/self/mounts"));
}

// The file dialog of every open command and of Capture: any file, an existing
// one or not, no filter. startDir may be a folder, or a file to preselect.
bool CCorvaniteDlg::RunFileDialog(const QString& startDir, QString* file)
{
    // Names and kinds only: never the content of what a folder holds. Outlives
    // the dialog, which uses it to the end.
    NameOnlyIconProvider icons;
    QFileDialog dlgFile(this);
    dlgFile.setObjectName(QStringLiteral("dlgFile"));
    dlgFile.setAcceptMode(QFileDialog::AcceptOpen);
    dlgFile.setFileMode(QFileDialog::AnyFile);
    dlgFile.setIconProvider(&icons);
    if (!startDir.isEmpty()) {
        if (QFileInfo(startDir).isDir()) {
            dlgFile.setDirectory(startDir);
        } else {
            dlgFile.setDirectory(QFileInfo(startDir).absolutePath());
            dlgFile.selectFile(startDir);
        }
    }
    if (dlgFile.exec() != QDialog::Accepted || dlgFile.selectedFiles().isEmpty())
        return false;
    *file = dlgFile.selectedFiles().constFirst();
    return true;
}

void CCorvaniteDlg::OpenAndPlay(const QString& file)
{
    // A path is handed over as the bytes of the file it names (a name that is
    // not UTF-8 reaches here with U+FFFD for its bytes); an address as typed.
    // The engine takes a NUL-terminated name: one holding a NUL would open
    // another file than the one named, so it opens nothing (the roads in
    // refuse it before; this is the last door).
    if (file.contains(QChar(u'\0')))
        return;
    const std::u16string path = file.toStdU16String();
    const QString media =
        corvanite::HasUrlScheme(path) ? file : localnames::EngineText(localnames::OnDisk(file));
    m_engine.OpenMedia(media.toStdU16String().c_str());
    // Nothing of the item before stays: an audio file or a failed open
    // shows black.
    m_staticVideo->Clear();
    m_engine.Play();
    ShowTitle(file);
    m_playback.Opened(media);
}

// Another item of a playlist plays: it is named as if opened.
void CCorvaniteDlg::ShowItem()
{
    // Told by the playback process: shown as text, never as controls.
    const QString item = QString::fromStdU16String(
        corvanite::ShownText(localnames::ItemText(m_engine.GetItem()).toStdU16String()));
    m_staticVideo->Clear();
    ShowTitle(item);
    m_playback.Opened(item);
}

void CCorvaniteDlg::ShowTitle(const QString& media)
{
    const QString title = QString::fromStdU16String(corvanite::MediaTitle(media.toStdU16String()));
    // A group box reads '&' as a mnemonic; the title shows the text as it is.
    m_groupControls->setTitle(QString(title).replace(QLatin1Char('&'), QLatin1String("&&")));
}

void CCorvaniteDlg::OpenAsDropped(const QString& media)
{
    OpenAndPlay(media);
}

void CCorvaniteDlg::OnOpen()
{
    OnMediaOpenFile();
}

// Assistive technology presses a button whatever modal dialog is up, and
// the press would stack a second dialog over the first: one at a time.
void CCorvaniteDlg::AskOnce(const std::function<void()>& ask)
{
    if (m_askingUser)
        return;
    QScopedValueRollback<bool> asking(m_askingUser, true);
    ask();
}

void CCorvaniteDlg::OnMediaOpenFile()
{
    AskOnce([this] {
        QString file;
        if (RunFileDialog(QString(), &file))
            OpenAndPlay(file);
    });
}

// The first optical drive only: its mount point, or /dev with the device
// preselected when no disc is mounted. No other drive is looked at.
void CCorvaniteDlg::OnMediaOpenDvd()
{
    AskOnce([this] {
        const std::optional<corvanite::OpticalDrive> drive = m_driveLookup();
        if (!drive)
            return;
        QString file;
        if (RunFileDialog(QString::fromStdString(drive->startDir), &file))
            OpenAndPlay(file);
    });
}

void CCorvaniteDlg::OnMediaOpenLiveStream()
{
    AskOnce([this] {
        CDialogInput dlgInput(this);
        if (dlgInput.exec() == QDialog::Accepted)
            OpenAndPlay(dlgInput.m_strResult);
    });
}

void CCorvaniteDlg::OnCapture()
{
    AskOnce([this] { Capture(); });
}

void CCorvaniteDlg::Capture()
{
    QString file;
    if (!RunFileDialog(QString(), &file))
        return;
    // Through a link, the picture replaces the file the link leads to (the
    // link stays a link), and the question names that file.
    const QFileInfo chosen(file);
    if (chosen.isSymLink()) {
        const QString real = chosen.canonicalFilePath();
        file = real.isEmpty() ? chosen.symLinkTarget() : real;
    }
    // Something that is not a file (a FIFO, a device, a socket, a folder,
    // or a link to one) is refused without a word: libvlc's write could
    // block in the kernel for good, or go to a device.
    const QFileInfo target(file);
    if (target.exists() && !target.isFile())
        return;
    // The dialog is of the open kind, where picking an existing file is a
    // normal act: ask first, as a save dialog does. A link, dangling or not,
    // is asked about too: the write lands elsewhere than the name picked.
    // No writes nothing.
    if ((target.exists() || chosen.isSymLink()) &&
        !ConfirmReplace(chosen.isSymLink() ? QDir::toNativeSeparators(file) : target.fileName()))
        return;
    // The picture the area shows as the user confirms, right way up,
    // 640 x 480 whatever its shape, as a PNG; the engine writes it. Nothing
    // shown, nothing written.
    const QImage shown = m_staticVideo->Picture();
    if (shown.isNull())
        return;
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (!shown.scaled(640, 480, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(&out, "PNG"))
        return;
    m_engine.TakeSnapshot(file.toStdU16String(), png.toStdString());
}

bool CCorvaniteDlg::ConfirmReplace(const QString& name)
{
    QMessageBox question(
        QMessageBox::Warning, windowTitle(),
        // Qt's own question, in the user's language where Qt has it.
        QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
            .arg(name),
        QMessageBox::Yes | QMessageBox::No, this);
    question.setObjectName(QStringLiteral("confirmReplace"));
    question.setDefaultButton(QMessageBox::No);
    return question.exec() == QMessageBox::Yes;
}

// The page window: made at start-up, shown once this window is managed, and
// its outer frame put at the bottom-right corner of the primary screen's work
// area, its size unchanged. It is owned by this window (and so goes with it)
// and deletes itself when the user closes it.
void CCorvaniteDlg::ShowAdWindow()
{
    // Made now, so that its page loads while this window maps; shown with it.
    m_adWindow = new CDialogAD(this);
    if (m_ownerManaged)
        ShowAdWindowNow();
}

void CCorvaniteDlg::ShowAdWindowNow()
{
    CDialogAD* ad = m_adWindow;
    if (!ad || ad->isVisible())
        return;
    ad->show();
    PlaceAdWindow();
    // Placed again once the window manager has framed it (the frame counts),
    // and whenever the work area changes (a panel, a smaller screen).
    connect(ad, &CDialogAD::FrameExtentsChanged, this, &CCorvaniteDlg::PlaceAdWindow,
            Qt::UniqueConnection);
    connect(ad, &CDialogAD::DesktopChanged, this, &CCorvaniteDlg::PlaceAdWindow,
            Qt::UniqueConnection);
    connect(QGuiApplication::primaryScreen(), &QScreen::availableGeometryChanged, ad,
            [this] { PlaceAdWindow(); });
}

namespace {
// A Qt rectangle as the placement arithmetic keeps it (right and bottom one
// past the last pixel).
corvanite::Rect WorkRect(const QRect& r)
{
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}
} // namespace

void CCorvaniteDlg::PlaceAtStart()
{
    if (!m_adWindow || !QGuiApplication::primaryScreen())
        return;
    // Room for the frames the window manager has yet to draw around both:
    // borders beside, title bars above.
    constexpr corvanite::Size kFrameRoom{12, 40};
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    const std::optional<corvanite::Point> at =
        corvanite::MainWindowPlacement(WorkRect(work), {width(), height()},
                                       {m_adWindow->width(), m_adWindow->height()}, kFrameRoom);
    // A position of ours before the first show is honoured by window
    // managers (it is the program's); without room, theirs stands.
    if (at)
        move(at->x, at->y);
}

void CCorvaniteDlg::PlaceAdWindow()
{
    CDialogAD* ad = m_adWindow;
    if (!ad || !ad->isVisible())
        return;
    // The outer rectangle: the window and the frame the window manager drew.
    const QMargins frame = ad->FrameExtents();
    const QRect client = ad->geometry();
    const QRect rcMy = QRect(client.topLeft(), client.size()).marginsAdded(frame);
    // The work area, within the screen as large as the X server says it is now.
    QRect rcDesktop = QGuiApplication::primaryScreen()->availableGeometry();
    if (const QRect bounds = ad->ScreenBounds(); !bounds.isEmpty())
        rcDesktop &= bounds;
    const corvanite::Point p =
        corvanite::BottomRightPlacement(WorkRect(rcDesktop), {rcMy.width(), rcMy.height()});
    // The window's own rectangle, inside the frame: exact under any manager.
    ad->setGeometry(p.x + frame.left(), p.y + frame.top(), client.width(), client.height());
}
