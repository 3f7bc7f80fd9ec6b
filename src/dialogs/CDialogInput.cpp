#include "CDialogInput.h"

#include "dialogtemplate.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CDialogInput::CDialogInput(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CDialogInput"));
    const std::vector<QWidget*> controls =
        BuildDialog(this, res::kDialogInput, res::kDialogInputControls);
    m_edit = ControlAs<QLineEdit>(controls, res::IDC_EDIT_URL);
    m_edit->setObjectName(QStringLiteral("m_edit"));
    // The text above the box names it for assistive technology.
    for (QWidget* control : controls)
        if (auto* label = qobject_cast<QLabel*>(control);
            label && label->text() == QLatin1String(res::kDialogInputControls[3].text))
            label->setBuddy(m_edit);
    auto* ok = ControlAs<QPushButton>(controls, IDOK);
    auto* cancel = ControlAs<QPushButton>(controls, IDCANCEL);
    ok->setObjectName(QStringLiteral("IDOK"));
    cancel->setObjectName(QStringLiteral("IDCANCEL"));
    connect(ok, &QPushButton::clicked, this, &CDialogInput::OnOkClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The first tab stop, OK, has the focus when the dialog opens.
    ok->setFocus();
}

void CDialogInput::OnOkClicked()
{
    // Blanks around an address (a paste catches them easily) would reach the
    // server as part of it; what lies between is the user's and stays.
    m_strResult = m_edit->text().trimmed();
    accept();
}
