// The page window (the advertisement window): one web page, opened at start-up in the
// bottom-right corner of the work area, owned by the main window.
#pragma once

#include <QDialog>

class CExplorer1;

class CDialogAD : public QDialog
{
    Q_OBJECT
public:
    explicit CDialogAD(QWidget* parent = nullptr);

    // The page's address: the host from CORVANITE_AD_HOST, else the build's default.
    static QString PageAddress();

    CExplorer1* m_browser = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
};
