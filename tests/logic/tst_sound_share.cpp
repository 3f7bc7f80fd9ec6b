// The sound's ring between the playback process and the window: records
// come out whole and in order, a flush drops what is queued, a pause moves
// what was written before it, a full ring drops the newest and overwrites
// nothing; what a hostile writer puts in the control words or a record is
// bounded before the reader uses it. And when each frame is written.
#include "shared_memory.h"
#include "sound_share.h"

#include <QtTest>
#include <cstring>
#include <memory>
#include <unistd.h>

using namespace corvanite;

namespace {

// Drives both ends of the shared sound ring in one thread, so every interleaving of writer and
// reader is fixed by the order of the calls. Each ring test maps fresh memory and builds the
// reader before the writer, then writes records and takes them back with Next. Flushes and pauses
// travel beside the records in control words, which the reader picks up with Look. The tests at
// the end need no memory: they check the format limits, the plan for when frames are played, and
// the gain.
struct Memory
{
    // Declared before base because members are initialised in declaration order and the mapping
    // needs the descriptor.
    int fd = MakeSealedMemory("corvanite-test-sound", kSoundShareBytes);
    void* base = MapSealedMemory(fd, kSoundShareBytes);
    // The mapping is released with the same size it was made with, and the descriptor is closed
    // only if one was obtained.
    ~Memory()
    {
        UnmapSealedMemory(base, kSoundShareBytes);
        if (fd >= 0)
            close(fd);
    }
    SoundControl* Control() { return static_cast<SoundControl*>(base); }
    // Record bytes start right after the control block; offset 0 here is where a fresh writer puts
    // its first record.
    std::uint8_t* Ring() { return static_cast<std::uint8_t*>(base) + kSoundControlBytes; }
};

// The count is of single 16-bit samples, not of frames across channels: a stereo block of 1021
// frames asks for 2 * 1021.
std::vector<std::int16_t> Frames(std::size_t count, std::int16_t value)
{
    return std::vector<std::int16_t>(count, value);
}

// Samples takes a length in bytes, hence the doubling. The result is false when the ring has no
// room, which the full-ring test uses to end its loops.
bool WriteSamples(SoundWriter& writer, const std::vector<std::int16_t>& samples, std::int64_t due)
{
    return writer.Samples(samples.data(), std::uint32_t(samples.size() * 2), due);
}

} // namespace

// Where a test compares due times, they double as serial numbers or exact clock values, so a lost,
// repeated or reordered record shows up as a wrong due.
class TstSoundShare : public QObject
{
    Q_OBJECT
private slots:
    void recordsComeOutWholeAndInOrder()
    {
        Memory memory;
        QVERIFY(memory.base);
        SoundReader reader(memory.base);
        SoundWriter writer(memory.base);
        QVERIFY(writer.Format({48000, 2}));
        // Enough to go round the ring's end more than once.
        const std::size_t blocks = kSoundRingBytes / 4096 * 3;
        SoundRecordHeader header;
        std::vector<std::uint8_t> payload;
        QVERIFY(reader.Next(header, payload));
        // A format travels as a record in the same ring, so it reaches the reader ahead of the
        // samples written after it.
        QCOMPARE(header.kind, std::uint32_t(SoundKind::Format));
        SoundFormat format;
        QCOMPARE(payload.size(), sizeof format);
        std::memcpy(&format, payload.data(), sizeof format);
        QCOMPARE(format.rate, 48000u);
        QCOMPARE(format.channels, 2u);
        // Each block is 4084 payload bytes plus a header, and there are three for every 4096 bytes
        // of ring, so the positions pass the ring's end repeatedly. Reading after each write keeps
        // one record queued at most; without that the writes would start to fail.
        for (std::size_t i = 0; i < blocks; ++i) {
            const auto samples = Frames(2 * 1021, std::int16_t(i));
            QVERIFY(WriteSamples(writer, samples, std::int64_t(i) * 1000));
            QVERIFY(reader.Next(header, payload));
            QCOMPARE(header.kind, std::uint32_t(SoundKind::Samples));
            QCOMPARE(header.due, std::int64_t(i) * 1000);
            QCOMPARE(payload.size(), samples.size() * 2);
            // Comparing all the bytes catches a record that straddles the ring's end and is joined
            // wrongly.
            QVERIFY(std::memcmp(payload.data(), samples.data(), payload.size()) == 0);
        }
        QVERIFY(!reader.Next(header, payload));
    }

