#pragma once

#include "LumaroCore/Text/OperationQueue.h"
#include "Platform/System/Image.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumaro {

// Reads the text shown in a screenshot, on this computer, so that the history of moves can be
// searched by it. Works on a reduced copy of the image, at most two images at a time. Its threads
// belong to the object: whoever makes it decides when they stop.
class TextReader final {
public:
    static constexpr int minimumSide = 3;
    static constexpr std::int64_t maximumPixels = 40'000'000;
    static constexpr int maximumThumbnailSide = 4096;
    static constexpr std::size_t maximumCharacters = 4000;
    static constexpr int recognitionsAtOnce = 2;

    // Asked now and then while a recognition runs; true stops it.
    using Cancelled = std::function<bool()>;
    // What a recogniser finds on an image: its lines in reading order, or nothing when it failed or
    // was cancelled.
    using Recognizer =
        std::function<std::optional<std::vector<std::string>>(const sys::Image&, const Cancelled& cancelled)>;
    using Completion = std::function<void(std::optional<std::string>)>;
    // Hands a piece of the reader's work to the threads that run it.
    using Dispatch = std::function<void(std::function<void()>)>;

    // One read, for cancelling it. Copies share the read.
    class Reading final {
    public:
        // The read answers nothing, at once if it has not started, or at the recogniser's next check.
        void cancel() const { flag_->store(true); }

    private:
        friend class TextReader;
        std::shared_ptr<std::atomic<bool>> flag_ = std::make_shared<std::atomic<bool>>(false);
    };

    // Makes the thumbnail threads and "lumaro.textreader": two recognitions at once at utility
    // priority, however many callers ask. With `leaveRunning`, the reader's end does not wait for
    // recognitions under way: they are cancelled, answer nothing and finish on their own threads
    // (see `OperationQueue::threadsLeftRunning`).
    explicit TextReader(OperationQueue::AtEnd recognitionsAtEnd = OperationQueue::AtEnd::waitForRunning);
    // A reader whose thumbnails and recognitions run wherever these hand them (tests drive them by
    // hand); its own threads are never started.
    TextReader(Dispatch thumbnails, Dispatch recognitions);
    // Stops promptly: reads that have not started are dropped without an answer, and a recognition
    // under way is cancelled (it answers nothing) before its thread is joined, unless it is left
    // running.
    ~TextReader();
    // Drops the reads not started, cancels those under way and takes no more, without waiting for
    // them: at quit, so that they wind down while the rest of the app does.
    void stop();
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    [[nodiscard]] const OperationQueue& queue() const { return recognitions_; }

    // Reads the image at `path` off the caller's thread and hands the text to `done`, at most once, on
    // a background thread: nothing when the file cannot be read, is too small or too large, shows no
    // text, or the read was cancelled. The file is opened only when its turn comes, and with a
    // `fileID` given, read only when it is still that file. The thumbnail is made first; only a
    // readable image takes a place on `queue()`. An empty `recognizer` means the system's text
    // recognition. `done` must not throw.
    Reading read(std::string path, Completion done, Recognizer recognizer = {},
                 std::optional<std::uint64_t> fileID = std::nullopt);

    // The image at `path` reduced for reading: nothing when it cannot be read, when a side is below
    // `minimumSide` or the area above `maximumPixels` (both known before any pixel is decoded);
    // otherwise upright, with its longer side at most `maximumThumbnailSide`.
    [[nodiscard]] static std::optional<sys::Image> thumbnail(const std::string& path);

    // The text on `image`, on the calling thread: the recognised lines joined with line feeds, trimmed
    // of white space and line breaks at both ends, cut to `maximumCharacters` user-perceived
    // characters. Nothing when recognition fails, is cancelled or finds no text.
    [[nodiscard]] static std::optional<std::string>
    recognize(const sys::Image& image, const Recognizer& recognizer = {}, const Cancelled& cancelled = {});

private:
    const std::shared_ptr<std::atomic<bool>> stopping_ = std::make_shared<std::atomic<bool>>(false);
    // Recognitions are handed over from thumbnail threads, so those stop first.
    OperationQueue recognitions_;
    OperationQueue thumbnails_;
    Dispatch toRecognitions_;
    Dispatch toThumbnails_;
};

} // namespace lumaro
