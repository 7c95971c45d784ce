/*
 * Pins the JSON form of APIInfo both ways: the exact text ToJson writes, and what FromJson makes
 * of good, partial and malformed input. Reading is lenient for a single member, where a bad value
 * costs a warning and leaves the default, but a text that is refused as a whole gives no record
 * and an error message. The last tests cover the banner number's mapping and the removal of
 * carriage returns.
 */
#include <gtest/gtest.h>

#include "ads/APIInfo.h"

namespace {

TEST(APIInfoJson, DefaultRecordTextIsCompactInDeclarationOrder) {
    APIInfo a;
    // The length is checked by itself because the expected text below takes the id from the record
    // and would match any value.
    EXPECT_EQ(a.MoreGameId.size(), 44u);
    // One exact comparison fixes names, order, defaults and the lack of spaces, so a new member
    // must be added here too.
    EXPECT_EQ(
        a.ToJson(),
        "{\"IsUseAdmob\":false,\"bannerType\":0,\"ID_APP\":\"\",\"ID_BANNER\":\"\",\"ID_FULL\":\"\",\"ID_REWARD\":"
        "\"\",\"IsUseUnityAds\":false,\"UNITY_ID\":\"\",\"UNITY_BANNER_ID\":\"\",\"UNITY_FULL_ID\":\"\","
        "\"UNITY_REWARD_ID\":\"\",\"IsUseFacebookAds\":false,\"FB_ID_BANNER\":\"\",\"FB_ID_FULL\":\"\","
        "\"FB_ID_REWARD\":\"\",\"IsUseWaterFall\":true,\"AdNetworkCalls\":[],\"AdNetworkCallNumsFull\":[],"
        "\"AdNetworkCallNumsVideo\":[],\"IsRefocusShowAds\":true,\"timeBetweenRefocusShow\":5,"
        "\"IsAfterLoadShowFull\":true,\"timeBetweenAfterLoadShowFull\":5,\"timeInterstitial\":20,"
        "\"maxClickBanner\":3,\"maxClickFull\":3,\"maxClickVideo\":3,\"ChanceShowAdsRefocus\":0.5,"
        "\"ChanceShowAdsAfterLoad\":0.5,\"ChanceShowAdsFull\":0.5,\"MoreGameId\":\"" +
            a.MoreGameId + "\",\"MoreGameGridId\":\"0\",\"IsFirstTimeOpenShow\":true,\"IsUseUnityBanner\":true}");
}

TEST(APIInfoJson, ListsAndFloatsAsWritten) {
    APIInfo a;
    a.AdNetworkCalls = {1, 0};
    a.AdNetworkCallNumsFull = {{0, 2}, {1, 1}};
    // 0.3f widened to double is about 0.300000012, so the text must be the shortest one that still
    // reads back as the same float.
    a.ChanceShowAdsFull = 0.3f;
    const std::string text = a.ToJson();
    EXPECT_NE(text.find("\"AdNetworkCalls\":[1,0]"), std::string::npos);
    EXPECT_NE(text.find("\"AdNetworkCallNumsFull\":[{\"type\":0,\"numShow\":2},{\"type\":1,\"numShow\":1}]"),
              std::string::npos);
    EXPECT_NE(text.find("\"ChanceShowAdsFull\":0.3,"), std::string::npos);
    auto back = APIInfo::FromJson(text);
    // ASSERT rather than EXPECT, because the next line dereferences the result.
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, a);
}

