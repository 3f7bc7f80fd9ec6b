// Shared helpers for the tests that need an X server, media and libvlc.
#pragma once

#include <QByteArray>
#include <QString>

namespace testsupport {

// Folder of the clips made by ffmpeg for this build (see make-test-media.sh).
QString MediaDir();
QString MediaPath(const QString& name);
QByteArray ReadFile(const QString& path);

// Must run before the application object opens its X connection: libvlc's
// Xlib video outputs talk to X from their own threads.
void InitNativeThreads();

} // namespace testsupport

// QTEST_MAIN with the native-thread set-up first.
#define CORVANITE_TEST_MAIN(TestClass)                                                            \
    int main(int argc, char** argv)                                                               \
    {                                                                                             \
        testsupport::InitNativeThreads();                                                         \
        QApplication app(argc, argv);                                                             \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                  \
        TestClass tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                \
        return QTest::qExec(&tc, argc, argv);                                                     \
    }
