#include "CDialogAD.h"

#include "CExplorer1.h"
#include "dialogtemplate.h"
#include "platform.h"
#include "version.h"

CDialogAD::CDialogAD(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CDialogAD"));
    // Closing frees the web engine's renderer at once rather than keeping a
    // hidden page alive for the rest of the run; nothing shows it again.
    setAttribute(Qt::WA_DeleteOnClose);
    const std::vector<QWidget*> controls =
        BuildDialog(this, res::kDialogAd, res::kDialogAdControls);
    m_browser = ControlAs<CExplorer1>(controls, res::IDC_EXPLORER);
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
