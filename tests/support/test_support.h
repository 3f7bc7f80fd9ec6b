// Shared helpers for the tests that need an X server, media and libvlc.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace testsupport {

// Folder of the clips made by ffmpeg for this build (see make-test-media.sh).
QString MediaDir();
QString MediaPath(const QString& name);
QByteArray ReadFile(const QString& path);
// A copy of the file at from, named by bytes that need not be UTF-8 (as a
// Linux name may be); false when it cannot be written.
bool CopyToBytes(const QString& from, const QByteArray& to);

// Must run before the application object opens its X connection: libvlc's
// Xlib video outputs talk to X from their own threads.
void InitNativeThreads();

// Once a modal dialog of type T is up (the window shows it from inside a
// handler, in a nested event loop), runs act on it; again on later ticks while
// that dialog stays up (a slow file dialog may refuse its first answer). Gives
// up after timeoutMs, rejecting whatever dialog is up then, so that a test
// fails rather than hangs.
template <typename T> void WhenModal(std::function<void(T*)> act, int timeoutMs = 10000)
{
    auto* timer = new QTimer;
    auto elapsed = std::make_shared<int>(0);
    auto acted = std::make_shared<QPointer<T>>();
    auto actedOnce = std::make_shared<bool>(false);
    QObject::connect(timer, &QTimer::timeout, [timer, act, elapsed, acted, actedOnce, timeoutMs] {
        *elapsed += 20;
        T* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (*actedOnce &&
            (acted->isNull() || acted->data()->isHidden() || dialog != acted->data())) {
            timer->stop(); // answered
            timer->deleteLater();
        } else if (*elapsed > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            if (auto* stray = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                qWarning("closing a modal dialog that did not take its answer");
                stray->reject();
            }
        } else if (dialog && (!*actedOnce || *elapsed % 500 == 0)) {
            *acted = dialog;
            *actedOnce = true;
            act(dialog);
        }
    });
    timer->start(20);
}

// The longest the UI thread went without running a 10 ms timer, from Start()
// to Stop(): what a user would feel as a freeze (ms).
class UiStallWatch
{
public:
    UiStallWatch();
    void Start();
    void Stop() { m_tick.stop(); }
    qint64 Worst() const { return m_worst; }

private:
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    qint64 m_worst = 0;
};

// Types path into Qt's own file dialog, as a user would, and confirms it.
// (selectFile leaves the name box alone while it has the focus.)
void AcceptFileDialog(QFileDialog* dialog, const QString& path);

} // namespace testsupport

// QTEST_MAIN with the program's process set-up first, and Qt's own file
// dialogs so that tests can fill them.
#define CORVANITE_TEST_MAIN(TestClass)                                                             \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        /* A refused port, so the advertisement page fails fast unless a test sets one. */         \
        if (qEnvironmentVariableIsEmpty("CORVANITE_AD_HOST"))                                      \
            qputenv("CORVANITE_AD_HOST", "127.0.0.1:1");                                           \
        /* A temporary folder of the test's own: the machine's may hold thousands of files,        \
           and Qt's file dialog lists the folder its last answer was in. */                        \
        /* (Under ctest the folder is the test's already: CORVANITE_OWN_TEMP.) */                 \
        std::optional<QTemporaryDir> ownTemp;                                                      \
        if (qEnvironmentVariableIsEmpty("CORVANITE_OWN_TEMP")) {                                   \
            ownTemp.emplace();                                                                     \
            if (ownTemp->isValid())                                                                \
                qputenv("TMPDIR", QFile::encodeName(ownTemp->path()));                             \
        }                                                                                          \
        testsupport::InitNativeThreads();                                                          \
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);                               \
        QApplication app(argc, argv);                                                              \
        TestClass tc;                                                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
