#pragma once
// Floats as the shortest decimal text that reads back as the same float ("2.5", "0.1"), for
// logs and the files the game writes. Formatted by fmt, so it needs no float std::to_chars
// (which some standard libraries lack).
#include <string>

namespace platform {

// "2.5", "0.1", "inf", "nan".
std::string FloatText(float f);
// The double nearest that shortest text, so a JSON writer prints 0.1 instead of the widened
// 0.10000000149011612. Non-finite values come back unchanged.
double ShortDouble(float f);

}  // namespace platform
