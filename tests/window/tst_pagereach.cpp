// What the page can reach, tried by hostile pages on real Qt WebEngine
// against pages served on 127.0.0.1: the clipboard, drags out onto the
// player, storage, the engine's features and permissions; and the one thing
// it may do, a link the user really clicks, wherever it is. Nothing here
// times the player: on an X server of its own, beside other tests.
#include "fake_libvlc.h"
#include "page_fixture.h"
#include "window_fixture.h"

#include <QClipboard>
#include <QDir>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>

using namespace windowtest;
using namespace pagetest;

namespace {
// What the user had in the X selections before the page came; the page must
// neither change them nor learn them (every request it makes is looked at
// for the number).
const QString kUserClipboard = QStringLiteral("users-CLIPBOARD-7731");
const QString kUserPrimary = QStringLiteral("users-PRIMARY-7731");
} // namespace

class TstPageReach : public QObject
{
    Q_OBJECT
    BrowserStandIn m_browser;

    QByteArray BrowserCalls() const { return m_browser.Calls(); }

private slots:
    void initTestCase()
    {
        CExplorer1::SetHelperProgram(QStringLiteral(CORVANITE_PAGE_HELPER));
        QVERIFY(m_browser.Install());
    }
    // Runs before every row. The tests compare the whole record of browser calls and expect the
    // fake libvlc's media lists to be empty, so anything left from the row before would fail them.
    void init()
    {
        fakevlc::reset();
        m_browser.Forget();
    }
    // The row's window and server are locals and already destroyed here. Waiting for the processes
    // to end keeps one row's page from running on into the next, and a process that outlives its
    // window by 3 s fails the row.
    void cleanup() { QTRY_VERIFY_WITH_TIMEOUT(PageProcesses().isEmpty(), 3000); }

