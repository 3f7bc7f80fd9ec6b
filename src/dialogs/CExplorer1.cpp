#include "CExplorer1.h"

#include "webview_contract.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QOpenGLContext>
#include <QResizeEvent>
#include <QTimer>

// Qt's own hook for the context that every OpenGL context shares with; what
// Qt::AA_ShareOpenGLContexts sets up at start-up. Exported by QtGui.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

// Qt WebEngine needs a global share context before it is loaded. Made here,
// rather than through Qt::AA_ShareOpenGLContexts at start-up, because creating
// it costs the first paint some 100 ms and only the web view needs it.
void EnsureShareContext()
{
    if (QOpenGLContext::globalShareContext())
        return;
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    if (context->create())
        qt_gl_set_global_share_context(context);
    else
        delete context;
}

using CreateWebView = QWidget* (*)(QWidget*);

// The module next to the program (build tree, or a relocated install), in the
// install's library folder, or in the build tree this program came from.
CreateWebView LoadFactory()
{
    static CreateWebView factory = []() -> CreateWebView {
        const QString app = QCoreApplication::applicationDirPath();
        const QStringList dirs = {app, app + QStringLiteral("/../" CORVANITE_MODULE_INSTALL_DIR),
                                  QStringLiteral(CORVANITE_MODULE_BUILD_DIR)};
        for (const QString& dir : dirs) {
            const QString path = QDir(dir).filePath(QLatin1String(webview::kModuleFile));
            if (!QFileInfo::exists(path))
                continue;
            EnsureShareContext();
            QLibrary library(path);
            if (auto f = reinterpret_cast<CreateWebView>(library.resolve(webview::kFactorySymbol)))
                return f; // the library stays loaded for the rest of the run
        }
        qWarning("corvanite: the web view module is missing; the page window stays empty");
        return nullptr;
    }();
    return factory;
}

} // namespace

CExplorer1::CExplorer1(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("m_browser"));
}

void CExplorer1::Navigate(const QString& address)
{
    m_pending = QUrl(address);
    if (m_view) {
        QMetaObject::invokeMethod(m_view, "navigate", Q_ARG(QUrl, m_pending));
    } else if (!m_creating) {
        m_creating = true;
        QTimer::singleShot(0, this, &CExplorer1::CreateView);
    }
}

void CExplorer1::CreateView()
{
    const CreateWebView create = LoadFactory();
    if (!create)
        return;
    m_view = create(this);
    m_view->setGeometry(rect());
    m_view->show();
    connect(m_view, SIGNAL(settled()), this, SIGNAL(Settled()));
    if (!m_pending.isEmpty())
        QMetaObject::invokeMethod(m_view, "navigate", Q_ARG(QUrl, m_pending));
}

bool CExplorer1::ShowsFallback() const
{
    return m_view && m_view->property("showsFallback").toBool();
}

QString CExplorer1::PageTitle() const
{
    return m_view ? m_view->property("pageTitle").toString() : QString();
}

void CExplorer1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_view)
        m_view->setGeometry(rect());
}
