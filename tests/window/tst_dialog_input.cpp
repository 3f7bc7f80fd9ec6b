// The "Open media" dialog on its own.
#include "CDialogInput.h"
#include "test_support.h"

#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRawFont>
#include <QTextLayout>
#include <QtTest>

// Checks the dialog from its fixed look to what it hands back. The first three tests inspect a
// dialog that is never run modally: texts, starting focus, glyphs for the captions, and the label
// tied to the edit box. The last runs it through exec() once per table row, ends it by mouse, key
// or close(), and compares the return code and m_strResult. Each test, and each row, builds its
// own dialog, so no typed text or focus carries over.
class TstDialogInput : public QObject
{
    Q_OBJECT
private slots:
    void layoutAndTexts()
    {
        CDialogInput dlg;
        dlg.show();
        dlg.activateWindow();
        // The focus check at the end needs this wait: QApplication::focusWidget() is null while no
        // window of the application is active.
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QCOMPARE(dlg.windowTitle(), QString("Open media"));
        QCOMPARE(dlg.findChild<QPushButton*>("IDOK")->text(), QString::fromUtf8("确定"));
        QCOMPARE(dlg.findChild<QPushButton*>("IDCANCEL")->text(), QString::fromUtf8("取消"));
        QStringList labels;
        for (QLabel* l : dlg.findChildren<QLabel*>())
            labels << l->text();
        QVERIFY(labels.contains("Please enter the network url:"));
        // Exactly one label may hold the example address; the pattern wants two spaces after "eg:"
        // and a non-blank part on either side of a slash.
        QCOMPARE(labels.filter(QRegularExpression("^eg:  mms://\\S+/\\S+$")).size(), 1);
        QVERIFY(dlg.m_edit->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), dlg.findChild<QWidget*>("IDOK"));
        QCOMPARE(dlg.minimumSize(), dlg.maximumSize()); // not resizable
    }

    // The buttons' captions have glyphs in the font the dialog draws them
    // with, its fallbacks included: no empty boxes on a plain Debian desktop.
    void captionsHaveGlyphs()
    {
        CDialogInput dlg;
        for (const char* name : {"IDOK", "IDCANCEL"}) {
            auto* button = dlg.findChild<QPushButton*>(name);
            // Laying the caption out by hand exposes the glyphs chosen for it. Text that needs a
            // fallback font comes back as a run of its own, with that font as its rawFont().
            QTextLayout layout(button->text(), button->font());
            layout.beginLayout();
            // Glyph runs come from laid-out lines only, so without this line the loop below would
            // see none.
            layout.createLine();
            layout.endLayout();
            int glyphs = 0;
            for (const QGlyphRun& run : layout.glyphRuns())
                for (quint32 index : run.glyphIndexes()) {
                    // Index 0 is a font's "missing glyph" entry, the one drawn as an empty box.
                    QVERIFY2(index != 0, qPrintable(button->text() + " lacks a glyph in " +
                                                    run.rawFont().familyName()));
                    ++glyphs;
                }
            // Both captions have two characters, one glyph each. The count also fails the test if
            // the layout yields no runs, when the loop above would check nothing.
            QCOMPARE(glyphs, 2);
        }
    }

    // The box is named by the text above it, for assistive technology.
    void editIsLabelled()
    {
        CDialogInput dlg;
        QLabel* label = nullptr;
        for (QLabel* l : dlg.findChildren<QLabel*>())
            if (l->text() == "Please enter the network url:")
                label = l;
        QVERIFY(label);
        QCOMPARE(label->buddy(), dlg.m_edit);
    }

    void endings_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("how");
        // The value exec() returns: 1 for the endings that accept, 0 for those that dismiss.
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("stored");
        QTest::newRow("OK with empty box") << ""
                                           << "ok" << 1 << "";
        QTest::newRow("Enter at once, focus on OK") << ""
                                                    << "enter-at-once" << 1 << "";
        QTest::newRow("Enter in the box") << "rtsp://cam/s"
                                          << "enter-in-box" << 1 << "rtsp://cam/s";
        QTest::newRow("blanks around dropped") << "  http://h/x   "
                                               << "ok" << 1 << "http://h/x";
        // Only the ends are trimmed: the two blanks between "a" and "b" stay, and "%20" is kept as
        // typed, not decoded.
        QTest::newRow("blanks within kept") << " http://h/a  b%20c "
                                            << "enter-in-box" << 1 << "http://h/a  b%20c";
        QTest::newRow("blanks only") << "   "
                                     << "ok" << 1 << "";
        QTest::newRow("Cancel after typing") << "http://h/x"
                                             << "cancel" << 0 << "";
        QTest::newRow("Esc after typing") << "http://h/x"
                                          << "esc" << 0 << "";
        QTest::newRow("close box") << "http://h/x"
                                   << "close" << 0 << "";
    }
    void endings()
    {
        QFETCH(QString, typed);
        QFETCH(QString, how);
        QFETCH(int, result);
        QFETCH(QString, stored);
        CDialogInput dlg;
        // Set up before exec(), which blocks until the dialog ends. Every branch must therefore
        // end the dialog, or exec() would not return.
        testsupport::WhenModal<CDialogInput>([&](CDialogInput* d) {
            if (how == "enter-at-once") {
                // Sent to whatever has the focus, with the box untouched, so this row also depends
                // on the dialog's starting focus.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                return;
            }
            d->m_edit->setFocus();
            QTest::keyClicks(d->m_edit, typed);
            if (how == "ok")
                QTest::mouseClick(d->findChild<QPushButton*>("IDOK"), Qt::LeftButton);
            else if (how == "enter-in-box")
                QTest::keyClick(d->m_edit, Qt::Key_Return);
            else if (how == "cancel")
                QTest::mouseClick(d->findChild<QPushButton*>("IDCANCEL"), Qt::LeftButton);
            else if (how == "esc")
                QTest::keyClick(d->m_edit, Qt::Key_Escape);
            else
                d->close();
        });
        QCOMPARE(dlg.exec(), result);
        QCOMPARE(dlg.m_strResult, stored);
    }
};

CORVANITE_TEST_MAIN(TstDialogInput)
#include "tst_dialog_input.moc"