    void aFullRingDropsTheNewestAndKeepsTheRest()
    {
        Memory memory;
        SoundReader reader(memory.base);
        SoundWriter writer(memory.base);
        // Halved because the limit is in bytes and a sample takes two, so each block is the
        // largest record allowed.
        const auto block = Frames(kMaxSoundRecordBytes / 2, 7);
        int written = 0;
        while (WriteSamples(writer, block, written))
            ++written;
        // A record costs its payload plus its header, and the division rounds down: a block that
        // would fit only in part is refused whole.
        QCOMPARE(written,
                 int(kSoundRingBytes / (kMaxSoundRecordBytes + sizeof(SoundRecordHeader))));
        // What room is left takes smaller blocks, to the last that fits.
        int small = 0;
        // The due times go on from the large blocks, so the read loop below can check one unbroken
        // count across both sizes.
        while (WriteSamples(writer, Frames(32, 9), written + small))
            ++small;
        QVERIFY(small > 0);
        SoundRecordHeader header;
        std::vector<std::uint8_t> payload;
        for (int i = 0; i < written + small; ++i) {
            QVERIFY(reader.Next(header, payload));
            QCOMPARE(header.due, std::int64_t(i));
            const std::int16_t value = i < written ? 7 : 9;
            // 32 samples of two bytes make the 64-byte payload of a small block.
            QCOMPARE(payload.size(), i < written ? std::size_t(kMaxSoundRecordBytes) : 64u);
            std::int16_t first = 0;
            std::int16_t last = 0;
            std::memcpy(&first, payload.data(), 2);
            // The first and last samples are checked because a refused write that spilled over
            // queued data would damage a record at its edges.
            std::memcpy(&last, payload.data() + payload.size() - 2, 2);
            QCOMPARE(first, value);
            QCOMPARE(last, value);
        }
        QVERIFY(!reader.Next(header, payload));
        // Room again once read.
        QVERIFY(WriteSamples(writer, block, 0));
    }

    void aFlushDropsWhatIsQueued()
    {
        Memory memory;
        SoundReader reader(memory.base);
        SoundWriter writer(memory.base);
        // Building a writer counts as a flush, and Look reports each flush once. Taking that first
        // report here keeps it from being mistaken for the one under test.
        QVERIFY(reader.Look().flushed); // the writer's own start
        QVERIFY(!reader.Look().flushed);
        for (int i = 0; i < 5; ++i)
            QVERIFY(WriteSamples(writer, Frames(64, 1), i));
        writer.Flush();
        QVERIFY(WriteSamples(writer, Frames(64, 2), 99));
        // Look is what applies the flush, moving the read position to the point where Flush was
        // called. It has to come before Next, or the five old records would still be read; the
        // record due at 99 lies past that point and survives.
        QVERIFY(reader.Look().flushed);
        SoundRecordHeader header;
        std::vector<std::uint8_t> payload;
        QVERIFY(reader.Next(header, payload));
        QCOMPARE(header.due, std::int64_t(99));
        QVERIFY(!reader.Next(header, payload));
        QVERIFY(!reader.Look().flushed);
    }

    // What a player that was replaced left is not heard.
    void aNewWriterDropsWhatTheLastLeft()
    {
        Memory memory;
        SoundReader reader(memory.base);
        {
            SoundWriter old(memory.base);
            QVERIFY(WriteSamples(old, Frames(64, 1), 1));
            // The old writer goes away while still paused, so the new one has to clear the pause
            // as well as the queue.
            old.Pause(1000);
        }
        SoundWriter fresh(memory.base);
        // The reader has not looked since before the first writer, so one Look covers both
        // writers' starts.
        const SoundReader::Controls controls = reader.Look();
        QVERIFY(controls.flushed);
        QVERIFY(!controls.paused);
        SoundRecordHeader header;
        std::vector<std::uint8_t> payload;
        QVERIFY(!reader.Next(header, payload));
    }

