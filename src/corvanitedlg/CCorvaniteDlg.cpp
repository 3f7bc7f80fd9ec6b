// The player window: construction, initialisation, closing and the About box.
#include "CCorvaniteDlg.h"

#include "CAboutDlg.h"
#include "TrackbarAccessible.h"
#include "dialogtemplate.h"
#include "position.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QWindow>
#include <type_traits>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

static void InitResources()
{
    Q_INIT_RESOURCE(corvanite);
}

namespace {

template <typename T> T* Bind(const std::vector<QWidget*>& controls, int id, const char* member)
{
    T* widget = ControlAs<T>(controls, id);
    widget->setObjectName(QLatin1String(member));
    return widget;
}

QIcon IconFromResource(int id)
{
    return QIcon(QString::fromLatin1(res::IconPath(id)));
}

} // namespace

CCorvaniteDlg::CCorvaniteDlg(QWidget* parent) : QDialog(parent)
{
    InitResources();
    setObjectName(QStringLiteral("CCorvaniteDlg"));
    m_hIcon = IconFromResource(res::IDR_MAINFRAME);
    m_driveLookup = &CCorvaniteDlg::SystemOpticalDrive;
    setWindowTitle(QString::fromUtf8(res::kMain.caption));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);

    m_menuBar = new QMenuBar(this);
    QMenu* media = m_menuBar->addMenu(QString::fromUtf8(res::kMediaMenuTitle));
    const std::function<void()> commands[] = {[this] { OnMediaOpenFile(); },
                                              [this] { OnMediaOpenDvd(); },
                                              [this] { OnMediaOpenLiveStream(); }};
    static_assert(std::extent_v<decltype(commands)> == std::size(res::kMediaMenu),
                  "one handler per Media menu item");
    for (std::size_t i = 0; i < std::size(res::kMediaMenu); ++i) {
        QAction* action = media->addAction(QString::fromUtf8(res::kMediaMenu[i].text));
        action->setData(res::kMediaMenu[i].command);
        connect(action, &QAction::triggered, this, commands[i]);
    }

    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("client"));
    m_client->installEventFilter(this);
    const DialogUnits units(font());
    const QSize clientSize = units.Size(res::kMain.w, res::kMain.h);
    resize(clientSize.width(), clientSize.height() + m_menuBar->sizeHint().height());
    ArrangeClient();
    m_templateControls = CreateControls(m_client, units, res::kMainControls);
    DoDataExchange();
    SetUpControls();
    ConnectControls();
    OnInitDialog();
    PlaceAtStart();
}

CCorvaniteDlg::~CCorvaniteDlg()
{
    // Returns once no callback runs: after it no refresh can be queued for a
    // window that is going away (posted ones die with this QObject).
    m_engine.DetachEvent();
}

void CCorvaniteDlg::DoDataExchange()
{
    m_groupControls =
        Bind<QGroupBox>(m_templateControls, res::IDC_GROUP_CONTROLS, "m_groupControls");
    m_staticVideo = Bind<CVideoView>(m_templateControls, res::IDC_VIDEO, "m_staticVideo");
    m_btnPlay = Bind<QPushButton>(m_templateControls, res::IDC_BUTTON_PLAY, "m_btnPlay");
    m_btnPause = Bind<QPushButton>(m_templateControls, res::IDC_BUTTON_PAUSE, "m_btnPause");
    m_btnStop = Bind<QPushButton>(m_templateControls, res::IDC_BUTTON_STOP, "m_btnStop");
    m_btnMute = Bind<QPushButton>(m_templateControls, res::IDC_BUTTON_MUTE, "m_btnMute");
    m_btnOpen = Bind<QPushButton>(m_templateControls, res::IDC_BUTTON_OPEN, "m_btnOpen");
    m_sliderPosition =
        Bind<QSlider>(m_templateControls, res::IDC_SLIDER_POSITION, "m_sliderPosition");
    m_staticVolume = Bind<QLabel>(m_templateControls, res::IDC_STATIC_VOLUME, "m_staticVolume");
    m_sliderVolume = Bind<QSlider>(m_templateControls, res::IDC_SLIDER_VOLUME, "m_sliderVolume");
    m_staticTime = Bind<QLabel>(m_templateControls, res::IDC_STATIC_TIME, "m_staticTime");
    m_staticVolumePercent =
        Bind<QLabel>(m_templateControls, res::IDC_STATIC_VOLUME_PERCENT, "m_staticVolumePercent");
    m_btnCapture = Bind<QPushButton>(m_templateControls, res::IDC_BUTTON_CAPTURE, "m_btnCapture");
}