TEST(APIInfoJson, ReadingKeepsDefaultsForMissingBadAndUnknownMembers) {
    struct Case {
        const char* text;
        int timeInterstitial;
        int maxClickFull;
        size_t warnings;
    };
    // Members not known to the record pass without a warning. A quoted 7, 1e300 and 2.5 are
    // refused as integers, one warning each, while 9.0 is whole and reads as 9. 4294967296 is 2 to
    // the power 32 and would wrap to 0 in 32 bits, so it must leave the default 20. Negative
    // numbers and 0 are taken as they are: reading checks the type, not the sense.
    const Case cases[] = {
        {R"({"timeInterstitial":7})", 7, 3, 0},
        {R"({"timeInterstitial":7,"whatever":[1,2],"Version":3})", 7, 3, 0},
        {R"({"timeInterstitial":"7","maxClickFull":1})", 20, 1, 1},
        {R"({"timeInterstitial":1e300,"maxClickFull":2.5})", 20, 3, 2},
        {R"({"timeInterstitial":4294967296})", 20, 3, 1},
        {R"({"timeInterstitial":-5,"maxClickFull":0})", -5, 0, 0},
        {R"({"timeInterstitial":9.0,"IsUseAdmob":1})", 9, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> warnings;
        auto a = APIInfo::FromJson(c.text, nullptr, &warnings);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->timeInterstitial, c.timeInterstitial);
        EXPECT_EQ(a->maxClickFull, c.maxClickFull);
        // The last row gives the number 1 for this bool, which must count as a bad value and not
        // as true.
        EXPECT_FALSE(a->IsUseAdmob);
        EXPECT_TRUE(a->IsUseWaterFall);
        EXPECT_EQ(warnings.size(), c.warnings);
    }
}

TEST(APIInfoJson, BadListsKeepTheirDefaultAndFbEntriesAreRead) {
    // The full-screen list holds numbers where objects are wanted and stays empty, while the two
    // good lists beside it are still read.
    auto a = APIInfo::FromJson(R"({"AdNetworkCalls":[2,1],"AdNetworkCallNumsVideo":[{"type":2,"numShow":1}],
                                   "AdNetworkCallNumsFull":[1,2]})");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->AdNetworkCalls, (std::vector<int>{2, 1}));
    ASSERT_EQ(a->AdNetworkCallNumsVideo.size(), 1u);
    EXPECT_EQ(a->AdNetworkCallNumsVideo[0].Type(), AdNetworkType::FB);
    EXPECT_TRUE(a->AdNetworkCallNumsFull.empty());
}

TEST(APIInfoJson, TextsThatAreNotRecordsGiveNone) {
    // Besides empty, cut-off and non-object texts, this holds an empty object behind 100000
    // spaces, which must be refused although its syntax is valid, and arrays nested 50 deep.
    for (const std::string& text :
         std::vector<std::string>{"", "O", "{", "[1,2]", "\"x\"", std::string(100000, ' ') + "{}",
                                  std::string(50, '[') + std::string(50, ']')}) {
        // Cut to 20 characters, since one of the texts is over 100000 long.
        SCOPED_TRACE(text.substr(0, 20));
        std::string error;
        EXPECT_FALSE(APIInfo::FromJson(text, &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(APIInfoJson, BannerTypeOtherThanZeroOrOneIsAdaptive) {
    // The -1 row shows that numbers below the known range become adaptive as well, not just those
    // above it.
    for (auto [stored, want] : {std::pair{0, BannerType::Banner},
                                {1, BannerType::SmartBanner},
                                {2, BannerType::Adaptive},
                                {5, BannerType::Adaptive},
                                {-1, BannerType::Adaptive}}) {
        auto a = APIInfo::FromJson("{\"bannerType\":" + std::to_string(stored) + "}");
        ASSERT_TRUE(a);
        EXPECT_EQ(a->Banner(), want) << stored;
    }
}

TEST(CheckCorrect, RemovesEveryCarriageReturn) {
    EXPECT_EQ(MyAPIExtention::CheckCorrect(static_cast<const char*>(nullptr)), "");
    // The line feed stays, while the returns inside the quoted value and at the very end go too:
    // the text is filtered without regard to JSON syntax.
    EXPECT_EQ(MyAPIExtention::CheckCorrect(std::string("{\"a\":1,\r\n\"b\":\"x\r\"}\r")), "{\"a\":1,\n\"b\":\"x\"}");
    EXPECT_EQ(MyAPIExtention::CheckCorrect(std::string("plain")), "plain");
}

}  // namespace
