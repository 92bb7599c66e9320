/*
 * These tests drive TextReader from the picture on disk to the text handed back: which sizes it
 * accepts, how it turns and shrinks them, how recognized lines become one string, and how its
 * queue runs, cancels and stops. Two tests let the reader recognize a real fixture; the rest need
 * no recognition or pass a Recognizer of their own that returns set lines, counts its calls or
 * blocks. Answers come back through a callback, so the tests wait on a promise or on a condition
 * variable whose mutex guards the shared counts.
 */
#include "LumaroCore/Common/Text.h"
#include "LumaroCore/Text/TextReader.h"
#include "Platform/System/CurrentThread.h"
#include "Support/ImageFiles.h"
#include "Support/TempDir.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>
#include <mutex>
#include <pthread.h>
#include <thread>

using namespace lumaro;
using namespace std::chrono_literals;

namespace {

// Compared whole with what is read from screenshot-words.png, so letter case and the two line
// breaks count as well as the words.
const std::string fixtureText =
    "Quarterly budget review\nInvoice number 4721 is paid\nHarbour lighthouse schedule";

// Turns the callback into a plain return value. Without a recognizer the reader uses its own
// recognition, which the two fixture tests depend on.
std::optional<std::string> readAndWait(const std::string& path, TextReader::Recognizer recognizer = {}) {
    TextReader reader;
    // Shared with the callback, so the promise lives as long as the callback does, even after this
    // function has given up waiting. A second answer to the same read would make set_value throw.
    auto answer = std::make_shared<std::promise<std::optional<std::string>>>();
    auto future = answer->get_future();
    const TextReader::Reading reading = reader.read(
        path, [answer](std::optional<std::string> text) { answer->set_value(std::move(text)); },
        std::move(recognizer));
    // Bounded, so that a recognition that never answers fails the test instead of hanging the suite.
    if (future.wait_for(5min) != std::future_status::ready) {
        ADD_FAILURE() << "no answer within five minutes for " << path;
        reading.cancel();
        return std::nullopt;
    }
    return future.get();
}

} // namespace

TEST(TextReader, ReadsTheWordsOfAScreenshot) {
    EXPECT_EQ(readAndWait(test::fixture("screenshot-words.png")), fixtureText);
}

TEST(TextReader, ReadsAScreenshotStoredTurnedWithItsOrientation) {
    const test::PixPtr upright(pixRead(test::fixture("screenshot-words.png").c_str()));
    ASSERT_TRUE(upright);
    // Stored turned against the way the orientation turns it back.
    const test::PixPtr clockwise(pixRotate90(upright.get(), 1));
    const test::PixPtr counterClockwise(pixRotate90(upright.get(), -1));
    // Orientation 6 asks for a quarter turn clockwise when shown, so its pixels are stored
    // counterclockwise; 8 is the reverse. The stored pointers are borrowed from the PixPtrs above.
    const struct {
        Pix* stored;
        test::ImageFormat format;
        int orientation;
    } cases[] = {
        {counterClockwise.get(), test::ImageFormat::jpeg, 6},
        {clockwise.get(), test::ImageFormat::png, 8},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        // A JPEG and then a PNG go under the same name without an extension, so the format has to
        // be told from the content.
        const auto path = dir.write("turned", test::encode(c.stored, c.format, c.orientation));
        EXPECT_EQ(readAndWait(path), fixtureText) << "orientation " << c.orientation;
    }
}

