// The player window: a video area over the "Media control" strip, and the
// Media menu. Controls emit what the user asked for; the handlers here turn
// it into engine calls and keep the controls up to date.
//
// Threads: everything runs on the UI thread except OnEngineEvent, which the
// engine calls on its reading thread; it only hands the event on to run here.
#pragma once

#include "CMediaEngine.h"
#include "CPlaybackState.h"
#include "CVideoView.h"
#include "fullscreen.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QTimer>
#include <drives.h>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

class CDialogAD;
class QAbstractSlider;
class QGroupBox;
class QLabel;
class QMenuBar;
class QPushButton;
class QSlider;

// The engine's event callback, with the window as user data. Thread-safe.
void OnEngineEvent(const EngineEvent* event, void* userData);

class CCorvaniteDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CCorvaniteDlg(QWidget* parent = nullptr);
    ~CCorvaniteDlg() override;

    // Thread-safe. Every event of the engine takes this one road to the UI
    // thread: queued in order, with one call to take them while any wait; a
    // time change still waiting is replaced by the next one.
    void PostEngineEvent(const EngineEvent& event);

    // Where Open DVD looks for a drive; replaceable for tests and platforms.
    using DriveLookup = std::function<std::optional<corvanite::OpticalDrive>()>;
    void SetDriveLookup(DriveLookup lookup) { m_driveLookup = std::move(lookup); }
    static std::optional<corvanite::OpticalDrive> SystemOpticalDrive();

    // The transport buttons' handlers, which the desktop's media controls
    // share with the buttons.
    void OnPlay();
    void OnPause();
    void OnStop();

    // Full screen on and off; what a double-click on the video does.
    void SetFullScreen(bool on);

    // Where playback stands: what libvlc reported, and what the user set.
    const CPlaybackState& Playback() const { return m_playback; }

    // What the desktop's media controls ask for, through the same paths as
    // the window's own controls: the volume trackbar moved to percent (0 to
    // 100), the position trackbar moved to a time (ms), media dropped.
    void SetVolumeAsUser(int percent);
    void SeekAsUser(MediaTime time);
    void OpenAsDropped(const QString& media);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
#ifdef Q_OS_WIN
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
#endif

private:
    bool DragComesFromPage() const;

    // Handlers.
    void OnMute();
    void OnHScroll(QAbstractSlider* control);
    void OnOpen();
    void OnMediaOpenFile();
    void OnMediaOpenDvd();
    void OnMediaOpenLiveStream();
    void OnCapture();
    // Capture's question and snapshot, one dialog at a time (AskOnce).
    void Capture();
    void OnAbout();
    void OnOkClicked();
    void OnCancelClicked();
    void UpdatePosition();
    // The queued half of PostEngineEvent, on the UI thread: the events to the
    // state in order, then one refresh of the position if time moved.
    void TakeEngineEvents();
    // A seek was handed to the engine: the state hears where it went.
    void AfterSeek();
    // Binds the members to the template's controls, and nothing else.
    void DoDataExchange();
    // What the controls need beyond their template: the native video window,
    // mouse tracking, drops, the buttons' accessible names, label widths.
    void SetUpControls();
    // The controls' signals to the handlers, and the pointer's timer.
    void ConnectControls();
    void OnInitDialog();
    // The steps of OnInitDialog, in its order.
    void AddAboutEntry();
    void BindEngine();
    void InitTrackbars();
    void SetButtonIcons();
    void TakeSizeMemo();
    void CreateTooltips();
    void ShowMuteIcon(bool muted);
    void ArrangeClient();
    void OnSize(int cx, int cy);
    void LayoutControls(int cx, int cy);
    void OnGetMinMaxInfo();
    void ShowAdWindow();
    // Maps the page window, once this window is managed, and places it.
    void ShowAdWindowNow();
    // The page window's outer frame at the work area's bottom-right corner.
    void PlaceAdWindow();
    // Before the first show: where the page window at the corner leaves room.
    void PlaceAtStart();
    // Runs ask (which shows a modal dialog) unless another one runs.
    void AskOnce(const std::function<void()>& ask);
    bool RunFileDialog(const QString& startDir, QString* file);
    // Before a snapshot would replace an existing file, named as the user
    // should read it (its name, or the whole path a link leads to): Yes or
    // No (default).
    bool ConfirmReplace(const QString& name);
    void OpenAndPlay(const QString& file);
    // Another item of a playlist plays: its title and a new track.
    void ShowItem();
    // The "Media control" group box names media by the title rule.
    void ShowTitle(const QString& media);
    // The volume now set: shown as its number, and recorded in the playback
    // state (the media controls read it there).
    void NoteVolume(int volume);
    bool VideoMouseEvent(QEvent* event);
    void OnPointerMoved();
    void OnPointerTimer();

    // Declared in this order: the engine is built first and released last of
    // the members, before the base class destroys the native video window.
    CMediaEngine m_engine;
    bool m_bMuted = false;
    MediaTime m_length = 0;
    QList<QWidget*> m_controlList;
    QSize m_lastClientSize{0, 0};
    QSize m_minTrackSize{0, 0};
    QIcon m_hIconSoundOn;
    QIcon m_hIconSoundOff;
    bool m_bInitialized = false;
    QIcon m_hIcon;
    CVideoView* m_staticVideo = nullptr;
    QPushButton* m_btnPlay = nullptr;
    QPushButton* m_btnPause = nullptr;
    QPushButton* m_btnStop = nullptr;
    QPushButton* m_btnMute = nullptr;
    QPushButton* m_btnOpen = nullptr;
    QSlider* m_sliderPosition = nullptr;
    QLabel* m_staticVolume = nullptr;
    QSlider* m_sliderVolume = nullptr;
    QLabel* m_staticTime = nullptr;
    QLabel* m_staticVolumePercent = nullptr;
    QGroupBox* m_groupControls = nullptr;
    QPushButton* m_btnCapture = nullptr;

    QMenuBar* m_menuBar = nullptr;
    QWidget* m_client = nullptr;              // the client area below the menu bar
    std::vector<QWidget*> m_templateControls; // all, in template order, for lookups by id
    // The engine's events on their way to the UI thread, and whether a call
    // to take them is queued.
    std::mutex m_eventsLock;
    std::vector<EngineEvent> m_events;
    bool m_eventsQueued = false;
    bool m_announcePosition = false; // at the next refresh: another item opened
    corvanite::FullScreenState m_fullScreen;
    QPointer<QWidget> m_focusBeforeFullScreen;
    QList<QPointer<QWidget>> m_hiddenForFullScreen;
    bool m_dragOpens = false;  // what the drag in progress carries can open
    bool m_askingUser = false; // an open or capture dialog is up (AskOnce)
    // The page window, made at start-up and mapped once this window is: a
    // window manager takes in an owned window's link to its owner only if
    // the owner is managed when the owned one maps.
    QPointer<CDialogAD> m_adWindow;
    bool m_ownerManaged = false;
    corvanite::PointerIdle m_pointerIdle;
    QElapsedTimer m_pointerClock;
    QTimer m_pointerTimer;
    // The video area's size reaches the engine once it has settled: libvlc
    // starts its output again for each new size.
    QTimer m_videoSizeTimer;
    DriveLookup m_driveLookup;
    CPlaybackState m_playback;
};
