/*
 * Every change of the playback state runs Update, which weighs what is wanted against the cookie
 * held and the call under way. Inhibit is answered later, so its reply handler stores the cookie
 * and checks the wish again. Release hands the cookie back.
 */
#include "CScreenSaverHold.h"

#include "CPlaybackState.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

QDBusMessage Call(const QString& method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kService, method);
}

} // namespace

CScreenSaverHold::CScreenSaverHold(const CPlaybackState& state, QObject* parent)
    : QObject(parent), m_state(state)
{
    connect(&m_state, &CPlaybackState::Changed, this, [this] { Update(); });
}

CScreenSaverHold::~CScreenSaverHold()
{
    m_want = false;
    Release();
}

void CScreenSaverHold::Update()
{
    m_want = m_state.Status() == corvanite::PlaybackStatus::Playing && m_state.Video();
    if (!m_want) {
        Release();
        return;
    }
    // One request at a time: a second cookie would overwrite the first, whose hold could then no
    // longer be released.
    if (m_cookie || m_asking || m_refusedTrack == m_state.Track())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return; // no bus, no screen saver to hold
    QDBusMessage inhibit = Call(QStringLiteral("Inhibit"));
    inhibit << QStringLiteral("Corvanite") << QStringLiteral("Playing video");
    m_asking = true;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(inhibit), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                // The watcher is still emitting its signal here, so it is deleted later, from the
                // event loop.
                call->deleteLater();
                m_asking = false;
                const QDBusPendingReply<uint> reply = *call;
                if (reply.isError()) {
                    // No screen saver on this desktop: not asked again for
                    // this item (the next may find one started meanwhile).
                    m_refusedTrack = m_state.Track();
                    return;
                }
                m_cookie = reply.value();
                // Released, or wanted again, while the answer was on its way.
                if (!m_want)
                    Release();
            });
}

void CScreenSaverHold::Release()
{
    // Tests whether a cookie is there, not its value: a cookie of 0 counts as a hold.
    if (!m_cookie)
        return;
    QDBusMessage uninhibit = Call(QStringLiteral("UnInhibit"));
    uninhibit << *m_cookie;
    // Forgotten once it is in the message, so a further Release sends nothing and Update may ask
    // anew.
    m_cookie.reset();
    QDBusConnection::sessionBus().send(uninhibit);
}