TEST(TextReader, ThumbnailKeepsWithinTheLimits) {
    struct Size {
        int width, height;
        bool operator==(const Size&) const = default;
    };
    // Both sides must be at least 3, and the pixel count at most 40 million: 8000x5000 is exactly
    // that and passes, 8000x5001 does not. A longer side above 4096 is brought down to 4096 and
    // the other follows: 5120x2880 shrinks by 0.8 to 4096x2304, and 1200x9000 gives 546.1, so 546.
    // Smaller pictures are not enlarged.
    const std::pair<Size, std::optional<Size>> cases[] = {
        {{2, 2}, std::nullopt},           {{2, 600}, std::nullopt},
        {{600, 2}, std::nullopt},         {{3, 3}, Size{3, 3}},
        {{4096, 4096}, Size{4096, 4096}}, {{5120, 2880}, Size{4096, 2304}},
        {{1200, 9000}, Size{546, 4096}},  {{8000, 5000}, Size{4096, 2560}},
        {{8000, 5001}, std::nullopt},     {{8000, 6000}, std::nullopt},
    };
    test::TempDir dir;
    for (const auto& [size, expected] : cases) {
        const auto path = dir / "image.png";
        test::writeBlankPng(path, size.width, size.height);
        const auto image = TextReader::thumbnail(path);
        const auto got = image ? std::optional<Size>(Size{image->width(), image->height()}) : std::nullopt;
        EXPECT_EQ(got, expected) << size.width << "x" << size.height;
    }
}

TEST(TextReader, ImagesItCannotUseNeverReachTheRecognizer) {
    test::TempDir dir;
    test::writeBlankPng(dir / "tiny.png", 2, 2);
    test::writeBlankPng(dir / "huge.png", 8000, 6000);
    // A header that claims ten billion pixels over a tiny picture: refused before anything is decoded.
    test::writeBlankPng(dir / "claims.png", 8, 8);
    std::string claims = test::readFile(dir / "claims.png");
    // Width and height are four big-endian bytes each, after the 8-byte signature and the chunk's
    // 4-byte length and 4-byte type, hence offset 16. Each becomes 100000. The explicit length 8
    // is needed because the first byte is zero and would end the string.
    claims.replace(16, 8, std::string("\x00\x01\x86\xa0\x00\x01\x86\xa0", 8));
    test::writeFile(dir / "claims.png", claims);
    dir.write("words.png", "Quarterly budget review");
    dir.write("empty.png", "");

    std::atomic<int> calls = 0;
    // Would answer with text if it ran, so a picture that slipped through shows in the answer as
    // well as in the count.
    const TextReader::Recognizer counting = [&calls](const sys::Image&, const TextReader::Cancelled&) {
        ++calls;
        return std::optional<std::vector<std::string>>({"text"});
    };
    for (const char* name : {"tiny.png", "huge.png", "claims.png", "words.png", "empty.png", "missing.png"})
        EXPECT_EQ(readAndWait(dir / name, counting), std::nullopt) << name;
    EXPECT_EQ(calls, 0);
}

TEST(TextReader, RecognizedLinesAreJoinedTrimmedAndCut) {
    const std::string a3998(3998, 'a');
    // Three emoji held together by two zero-width joiners: five code points and 18 bytes, but one
    // character to a reader.
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    using Lines = std::optional<std::vector<std::string>>;
    // Lines are joined with newlines first and only the ends of the whole are trimmed, so the
    // blanks after "padded" and the empty line stay. Text with nothing left becomes nullopt, not
    // an empty string. In the last case, cutting before trimming would spend four of the 4000
    // characters on three spaces and a newline and leave only 3996 letters.
    const std::pair<Lines, std::optional<std::string>> cases[] = {
        {Lines{{"Invoice", "total 12"}}, "Invoice\ntotal 12"},
        {Lines{{"  padded  ", "", "last\t"}}, "padded  \n\nlast"},
        {Lines{{"\u00a0\u3000wide spaces\u2028"}}, "wide spaces"},
        {Lines{{" ", "\n", "\u00a0"}}, std::nullopt},
        {Lines{std::vector<std::string>{}}, std::nullopt},
        {std::nullopt, std::nullopt},
        // Cut at 4000 characters as a person counts them: an accent and a family emoji are one each.
        {Lines{{a3998 + "e\u0301" + family + "cut off"}}, a3998 + "e\u0301" + family},
        // Trimmed before it is cut.
        {Lines{{"   ", std::string(4000, 'b') + "c"}}, std::string(4000, 'b')},
    };
    test::PixPtr pix(pixCreate(3, 3, 8));
    const auto image = sys::Image::adopt(pix.release());
    for (const auto& [lines, expected] : cases) {
        const auto text = TextReader::recognize(
            image, [&lines = lines](const sys::Image&, const TextReader::Cancelled&) { return lines; });
        EXPECT_EQ(text, expected);
        if (text) {
            EXPECT_LE(Text::graphemeCount(*text), TextReader::maximumCharacters);
        }
    }
}