void CCorvaniteDlg::SetUpControls()
{
    // The group box frames the strip from behind; its siblings stay clickable.
    m_groupControls->lower();
    m_staticVideo->lower();
    // A native child window of its own, whose id the engine is given.
    m_staticVideo->setAttribute(Qt::WA_NativeWindow);
    m_staticVideo->setAttribute(Qt::WA_DontCreateNativeAncestors);
    m_videoSizeTimer.setSingleShot(true);
    m_videoSizeTimer.setInterval(150);
    connect(&m_videoSizeTimer, &QTimer::timeout, this, [this] {
        const QSize pixels = m_staticVideo->PixelSize();
        m_engine.SetVideoSize(pixels.width(), pixels.height());
    });
    // Double-clicks and moves over the picture: full screen, the pointer.
    m_staticVideo->installEventFilter(this);
    m_staticVideo->setMouseTracking(true);
    // Files and links dropped anywhere on the window open.
    setAcceptDrops(true);

    for (QPushButton* b : {m_btnPlay, m_btnPause, m_btnStop, m_btnMute, m_btnOpen, m_btnCapture}) {
        // The icons show; the template's texts (">", "||", ...) stay the
        // buttons' own, unseen.
        b->setProperty("templateText", b->text());
        b->setText(QString());
        b->setIconSize(QSize(16, 16));
        // Enter clicks the button that has the focus (see keyPressEvent), and
        // no other: none is drawn, or reported, as the default.
        b->setAutoDefault(false);
    }
    // Mute reports its state: pressed while muted.
    m_btnMute->setCheckable(true);
    // The "Volume" text names its trackbar; moves by assistive technology act
    // as the user's own.
    m_staticVolume->setBuddy(m_sliderVolume);
    for (const res::ControlWords& words : res::kMainControlWords)
        if (QWidget* control = ControlById(m_templateControls, words.id))
            control->setAccessibleName(QString::fromLatin1(words.name));
    // The position in words, and spoken only when it is news: the user's
    // own moves and another item, not each refresh during playback.
    if (auto* position = qobject_cast<CTrackbar*>(m_sliderPosition)) {
        position->SetValueText([this] {
            return QString::fromStdString(
                corvanite::SpokenPosition(m_playback.Time(), m_playback.Length()));
        });
        position->SetQuietRefreshes(true);
        connect(&m_playback, &CPlaybackState::Changed, this, [this](corvanite::Changes c) {
            if (c & corvanite::kTrackChanged)
                m_announcePosition = true;
        });
    }

    // Texts that the program rewrites may grow past their template width.
    for (QLabel* l : {m_staticTime, m_staticVolumePercent, m_staticVolume})
        l->resize(qMax(l->width(), l->sizeHint().width()), l->height());
}

void CCorvaniteDlg::ConnectControls()
{
    connect(m_btnPlay, &QPushButton::clicked, this, &CCorvaniteDlg::OnPlay);
    connect(m_btnPause, &QPushButton::clicked, this, &CCorvaniteDlg::OnPause);
    connect(m_btnStop, &QPushButton::clicked, this, &CCorvaniteDlg::OnStop);
    connect(m_btnMute, &QPushButton::clicked, this, &CCorvaniteDlg::OnMute);
    connect(m_btnOpen, &QPushButton::clicked, this, &CCorvaniteDlg::OnOpen);
    connect(m_btnCapture, &QPushButton::clicked, this, &CCorvaniteDlg::OnCapture);
    // A user's move of a trackbar: each step, each drag position, and the
    // release. A position set by the program emits neither.
    for (QSlider* s : {m_sliderPosition, m_sliderVolume}) {
        connect(s, &QAbstractSlider::actionTriggered, this, [this, s] { OnHScroll(s); });
        connect(s, &QAbstractSlider::sliderReleased, this, [this, s] { OnHScroll(s); });
    }
    m_pointerTimer.setSingleShot(true);
    connect(&m_pointerTimer, &QTimer::timeout, this, &CCorvaniteDlg::OnPointerTimer);
    m_pointerClock.start();
}

void CCorvaniteDlg::OnInitDialog()
{
    AddAboutEntry();
    setWindowIcon(m_hIcon);
    BindEngine();
    InitTrackbars();
    const int volume = m_engine.GetVolume();
    m_sliderVolume->setValue(volume);
    NoteVolume(volume);
    SetButtonIcons();
    TakeSizeMemo();
    CreateTooltips();
    ShowAdWindow();
    m_btnPlay->setFocus();
}

