/*
 * Compares matchers and converts them to and from their saved JSON form. Both directions use the
 * same table of case names, so writing and reading agree on them. Reading rebuilds the value
 * through Matcher's factories, which leave the fields a case doesn't use at their defaults.
 */
#include "LumaroCore/Records/Matcher.h"

#include "LumaroCore/Common/CaseCoding.h"
#include "LumaroCore/Common/Json.h"
#include "LumaroCore/Common/Text.h"

namespace lumaro {

bool Matcher::operator==(const Matcher& other) const {
    // For a case without a payload, the text is empty and the kind is `other` on both sides, so
    // the case alone decides.
    return case_ == other.case_ && kind_ == other.kind_ && Text::canonicallyEqual(text_, other.text_);
}

} // namespace lumaro

namespace {

using lumaro::Matcher;
using Case = Matcher::Case;

// These names go into saved routes: after a rename, entries written under the old name would no
// longer match.
constexpr lumaro::CaseNames<Case, 8> kNames{{
    {Case::host, "host"},
    {Case::ext, "ext"},
    {Case::kind, "kind"},
    {Case::screenshot, "screenshot"},
    {Case::installedApp, "installedApp"},
    {Case::sequence, "sequence"},
    {Case::duplicate, "duplicate"},
    {Case::unpackedArchive, "unpackedArchive"},
}};

} // namespace

Matcher nlohmann::adl_serializer<Matcher>::from_json(const nlohmann::json& j) {
    const auto [which, payload] = lumaro::decodeCase(j, kNames);
    switch (which) {
    case Case::host:
        return Matcher::host(lumaro::jsonRequire<std::string>(payload, "_0"));
    case Case::ext:
        return Matcher::ext(lumaro::jsonRequire<std::string>(payload, "_0"));
    case Case::kind:
        return Matcher::kind(lumaro::jsonRequire<lumaro::FileKind>(payload, "_0"));
    case Case::screenshot:
        return Matcher::screenshot();
    case Case::installedApp:
        return Matcher::installedApp();
    case Case::sequence:
        return Matcher::sequence(lumaro::jsonRequire<lumaro::FileKind>(payload, "_0"));
    case Case::duplicate:
        return Matcher::duplicate();
    case Case::unpackedArchive:
        return Matcher::unpackedArchive();
    }
    // Without this throw, a value outside the listed cases would run off the end without returning
    // a Matcher.
    throw lumaro::DecodeError("unknown matcher");
}

void nlohmann::adl_serializer<Matcher>::to_json(nlohmann::json& j, const Matcher& matcher) {
    lumaro::Json payload = lumaro::Json::object();
    switch (matcher.which()) {
    case Case::host:
    case Case::ext:
        payload["_0"] = matcher.text();
        break;
    case Case::kind:
    case Case::sequence:
        payload["_0"] = matcher.fileKind();
        break;
    case Case::screenshot:
    case Case::installedApp:
    case Case::duplicate:
    case Case::unpackedArchive:
        break;
    }
    // The inner braces pair a string with a value, which nlohmann reads as one object member:
    // `duplicate` becomes {"duplicate": {}}.
    j = lumaro::Json{{std::string(lumaro::caseName(matcher.which(), kNames)), std::move(payload)}};
}