    // libvlc's clock stops for a pause: what was written before it is due
    // that much later, what is written after carries the new time already.
    // A drain comes after the samples before it, is answered by its number,
    // and a writer that takes over is not answered by the last one's.
    void aDrainIsAnsweredByItsNumber()
    {
        Memory memory;
        SoundReader reader(memory.base);
        auto writer = std::make_unique<SoundWriter>(memory.base);
        QVERIFY(WriteSamples(*writer, Frames(64, 1), 0));
        const std::uint32_t first = writer->Drain();
        // Zero is never a valid drain number, which keeps it apart from a number that was given
        // out.
        QVERIFY(first != 0);
        QVERIFY(!writer->Drained(first));
        SoundRecordHeader header;
        std::vector<std::uint8_t> payload;
        QVERIFY(reader.Next(header, payload));
        QCOMPARE(header.kind, std::uint32_t(SoundKind::Samples));
        // The drain record comes out after the samples queued ahead of it, so reaching it means
        // they have all been read.
        QVERIFY(reader.Next(header, payload));
        QCOMPARE(header.kind, std::uint32_t(SoundKind::Drain));
        std::uint32_t number = 0;
        QCOMPARE(payload.size(), sizeof number);
        std::memcpy(&number, payload.data(), sizeof number);
        QCOMPARE(number, first);
        // Reading the record is not the answer; the reader reports the number back explicitly, and
        // the writer sees it through the shared memory.
        reader.Drained(number);
        QVERIFY(writer->Drained(first));
        // The new writer is built over the same memory before the old one is destroyed. Its first
        // number must differ from the one already answered, or its drain would look finished at
        // once.
        writer = std::make_unique<SoundWriter>(memory.base);
        const std::uint32_t second = writer->Drain();
        QVERIFY(second != 0 && second != first);
        QVERIFY(!writer->Drained(second));
    }

    void aPauseMovesWhatWasWrittenBeforeIt()
    {
        Memory memory;
        SoundReader reader(memory.base);
        SoundWriter writer(memory.base);
        QVERIFY(WriteSamples(writer, Frames(64, 1), 5000000));
        writer.Pause(4000000);
        QVERIFY(reader.Look().paused);
        // The pause lasted from 4000000 to 4700000, so 700000 µs is what the reader has to add to
        // due times.
        writer.Resume(4700000);
        QVERIFY(WriteSamples(writer, Frames(64, 1), 5800000));
        const SoundReader::Controls controls = reader.Look();
        QVERIFY(!controls.paused);
        QCOMPARE(controls.pausedFor, std::int64_t(700000));
        SoundRecordHeader header;
        std::vector<std::uint8_t> payload;
        QVERIFY(reader.Next(header, payload));
        // Written before the pause: 5000000 + 700000 = 5700000.
        QCOMPARE(header.due + controls.pausedFor, std::int64_t(5700000));
        QVERIFY(reader.Next(header, payload));
        // The reader adds the same shift to each record, so one written after the pause is stored
        // that much earlier: 5100000 + 700000 gives back the 5800000 it was written with.
        QCOMPARE(header.due + controls.pausedFor, std::int64_t(5800000));
    }