void CCorvaniteDlg::AddAboutEntry()
{
#ifdef Q_OS_WIN
    if (HMENU sysMenu = GetSystemMenu(reinterpret_cast<HWND>(winId()), FALSE)) {
        AppendMenuW(sysMenu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(sysMenu, MF_STRING, res::IDM_ABOUTBOX,
                    reinterpret_cast<LPCWSTR>(QString::fromUtf8(res::kAboutMenuText).utf16()));
    }
#else
    // No program can reach the window manager's menu here: the entry goes to
    // a Help menu after Media.
    QMenu* help = m_menuBar->addMenu(QStringLiteral("&Help"));
    QAction* about = help->addAction(QString::fromUtf8(res::kAboutMenuText));
    about->setData(res::IDM_ABOUTBOX);
    connect(about, &QAction::triggered, this, &CCorvaniteDlg::OnAbout);
#endif
}

// The video area's native window, and the engine's events with this window
// as their user data.
void CCorvaniteDlg::BindEngine()
{
    m_engine.SetHwnd(static_cast<NativeWindowId>(m_staticVideo->winId()));
    const QSize pixels = m_staticVideo->PixelSize();
    m_engine.SetVideoSize(pixels.width(), pixels.height());
    m_engine.AttachEvent(&OnEngineEvent, this);
}

void CCorvaniteDlg::InitTrackbars()
{
    m_sliderVolume->setRange(0, 100);
    m_sliderVolume->setSingleStep(1);
    m_sliderPosition->setRange(0, 100);
    m_sliderPosition->setSingleStep(1);
}

void CCorvaniteDlg::SetButtonIcons()
{
    m_btnPlay->setIcon(IconFromResource(res::IDI_PLAY));
    m_btnPause->setIcon(IconFromResource(res::IDI_PAUSE));
    m_btnStop->setIcon(IconFromResource(res::IDI_STOP));
    m_hIconSoundOn = IconFromResource(res::IDI_SOUND_ON);
    m_hIconSoundOff = IconFromResource(res::IDI_SOUND_OFF);
    ShowMuteIcon(false);
    m_btnOpen->setIcon(IconFromResource(res::IDI_OPEN));
    m_btnCapture->setIcon(IconFromResource(res::IDI_CAPTURE));
}

// The controls that follow resizing, and the sizes they are laid out from.
void CCorvaniteDlg::TakeSizeMemo()
{
    m_controlList = {m_groupControls,
                     m_sliderPosition,
                     m_staticTime,
                     m_btnPlay,
                     m_btnPause,
                     m_btnStop,
                     m_btnMute,
                     m_btnOpen,
                     m_staticVolume,
                     m_sliderVolume,
                     m_staticVolumePercent,
                     m_btnCapture};
    m_bInitialized = true;
    m_lastClientSize = m_client->size();
    m_minTrackSize = size();
    OnGetMinMaxInfo();
}

void CCorvaniteDlg::CreateTooltips()
{
    for (const res::ControlWords& words : res::kMainControlWords)
        if (QWidget* control = ControlById(m_templateControls, words.id); control && words.tooltip)
            control->setToolTip(QString::fromLatin1(words.tooltip));
}

void CCorvaniteDlg::NoteVolume(int volume)
{
    m_staticVolumePercent->setText(QString::number(volume));
    m_playback.SetVolume(volume);
}

void CCorvaniteDlg::OnAbout()
{
    CAboutDlg dlgAbout(this);
    dlgAbout.exec();
}

void CCorvaniteDlg::keyPressEvent(QKeyEvent* event)
{
    // Esc in full screen only leaves it; in the window it cancels (reject).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        m_fullScreen.OnEscape() == corvanite::EscapeAction::LeaveFullScreen) {
        SetFullScreen(false);
        return;
    }
    // Enter clicks the push button that has the focus, and ends the window
    // when none has it. Full screen is ours: there Enter only leaves it, as
    // Esc does, rather than end the film.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool plain = event->modifiers() == Qt::NoModifier ||
                       (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
    if (enter && plain && m_fullScreen.Active()) {
        SetFullScreen(false);
        return;
    }
    if (enter && plain) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
            button->click();
        else
            OnOkClicked();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CCorvaniteDlg::OnOkClicked()
{
    // Playback is not stopped here; the destructor detaches the engine's
    // event before anything it reaches goes away.
    QDialog::accept();
}

void CCorvaniteDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The native window exists now; its exposure tells when it is mapped.
    if (QWindow* window = windowHandle(); window && !m_ownerManaged)
        window->installEventFilter(this);
}

// Esc, the close box and Alt+F4 all arrive here.
void CCorvaniteDlg::reject()
{
    OnCancelClicked();
}

// The close box, Alt+F4, a desktop's Quit: Cancel, as Esc. Qt destroys a
// window's native windows once its close is accepted, while libvlc may still
// draw into the video area's until the engine is released in the destructor:
// the window is only hidden here, and goes with this object, as on Esc.
void CCorvaniteDlg::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
    event->ignore();
}

void CCorvaniteDlg::OnCancelClicked()
{
    m_engine.Stop();
    QDialog::reject();
}

#ifdef Q_OS_WIN
bool CCorvaniteDlg::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg->message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == res::IDM_ABOUTBOX) {
        OnAbout();
        *result = 0;
        return true;
    }
    return QDialog::nativeEvent(eventType, message, result);
}
#endif