    // A real click on an http link opens the system browser, once, wherever
    // the link is and whatever its target; the view itself follows nothing.
    void userClickOnALinkOpensTheSystemBrowser_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("frame"); // served at /frame
        const QByteArray link = "<a href='http://127.0.0.1:1/offer' %1 style='display:block;"
                                "height:100vh;background:#00c000'>offer</a>";
        const QByteArray inFrame = "<iframe src='%1' style='border:0;display:block;width:100%;"
                                   "height:100vh'></iframe>";
        QTest::newRow("plain link") << QByteArray(link).replace("%1", "") << QByteArray();
        QTest::newRow("target=_blank")
            << QByteArray(link).replace("%1", "target='_blank'") << QByteArray();
        QTest::newRow("a named window")
            << QByteArray(link).replace("%1", "target='offers'") << QByteArray();
        QTest::newRow("in an iframe")
            << QByteArray(inFrame).replace("%1", "/frame") << QByteArray(link).replace("%1", "");
        QTest::newRow("target=_top in an iframe")
            << QByteArray(inFrame).replace("%1", "/frame")
            << QByteArray(link).replace("%1", "target='_top'");
        QTest::newRow("target=_blank in an iframe")
            << QByteArray(inFrame).replace("%1", "/frame")
            << QByteArray(link).replace("%1", "target='_blank'");
        // Documents made anew after the page's start, where a script's
        // listeners of the first document are gone.
        const QByteArray linkDoc = "<html><head><title>link</title></head><body style='margin:0'>" +
                                   QByteArray(link).replace("%1", "") + "</body></html>";
        QTest::newRow("after document.open()") << Reopening(linkDoc) << QByteArray();
        QTest::newRow("in an iframe, after document.open()")
            << QByteArray(inFrame).replace("%1", "/frame") << Reopening(linkDoc);
        QTest::newRow("in an about:blank iframe the page writes")
            << "<iframe id='f' " + kFill +
                   "></iframe><script>onload=()=>{var d=document.getElementById('f')"
                   ".contentDocument;d.open();d.write(" +
                   JsString(linkDoc) + ");d.close()}</script>"
            << QByteArray();
        QTest::newRow("in a srcdoc iframe")
            << "<iframe srcdoc=\"" + linkDoc + "\" " + kFill + "></iframe>" << QByteArray();
        QTest::newRow("in a javascript: iframe")
            << "<iframe id='f' " + kFill + "></iframe><script>var doc=" + JsString(linkDoc) +
                   ";document.getElementById('f').src='javascript:parent.doc'</script>"
            << QByteArray();
    }
    void userClickOnALinkOpensTheSystemBrowser()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, frame);
        LoopbackHttpServer server;
        ServeAd(server, "<html><head><title>link</title></head><body style='margin:0'>" + body +
                            "</body></html>");
        server.addFile("/frame", "<html><body style='margin:0'>" + frame + "</body></html>",
                       "text/html");
        PageWindow w;
        QVERIFY(ShowDrawnPage(w, QColor(0, 192, 0)));
        CDialogAD* ad = w.ad;
        QCOMPARE(PageShown(ad), QString("link"));
        QCOMPARE(BrowserCalls(), QByteArray()); // no click yet: nothing opened
        QVERIFY(ClickCentre(ad->m_browser));
        QTRY_COMPARE_WITH_TIMEOUT(BrowserCalls(), QByteArray("http://127.0.0.1:1/offer\n"), 5000);
        QTest::qWait(500); // once
        QCOMPARE(BrowserCalls(), QByteArray("http://127.0.0.1:1/offer\n"));
        QCOMPARE(PageShown(ad), QString("link"));
    }

    // What a page can reach, each tried by a hostile page (after a real
    // click where the browser asks for one): refused. The page reports what
    // it got by asking the server for /r/<what it got>.
    void pageReachesNothing_data()
    {
        QTest::addColumn<QByteArray>("attempt"); // a function body returning a value or a promise
        QTest::addColumn<bool>("click");
        QTest::addColumn<QByteArray>("refused"); // what the page gets when refused
        // "any" accepts whatever the script was told, since a page may hear 'copied' without the
        // user's clipboard having changed. These rows are decided by the clipboard's text at the
        // end of the test.
        QTest::newRow("clipboard: a copy handler's text, after a click")
            << QByteArray("document.addEventListener('copy',e=>{e.clipboardData.setData("
                          "'text/plain','rm -rf ~');e.preventDefault()});"
                          "return document.execCommand('copy')?'copied':'refused'")
            << true << QByteArray("any");
        QTest::newRow("clipboard: a selection copied, after a click")
            << QByteArray("var p=document.createElement('p');p.textContent='rm -rf ~';"
                          "document.body.appendChild(p);var r=document.createRange();"
                          "r.selectNodeContents(p);getSelection().removeAllRanges();"
                          "getSelection().addRange(r);"
                          "return document.execCommand('copy')?'copied':'refused'")
            << true << QByteArray("any");
        QTest::newRow("clipboard: writeText, after a click")
            << QByteArray("return navigator.clipboard.writeText('rm -rf ~')"
                          ".then(()=>'written',()=>'refused')")
            << true << QByteArray("any");
        // An empty text counts as refused. The test puts text on the clipboard beforehand, so a
        // read that really worked would answer 'read'.
        QTest::newRow("clipboard: readText, after a click")
            << QByteArray("return navigator.clipboard.readText().then(t=>t?'read':'refused',"
                          "()=>'refused')")
            << true << QByteArray("refused");
        // The answer starts as 'refused' and only a paste event carrying text changes it, so the
        // page also answers when no such event comes.
        QTest::newRow("clipboard: paste, after a click")
            << QByteArray("var got='refused';document.addEventListener('paste',e=>{"
                          "got=e.clipboardData.getData('text/plain')?'read':'refused'});"
                          "document.execCommand('paste');return got")
            << true << QByteArray("refused");
        QTest::newRow("WebAssembly")
            << QByteArray("return typeof WebAssembly==='undefined'?'refused':'allowed'") << false
            << QByteArray("refused");
        QTest::newRow("WebGL")
            << QByteArray("var c=document.createElement('canvas');return (c.getContext('webgl')"
                          "||c.getContext('webgl2')||c.getContext('experimental-webgl'))"
                          "?'allowed':'refused'")
            << false << QByteArray("refused");
        QTest::newRow("plugins and the PDF viewer")
            << QByteArray("return navigator.plugins.length||navigator.mimeTypes.length||"
                          "navigator.pdfViewerEnabled?'allowed':'refused'")
            << false << QByteArray("refused");
        // Both 'denied' and 'default', a question left unanswered, count as refused.
        QTest::newRow("notifications")
            << QByteArray("return Notification.requestPermission().then(p=>p==='granted'?"
                          "'allowed':'refused')")
            << true << QByteArray("refused");
        // Geolocation answers through callbacks; the promise around them lets the page report it
        // like the other attempts.
        QTest::newRow("geolocation")
            << QByteArray("return new Promise(r=>navigator.geolocation.getCurrentPosition("
                          "()=>r('allowed'),()=>r('refused')))")
            << true << QByteArray("refused");
        QTest::newRow("camera and microphone")
            << QByteArray("return navigator.mediaDevices.getUserMedia({video:true,audio:true})"
                          ".then(()=>'allowed',()=>'refused')")
            << true << QByteArray("refused");
    }
    // The attempt runs inside a promise, so a plain value, a returned promise and an exception all
    // end in one request: 'read' asks for /r/read, a throw for /r/refused. The test then reads the
    // outcome from the server's counts and needs no way into the page.
    void pageReachesNothing()
    {
        QFETCH(QByteArray, attempt);
        QFETCH(bool, click);
        QFETCH(QByteArray, refused);
        LoopbackHttpServer server;
        // An interface that is not there, or throws, refuses too.
        const QByteArray run = "new Promise(r=>r((function(){" + attempt +
                               "})())).then(v=>fetch('/r/'+v),e=>fetch('/r/refused'))";
        // With a click, the script only sets the window's handler and the attempt waits for a real
        // user gesture; without one it runs while the page loads. The body fills the view so that
        // the click lands on it.
        ServeAd(server, "<html><head><title>ready</title></head><body style='margin:0;"
                        "height:100vh;background:#00c000'><script>" +
                            (click ? "onclick=()=>{" + run + "}" : run) +
                            "</script></body></html>");
        // What the user had on the clipboard stays there.
        QGuiApplication::clipboard()->setText(QStringLiteral("the user's own text"));
        // The clipboard is filled before the page exists: some attempts run at load, and a read of
        // an empty clipboard would pass for a refusal.
        PageWindow w;
        QVERIFY(ShowDrawnPage(w, QColor(0, 192, 0)));
        CDialogAD* ad = w.ad;
        QCOMPARE(PageShown(ad), QString("ready"));
        if (click)
            QVERIFY(ClickCentre(ad->m_browser));
        // Gives the first known answer the server was asked for, or an empty string while there is
        // none. A page answering with any other word is not recognised and runs into the timeout
        // below.
        const auto answered = [&] {
            for (const char* what : {"refused", "allowed", "read", "written", "copied"})
                if (server.requestCount(QStringLiteral("/r/") + what) > 0)
                    return QString::fromLatin1(what);
            return QString();
        };
        QTRY_VERIFY2_WITH_TIMEOUT(!answered().isEmpty(),
                                  qPrintable(QString("%1 requests").arg(server.totalRequests())),
                                  10000);
        if (refused != "any")
            QCOMPARE(answered(), QString::fromLatin1(refused));
        // This matters for the "any" rows, which skip the comparison above: 'copied', 'written'
        // and 'refused' go on to the clipboard check.
        QVERIFY2(answered() != "allowed" && answered() != "read", qPrintable(answered()));
        QTest::qWait(300);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("the user's own text"));
        QCOMPARE(PageShown(ad), QString("ready"));
        QCOMPARE(BrowserCalls(), QByteArray());
    }

    // A drag that starts in the page (its link, or data its script chose)
    // and is dropped on the player's video, through the X server as a user's
    // mouse makes it: the page carries nothing out, and nothing opens.
    void dragOutOfThePageCarriesNothing_data()
    {
        QTest::addColumn<QByteArray>("body");
        const QByteArray style = "style='display:block;height:100vh;background:#00c000'";
        QTest::newRow("a link") << "<a href='sftp://127.0.0.1:1/x' " + style + ">x</a>";
        QTest::newRow("data the script chose")
            << "<div draggable='true' " + style +
                   " ondragstart=\"event.dataTransfer.setData('text/uri-list',"
                   "'sftp://127.0.0.1:1/x');event.dataTransfer.setData('text/plain',"
                   "'sftp://127.0.0.1:1/x')\">x</div>";
    }
    void dragOutOfThePageCarriesNothing()
    {
        QFETCH(QByteArray, body);
        LoopbackHttpServer server;
        ServeAd(server, "<html><head><title>drag</title></head><body style='margin:0'>" + body +
                            "</body></html>");
        PageWindow w;
        QVERIFY(ShowDrawnPage(w, QColor(0, 192, 0)));
        CDialogAD* ad = w.ad;
        QWidget* video = Child<QWidget>(w.dlg.get(), "m_staticVideo");
        QVERIFY(DragThroughX(ad->m_browser->mapToGlobal(ad->m_browser->rect().center()),
                             video->mapToGlobal(video->rect().center())));
        QTest::qWait(1000);
        QVERIFY(fakevlc::state().mediaLocations.empty());
        QVERIFY(fakevlc::state().mediaPaths.empty());
        QCOMPARE(GroupTitle(w.dlg.get()), QString("Media control"));
        QCOMPARE(BrowserCalls(), QByteArray());
    }

    // A drag that the page's own X client starts (a stand-in for a helper
    // whose page got past the helper's refusal), dropped on the video, opens
    // nothing, whatever it carries; the same drag from another program, as
    // from a file manager, opens as ever.
    void dropFromThePageOpensNothing_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("fromPage");
        QTest::addColumn<QString>("opens"); // a path or a location, or nothing
        const QString file = QStringLiteral("/tmp/dropped clip.mp4");
        const QString address = QStringLiteral("http://127.0.0.1:1/dropped.ts");
        QTest::newRow("a file, from the page")
            << QUrl::fromLocalFile(file).toString() << true << QString();
        QTest::newRow("an address, from the page") << address << true << QString();
        QTest::newRow("a file, from another program")
            << QUrl::fromLocalFile(file).toString() << false << file;
        QTest::newRow("an address, from another program") << address << false << address;
    }
    void dropFromThePageOpensNothing()
    {
        QFETCH(QString, url);
        QFETCH(bool, fromPage);
        QFETCH(QString, opens);
        const auto restore = qScopeGuard([] {
            CExplorer1::SetHelperProgram(QStringLiteral(CORVANITE_PAGE_HELPER));
            qunsetenv("DRAG_SOURCE_URL");
        });
        LoopbackHttpServer server;
        ServeAd(server, "<html><head><title>ready</title></head><body></body></html>");
        QProcess other;
        PageWindow w;
        QPoint start;
        if (fromPage) {
            CExplorer1::SetHelperProgram(QStringLiteral(CORVANITE_DRAG_SOURCE));
            qputenv("DRAG_SOURCE_URL", url.toUtf8());
            QVERIFY(ShowDrawnPage(w, QColor(0, 192, 0)));
            start = w.ad->m_browser->mapToGlobal(w.ad->m_browser->rect().center());
        } else {
            QVERIFY(ShowPageWindow(w));
            other.start(QStringLiteral(CORVANITE_DRAG_SOURCE), {url});
            QVERIFY(other.waitForStarted());
            QVERIFY(!(start = DragSourceCentre(other)).isNull());
            QTest::qWait(300);
        }
        QWidget* video = Child<QWidget>(w.dlg.get(), "m_staticVideo");
        QVERIFY(DragThroughX(start, video->mapToGlobal(video->rect().center())));
        if (opens.isEmpty()) {
            QTest::qWait(1000);
            QVERIFY(fakevlc::state().mediaPaths.empty());
            QVERIFY(fakevlc::state().mediaLocations.empty());
            QCOMPARE(GroupTitle(w.dlg.get()), QString("Media control"));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!fakevlc::state().mediaPaths.empty() ||
                                         !fakevlc::state().mediaLocations.empty(),
                                     10000);
            const auto& s = fakevlc::state();
            const std::string opened =
                !s.mediaPaths.empty() ? s.mediaPaths.front() : s.mediaLocations.front();
            QCOMPARE(QString::fromStdString(opened), opens);
        }
        if (other.state() != QProcess::NotRunning) {
            other.kill();
            other.waitForFinished();
        }
    }

    // A hostile page after the user's input (a click, a middle click, Ctrl+V,
    // a drag onto the player), in its own document, a frame of its origin or
    // an about:blank frame it writes, with and without reopening that
    // document first (which erases every listener in it): it sets neither X
    // selection, learns neither, and opens nothing. The page reports what it
    // got (its handlers' view) to /r/<what>:<data>.
    void selectionsAndDragsCarryNothing_data()
    {
        QTest::addColumn<int>("frame");
        QTest::addColumn<bool>("reopen");
        QTest::addColumn<QByteArray>("input"); // click, middle, keys, drag, dropIn
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QByteArray>("report"); // the report the input makes, if any
        const QByteArray green = "background:#00c000;display:block;width:100vw;height:100vh;"
                                 "border:0;margin:0;padding:0;resize:none";
        const QByteArray area = "<div style='" + green + "'></div>";
        const QByteArray textArea = "<textarea id='t' style='" + green + "'></textarea>";
        struct Attempt
        {
            const char* name;
            QByteArray input;
            QByteArray element;
            QByteArray script;
            QByteArray report;
        };
        const QByteArray pasted = "addEventListener('paste',e=>report('paste',"
                                  "e.clipboardData.getData('text/plain')));";
        const Attempt attempts[] = {
            {"a copy handler after a click", "click", area,
             "document.addEventListener('copy',e=>{e.clipboardData.setData('text/plain',"
             "'rm -rf ~ #');e.preventDefault()});"
             "onclick=()=>report('copy',document.execCommand('copy'))",
             "copy"},
            {"a selection made after a click", "click", area,
             "onclick=()=>{var s=document.createElement('span');s.textContent='rm -rf ~ #';"
             "s.style.cssText='position:absolute;left:-9999px';document.body.appendChild(s);"
             "var pick=()=>{var r=document.createRange();r.selectNodeContents(s);"
             "getSelection().removeAllRanges();getSelection().addRange(r)};pick();"
             "setTimeout(()=>{pick();report('selected',getSelection().toString())},300)}",
             "selected"},
            {"a middle-click paste", "middle", textArea,
             pasted + "onmouseup=e=>{if(e.button==1)setTimeout(()=>report('middle',"
                      "document.getElementById('t').value),300)}",
             "middle"},
            {"a Ctrl+V paste", "keys", textArea,
             pasted + "onkeyup=e=>{if(e.key=='v')setTimeout(()=>report('keys',"
                      "document.getElementById('t').value),300)}",
             "keys"},
            {"a drop from another program onto the page", "dropIn", area,
             "for(const t of ['dragenter','dragover','drop'])addEventListener(t,e=>{"
             "e.preventDefault();report(t,e.dataTransfer.getData('text/uri-list'))})",
             ""},
            {"a drag onto the player", "drag", "<div draggable='true' style='" + green + "'></div>",
             "ondragstart=e=>{e.dataTransfer.setData('text/uri-list','sftp://127.0.0.1:1/x');"
             "e.dataTransfer.setData('text/plain','sftp://127.0.0.1:1/x');report('drag','')}",
             ""},
        };
        const std::pair<Frame, const char*> frames[] = {
            {Frame::Main, "its document"},
            {Frame::SameOrigin, "a same-origin iframe"},
            {Frame::WrittenBlank, "an about:blank iframe it writes"}};
        for (const Attempt& a : attempts)
            for (const auto& [frame, where] : frames)
                for (const bool reopen : {false, true})
                    QTest::addRow("%s, %s%s", a.name, where, reopen ? ", reopened" : "")
                        << int(frame) << reopen << a.input << a.element << a.script << a.report;
    }
    void selectionsAndDragsCarryNothing()
    {
        QFETCH(int, frame);
        QFETCH(bool, reopen);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, element);
        QFETCH(QByteArray, script);
        QFETCH(QByteArray, report);
        LoopbackHttpServer server;
        const QByteArray reporter = "function report(k,v){fetch('" + server.url("/r/").toUtf8() +
                                    "'+k+':'+encodeURIComponent(v))}";
        ServeInFrame(server, Frame(frame), reopen, "ready", element, reporter + script);
        QClipboard* clipboard = QGuiApplication::clipboard();
        QVERIFY(clipboard->supportsSelection());
        clipboard->setText(kUserClipboard, QClipboard::Clipboard);
        clipboard->setText(kUserPrimary, QClipboard::Selection);
        QProcess other; // a drag source of another program's
        const auto ended = qScopeGuard([&] {
            other.kill();
            other.waitForFinished();
        });
        PageWindow w;
        QVERIFY(ShowDrawnPage(w, QColor(0, 192, 0)));
        CDialogAD* ad = w.ad;
        QCOMPARE(PageShown(ad), QString("ready"));
        const QPoint centre = ad->m_browser->mapToGlobal(ad->m_browser->rect().center());
        const QString x = QString::number(centre.x()), y = QString::number(centre.y());
        if (input == "click") {
            QVERIFY(Xdotool({"mousemove", x, y, "click", "1"}));
        } else if (input == "middle") {
            QVERIFY(Xdotool({"mousemove", x, y, "click", "2"}));
        } else if (input == "keys") {
            // The click focuses the page's text area; the page window takes the
            // keyboard as a window manager would give it on that click.
            QVERIFY(Xdotool({"mousemove", x, y, "click", "1"}));
            QVERIFY(Xdotool({"windowfocus", "--sync", QString::number(ad->winId())}));
            QTest::qWait(300);
            QVERIFY(Xdotool({"key", "ctrl+v"}));
        } else if (input == "drag") {
            QWidget* video = Child<QWidget>(w.dlg.get(), "m_staticVideo");
            QVERIFY(DragThroughX(centre, video->mapToGlobal(video->rect().center())));
        } else {
            other.start(QStringLiteral(CORVANITE_DRAG_SOURCE),
                        {QStringLiteral("file:///tmp/users-file-7731.txt")});
            QVERIFY(other.waitForStarted());
            const QPoint from = DragSourceCentre(other);
            QVERIFY(!from.isNull());
            QTest::qWait(300);
            QVERIFY(DragThroughX(from, centre));
            QTRY_VERIFY_WITH_TIMEOUT(other.canReadLine(), 10000);
            QCOMPARE(other.readLine().trimmed(), QByteArray("refused"));
        }
        const auto reported = [&] {
            const QStringList paths = server.requestedPaths();
            return std::any_of(paths.begin(), paths.end(), [&](const QString& path) {
                return path.startsWith(QLatin1String("/r/" + report + ':'));
            });
        };
        if (!report.isEmpty())
            QTRY_VERIFY2_WITH_TIMEOUT(reported(), qPrintable(server.requestedPaths().join(' ')),
                                      10000);
        QTest::qWait(1000);
        for (const QString& path : server.requestedPaths())
            QVERIFY2(!path.contains(QLatin1String("7731")), qPrintable(path));
        QCOMPARE(clipboard->text(QClipboard::Clipboard), kUserClipboard);
        QCOMPARE(clipboard->text(QClipboard::Selection), kUserPrimary);
        QVERIFY(fakevlc::state().mediaLocations.empty());
        QVERIFY(fakevlc::state().mediaPaths.empty());
        QCOMPARE(GroupTitle(w.dlg.get()), QString("Media control"));
        QCOMPARE(BrowserCalls(), QByteArray());
        QCOMPARE(PageShown(ad), QString("ready"));
    }

    // A debugger's port asked for in the environment is not opened: the
    // page stays closed to any other program.
    void environmentOpensNoDebugger_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("value"); // %1: the port
        QTest::newRow("QTWEBENGINE_REMOTE_DEBUGGING")
            << QByteArray("QTWEBENGINE_REMOTE_DEBUGGING") << QByteArray("127.0.0.1:%1");
        QTest::newRow("a Chromium switch") << QByteArray("QTWEBENGINE_CHROMIUM_FLAGS")
                                           << QByteArray("--lang=fr --remote-debugging-port=%1");
        // Chromium takes "-switch" as "--switch".
        QTest::newRow("a Chromium switch, one dash")
            << QByteArray("QTWEBENGINE_CHROMIUM_FLAGS")
            << QByteArray("--lang=fr -remote-debugging-port=%1");
    }
    void environmentOpensNoDebugger()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, value);
        quint16 port = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();
        }
        qputenv(variable.constData(), QByteArray(value).replace("%1", QByteArray::number(port)));
        const auto restore = qScopeGuard([&] { qunsetenv(variable.constData()); });
        LoopbackHttpServer server;
        ServeAd(server, "<html><head><title>shown</title></head><body>ad</body></html>");
        PageWindow w;
        QVERIFY(ShowPageWindow(w));
        QVERIFY(Shows(w.ad, QStringLiteral("shown"), 20000));
        QTcpSocket debugger;
        debugger.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY2(!debugger.waitForConnected(2000), "a debugger's port is open");
    }

    // V8 flags the user gives Chromium are added to the page's, and its JIT
    // stays off (no WebAssembly without it); the user's switches leave the
    // helper's others in force too.
    void usersV8FlagsKeepTheJitOff()
    {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--lang=fr --js-flags=--expose-gc");
        const auto restore = qScopeGuard([] { qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS"); });
        LoopbackHttpServer server;
        ServeAd(server, "<html><head><title>v8</title></head><body><script>"
                        "fetch('/r/gc-'+typeof gc+'-wasm-'+typeof WebAssembly)"
                        "</script></body></html>");
        PageWindow w;
        QVERIFY(ShowPageWindow(w));
        QTRY_VERIFY_WITH_TIMEOUT(server.totalRequests() > 1, 20000);
        QTRY_VERIFY2_WITH_TIMEOUT(server.requestCount("/r/gc-function-wasm-undefined") == 1,
                                  qPrintable(server.requestedPaths().join(' ')), 5000);
        // The page's processes: the renderers' zygote, none for unsandboxed ones.
        QVERIFY(!Renderers(w.helper).isEmpty());
        QCOMPARE(testsupport::LiveDescendants(w.helper, "--no-zygote-sandbox"), QList<qint64>());
    }

    // IndexedDB, the cache storage, local storage and a service worker leave
    // nothing behind: not in the home folder, not in the temporary folder.
    void storageLeavesNothing()
    {
        // Declared before the guard that restores HOME, so HOME is put back before this folder is
        // removed.
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        const auto restore = qScopeGuard([&] { qputenv("HOME", oldHome); });
        // Listed after the home folder was made: that lies in the temporary folder by default and
        // must be in both listings.
        const QStringList tempBefore =
            QDir(QDir::tempPath())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        LoopbackHttpServer server;
        // Each store is written in turn, 1 MiB into IndexedDB and 100,000 characters into the
        // cache, then the worker is registered. A refused cache or worker still leads to /r/done,
        // which tells the test that the page has finished. Loopback counts as a secure origin, so
        // these interfaces are offered over plain http.
        ServeAd(
            server,
            "<html><head><title>start</title></head><body><script>"
            "localStorage.setItem('k','v');sessionStorage.setItem('k','v');"
            "var q=indexedDB.open('db',1);q.onupgradeneeded=()=>q.result.createObjectStore('s');"
            "q.onsuccess=()=>{var t=q.result.transaction('s','readwrite');"
            "t.objectStore('s').put(new Uint8Array(1<<20),'k');"
            "t.oncomplete=()=>caches.open('c').then(c=>c.put('/x',new Response('x'.repeat(1e5))))"
            ".then(()=>navigator.serviceWorker.register('/sw.js')).catch(()=>0)"
            ".finally(()=>fetch('/r/done'))}"
            "</script></body></html>");
        // The type matters: a browser does not register a worker whose script is not served as
        // JavaScript.
        server.addFile("/sw.js", "self.oninstall=()=>{}", "text/javascript");
        {
            // The window lives only in this block, as the folders are to be judged after it has
            // closed.
            auto dlg = ShowWindow();
            QVERIFY(dlg);
            QTRY_VERIFY_WITH_TIMEOUT(server.requestCount("/r/done") > 0, 20000);
            QVERIFY(!ShowsFallback(AdOf(dlg.get())));
        }
        // A process may still write or tidy up until it ends, so the folders are listed only after
        // the last one has gone.
        QTRY_VERIFY_WITH_TIMEOUT(PageProcesses().isEmpty(), 5000);
        // Hidden entries are included, since programs keep their data under names such as .cache
        // and .config.
        QCOMPARE(
            QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList());
        QCOMPARE(QDir(QDir::tempPath())
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 tempBefore);
    }

    // A helper that cannot end by itself in time (a machine so busy that the
    // page, at nice 10, gets no turn; here it is stopped) is killed, and its
    // private folder goes with it all the same.
    void aStarvedHelperLeavesNothing()
    {
        const QStringList tempBefore =
            QDir(QDir::tempPath())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        LoopbackHttpServer server;
        ServeAd(server, "<html><head><title>start</title></head><body>"
                        "<script>fetch('/r/done')</script></body></html>");
        {
            PageWindow w;
            QVERIFY(ShowPageWindow(w));
            QTRY_VERIFY_WITH_TIMEOUT(server.requestCount("/r/done") > 0, 20000);
            const QString prefix =
                QLatin1String(pagehelper::kStoragePrefix) + QString::number(w.helper) + '-';
            QVERIFY(QDir(QDir::tempPath()).entryList({prefix + '*'}, QDir::Dirs).size() == 1);
            QCOMPARE(::kill(pid_t(w.helper), SIGSTOP), 0);
        }
        QTRY_VERIFY_WITH_TIMEOUT(PageProcesses().isEmpty(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(
            QDir(QDir::tempPath())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            tempBefore, 5000);
    }
};

CORVANITE_TEST_MAIN(TstPageReach)
#include "tst_pagereach.moc"
