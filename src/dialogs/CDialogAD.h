// The page window (the advertisement window): one web page, opened at start-up in the
// bottom-right corner of the work area, owned by the main window.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QDialog>
#include <QMargins>

class CExplorer1;

class CDialogAD : public QDialog, private QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    explicit CDialogAD(QWidget* parent = nullptr);
    ~CDialogAD() override;

    // The page's address: the host from CORVANITE_AD_HOST, else the build's default.
    static QString PageAddress();

    // The window manager's frame around the window (_NET_FRAME_EXTENTS), in
    // pixels; none before it has framed the window, or without one.
    QMargins FrameExtents() const;
    // The screen's whole area as the X server has it now (the root window),
    // which Qt may not have caught up with after a resize (a nested or
    // virtual server); empty where unknown.
    QRect ScreenBounds() const;

    CExplorer1* m_browser = nullptr;

signals:
    // The window manager has framed the window, or framed it anew.
    void FrameExtentsChanged();
    // The window manager has said that the desktop's size or work area changed.
    void DesktopChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    unsigned long m_frameExtentsAtom = 0; // X11's atoms, once interned
    unsigned long m_desktopGeometryAtom = 0;
    unsigned long m_workAreaAtom = 0;
};