    // A writer that is not ours: each of these is skipped, with all that
    // was queued, and the reader reads nothing outside the ring.
    void hostileWordsAreBounded_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("written before read") << 0;
        QTest::newRow("more queued than the ring holds") << 1;
        QTest::newRow("a kind no one knows") << 2;
        QTest::newRow("a record past the largest") << 3;
        QTest::newRow("a record past what is queued") << 4;
        QTest::newRow("less queued than a header") << 5;
        QTest::newRow("a flush point past the end") << 6;
    }
    void hostileWordsAreBounded()
    {
        QFETCH(int, fault);
        Memory memory;
        SoundReader reader(memory.base);
        SoundWriter writer(memory.base);
        // One genuine record of 128 payload bytes sits at the start of the ring, so a forged
        // header copied to Ring() lands exactly on its header.
        QVERIFY(WriteSamples(writer, Frames(64, 1), 1));
        SoundControl* control = memory.Control();
        SoundRecordHeader forged;
        switch (fault) {
        case 0:
            // Read is ahead of written, so an unsigned difference between them would come out as a
            // huge queue.
            control->read = control->written + 16;
            break;
        case 1:
            control->written = control->read + kSoundRingBytes + 16;
            break;
        case 2:
            forged.kind = 77;
            // The size matches the genuine payload, leaving the kind as the one thing wrong.
            forged.bytes = 128;
            std::memcpy(memory.Ring(), &forged, sizeof forged);
            break;
        case 3:
            forged.kind = std::uint32_t(SoundKind::Samples);
            // Two bytes over the limit, so the size is still a whole number of samples.
            forged.bytes = kMaxSoundRecordBytes + 2;
            std::memcpy(memory.Ring(), &forged, sizeof forged);
            break;
        case 4:
            forged.kind = std::uint32_t(SoundKind::Samples);
            // The header claims 4096 bytes while 128 are queued behind it.
            forged.bytes = 4096;
            std::memcpy(memory.Ring(), &forged, sizeof forged);
            break;
        case 5:
            control->written = control->read + 3;
            break;
        case 6:
            // The flush point is stored before the count is raised, since the count is what tells
            // Look there is a new point. Look must stop at the written position rather than follow
            // a point 4096 bytes beyond it.
            control->flushedTo = control->written + 4096;
            control->flushes.fetch_add(1);
            QVERIFY(reader.Look().flushed);
            QCOMPARE(control->read.load(), control->written.load());
            break;
        }
        SoundRecordHeader header;
        std::vector<std::uint8_t> payload;
        QVERIFY(!reader.Next(header, payload));
        QVERIFY(payload.size() <= kMaxSoundRecordBytes);
        // What comes next is read as it should be.
        control->read = control->written.load();
        QVERIFY(WriteSamples(writer, Frames(8, 3), 42));
        QVERIFY(reader.Next(header, payload));
        QCOMPARE(header.due, std::int64_t(42));
    }

    // The limits are tested on both sides: eight channels pass and nine do not, 192000 Hz passes
    // and 192001 does not.
    void formats_data()
    {
        QTest::addColumn<unsigned>("rate");
        QTest::addColumn<unsigned>("channels");
        QTest::addColumn<bool>("sound");
        QTest::newRow("48 kHz stereo") << 48000u << 2u << true;
        QTest::newRow("8 kHz mono") << 8000u << 1u << true;
        QTest::newRow("192 kHz") << 192000u << 2u << true;
        QTest::newRow("no channel") << 48000u << 0u << false;
        QTest::newRow("5.1") << 48000u << 6u << true;
        QTest::newRow("7.1") << 48000u << 8u << true;
        QTest::newRow("nine channels") << 48000u << 9u << false;
        QTest::newRow("no rate") << 0u << 2u << false;
        QTest::newRow("past 192 kHz") << 192001u << 2u << false;
    }
    void formats()
    {
        QFETCH(unsigned, rate);
        QFETCH(unsigned, channels);
        QFETCH(bool, sound);
        QCOMPARE(IsSoundFormat({rate, channels}), sound);
    }

    // due and heard in µs, 48 kHz: frames of silence, skipped, played.
    void planSound_data()
    {
        QTest::addColumn<qint64>("early");
        QTest::addColumn<quint64>("left");
        QTest::addColumn<quint64>("room");
        QTest::addColumn<quint64>("silence");
        QTest::addColumn<quint64>("skip");
        QTest::addColumn<quint64>("play");
        QTest::newRow("on time") << qint64(0) << 1024ull << 2400ull << 0ull << 0ull << 1024ull;
        QTest::newRow("early within the slack")
            << qint64(9000) << 1024ull << 2400ull << 0ull << 0ull << 1024ull;
        QTest::newRow("late within the slack")
            << qint64(-9000) << 1024ull << 2400ull << 0ull << 0ull << 1024ull;
        // 20 ms at 48 kHz is 48000 * 0.02 = 960 frames of silence before the record. The 9 ms rows
        // above fall within the slack and play uncorrected.
        QTest::newRow("20 ms early")
            << qint64(20000) << 1024ull << 2400ull << 960ull << 0ull << 1024ull;
        // 100 ms would need 4800 frames, but the room is 2400: silence fills it and the record
        // waits for a later step.
        QTest::newRow("early past the room")
            << qint64(100000) << 1024ull << 2400ull << 2400ull << 0ull << 0ull;
        // 960 frames are skipped to catch up, leaving 1024 - 960 = 64 to play.
        QTest::newRow("20 ms late")
            << qint64(-20000) << 1024ull << 2400ull << 0ull << 960ull << 64ull;
        // Half a second late is 24000 frames, so the skip is held to the 1024 that are left.
        QTest::newRow("late past the record")
            << qint64(-500000) << 1024ull << 2400ull << 0ull << 1024ull << 0ull;
        QTest::newRow("room for part") << qint64(0) << 1024ull << 100ull << 0ull << 0ull << 100ull;
        // Multiplying such a time by the rate would overflow 64 bits, yet the result must still be
        // held to the room here and to the record in the next row.
        QTest::newRow("a hostile time, early") << std::numeric_limits<qint64>::max() / 2 << 1024ull
                                               << 2400ull << 2400ull << 0ull << 0ull;
        QTest::newRow("a hostile time, late") << std::numeric_limits<qint64>::min() / 2 << 1024ull
                                              << 2400ull << 0ull << 1024ull << 0ull;
    }
    void planSound()
    {
        QFETCH(qint64, early);
        QFETCH(quint64, left);
        QFETCH(quint64, room);
        // Heard is fixed at 0, so the due time alone says how early the frames are, negative
        // meaning late.
        const SoundStep step = PlanSound(early, 0, left, room, 48000);
        // QTEST fetches the expected column by name itself; the cast makes the types agree.
        QTEST(quint64(step.silence), "silence");
        QTEST(quint64(step.skip), "skip");
        QTEST(quint64(step.play), "play");
    }

    void gain_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<bool>("mute");
        QTest::addColumn<float>("gain");
        QTest::newRow("100") << 100 << false << 1.0f;
        // The gain is the cube of the fraction: 0.5 * 0.5 * 0.5 = 0.125. Percentages outside 0 to
        // 100 are held to that range, and mute wins over the percentage.
        QTest::newRow("50: an eighth") << 50 << false << 0.125f;
        QTest::newRow("0") << 0 << false << 0.0f;
        QTest::newRow("muted") << 100 << true << 0.0f;
        QTest::newRow("past 100") << 150 << false << 1.0f;
        QTest::newRow("below 0") << -5 << false << 0.0f;
    }
    void gain()
    {
        QFETCH(int, percent);
        QFETCH(bool, mute);
        QFETCH(float, gain);
        QCOMPARE(SoundGain(percent, mute), gain);
        std::int16_t samples[] = {32767, -32768, 1000};
        ApplySoundGain(samples, 3, gain);
        // Scaling happens in place and cuts toward zero: at 0.125, 32767 becomes 4095.875 and then
        // 4095, while -32768 gives exactly -4096.
        QCOMPARE(samples[0], std::int16_t(32767 * gain));
        QCOMPARE(samples[1], std::int16_t(-32768 * gain));
    }
};

// Runs with a core application object but no GUI, so no display is needed.
QTEST_GUILESS_MAIN(TstSoundShare)
#include "tst_sound_share.moc"
