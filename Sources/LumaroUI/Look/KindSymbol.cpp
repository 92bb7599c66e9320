/*
 * Maps each file kind to a symbol name, with "doc" as the fallback.
 */
#include "LumaroUI/Look/KindSymbol.h"

namespace lumaro {

std::string_view symbol(FileKind kind) {
    switch (kind) {
    case FileKind::video:
        return "play.rectangle.fill";
    case FileKind::image:
        return "photo";
    case FileKind::audio:
        return "music.note";
    case FileKind::document:
        return "doc.text";
    case FileKind::archive:
        return "archivebox";
    case FileKind::installer:
        return "externaldrive";
    case FileKind::screenshot:
        return "viewfinder";
    case FileKind::other:
        // Leaves the switch for the fallback below; without a default case, compilers can warn
        // when a new kind is not handled.
        break;
    }
    return "doc";
}

} // namespace lumaro
