// The pictures' memory between the playback process and the window: the
// reader always gets the newest whole picture and the writer never draws
// into the one the reader holds; what a hostile writer puts in a header is
// bounded before the reader uses it; the memory's size cannot change.
#include "picture_share.h"

#include <QtTest>
#include <cstring>
#include <memory>
#include <unistd.h>

using namespace corvanite;

namespace {

struct Memory
{
    int fd = MakePictureMemory();
    void* base = MapPictureMemory(fd);
    ~Memory()
    {
        UnmapPictureMemory(base);
        if (fd >= 0)
            close(fd);
    }
    PictureControl* Control() { return static_cast<PictureControl*>(base); }
};

PictureHeader Header(std::uint32_t serial, std::uint32_t width = 64, std::uint32_t height = 36)
{
    PictureHeader h;
    h.serial = serial;
    h.width = width;
    h.height = height;
    h.pitch = width * 4;
    h.aspectWidth = 16;
    h.aspectHeight = 9;
    return h;
}

// Draws a picture whose first pixel is its serial, and hands it over.
void Draw(PictureWriter& writer, std::uint32_t serial)
{
    std::memcpy(writer.Pixels(), &serial, 4);
    writer.Publish(Header(serial));
}

std::uint32_t FirstPixel(const PictureView& view)
{
    std::uint32_t value = 0;
    std::memcpy(&value, view.pixels, 4);
    return value;
}

} // namespace

class TstPictureShare : public QObject
{
    Q_OBJECT
private slots:
    void memoryIsSealed()
    {
        Memory memory;
        QVERIFY(memory.base);
        // A writer that shrank it would make the reader fault on its pages.
        QCOMPARE(ftruncate(memory.fd, 4096), -1);
        QCOMPARE(ftruncate(memory.fd, off_t(kPictureShareBytes) * 2), -1);
        // Any other size is refused on mapping.
        QVERIFY(!MapPictureMemory(-1));
    }

    void theNewestPictureIsTaken()
    {
        Memory memory;
        PictureReader reader(memory.base);
        PictureWriter writer(memory.base);
        PictureView view;
        QCOMPARE(reader.Take(view), PictureTake::Kept); // nothing yet
        Draw(writer, 1);
        Draw(writer, 2);
        Draw(writer, 3);
        QCOMPARE(reader.Take(view), PictureTake::Fresh);
        QCOMPARE(view.header.serial, 3u);
        QCOMPARE(FirstPixel(view), 3u);
        QCOMPARE(reader.Take(view), PictureTake::Kept); // nothing newer: the same one stays held
        QCOMPARE(FirstPixel(view), 3u);
    }

    // Whatever the order, the slot the reader holds is never drawn in: by
    // the writer, or by a fresh writer that took over from one that ended.
    void theHeldPictureStaysAsItWas()
    {
        Memory memory;
        PictureReader reader(memory.base);
        auto writer = std::make_unique<PictureWriter>(memory.base);
        PictureView view;
        std::uint32_t serial = 0;
        for (int round = 0; round < 50; ++round) {
            Draw(*writer, ++serial);
            if (round % 3 == 0)
                Draw(*writer, ++serial);
            QCOMPARE(reader.Take(view), PictureTake::Fresh);
            const std::uint32_t held = FirstPixel(view);
            QCOMPARE(held, serial);
            if (round % 7 == 0)
                writer = std::make_unique<PictureWriter>(memory.base);
            for (int i = 0; i < 4; ++i) {
                Draw(*writer, ++serial);
                QCOMPARE(FirstPixel(view), held);
            }
        }
    }

