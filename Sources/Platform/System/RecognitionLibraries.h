#pragma once

// Only the system layer's sources include this: the headers below come from the libraries' development
// files, which the build uses for their declarations alone.
#include <leptonica/allheaders.h>
#include <tesseract/capi.h>

// The image and text recognition libraries are loaded the first time a screenshot is read, not when
// the program starts: they bring some forty libraries of their own, and most starts read nothing.
// Each table is resolved once per process and kept for its life; every member is set.
namespace lumaro::sys::RecognitionLibraries {

struct Leptonica {
    decltype(&::pixDestroy) pixDestroy;
    decltype(&::pixGetWidth) pixGetWidth;
    decltype(&::pixGetHeight) pixGetHeight;
    decltype(&::pixGetDepth) pixGetDepth;
    decltype(&::pixGetSpp) pixGetSpp;
    decltype(&::pixReadStreamPng) pixReadStreamPng;
    decltype(&::pixReadStreamJpeg) pixReadStreamJpeg;
    decltype(&::pixReadStreamWebP) pixReadStreamWebP;
    decltype(&::pixAlphaBlendUniform) pixAlphaBlendUniform;
    decltype(&::pixConvertTo8) pixConvertTo8;
    decltype(&::pixScaleToSize) pixScaleToSize;
    decltype(&::pixFlipLR) pixFlipLR;
    decltype(&::pixFlipTB) pixFlipTB;
    decltype(&::pixRotate180) pixRotate180;
    decltype(&::pixRotate90) pixRotate90;
};

struct Tesseract {
    // The engine's OpenMP run time, where it has one: sets the calling thread's nesting limit of
    // parallel stretches. May be null.
    void (*setMaxActiveLevels)(int);
    decltype(&::TessBaseAPICreate) create;
    decltype(&::TessBaseAPIDelete) destroy;
    decltype(&::TessBaseAPIInit4) init;
    decltype(&::TessBaseAPISetPageSegMode) setPageSegMode;
    decltype(&::TessBaseAPISetImage2) setImage;
    decltype(&::TessBaseAPIRecognize) recognize;
    decltype(&::TessBaseAPIClear) clear;
    decltype(&::TessBaseAPIGetIterator) iterator;
    decltype(&::TessResultIteratorDelete) deleteIterator;
    decltype(&::TessResultIteratorNext) next;
    decltype(&::TessResultIteratorGetUTF8Text) utf8Text;
    decltype(&::TessDeleteText) deleteText;
    decltype(&::TessMonitorCreate) createMonitor;
    decltype(&::TessMonitorDelete) deleteMonitor;
    decltype(&::TessMonitorSetCancelFunc) setCancelFunc;
    decltype(&::TessMonitorSetCancelThis) setCancelThis;
};

// The image library, loaded on the first call; nothing when it is not installed or lacks a function.
[[nodiscard]] const Leptonica* leptonica();

// The text recognition library, on top of the image library it was built against; nothing when
// either cannot be loaded, or when it would work on a different copy of the image library than ours.
[[nodiscard]] const Tesseract* tesseract();

} // namespace lumaro::sys::RecognitionLibraries
