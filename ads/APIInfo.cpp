/*
 * Converts the ad configuration record to JSON text and back, and strips carriage returns from
 * texts. Reading parses the text under size and depth limits, then a Reader over the parsed object
 * fills a default-constructed record member by member, adding problems to the caller's warning
 * list. Text that is not an object costs the whole record, a bad member only itself. The keys are
 * literals in both ToJson and FromJson, so a new field has to be added to both with the same
 * spelling.
 */
#include "ads/APIInfo.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "platform/core/FloatText.h"
#include "platform/core/Json.h"

using nlohmann::json;

namespace {

// A remote record is a few hundred bytes; anything near this is not one.
constexpr platform::JsonLimits kRecordLimits{.maxBytes = 64 * 1024, .maxDepth = 8};
// Inclusive: a list of 64 entries is read, one of 65 is refused whole.
constexpr size_t kMaxListEntries = 64;
constexpr size_t kMaxTextBytes = 1024;

// Floats are written with their shortest decimal form (0.5, 0.3), not as the double they widen to.
double ShortFloat(float f) {
    // JSON has no NaN or infinity and nlohmann would write null for them, so zero keeps the member
    // a number.
    if (!std::isfinite(f)) return 0.0;
    return platform::ShortDouble(f);
}

using ordered = nlohmann::ordered_json;

// An empty vector gives [], so the member is still written. The type goes out as the stored
// integer, whatever its value.
ordered CallsJson(const std::vector<AdNetworkCall>& calls) {
    ordered a = ordered::array();
    for (auto& c : calls) {
        ordered e = ordered::object();
        e["type"] = c.type;
        e["numShow"] = c.numShow;
        a.push_back(std::move(e));
    }
    return a;
}

// Reads members into a record, keeping the default of each member that is absent or bad.
struct Reader {
    // A reference to the parsed value, which must outlive the Reader. Both places that build one
    // check first that it is an object.
    const json& j;
    std::vector<std::string>* warnings;

    void Bad(const char* key, const char* want) {
        if (warnings) warnings->push_back(std::string(key) + ": not " + want + "; default kept");
    }
    // Null means absent, which the readers below pass over without a warning. A member holding
    // JSON null is present, so it goes on to the kind checks.
    const json* Member(const char* key) {
        auto it = j.find(key);
        return it == j.end() ? nullptr : &*it;
    }
    void Bool(const char* key, bool& out) {
        if (const json* v = Member(key)) {
            if (v->is_boolean())
                out = v->get<bool>();
            else
                Bad(key, "true or false");
        }
    }
    void Int(const char* key, int& out, int lo = INT_MIN, int hi = INT_MAX) {
        if (const json* v = Member(key)) {
            if (auto i = platform::JsonInt(*v, lo, hi))
                out = *i;
            else
                Bad(key, "a whole number in range");
        }
    }
    void Float(const char* key, float& out) {
        if (const json* v = Member(key)) {
            // The bounds sit just inside the largest float, about 3.4028e38, so the narrowing cast
            // cannot go out of range, which would be undefined.
            if (auto d = platform::JsonNumber(*v, -3.4e38, 3.4e38))
                out = static_cast<float>(*d);
            else
                Bad(key, "a number in range");
        }
    }
    void String(const char* key, std::string& out) {
        if (const json* v = Member(key)) {
            // The kind test must come first: get_ref throws on anything but a string. It measures
            // the text in bytes without copying it.
            if (v->is_string() && v->get_ref<const std::string&>().size() <= kMaxTextBytes)
                out = v->get<std::string>();
            else
                Bad(key, "a short text");
        }
    }
    // All or nothing: entries gather in a local list that replaces `out` only at the end, so [1,
    // 0, "x"] leaves the default and not [1, 0].
    void Types(const char* key, std::vector<int>& out) {
        const json* v = Member(key);
        if (!v) return;
        if (!v->is_array() || v->size() > kMaxListEntries) return Bad(key, "a short array");
        std::vector<int> list;
        for (auto& e : *v) {
            auto i = platform::JsonInt(e, INT_MIN, INT_MAX);
            if (!i) return Bad(key, "an array of whole numbers");
            list.push_back(*i);
        }
        out = std::move(list);
    }
    // Strict about shape, lenient about contents: an entry that is not an object refuses the whole
    // list, while a bad or absent member inside an object stays 0. So [{"type": 1}] gives one call
    // with type 1 and numShow 0.
    void Calls(const char* key, std::vector<AdNetworkCall>& out) {
        const json* v = Member(key);
        if (!v) return;
        if (!v->is_array() || v->size() > kMaxListEntries) return Bad(key, "a short array");
        std::vector<AdNetworkCall> list;
        for (auto& e : *v) {
            if (!e.is_object()) return Bad(key, "an array of objects");
            AdNetworkCall c;
            Reader inner{e, warnings};
            inner.Int("type", c.type);
            inner.Int("numShow", c.numShow);
            list.push_back(c);
        }
        out = std::move(list);
    }
};

}  // namespace

