/*
 * Turns a folder path into a short breadcrumb by dropping the home prefix, splitting at slashes
 * and shortening what is left.
 */
#include "LumaroCore/Facts/PathLabel.h"

#include <vector>

namespace lumaro::PathLabel {
namespace {

constexpr size_t kMostShown = 4;

} // namespace

std::string make(std::string_view path, std::string_view home) {
    if (path.size() > home.size() && path.starts_with(home) && path[home.size()] == '/') {
        path.remove_prefix(home.size() + 1);
    }
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        // Doubled, leading and trailing slashes give empty pieces, which are skipped.
        if (end > start) pieces.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    if (pieces.size() > kMostShown) {
        // Four pieces are shown whole; with "a/b/c/d/e" the last three stay and the mark makes
        // four again: "… › c › d › e".
        pieces.erase(pieces.begin(), pieces.end() - (kMostShown - 1));
        pieces.insert(pieces.begin(), "…");
    }
    std::string label;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) label.append(" › ");
        label.append(pieces[i]);
    }
    return label;
}

} // namespace lumaro::PathLabel
