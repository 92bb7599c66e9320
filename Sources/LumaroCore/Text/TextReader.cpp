#include "LumaroCore/Text/TextReader.h"

#include "LumaroCore/Common/Text.h"
#include "Platform/System/FileStat.h"
#include "Platform/System/ImageSource.h"
#include "Platform/System/Sys.h"
#include "Platform/System/TextRecognition.h"
#include "Platform/System/UniqueFd.h"

#include <algorithm>
#include <fcntl.h>
#include <thread>

namespace lumaro {
namespace {

int thumbnailThreads() {
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// The thumbnail of the file at `path`, provided it is still the file numbered `fileID`: the name may
// have gone to another file since the read was asked for.
std::optional<sys::Image> thumbnailOf(const std::string& path, std::uint64_t fileID) {
    const sys::UniqueFd file(sys::calls().open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0));
    if (!file) return std::nullopt;
    const auto stat = sys::statFd(file.get());
    if (!stat || stat->identity().fileID != fileID) return std::nullopt;
    return TextReader::thumbnail("/proc/self/fd/" + std::to_string(file.get()));
}

} // namespace

TextReader::TextReader(OperationQueue::AtEnd recognitionsAtEnd)
    : recognitions_("lumaro.textreader", recognitionsAtOnce, OperationQueue::Priority::utility,
                    recognitionsAtEnd),
      thumbnails_("lumaro.thumbnail", thumbnailThreads(), OperationQueue::Priority::normal),
      toRecognitions_([this](std::function<void()> work) { recognitions_.add(std::move(work)); }),
      toThumbnails_([this](std::function<void()> work) { thumbnails_.add(std::move(work)); }) {}

TextReader::TextReader(Dispatch thumbnails, Dispatch recognitions)
    : recognitions_("lumaro.textreader", recognitionsAtOnce, OperationQueue::Priority::utility),
      thumbnails_("lumaro.thumbnail", thumbnailThreads(), OperationQueue::Priority::normal),
      toRecognitions_(std::move(recognitions)), toThumbnails_(std::move(thumbnails)) {}

TextReader::~TextReader() {
    stop();
}

void TextReader::stop() {
    // Waiting reads go first, or a worker freed by the cancelling would start the next one.
    thumbnails_.stop();
    recognitions_.stop();
    stopping_->store(true);
}

std::optional<sys::Image> TextReader::thumbnail(const std::string& path) {
    auto source = sys::ImageSource::open(path);
    if (!source) return std::nullopt;
    const std::int64_t width = source->width(), height = source->height();
    if (width < minimumSide || height < minimumSide) return std::nullopt;
    if (width * height > maximumPixels) return std::nullopt;
    return source->thumbnail(maximumThumbnailSide);
}

std::optional<std::string> TextReader::recognize(const sys::Image& image, const Recognizer& recognizer,
                                                 const Cancelled& cancelled) {
    const auto lines =
        recognizer ? recognizer(image, cancelled) : sys::TextRecognition::lines(image, cancelled);
    if (!lines) return std::nullopt;
    std::string joined;
    for (std::size_t i = 0; i < lines->size(); ++i) {
        if (i > 0) joined += '\n';
        joined += (*lines)[i];
    }
    std::string text(Text::trimmedWhitespaceAndNewlines(joined));
    if (text.empty()) return std::nullopt;
    return Text::graphemePrefix(text, maximumCharacters);
}

TextReader::Reading TextReader::read(std::string path, Completion done, Recognizer recognizer,
                                     std::optional<std::uint64_t> fileID) {
    Reading reading;
    const Cancelled cancelled = [reader = stopping_, read = reading.flag_] {
        return read->load() || reader->load();
    };
    // The operations hold the reader's flag, never the reader: its own pools are emptied before it
    // goes, and work handed elsewhere may outlive it.
    toThumbnails_([toRecognitions = toRecognitions_, path = std::move(path), done = std::move(done),
                   recognizer = std::move(recognizer), cancelled, fileID]() mutable {
        std::optional<sys::Image> image;
        if (!cancelled()) {
            try {
                image = fileID ? thumbnailOf(path, *fileID) : thumbnail(path);
            } catch (...) {
            }
        }
        if (!image || cancelled()) {
            done(std::nullopt);
            return;
        }
        // A std::function must be copyable, and an image is not: share it with the operation.
        auto shared = std::make_shared<sys::Image>(std::move(*image));
        toRecognitions([shared, done = std::move(done), recognizer = std::move(recognizer), cancelled] {
            std::optional<std::string> text;
            try {
                if (!cancelled()) text = recognize(*shared, recognizer, cancelled);
            } catch (...) {
            }
            done(cancelled() ? std::nullopt : std::move(text));
        });
    });
    return reading;
}

} // namespace lumaro
