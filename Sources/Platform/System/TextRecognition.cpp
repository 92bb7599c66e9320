#include "Platform/System/TextRecognition.h"

#include <memory>
#include <mutex>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

namespace lumaro::sys::TextRecognition {
namespace {

std::mutex loading;
bool quieted = false;

std::unique_ptr<tesseract::TessBaseAPI> loadEngine() {
    // The engine's debug output target is shared by every engine in the process; set it once, before
    // any engine runs, so that its chatter about each page never reaches the terminal.
    std::lock_guard lock(loading);
    const std::vector<std::string> names{"debug_file"};
    const std::vector<std::string> values{"/dev/null"};
    auto engine = std::make_unique<tesseract::TessBaseAPI>();
    if (engine->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY, nullptr, 0, quieted ? nullptr : &names,
                     quieted ? nullptr : &values, false) != 0)
        return nullptr;
    quieted = true;
    // Screenshots hold windows, panels and columns: let the engine find the blocks of text itself.
    engine->SetPageSegMode(tesseract::PSM_AUTO);
    return engine;
}

tesseract::TessBaseAPI* threadEngine() {
    thread_local std::unique_ptr<tesseract::TessBaseAPI> engine;
    if (!engine) engine = loadEngine();
    return engine.get();
}

} // namespace

std::optional<std::vector<std::string>> lines(const Image& image, const Cancelled& cancelled) {
    if (cancelled && cancelled()) return std::nullopt;
    tesseract::TessBaseAPI* engine = threadEngine();
    if (!engine) return std::nullopt;
    engine->SetImage(image.pix());
    // The engine asks between words, so a reading of a page full of text stops within moments.
    tesseract::ETEXT_DESC monitor;
    if (cancelled) {
        monitor.cancel_this = const_cast<Cancelled*>(&cancelled);
        monitor.cancel = [](void* asked, int) { return (*static_cast<const Cancelled*>(asked))(); };
    }
    if (engine->Recognize(&monitor) != 0 || (cancelled && cancelled())) {
        engine->Clear();
        return std::nullopt;
    }
    std::vector<std::string> found;
    std::unique_ptr<tesseract::ResultIterator> it(engine->GetIterator());
    if (it && !it->Empty(tesseract::RIL_TEXTLINE)) {
        do {
            const std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            if (!text) continue;
            std::string line(text.get());
            if (!line.empty() && line.back() == '\n') line.pop_back();
            found.push_back(std::move(line));
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    it.reset();
    engine->Clear();
    return found;
}

void prepare() {
    // Creates the library's dictionary cache, which engines hand their dictionaries back to when
    // they are destroyed.
    tesseract::TessBaseAPI::ClearPersistentCache();
}

} // namespace lumaro::sys::TextRecognition
