// Reading the text of a 2880 x 1800 screenshot, against the tesseract command on the same file.
// The command loads its model on every run, as a program started per image would; the reader keeps
// one engine per queue thread, which is what a running app gets.

#include "BenchSupport.h"
#include "LumaroCore/Text/TextReader.h"

#include <fcntl.h>
#include <future>
#include <leptonica/allheaders.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct Box {
    int x, y, w, h;
};

void fill(Pix* pix, Box b, l_uint32 colour) {
    BOX* box = boxCreate(b.x, b.y, b.w, b.h);
    pixSetInRectArbitrary(pix, box, colour);
    boxDestroy(&box);
}

void write(Pix* pix, L_BMF* font, const char* text, l_uint32 colour, Box b) {
    l_int32 overflow = 0;
    // The block's y is the first baseline.
    pixSetTextblock(pix, font, text, colour, b.x, b.y + font->baselinetab[static_cast<int>('M')], b.w, 0,
                    &overflow);
}

// A desktop at twice the pixel density: a menu bar, a document window with a sidebar, and a dark
// terminal-like window, all with text.
std::string makeScreenshot(const std::string& path) {
    PIX* pix = pixCreate(2880, 1800, 32);
    L_BMF* small = bmfCreate(nullptr, 6);
    L_BMF* body = bmfCreate(nullptr, 8);
    L_BMF* title = bmfCreate(nullptr, 10);
    if (!pix || !small || !body || !title) throw std::runtime_error("cannot draw the screenshot");

    fill(pix, {0, 0, 2880, 1800}, 0x5a7090ff);
    fill(pix, {0, 0, 2880, 48}, 0xf0f0f0ff);
    write(pix, small, "Files   Edit   View   Go   Window   Help", 0x202020ff, {24, 8, 1400, 40});
    write(pix, small, "Tuesday 14:32", 0x202020ff, {2560, 8, 300, 40});

    fill(pix, {120, 140, 1700, 1520}, 0xffffffff);
    fill(pix, {120, 140, 1700, 64}, 0xe4e4e4ff);
    write(pix, small, "Quarterly report - Documents", 0x303030ff, {600, 150, 900, 50});
    fill(pix, {120, 204, 380, 1456}, 0xf2f2f5ff);
    const char* places[] = {"Recent",    "Home",  "Desktop",  "Documents",
                            "Downloads", "Music", "Pictures", "Videos"};
    int y = 250;
    for (const char* place : places) {
        write(pix, small, place, 0x404040ff, {170, y, 300, 50});
        y += 80;
    }
    write(pix, title, "Quarterly budget review", 0x101010ff, {560, 260, 1200, 120});
    write(pix, body,
          "Sales in the northern region grew by twelve percent over the quarter, while the cost of "
          "shipping stayed level. The team expects the new warehouse to open in March and will "
          "report on hiring at the next meeting.",
          0x202020ff, {560, 420, 1200, 500});
    write(pix, body,
          "Action items: confirm the printing budget with finance, send the draft schedule to the "
          "harbour office, and book the lighthouse tour for the visiting partners.",
          0x202020ff, {560, 900, 1200, 400});

    fill(pix, {1900, 300, 880, 1100}, 0x1e1e24ff);
    fill(pix, {1900, 300, 880, 56}, 0x34343cff);
    write(pix, small, "Terminal", 0xd0d0d0ff, {2280, 306, 300, 50});
    write(pix, small,
          "build finished in 42 seconds. all tests passed. downloading updates for the system "
          "packages. the archive was unpacked into the projects folder.",
          0xe0e0e0ff, {1940, 400, 800, 900});

    bmfDestroy(&small);
    bmfDestroy(&body);
    bmfDestroy(&title);
    pixWrite(path.c_str(), pix, IFF_PNG);
    pixDestroy(&pix);
    return path;
}

const std::string& screenshot() {
    static lumaro::bench::Scratch scratch{"ocr"};
    static const std::string path = makeScreenshot((scratch.path() / "Screenshot.png").string());
    return path;
}

std::optional<std::string> readerText() {
    auto answer = std::make_shared<std::promise<std::optional<std::string>>>();
    auto future = answer->get_future();
    // One reader for every run, as the application keeps one: its threads keep their engines loaded.
    static lumaro::TextReader reader;
    (void)reader.read(screenshot(),
                      [answer](std::optional<std::string> text) { answer->set_value(std::move(text)); });
    return future.get();
}

// Runs `tesseract <image> stdout` and answers what it printed.
std::string commandText() {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string image = screenshot();
    const char* argv[] = {"tesseract", image.c_str(), "stdout", "--oem", "1", "-l", "eng", nullptr};
    pid_t pid = 0;
    const int spawned =
        posix_spawnp(&pid, "tesseract", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the tesseract command failed (Debian package tesseract-ocr)");
    return text;
}

void TextReaderRead(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(readerText());
}

void TesseractCommand(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(commandText());
}

BENCHMARK(TextReaderRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(TesseractCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    // Both read the same picture; say how much each found, so a fast but empty answer shows.
    const auto ours = readerText();
    const auto theirs = commandText();
    std::cout << "screenshot 2880x1800: reader found " << (ours ? ours->size() : 0) << " characters, command "
              << theirs.size() << "\n";
    return lumaro::bench::runWithRatios(argc, argv, {{"TextReaderRead", "TesseractCommand"}});
}
