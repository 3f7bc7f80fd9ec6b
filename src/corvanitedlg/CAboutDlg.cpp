#include "CAboutDlg.h"

#include "dialogtemplate.h"

#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CAboutDlg"));
    setWindowTitle(QString::fromUtf8(res::kAboutBox.caption));
    const DialogUnits units(font());
    setFixedSize(units.Size(res::kAboutBox.w, res::kAboutBox.h));
    const std::vector<QWidget*> controls = CreateControls(this, units, res::kAboutControls);
    auto* ok = static_cast<QPushButton*>(ControlById(controls, res::IDOK));
    ok->setObjectName(QStringLiteral("IDOK"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    ok->setFocus();
}
