// Qt's own dialogs in the user's language: the player under a German locale
// (LANG, as a German desktop sets it) shows Qt's file dialog in German, and
// its question before replacing a file in Qt's German words.
#include "test_support.h"
#include "translations.h"

#include <QFileDialog>
#include <QLabel>
#include <QtTest>

class TstTranslations : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCOMPARE(QLocale().language(), QLocale::German);
        LoadQtTranslations(qApp);
    }

    void fileDialogSpeaksGerman()
    {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.findChild<QLabel*>("lookInLabel")->text(), QString("Suchen in:"));
        QCOMPARE(dialog.findChild<QLabel*>("fileTypeLabel")->text(), QString("Dateien des Typs:"));
    }

    void replaceQuestionInGerman()
    {
        const QString question = QCoreApplication::translate(
            "QFileDialog", "%1 already exists.\nDo you want to replace it?");
        QVERIFY2(question.contains("existiert bereits"), qPrintable(question));
    }
};

int main(int argc, char** argv)
{
    // What a German desktop session gives its programs.
    qputenv("LANG", "de_DE.UTF-8");
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    qunsetenv("LANGUAGE");
    QApplication app(argc, argv);
    TstTranslations tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_translations.moc"
