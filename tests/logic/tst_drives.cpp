// The optical drive lookup, fed with fake kernel and mount tables.
#include "drives.h"

#include <QtTest>

using namespace corvanite;

namespace {
// Feeds made-up kernel text to ParseCdromInfo and a made-up mount table to FirstOpticalDrive, so
// no real drive is needed. CdromInfo sets tab-separated drive names between the header and the
// lines that follow them in the kernel's text. The parse rows check which names are accepted and
// that they come out in rising order. The first rows start from a ready list and check which
// device is offered and where browsing starts.
std::string CdromInfo(const char* names)
{
    return std::string("CD-ROM information, Id: cdrom.c 3.20 2003/12/17\n\n"
                       "drive name:\t\t") +
           names + "\ndrive speed:\t\t1\nCan open tray:\t\t1\n";
}
} // namespace

class TstDrives : public QObject
{
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("info");
        QTest::addColumn<QStringList>("drives");
        // The kernel lists the newest drive first.
        QTest::newRow("two, kernel order")
            << QString::fromStdString(CdromInfo("sr1\tsr0")) << QStringList{"sr0", "sr1"};
        // Sorting as text would put sr10 before sr2; by number the order is 1, 2, 10.
        QTest::newRow("numeric not text order")
            << QString::fromStdString(CdromInfo("sr10\tsr2\tsr1"))
            << QStringList{"sr1", "sr2", "sr10"};
        QTest::newRow("one") << QString::fromStdString(CdromInfo("sr0")) << QStringList{"sr0"};
        QTest::newRow("no drive line") << "CD-ROM information\n" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
        // None of the three passes as a drive name: one is a path, one has no number and one has
        // no sr in front.
        QTest::newRow("garbage") << "drive name:\t\t../../etc\tsr\t5\n" << QStringList{};
    }
    void parse()
    {
        QFETCH(QString, info);
        QFETCH(QStringList, drives);
        QStringList got;
        for (const std::string& d : ParseCdromInfo(info.toStdString()))
            got << QString::fromStdString(d);
        QCOMPARE(got, drives);
    }

    void first_data()
    {
        QTest::addColumn<QStringList>("drives");
        QTest::addColumn<QString>("mounts");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("start");
        // The doubled backslash leaves \040 in the text, the octal form in which a mount table
        // writes a space.
        const QString mounts = "/dev/vda / ext4 rw 0 0\n"
                               "/dev/sr1 /media/disc\\040two iso9660 ro 0 0\n";
        // sr1 is the mounted one, but sr0 comes first in the list and wins. It has no mount line,
        // so the start falls back to the device path.
        QTest::newRow("first and second: only first offered")
            << QStringList{"sr0", "sr1"} << mounts << true << "/dev/sr0"
            << "/dev/sr0";
        QTest::newRow("mounted: its mount point, octal unescaped")
            << QStringList{"sr1", "sr2"} << mounts << true << "/dev/sr1"
            << "/media/disc two";
        QTest::newRow("only one, at the end of the list")
            << QStringList{"sr9"} << QString("/dev/sr9 /mnt/cd udf ro 0 0\n") << true << "/dev/sr9"
            << "/mnt/cd";
        // With found false the device and start columns are not compared.
        QTest::newRow("none") << QStringList{} << mounts << false << ""
                              << "";
        // The line for sr0 ends before a mount point, so the drive counts as not mounted and the
        // start is again the device path.
        QTest::newRow("bad mounts text")
            << QStringList{"sr0"} << QString("garbage\n\n/dev/sr0\n") << true << "/dev/sr0"
            << "/dev/sr0";
    }
    void first()
    {
        QFETCH(QStringList, drives);
        QFETCH(QString, mounts);
        QFETCH(bool, found);
        QFETCH(QString, device);
        QFETCH(QString, start);
        std::vector<std::string> list;
        for (const QString& d : drives)
            list.push_back(d.toStdString());
        const auto drive = FirstOpticalDrive(list, mounts.toStdString());
        QCOMPARE(drive.has_value(), found);
        // The none row leaves the optional empty, and reading through it then would be undefined.
        if (drive) {
            QCOMPARE(QString::fromStdString(drive->device), device);
            QCOMPARE(QString::fromStdString(drive->startDir), start);
        }
    }
};

QTEST_APPLESS_MAIN(TstDrives)
#include "tst_drives.moc"
