/*
 * Decides when a route may be offered automatic mode, names it for display, supplies the built-in
 * routes and converts routes to and from JSON. addMissingBuiltIns makes a fresh set with builtIns
 * and keeps those whose matcher the list lacks. The JSON functions belong to the library's
 * serializer for Route, so lists of routes and documents that hold them use the same form.
 */
#include "LumaroCore/Records/Route.h"

#include "LumaroCore/Common/Json.h"
#include "LumaroCore/Records/LumaroSettings.h"

#include <algorithm>

namespace lumaro {

bool Route::readyForAuto() const {
    // The counters are not weighed against each other: 5 uses with no correction qualify, 50 uses
    // with one correction do not.
    return mode == RouteMode::ask && !target.isTrash() && uses >= 5 && corrections == 0;
}

std::string Route::matchLabel() const {
    // The text is completed here, not stored: an ext matcher with the text "pdf" gives ".pdf
    // files", while a host is shown as it is.
    switch (matcher.which()) {
    case Matcher::Case::host:
        return matcher.text();
    case Matcher::Case::ext:
        return "." + matcher.text() + " files";
    case Matcher::Case::kind:
        return "Any " + std::string(matcher.fileKind().noun());
    case Matcher::Case::sequence:
        return "Each new numbered folder's " + std::string(matcher.fileKind().noun());
    case Matcher::Case::screenshot:
        return "Screenshots";
    case Matcher::Case::installedApp:
        return "Installers for apps you have";
    case Matcher::Case::duplicate:
        return "Duplicate downloads";
    case Matcher::Case::unpackedArchive:
        return "Archives already unpacked";
    }
    return {};
}

std::vector<Route> Route::builtIns(const LumaroSettings& settings) {
    const std::pair<Matcher, Target> rules[] = {
        {Matcher::screenshot(), Target::monthly(settings.screenshotFolder)},
        {Matcher::installedApp(), Target::trash()},
        {Matcher::duplicate(), Target::trash()},
        {Matcher::unpackedArchive(), Target::trash()},
    };
    std::vector<Route> routes;
    for (const auto& [matcher, target] : rules) {
        // The id is random, so two calls never give the same routes; compare built-ins by matcher.
        routes.push_back({.id = Uuid::random(),
                          .matcher = matcher,
                          .target = target,
                          .mode = RouteMode::ask,
                          .uses = 0,
                          .corrections = 0,
                          // Whole seconds, as the state file keeps them, so a fresh state reads back
                          // as it was made.
                          .createdAt = std::chrono::floor<std::chrono::seconds>(now()),
                          .lastUsedAt = std::nullopt,
                          .builtIn = true});
    }
    return routes;
}

void Route::addMissingBuiltIns(std::vector<Route>& routes, const LumaroSettings& settings) {
    for (Route& builtIn : builtIns(settings)) {
        // The mode plays no part, so a built-in that was switched off is not added again. One that
        // was removed from the list comes back the next time this runs.
        const bool present = std::any_of(routes.begin(), routes.end(), [&](const Route& route) {
            return route.matcher == builtIn.matcher;
        });
        if (!present) routes.push_back(std::move(builtIn));
    }
}

} // namespace lumaro

namespace {

// A required value read through its own decoder, so that the reason it cannot be read (such as a
// matcher naming two cases) reaches the caller.
template <class T>
T decodeRequired(const lumaro::Json& j, std::string_view key) {
    const auto it = j.find(key);
    // A null counts as missing, so the matcher and target decoders never see one.
    if (it == j.end() || it->is_null()) throw lumaro::DecodeError("missing \"" + std::string(key) + "\"");
    return it->template get<T>();
}

} // namespace

lumaro::Route nlohmann::adl_serializer<lumaro::Route>::from_json(const nlohmann::json& j) {
    using namespace lumaro;
    if (!j.is_object()) throw DecodeError("expected a route object");
    // Braced initializers run in the order written, so when several keys are bad, the first in
    // this order is the one reported.
    return Route{
        .id = jsonRequire<Uuid>(j, "id"),
        .matcher = decodeRequired<Matcher>(j, "matcher"),
        .target = decodeRequired<Target>(j, "target"),
        .mode = jsonRequire<RouteMode>(j, "mode"),
        .uses = jsonRequire<std::int64_t>(j, "uses"),
        .corrections = jsonRequire<std::int64_t>(j, "corrections"),
        .createdAt = jsonRequire<Date>(j, "createdAt"),
        .lastUsedAt = jsonOptional<Date>(j, "lastUsedAt"),
        .builtIn = jsonRequire<bool>(j, "builtIn"),
    };
}

void nlohmann::adl_serializer<lumaro::Route>::to_json(nlohmann::json& j, const lumaro::Route& route) {
    using namespace lumaro;
    j = Json{{"id", route.id},
             {"matcher", route.matcher},
             {"target", route.target},
             {"mode", route.mode},
             {"uses", route.uses},
             {"corrections", route.corrections},
             {"createdAt", dateJson(route.createdAt)},
             {"builtIn", route.builtIn}};
    // Without a last use the key is left out, which from_json reads back as absent.
    if (route.lastUsedAt) j["lastUsedAt"] = dateJson(*route.lastUsedAt);
}
