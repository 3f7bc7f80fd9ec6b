// "Open media": asks for the address of a network stream. Collects the text
// only; the caller hands it on.
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

class CDialogInput : public QDialog
{
    Q_OBJECT
public:
    explicit CDialogInput(QWidget* parent = nullptr);

    QLineEdit* m_edit = nullptr;
    QString m_strResult; // filled by OnOkClicked only

private:
    void OnOkClicked();
};