std::string APIInfo::ToJson() const {
    // Plain nlohmann json sorts members by name; the ordered kind keeps the order of the
    // assignments below, so moving a line changes the text.
    ordered j = ordered::object();
    j["IsUseAdmob"] = IsUseAdmob;
    j["bannerType"] = bannerType;
    j["ID_APP"] = ID_APP;
    j["ID_BANNER"] = ID_BANNER;
    j["ID_FULL"] = ID_FULL;
    j["ID_REWARD"] = ID_REWARD;
    j["IsUseUnityAds"] = IsUseUnityAds;
    j["UNITY_ID"] = UNITY_ID;
    j["UNITY_BANNER_ID"] = UNITY_BANNER_ID;
    j["UNITY_FULL_ID"] = UNITY_FULL_ID;
    j["UNITY_REWARD_ID"] = UNITY_REWARD_ID;
    j["IsUseFacebookAds"] = IsUseFacebookAds;
    j["FB_ID_BANNER"] = FB_ID_BANNER;
    j["FB_ID_FULL"] = FB_ID_FULL;
    j["FB_ID_REWARD"] = FB_ID_REWARD;
    j["IsUseWaterFall"] = IsUseWaterFall;
    j["AdNetworkCalls"] = AdNetworkCalls;
    j["AdNetworkCallNumsFull"] = CallsJson(AdNetworkCallNumsFull);
    j["AdNetworkCallNumsVideo"] = CallsJson(AdNetworkCallNumsVideo);
    j["IsRefocusShowAds"] = IsRefocusShowAds;
    j["timeBetweenRefocusShow"] = timeBetweenRefocusShow;
    j["IsAfterLoadShowFull"] = IsAfterLoadShowFull;
    j["timeBetweenAfterLoadShowFull"] = timeBetweenAfterLoadShowFull;
    j["timeInterstitial"] = timeInterstitial;
    j["maxClickBanner"] = maxClickBanner;
    j["maxClickFull"] = maxClickFull;
    j["maxClickVideo"] = maxClickVideo;
    j["ChanceShowAdsRefocus"] = ShortFloat(ChanceShowAdsRefocus);
    j["ChanceShowAdsAfterLoad"] = ShortFloat(ChanceShowAdsAfterLoad);
    j["ChanceShowAdsFull"] = ShortFloat(ChanceShowAdsFull);
    j["MoreGameId"] = MoreGameId;
    j["MoreGameGridId"] = MoreGameGridId;
    j["IsFirstTimeOpenShow"] = IsFirstTimeOpenShow;
    j["IsUseUnityBanner"] = IsUseUnityBanner;
    // Indent -1 puts everything on one line. The default handler throws on a string that is not
    // valid UTF-8; this one writes U+FFFD for the bad bytes.
    return j.dump(-1, ' ', false, ordered::error_handler_t::replace);
}

// Members with other names are ignored, and {} gives a record of pure defaults. `error` is written
// only on failure; `warnings` is added to and not cleared first.
std::optional<APIInfo> APIInfo::FromJson(const std::string& text, std::string* error,
                                         std::vector<std::string>* warnings) {
    platform::JsonResult r = platform::ParseJson(text, kRecordLimits);
    if (!r || !r.value.is_object()) {
        if (error) *error = r ? "not a JSON object" : r.error;
        return std::nullopt;
    }
    APIInfo a;
    Reader in{r.value, warnings};
    in.Bool("IsUseAdmob", a.IsUseAdmob);
    in.Int("bannerType", a.bannerType);
    in.String("ID_APP", a.ID_APP);
    in.String("ID_BANNER", a.ID_BANNER);
    in.String("ID_FULL", a.ID_FULL);
    in.String("ID_REWARD", a.ID_REWARD);
    in.Bool("IsUseUnityAds", a.IsUseUnityAds);
    in.String("UNITY_ID", a.UNITY_ID);
    in.String("UNITY_BANNER_ID", a.UNITY_BANNER_ID);
    in.String("UNITY_FULL_ID", a.UNITY_FULL_ID);
    in.String("UNITY_REWARD_ID", a.UNITY_REWARD_ID);
    in.Bool("IsUseFacebookAds", a.IsUseFacebookAds);
    in.String("FB_ID_BANNER", a.FB_ID_BANNER);
    in.String("FB_ID_FULL", a.FB_ID_FULL);
    in.String("FB_ID_REWARD", a.FB_ID_REWARD);
    in.Bool("IsUseWaterFall", a.IsUseWaterFall);
    in.Types("AdNetworkCalls", a.AdNetworkCalls);
    in.Calls("AdNetworkCallNumsFull", a.AdNetworkCallNumsFull);
    in.Calls("AdNetworkCallNumsVideo", a.AdNetworkCallNumsVideo);
    in.Bool("IsRefocusShowAds", a.IsRefocusShowAds);
    in.Int("timeBetweenRefocusShow", a.timeBetweenRefocusShow);
    in.Bool("IsAfterLoadShowFull", a.IsAfterLoadShowFull);
    in.Int("timeBetweenAfterLoadShowFull", a.timeBetweenAfterLoadShowFull);
    in.Int("timeInterstitial", a.timeInterstitial);
    in.Int("maxClickBanner", a.maxClickBanner);
    in.Int("maxClickFull", a.maxClickFull);
    in.Int("maxClickVideo", a.maxClickVideo);
    in.Float("ChanceShowAdsRefocus", a.ChanceShowAdsRefocus);
    in.Float("ChanceShowAdsAfterLoad", a.ChanceShowAdsAfterLoad);
    in.Float("ChanceShowAdsFull", a.ChanceShowAdsFull);
    in.String("MoreGameId", a.MoreGameId);
    in.String("MoreGameGridId", a.MoreGameGridId);
    in.Bool("IsFirstTimeOpenShow", a.IsFirstTimeOpenShow);
    in.Bool("IsUseUnityBanner", a.IsUseUnityBanner);
    return a;
}

// The null test comes before the conversion because building a std::string from a null pointer is
// undefined.
std::string MyAPIExtention::CheckCorrect(const char* input) { return input ? CheckCorrect(std::string(input)) : ""; }

std::string MyAPIExtention::CheckCorrect(const std::string& input) {
    std::string out;
    out.reserve(input.size());
    for (char c : input)
        if (c != '\r') out += c;
    return out;
}