TEST(TextReader, NeverRunsMoreThanTwoRecognitionsAtOnce) {
    TextReader reader;
    EXPECT_EQ(reader.queue().name(), "lumaro.textreader");
    EXPECT_EQ(reader.queue().maxConcurrentOperationCount(), 2);

    test::TempDir dir;
    test::writeBlankPng(dir / "page.png", 40, 30);

    // The mutex guards every field. A recognition takes its number from started and may finish
    // once released has reached that number.
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        int started = 0, running = 0, most = 0, released = 0;
        std::vector<int> nices;
        std::vector<std::string> threadNames;
        std::vector<std::string> answers;
    } gate;
    // Holds each recognition until the test lets it go, in the order they started.
    const TextReader::Recognizer blocking = [&gate](const sys::Image&, const TextReader::Cancelled&) {
        std::unique_lock lock(gate.mutex);
        const int ticket = ++gate.started;
        gate.most = std::max(gate.most, ++gate.running);
        gate.nices.push_back(sys::CurrentThread::nice());
        // Linux thread names hold 15 characters and a closing zero, which is why the 17 characters
        // of "lumaro.textreader" are expected below as "lumaro.textread".
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        gate.threadNames.emplace_back(name);
        gate.changed.notify_all();
        // Waiting gives up the mutex, so a second recognition can enter while this one is held; it
        // is locked again before running is lowered.
        gate.changed.wait(lock, [&] { return gate.released >= ticket; });
        --gate.running;
        return std::optional<std::vector<std::string>>({"page " + std::to_string(ticket)});
    };

    constexpr int reads = 10;
    // The returned Reading is dropped at once, which must not cancel the read: all ten answers are
    // expected.
    for (int i = 0; i < reads; ++i) {
        (void)reader.read(
            dir / "page.png",
            [&gate](std::optional<std::string> text) {
                std::lock_guard lock(gate.mutex);
                gate.answers.push_back(text.value_or("nothing"));
                gate.changed.notify_all();
            },
            blocking);
    }
    std::unique_lock lock(gate.mutex);
    for (int i = 0; i < reads; ++i) {
        // Two should be held at the gate until only one read is left: with 8 released, 10 - 8
        // gives 2; with 9 released, 1. Waiting for that number before each release gives a third
        // recognition the chance to show itself in most.
        const int inFlight = std::min(2, reads - gate.released);
        ASSERT_TRUE(
            gate.changed.wait_for(lock, 60s, [&] { return gate.started - gate.released >= inFlight; }))
            << "started " << gate.started << ", released " << gate.released;
        EXPECT_LE(gate.most, 2);
        ++gate.released;
        gate.changed.notify_all();
    }
    ASSERT_TRUE(gate.changed.wait_for(lock, 60s, [&] { return gate.answers.size() == reads; }));

    EXPECT_EQ(gate.most, 2) << "two recognitions run side by side, never more";
    // Two recognitions may answer in either order, so the answers are sorted. Shorter ones go
    // first, or "page 10" would come before "page 2".
    std::sort(gate.answers.begin(), gate.answers.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    for (int i = 0; i < reads; ++i)
        EXPECT_EQ(gate.answers[static_cast<std::size_t>(i)], "page " + std::to_string(i + 1));
    // A higher nice value means a lower priority, so this is a floor.
    for (const int nice : gate.nices)
        EXPECT_GE(nice, sys::CurrentThread::utilityNice);
    for (const auto& name : gate.threadNames)
        EXPECT_EQ(name, "lumaro.textread");
}