    // A picture refused, as unsound or as not wanted (of media that no
    // longer plays), goes back to the writer: the held one stays held and is
    // never drawn in, and the next wanted picture is taken.
    void aRefusedPictureLeavesTheHeldOneHeld_data()
    {
        QTest::addColumn<bool>("unsound");
        QTest::newRow("unsound header") << true;
        QTest::newRow("not wanted") << false;
    }
    void aRefusedPictureLeavesTheHeldOneHeld()
    {
        QFETCH(bool, unsound);
        Memory memory;
        PictureReader reader(memory.base);
        PictureWriter writer(memory.base);
        const auto wanted = [](const PictureHeader& h, const void*) { return h.serial < 100; };
        PictureView view;
        Draw(writer, 1);
        QCOMPARE(reader.Take(view, wanted), PictureTake::Fresh);
        for (std::uint32_t serial = 100; serial < 110; ++serial) {
            std::memcpy(writer.Pixels(), &serial, 4);
            PictureHeader header = Header(serial);
            if (unsound)
                header.width = 0;
            writer.Publish(header);
            QCOMPARE(reader.Take(view, wanted), PictureTake::Kept);
            // The writer goes on drawing: never in the held slot.
            Draw(writer, serial + 1000);
            Draw(writer, serial + 2000);
            QCOMPARE(FirstPixel(view), 1u);
            QCOMPARE(reader.Take(view, [](const PictureHeader&, const void*) { return false; }),
                     PictureTake::Kept);
            QCOMPARE(FirstPixel(view), 1u);
        }
        Draw(writer, 7);
        QCOMPARE(reader.Take(view, wanted), PictureTake::Fresh);
        QCOMPARE(FirstPixel(view), 7u);
    }

    // The picture handed over last goes out again in a new shape, whether
    // the reader took it or not, and the slot libvlc draws in (Pixels()) is
    // never touched: nor is the one the reader holds.
    void aRepeatedPictureComesInItsNewShape_data()
    {
        QTest::addColumn<bool>("takenFirst");
        QTest::newRow("not taken yet") << false;
        QTest::newRow("taken") << true;
    }
    void aRepeatedPictureComesInItsNewShape()
    {
        QFETCH(bool, takenFirst);
        Memory memory;
        PictureReader reader(memory.base);
        PictureWriter writer(memory.base);
        PictureView view;
        Draw(writer, 1);
        QCOMPARE(reader.Take(view), PictureTake::Fresh);
        Draw(writer, 2);
        if (takenFirst)
            QCOMPARE(reader.Take(view), PictureTake::Fresh);
        // libvlc has begun the next picture.
        const std::uint32_t drawing = 99;
        std::memcpy(writer.Pixels(), &drawing, 4);
        const std::uint8_t* held = view.pixels;
        PictureHeader shaped = Header(2);
        shaped.aspectWidth = 4;
        shaped.aspectHeight = 3;
        writer.Repeat(shaped);
        std::uint32_t stillDrawing = 0;
        std::memcpy(&stillDrawing, writer.Pixels(), 4);
        QCOMPARE(stillDrawing, drawing);
        QCOMPARE(FirstPixel(view), takenFirst ? 2u : 1u);
        QCOMPARE(reader.Take(view), PictureTake::Fresh);
        QCOMPARE(view.header.aspectWidth, 4u);
        QCOMPARE(FirstPixel(view), 2u);
        QVERIFY(view.pixels != writer.Pixels());
        // And libvlc's picture follows as usual.
        writer.Publish(Header(3));
        QCOMPARE(reader.Take(view), PictureTake::Fresh);
        QCOMPARE(FirstPixel(view), drawing);
        QVERIFY(held != nullptr);
    }

    // What the reader refuses, whatever the writer says.
    void unsoundHeadersAreRefused_data()
    {
        QTest::addColumn<PictureHeader>("header");
        const auto with = [](auto change) {
            PictureHeader h = Header(1);
            change(h);
            return h;
        };
        QTest::newRow("no width") << with([](PictureHeader& h) { h.width = 0; });
        QTest::newRow("no height") << with([](PictureHeader& h) { h.height = 0; });
        QTest::newRow("wider than any screen") << with(
            [](PictureHeader& h) { h.width = kMaxPictureWidth + 2, h.pitch = h.width * 4; });
        QTest::newRow("taller than any screen")
            << with([](PictureHeader& h) { h.height = kMaxPictureHeight + 1; });
        QTest::newRow("pitch short of a line") << with([](PictureHeader& h) { h.pitch -= 4; });
        QTest::newRow("pitch not whole pixels") << with([](PictureHeader& h) { h.pitch += 1; });
        QTest::newRow("lines past the slot")
            << with([](PictureHeader& h) { h.width = 1920, h.height = 2000, h.pitch = 0x100000; });
        QTest::newRow("pitch that overflows 32 bits")
            << with([](PictureHeader& h) { h.height = 2, h.pitch = 0xfffffffc; });
        QTest::newRow("no shape") << with([](PictureHeader& h) { h.aspectWidth = 0; });
        QTest::newRow("a shape past 64:1")
            << with([](PictureHeader& h) { h.aspectWidth = 6500, h.aspectHeight = 100; });
    }
    void unsoundHeadersAreRefused()
    {
        QFETCH(PictureHeader, header);
        QVERIFY(!IsSoundPicture(header));
        Memory memory;
        PictureReader reader(memory.base);
        PictureWriter writer(memory.base);
        PictureView view;
        writer.Publish(header);
        QVERIFY(reader.Take(view) != PictureTake::Fresh);
        QVERIFY(!view.pixels);
    }

