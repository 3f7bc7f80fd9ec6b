/*
 * Builds the About box from its resource template and lets OK close it.
 */
#include "CAboutDlg.h"

#include "dialogtemplate.h"

#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CAboutDlg"));
    const std::vector<QWidget*> controls = BuildDialog(this, res::kAboutBox, res::kAboutControls);
    auto* ok = ControlAs<QPushButton>(controls, IDOK);
    ok->setObjectName(QStringLiteral("IDOK"));
    // Accepting ends the modal exec() that OnAbout waits in.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    ok->setFocus();
}
