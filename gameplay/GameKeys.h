#pragma once
// Every key the game keeps in the key-value store, with its default, in one place.
namespace keys {
inline constexpr const char* CurLevel = "CurLevel";        // int, the level to play next; 1
inline constexpr const char* IsRate = "IsRate";            // int, 1 = rated or declined for good; 0
inline constexpr const char* IsVibrateOn = "IsVibrateOn";  // int, 1 = on; 1
inline constexpr const char* IsSFXOn = "IsSFXOn";          // int, 1 = on; 1
inline constexpr const char* IsMusicOn = "IsMusicOn";      // int, 1 = on; 1
}  // namespace keys
