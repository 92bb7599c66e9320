#include "Platform/System/RecognitionLibraries.h"

#include <dlfcn.h>
#include <initializer_list>
#include <mutex>

namespace lumaro::sys::RecognitionLibraries {
namespace {

// The run-time name of each library the build compiled against comes first; the development link is
// the way to the same library where it was installed without its versioned name in the cache.
void* open(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL)) return handle;
    }
    return nullptr;
}

template <typename Function>
bool resolve(void* handle, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    return function != nullptr;
}

// Both resolve into a table only when every function is found: a partial table is never handed out.
bool resolveLeptonica(void* handle, Leptonica& l) {
    return resolve(handle, "pixDestroy", l.pixDestroy) && resolve(handle, "pixGetWidth", l.pixGetWidth) &&
           resolve(handle, "pixGetHeight", l.pixGetHeight) && resolve(handle, "pixGetDepth", l.pixGetDepth) &&
           resolve(handle, "pixGetSpp", l.pixGetSpp) &&
           resolve(handle, "pixReadStreamPng", l.pixReadStreamPng) &&
           resolve(handle, "pixReadStreamJpeg", l.pixReadStreamJpeg) &&
           resolve(handle, "pixReadStreamWebP", l.pixReadStreamWebP) &&
           resolve(handle, "pixAlphaBlendUniform", l.pixAlphaBlendUniform) &&
           resolve(handle, "pixConvertTo8", l.pixConvertTo8) &&
           resolve(handle, "pixScaleToSize", l.pixScaleToSize) && resolve(handle, "pixFlipLR", l.pixFlipLR) &&
           resolve(handle, "pixFlipTB", l.pixFlipTB) && resolve(handle, "pixRotate180", l.pixRotate180) &&
           resolve(handle, "pixRotate90", l.pixRotate90);
}

bool resolveTesseract(void* handle, Tesseract& t) {
    return resolve(handle, "TessBaseAPICreate", t.create) &&
           resolve(handle, "TessBaseAPIDelete", t.destroy) && resolve(handle, "TessBaseAPIInit4", t.init) &&
           resolve(handle, "TessBaseAPISetPageSegMode", t.setPageSegMode) &&
           resolve(handle, "TessBaseAPISetImage2", t.setImage) &&
           resolve(handle, "TessBaseAPIRecognize", t.recognize) &&
           resolve(handle, "TessBaseAPIClear", t.clear) &&
           resolve(handle, "TessBaseAPIGetIterator", t.iterator) &&
           resolve(handle, "TessResultIteratorDelete", t.deleteIterator) &&
           resolve(handle, "TessResultIteratorNext", t.next) &&
           resolve(handle, "TessResultIteratorGetUTF8Text", t.utf8Text) &&
           resolve(handle, "TessDeleteText", t.deleteText) &&
           resolve(handle, "TessMonitorCreate", t.createMonitor) &&
           resolve(handle, "TessMonitorDelete", t.deleteMonitor) &&
           resolve(handle, "TessMonitorSetCancelFunc", t.setCancelFunc) &&
           resolve(handle, "TessMonitorSetCancelThis", t.setCancelThis);
}

} // namespace

const Leptonica* leptonica() {
    static std::once_flag once;
    static Leptonica table;
    static const Leptonica* loaded = nullptr;
    std::call_once(once, [] {
        // The handle is kept for the life of the process: images it made may be freed at exit.
        void* handle = open({LUMARO_LEPT_LIBRARY, LUMARO_LEPT_LINK});
        if (!handle || !resolveLeptonica(handle, table)) return;
        // Its decoders would print every complaint about a damaged file to the terminal.
        using SetSeverity = decltype(&::setMsgSeverity);
        SetSeverity setMsgSeverity = nullptr;
        if (resolve(handle, "setMsgSeverity", setMsgSeverity)) setMsgSeverity(L_SEVERITY_NONE);
        loaded = &table;
    });
    return loaded;
}

const Tesseract* tesseract() {
    static std::once_flag once;
    static Tesseract table;
    static const Tesseract* loaded = nullptr;
    std::call_once(once, [] {
        const Leptonica* images = leptonica();
        if (!images) return;
        void* handle = open({LUMARO_TESSERACT_LIBRARY, LUMARO_TESSERACT_LINK});
        if (!handle || !resolveTesseract(handle, table)) return;
        // The engine frees and reads our images with its own image library: it must be the one we
        // loaded, or a recognition would hand it an image of another layout.
        decltype(&::pixDestroy) theirs = nullptr;
        if (!resolve(handle, "pixDestroy", theirs) || theirs != images->pixDestroy) return;
        if (!resolve(handle, "omp_set_max_active_levels", table.setMaxActiveLevels))
            table.setMaxActiveLevels = nullptr;
        loaded = &table;
    });
    return loaded;
}

} // namespace lumaro::sys::RecognitionLibraries