// A reader goes at once, whatever it was asked: reads still waiting are dropped without an answer,
// one under way is cancelled and answers nothing, and a read cancelled by its caller answers nothing
// without being recognised.
TEST(TextReader, StopsPromptlyAndAReadCanBeCancelled) {
    test::TempDir dir;
    test::writeBlankPng(dir / "page.png", 40, 30);
    struct Log {
        std::mutex mutex;
        std::condition_variable changed;
        int recognising = 0;
        std::vector<std::optional<std::string>> answers;
    };
    // Held by shared pointer in the recognizer and the callback, so neither can outlive it.
    const auto log = std::make_shared<Log>();
    // Runs until it is cancelled, as a long page would (or, should cancelling fail, long enough to show).
    const TextReader::Recognizer endless = [log](const sys::Image&, const TextReader::Cancelled& cancelled) {
        {
            // Locked only for the count; holding the mutex through the loop below would block the
            // second recognition and every answer.
            std::lock_guard lock(log->mutex);
            ++log->recognising;
            log->changed.notify_all();
        }
        const auto start = std::chrono::steady_clock::now();
        while (!cancelled() && std::chrono::steady_clock::now() - start < 20s)
            std::this_thread::sleep_for(1ms);
        // Returned even after cancelling, so a reader that passed on a cancelled result would fail
        // the check for nullopt at the end.
        return std::optional<std::vector<std::string>>({"never seen"});
    };
    const auto answer = [log](std::optional<std::string> text) {
        std::lock_guard lock(log->mutex);
        log->answers.push_back(std::move(text));
        log->changed.notify_all();
    };

    // The condition is checked with the mutex held, so the lambdas passed in read the log without
    // locking it themselves.
    const auto waitUntil = [&log](const std::function<bool()>& reached) {
        std::unique_lock lock(log->mutex);
        return log->changed.wait_for(lock, 30s, reached);
    };
    auto stopping = std::chrono::steady_clock::now();
    {
        TextReader reader;
        const TextReader::Reading first = reader.read(dir / "page.png", answer, endless);
        const TextReader::Reading second = reader.read(dir / "page.png", answer, endless);
        // Both recognitions must have begun before the third read is made, or that one could start
        // instead of waiting.
        ASSERT_TRUE(waitUntil([&] { return log->recognising == 2; }));
        // Both places are taken: this one waits its turn, and is cancelled before it comes.
        reader.read(dir / "page.png", answer, endless).cancel();
        first.cancel();
        second.cancel();
        // Cancelled reads still call back, with nullopt: two that were running and one that was
        // waiting make three.
        ASSERT_TRUE(waitUntil([&] { return log->answers.size() == 3; }));
        {
            std::lock_guard lock(log->mutex);
            EXPECT_EQ(log->recognising, 2) << "a read cancelled before its turn is never recognised";
        }

        for (int i = 0; i < 6; ++i)
            (void)reader.read(dir / "page.png", answer, endless);
        // Two of the six new reads start, taking the count from 2 to 4, and four stay queued when
        // the reader is destroyed at the end of this block.
        ASSERT_TRUE(waitUntil([&] { return log->recognising == 4; }));
        stopping = std::chrono::steady_clock::now();
    }
    // Far below the 20 seconds an uncancelled recognition would run, so a destructor that merely
    // waited for them would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 5s);
    std::lock_guard lock(log->mutex);
    EXPECT_EQ(log->recognising, 4) << "the reads still waiting never start";
    // The two recognitions under way answer; a read still being decoded may too, with nothing.
    EXPECT_GE(log->answers.size(), 5u);
    for (const auto& text : log->answers)
        EXPECT_EQ(text, std::nullopt);
}
