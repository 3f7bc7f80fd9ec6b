#include "CDialogAD.h"

#include "CExplorer1.h"
#include "dialogtemplate.h"
#include "platform.h"
#include "version.h"

CDialogAD::CDialogAD(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CDialogAD"));
    setWindowTitle(QString::fromUtf8(res::kDialogAd.caption));
    // Closing frees the web engine's renderer at once rather than keeping a
    // hidden page alive for the rest of the run; nothing shows it again.
    setAttribute(Qt::WA_DeleteOnClose);
    const DialogUnits units(font());
    setFixedSize(units.Size(res::kDialogAd.w, res::kDialogAd.h));
    const res::ControlTemplate& t = res::kDialogAdControls[0];
    m_browser = new CExplorer1(this);
    m_browser->setGeometry(units.Rect(t.x, t.y, t.w, t.h));
    OnInitDialog();
}

QString CDialogAD::PageAddress()
{
    return QString::fromStdString(corvanite::AdPageUrl(
        qEnvironmentVariable("CORVANITE_AD_HOST").toStdString(), CORVANITE_AD_DEFAULT_HOST));
}

void CDialogAD::OnInitDialog()
{
    m_browser->Navigate(PageAddress());
    m_browser->setFocus();
}
