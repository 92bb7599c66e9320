#include "LumaroCore/Records/LumaroState.h"

#include "LumaroCore/Common/Json.h"
#include "LumaroCore/Common/Lossy.h"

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

// Builds the tree of one part of a state file: everything but the value of its top-level "history",
// or that value alone. The whole text goes through the library's parser either way, so its syntax
// errors are the same, at the same byte.
class PartBuilder {
public:
    enum class Part { allButHistory, history };
    enum class Shape { absent, null, list, other };
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    PartBuilder(Json& root, Part part) : tree_(root), part_(part) {}

    // How many top-level "history" keys there were, and what the last one held.
    [[nodiscard]] int historyKeys() const { return historyKeys_; }
    [[nodiscard]] Shape historyShape() const { return shape_; }

    bool null() { return scalar(Shape::null, [&] { return tree_.null(); }); }
    bool boolean(bool v) { return scalar(Shape::other, [&] { return tree_.boolean(v); }); }
    bool number_integer(number_integer_t v) {
        return scalar(Shape::other, [&] { return tree_.number_integer(v); });
    }
    bool number_unsigned(number_unsigned_t v) {
        return scalar(Shape::other, [&] { return tree_.number_unsigned(v); });
    }
    bool number_float(number_float_t v, const string_t& text) {
        return scalar(Shape::other, [&] { return tree_.number_float(v, text); });
    }
    bool string(string_t& v) { return scalar(Shape::other, [&] { return tree_.string(v); }); }
    bool binary(binary_t& v) { return scalar(Shape::other, [&] { return tree_.binary(v); }); }
    bool start_object(std::size_t n) { return open(Shape::other, [&] { return tree_.start_object(n); }); }
    bool start_array(std::size_t n) { return open(Shape::list, [&] { return tree_.start_array(n); }); }
    bool end_object() { return close([&] { return tree_.end_object(); }); }
    bool end_array() { return close([&] { return tree_.end_array(); }); }
    bool key(string_t& k) {
        if (depth_ == 1 && k == "history") {
            ++historyKeys_;
            historyNext_ = true;
            return true;
        }
        return kept() ? tree_.key(k) : true;
    }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
        return tree_.parse_error(position, token, error);
    }

private:
    [[nodiscard]] bool kept() const { return inHistory_ == (part_ == Part::history); }
    void valueBegins(Shape shape) {
        if (!historyNext_) return;
        historyNext_ = false;
        inHistory_ = true;
        historyDepth_ = depth_;
        shape_ = shape;
    }
    template <class Build>
    bool scalar(Shape shape, Build build) {
        valueBegins(shape);
        const bool ok = kept() ? build() : true;
        if (inHistory_ && depth_ == historyDepth_) inHistory_ = false;
        return ok;
    }
    template <class Build>
    bool open(Shape shape, Build build) {
        valueBegins(shape);
        ++depth_;
        return kept() ? build() : true;
    }
    template <class Build>
    bool close(Build build) {
        const bool ok = kept() ? build() : true;
        --depth_;
        if (inHistory_ && depth_ == historyDepth_) inHistory_ = false;
        return ok;
    }

    nlohmann::detail::json_sax_dom_parser<Json> tree_;
    const Part part_;
    std::size_t depth_ = 0;
    std::size_t historyDepth_ = 0;
    bool historyNext_ = false;
    bool inHistory_ = false;
    int historyKeys_ = 0;
    Shape shape_ = Shape::absent;
};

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
    }
    return decodedTree(j);
}

StateReading LumaroState::readAllButHistory(std::string_view bytes) {
    if (bytes.empty()) return read(bytes);
    Json j;
    PartBuilder builder(j, PartBuilder::Part::allButHistory);
    try {
        Json::sax_parse(bytes, &builder);
    } catch (const Json::parse_error& error) {
        StateReading reading;
        reading.problem = syntaxProblem(error, bytes);
        return reading;
    }
    using Shape = PartBuilder::Shape;
    // Only a single list is worth leaving: anything else either is no history or spoils the file.
    if (builder.historyKeys() > 1 || builder.historyShape() == Shape::other) return read(bytes);
    StateReading reading = decodedTree(j);
    reading.historyLeft = reading.state && builder.historyShape() == Shape::list;
    return reading;
}

std::optional<HistoryReading> LumaroState::readHistory(std::string_view bytes) {
    Json j;
    PartBuilder builder(j, PartBuilder::Part::history);
    try {
        if (!Json::sax_parse(bytes, &builder)) return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (builder.historyKeys() != 1 || !j.is_array()) return std::nullopt;
    auto entries = Lossy<MoveRecord>::values(j);
    if (!entries) return std::nullopt;
    const std::size_t dropped = j.size() - entries->size();
    return HistoryReading{.entries = std::move(*entries), .dropped = dropped};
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
