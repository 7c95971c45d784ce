#pragma once
// One promoted game as read from the catalogue sheet, and the list that holds a catalogue.
// Records are shared: the full catalogue holds the very records of the small one, and tiles
// and panels point at the record they show (null: no game yet).
#include <memory>
#include <string>
#include <vector>

struct MoregameInfor {
    std::string GameName;        // shown upper-cased
    std::string IconLink;        // tile icon; ".png" appended when the text has none
    std::string GameLink;        // store page: APP_LINK + package name (the game's key)
    std::string FullLink;        // carried, unused
    std::string IconFullLink;    // full-screen picture and clip poster
    float TimeChangeSmall = 0;   // seconds a tile shows the icon
    float TimeChangeFull = 0;    // seconds the panel shows the picture
    std::string VideoSmallLink;  // tile clip (MP4), empty when none
    std::string VideoFullLink;   // full-screen clip (MP4), empty when none
};

using MoregameInforRef = std::shared_ptr<MoregameInfor>;

struct MoregameInfors {
    std::vector<MoregameInforRef> Moregames;
};
