#include "Platform/System/TextRecognition.h"

#include "Platform/System/RecognitionLibraries.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace lumaro::sys::TextRecognition {
namespace {

namespace libs = RecognitionLibraries;

std::mutex loading;
bool quieted = false;
// Set once the process has begun to exit and the library's own state may already be gone.
std::atomic<bool> exiting = false;

struct DeleteEngine {
    const libs::Tesseract* api;
    void operator()(TessBaseAPI* engine) const {
        // An engine hands its dictionaries back to the library's cache, which is destroyed at exit
        // before any reader whose threads outlive main: such an engine is left to the exit.
        if (!exiting.load()) api->destroy(engine);
    }
};
using Engine = std::unique_ptr<TessBaseAPI, DeleteEngine>;

Engine loadEngine(const libs::Tesseract& api) {
    // The engine's debug output target is shared by every engine in the process; set it once, before
    // any engine runs, so that its chatter about each page never reaches the terminal.
    std::lock_guard lock(loading);
    char name[] = "debug_file";
    char value[] = "/dev/null";
    char* names[] = {name};
    char* values[] = {value};
    Engine engine(api.create(), DeleteEngine{&api});
    if (!engine) return engine;
    if (api.init(engine.get(), nullptr, "eng", tesseract::OEM_LSTM_ONLY, nullptr, 0,
                 quieted ? nullptr : names, quieted ? nullptr : values, quieted ? 0 : 1, false) != 0)
        return nullptr;
    quieted = true;
    // Registered after the library's state that the engine just made, so that it runs first at exit.
    std::atexit([] { exiting.store(true); });
    // Screenshots hold windows, panels and columns: let the engine find the blocks of text itself.
    api.setPageSegMode(engine.get(), tesseract::PSM_AUTO);
    return engine;
}

TessBaseAPI* threadEngine(const libs::Tesseract& api) {
    thread_local Engine engine;
    if (!engine) {
        // The engine would spread each reading over every core with OpenMP, whose parallel stretches
        // spin and cannot be cancelled: a quit during a reading would wait for them, for seconds on
        // a busy machine. Readings are background work; on one thread each they stop between words.
        // The run time was loaded before us (its environment variables come too late) and keeps
        // this limit per thread.
        if (api.setMaxActiveLevels) api.setMaxActiveLevels(0);
        engine = loadEngine(api);
    }
    return engine.get();
}

bool askCancelled(void* asked, int) {
    return (*static_cast<const Cancelled*>(asked))();
}

} // namespace

std::optional<std::vector<std::string>> lines(const Image& image, const Cancelled& cancelled) {
    if (cancelled && cancelled()) return std::nullopt;
    const libs::Tesseract* api = libs::tesseract();
    if (!api) return std::nullopt;
    TessBaseAPI* engine = threadEngine(*api);
    if (!engine) return std::nullopt;
    // The engine asks between words, so a reading of a page full of text stops within moments.
    const std::unique_ptr<ETEXT_DESC, decltype(api->deleteMonitor)> monitor(api->createMonitor(),
                                                                            api->deleteMonitor);
    if (!monitor) return std::nullopt;
    if (cancelled) {
        api->setCancelThis(monitor.get(), const_cast<Cancelled*>(&cancelled));
        api->setCancelFunc(monitor.get(), askCancelled);
    }
    api->setImage(engine, image.pix());
    if (api->recognize(engine, monitor.get()) != 0 || (cancelled && cancelled())) {
        api->clear(engine);
        return std::nullopt;
    }
    std::vector<std::string> found;
    // An iterator over a page without text gives no line and stops at once.
    if (const std::unique_ptr<TessResultIterator, decltype(api->deleteIterator)> it(api->iterator(engine),
                                                                                    api->deleteIterator);
        it) {
        do {
            const std::unique_ptr<char, decltype(api->deleteText)> text(
                api->utf8Text(it.get(), tesseract::RIL_TEXTLINE), api->deleteText);
            if (!text) continue;
            std::string line(text.get());
            if (!line.empty() && line.back() == '\n') line.pop_back();
            found.push_back(std::move(line));
        } while (api->next(it.get(), tesseract::RIL_TEXTLINE));
    }
    api->clear(engine);
    return found;
}

} // namespace lumaro::sys::TextRecognition
