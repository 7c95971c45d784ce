#pragma once
// Every key the ads manager keeps in the key-value store, with its default, in one place.
namespace adskeys {
inline constexpr const char* APIInfo = "APIInfo";                              // JSON of the record in force; "O"
inline constexpr const char* LastTimeRefocusShow = "LastTimeRefocusShow";      // ISO date-time; "O"
inline constexpr const char* LastTimeAfterLoadShow = "LastTimeAfterLoadShow";  // ISO date-time; "O"
inline constexpr const char* ResetClickAds = "ResetClickAds";                  // short date of the last reset; "aaa"
inline constexpr const char* CountClickBanner = "APIcountClickBanner";         // int, clicks today; 0
inline constexpr const char* CountClickInterstitial = "APIcountClickInterstitial";  // int; 0
inline constexpr const char* CountClickVideo = "APIcountClickVideo";                // int; 0
inline constexpr const char* IsRate = "IsRate";  // int, 1 = the store page was opened to rate; 0 (shared with the game)
}  // namespace adskeys
