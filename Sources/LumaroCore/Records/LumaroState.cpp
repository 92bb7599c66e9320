#include "LumaroCore/Records/LumaroState.h"

#include "LumaroCore/Common/Json.h"
#include "LumaroCore/Common/JsonSkim.h"
#include "LumaroCore/Common/Lossy.h"

#include <array>
#include <utility>

namespace lumaro {

LumaroState LumaroState::fresh(const std::string& home) {
    LumaroState state;
    state.settings = LumaroSettings::defaults(home);
    state.routes = Route::builtIns(state.settings);
    return state;
}

std::string LumaroState::encoded() const {
    const std::string text = Json(*this).dump(-1, ' ', false, Json::error_handler_t::replace);
    // The state file writes "/" as "\/", as JSON allows. Every "/" of the text is inside a string.
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        if (c == '/') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::optional<LumaroState> LumaroState::decoded(std::string_view bytes) {
    const Json j = Json::parse(bytes, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return JsonValue::as<LumaroState>(j);
}

namespace {

// The elements of the list under `key` that the state left out.
std::size_t leftOut(const Json& j, std::string_view key, std::size_t kept) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_array()) return 0;
    return it->size() > kept ? it->size() - kept : 0;
}

// The library's messages begin with a bracketed code that tells a person nothing.
std::string plainMessage(std::string_view what) {
    if (what.starts_with('[')) {
        if (const auto end = what.find("] "); end != std::string_view::npos) what.remove_prefix(end + 2);
    }
    return std::string(what);
}

// Reads a list one element at a time, as Lossy does: each element is built as a tree, read and let go
// before the next, so the list never stands in memory as one large tree.
template <class T>
class EntryByEntry {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    std::vector<T> read;   // the elements that read as a T, in their order
    std::size_t count = 0; // every element of the list

    // The text was one list, and it has ended.
    [[nodiscard]] bool whole() const { return listEnded_; }

    bool null() {
        return scalar([&](Builder& b) { return b.null(); });
    }
    bool boolean(bool v) {
        return scalar([&](Builder& b) { return b.boolean(v); });
    }
    bool number_integer(number_integer_t v) {
        return scalar([&](Builder& b) { return b.number_integer(v); });
    }
    bool number_unsigned(number_unsigned_t v) {
        return scalar([&](Builder& b) { return b.number_unsigned(v); });
    }
    bool number_float(number_float_t v, const string_t& text) {
        return scalar([&](Builder& b) { return b.number_float(v, text); });
    }
    bool string(string_t& v) {
        return scalar([&](Builder& b) { return b.string(v); });
    }
    bool binary(binary_t& v) {
        return scalar([&](Builder& b) { return b.binary(v); });
    }
    bool start_object(std::size_t n) {
        return open([&](Builder& b) { return b.start_object(n); });
    }
    bool start_array(std::size_t n) {
        if (depth_ == 0 && !listEnded_) {
            depth_ = 1;
            return true;
        }
        return open([&](Builder& b) { return b.start_array(n); });
    }
    bool end_object() {
        return close([&](Builder& b) { return b.end_object(); });
    }
    bool end_array() {
        if (depth_ == 1) {
            depth_ = 0;
            listEnded_ = true;
            return true;
        }
        return close([&](Builder& b) { return b.end_array(); });
    }
    bool key(string_t& k) { return builder_ && builder_->key(k); }
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception&) {
        return false;
    }

private:
    using Builder = nlohmann::detail::json_sax_dom_parser<Json>;

    bool begin() {
        if (depth_ != 1) return false; // the text is no list
        if (!builder_) builder_.emplace(element_, false);
        return true;
    }
    void finish() {
        ++count;
        if (auto lossy = element_.get<Lossy<T>>(); lossy.value) read.push_back(std::move(*lossy.value));
        builder_.reset();
        element_ = nullptr;
    }
    template <class Event>
    bool scalar(Event event) {
        if (depth_ == 1) {
            if (!begin() || !event(*builder_)) return false;
            finish();
            return true;
        }
        return builder_ && event(*builder_);
    }
    template <class Event>
    bool open(Event event) {
        if (depth_ == 1 && !begin()) return false;
        if (!builder_ || !event(*builder_)) return false;
        ++depth_;
        return true;
    }
    template <class Event>
    bool close(Event event) {
        if (!builder_ || !event(*builder_)) return false;
        if (--depth_ == 1) finish();
        return true;
    }

    Json element_;
    std::optional<Builder> builder_;
    std::size_t depth_ = 0;
    bool listEnded_ = false;
};

// The elements of the list `text` that read as a T, and how many did not; nothing if it is no list.
template <class T>
std::optional<std::pair<std::vector<T>, std::size_t>> readEntries(std::string_view text) {
    EntryByEntry<T> entries;
    try {
        if (!Json::sax_parse(text, &entries) || !entries.whole()) return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const std::size_t dropped = entries.count - entries.read.size();
    return std::pair{std::move(entries.read), dropped};
}

std::string syntaxProblem(const Json::parse_error& error, std::string_view bytes) {
    return error.byte >= bytes.size() ? "it ends too soon, after " + std::to_string(bytes.size()) + " bytes"
                                      : "it is not JSON (at byte " + std::to_string(error.byte) + ")";
}

StateReading decodedTree(const Json& j) {
    StateReading reading;
    try {
        reading.state = j.get<LumaroState>();
    } catch (const std::exception& error) {
        reading.problem = "it does not hold a saved state (" + plainMessage(error.what()) + ")";
        return reading;
    }
    reading.droppedRoutes = leftOut(j, "routes", reading.state->routes.size());
    reading.droppedHistory = leftOut(j, "history", reading.state->history.size());
    reading.droppedHeld = reading.state->held.empty() ? leftOut(j, "held", 0) : 0;
    return reading;
}

} // namespace

StateReading LumaroState::read(std::string_view bytes) {
    StateReading reading;
    if (bytes.empty()) {
        reading.problem = "it is empty";
        return reading;
    }
    Json j;
    try {
        j = Json::parse(bytes);
    } catch (const Json::parse_error& error) {
        reading.problem = syntaxProblem(error, bytes);
        return reading;
    } catch (const Json::out_of_range&) {
        // JSON to the letter, a number past any double, but nothing we ever wrote.
        reading.problem = "it holds a number too large to read";
        return reading;
    }
    return decodedTree(j);
}

StateReading LumaroState::readAllButHistory(std::string_view bytes) {
    // Only lists that are surely whole are read apart (the routes entry by entry, the history later);
    // the parser reads anything else as part of the rest.
    const auto lists = JsonSkim::topLevelLists(bytes, {"history", "routes"});
    const std::optional<JsonSkim::Span>& history = lists[0];
    const std::optional<JsonSkim::Span>& routes = lists[1];
    if (!history && !routes) return read(bytes);
    std::string rest;
    rest.reserve(bytes.size());
    std::size_t at = 0;
    std::array<std::optional<JsonSkim::Span>, 2> inOrder{history, routes};
    if (history && routes && routes->offset < history->offset) std::swap(inOrder[0], inOrder[1]);
    for (const auto& list : inOrder) {
        if (!list) continue;
        rest.append(bytes.substr(at, list->offset - at)).append("[]");
        at = list->offset + list->length;
    }
    rest.append(bytes.substr(at));
    StateReading reading = read(rest);
    if (!reading.state) return reading;
    if (routes) {
        auto entries = readEntries<Route>(bytes.substr(routes->offset, routes->length));
        if (!entries) return read(bytes);
        reading.state->routes = std::move(entries->first);
        reading.droppedRoutes = entries->second;
    }
    reading.historyLeft = history;
    return reading;
}

std::optional<HistoryReading> LumaroState::readHistory(std::string_view list) {
    auto entries = readEntries<MoveRecord>(list);
    if (!entries) return std::nullopt;
    return HistoryReading{.entries = std::move(entries->first), .dropped = entries->second};
}

void to_json(nlohmann::json& j, const LumaroState& s) {
    j = Json::object();
    j["schema"] = s.schema;
    j["settings"] = s.settings;
    j["routes"] = s.routes;
    j["history"] = s.history;
    j["held"] = s.held;
    j["welcomed"] = s.welcomed;
    if (s.resume) j["resume"] = *s.resume;
}

namespace {

// A missing list is empty; anything but a list makes the file unusable.
template <class T>
std::vector<T> lossyList(const Json& j, std::string_view key) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return {};
    auto values = Lossy<T>::values(*it);
    if (!values) throw DecodeError("\"" + std::string(key) + "\" is not a list");
    return std::move(*values);
}

} // namespace

void from_json(const nlohmann::json& j, LumaroState& s) {
    if (!j.is_object()) throw DecodeError("expected an object");
    s.schema = jsonOptional<std::int64_t>(j, "schema").value_or(1);
    s.settings = jsonRequire<LumaroSettings>(j, "settings");
    s.routes = lossyList<Route>(j, "routes");
    s.history = lossyList<MoveRecord>(j, "history");
    s.held.clear();
    // One number that is not a file number (negative, fractional, text) spoils the whole set.
    if (const auto held = jsonField<Json>(j, "held")) {
        if (const auto numbers = JsonValue::arrayOf<std::uint64_t>(*held))
            s.held.insert(numbers->begin(), numbers->end());
    }
    s.welcomed = jsonField<bool>(j, "welcomed").value_or(false);
    s.resume = jsonField<WatchResume>(j, "resume");
}

} // namespace lumaro