    // And the ordinary pictures it takes.
    void soundHeadersAreTaken_data()
    {
        QTest::addColumn<PictureHeader>("header");
        QTest::newRow("a small area") << Header(1, 320, 180);
        QTest::newRow("the largest") << Header(1, kMaxPictureWidth, kMaxPictureHeight);
        PictureHeader padded = Header(1, 638, 358);
        padded.pitch = 640 * 4;
        QTest::newRow("lines padded") << padded;
        PictureHeader rotated = Header(1, 180, 320);
        rotated.aspectWidth = 9, rotated.aspectHeight = 16;
        QTest::newRow("standing") << rotated;
    }
    void soundHeadersAreTaken()
    {
        QFETCH(PictureHeader, header);
        Memory memory;
        PictureReader reader(memory.base);
        PictureWriter writer(memory.base);
        PictureView view;
        writer.Publish(header);
        QCOMPARE(reader.Take(view), PictureTake::Fresh);
        QCOMPARE(view.header.width, header.width);
        QCOMPARE(view.header.pitch, header.pitch);
    }

    // A hand-over word gone wrong takes no slot out of range.
    void aSlotOutOfRangeIsRefused()
    {
        Memory memory;
        PictureReader reader(memory.base);
        memory.Control()->middle = 3 | kFresh;
        PictureView view;
        QVERIFY(reader.Take(view) != PictureTake::Fresh);
        memory.Control()->middle = 0xffffffffu;
        QVERIFY(reader.Take(view) != PictureTake::Fresh);
        PictureWriter writer(memory.base);
        Draw(writer, 9);
        QCOMPARE(reader.Take(view), PictureTake::Fresh);
        QCOMPARE(FirstPixel(view), 9u);
    }

    void fitting_data()
    {
        QTest::addColumn<QSize>("area");
        QTest::addColumn<QSize>("shape");
        QTest::addColumn<QSize>("fitted");
        QTest::newRow("16:9 in a wide area") << QSize(1080, 531) << QSize(16, 9) << QSize(944, 530);
        QTest::newRow("16:9 full screen")
            << QSize(1920, 1080) << QSize(1920, 1080) << QSize(1920, 1080);
        QTest::newRow("standing in a wide area")
            << QSize(1080, 531) << QSize(9, 16) << QSize(298, 530);
        QTest::newRow("DVD at 64:45")
            << QSize(1024, 768) << QSize(720 * 64, 576 * 45) << QSize(1024, 576);
        QTest::newRow("a 5K screen is held to 4K")
            << QSize(5120, 2880) << QSize(16, 9) << QSize(3840, 2160);
        QTest::newRow("a sliver") << QSize(1, 1) << QSize(16, 9) << QSize(2, 2);
        QTest::newRow("no area") << QSize(0, 531) << QSize(16, 9) << QSize(0, 0);
        QTest::newRow("no shape") << QSize(1080, 531) << QSize(0, 9) << QSize(0, 0);
    }
    void fitting()
    {
        QFETCH(QSize, area);
        QFETCH(QSize, shape);
        QFETCH(QSize, fitted);
        const PictureSize got =
            FitPicture(area.width(), area.height(), shape.width(), shape.height());
        QCOMPARE(QSize(int(got.width), int(got.height)), fitted);
    }
};

Q_DECLARE_METATYPE(corvanite::PictureHeader)

QTEST_APPLESS_MAIN(TstPictureShare)
#include "tst_picture_share.moc"
