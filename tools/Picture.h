#pragma once
// A level picture as a list of flat shapes in design pixels (origin at the play area's centre,
// y up), drawn in order with ink outlines. Some shapes belong to numbered parts; the level
// source names one part as missing: its shapes appear only in the solved picture and its
// centre line is the solution stroke.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "tools/Geometry.h"

namespace levels {

struct Rgb {
    double r = 1, g = 1, b = 1;
};
Rgb Hex(uint32_t rgb);

// The palette of the pictures.
namespace col {
extern const Rgb ink, white, coral, teal, yellow, green, blue, pink, lilac, orange, sky, brown, grey, cream, red, leaf,
    sand, dark;
}

struct Shape {
    Path pts;
    bool closed = true;
    bool filled = true;
    Rgb fill;
    Rgb line = col::ink;
    double width = 7;  // outline or line width, design pixels; 0 for none
    int part = -1;     // -1: always drawn
};

// Settings of a level line: "subject key=value ...".
struct Params {
    std::map<std::string, std::string> values;
    double Num(const std::string& key, double def) const;
    int Int(const std::string& key, int def) const { return static_cast<int>(Num(key, def)); }
    bool Has(const std::string& key) const { return values.count(key) != 0; }
};

class Picture {
public:
    std::vector<Shape> shapes;
    std::vector<Path> partStrokes;  // centre line of each part, in part order
    // Other ways a player may fairly draw a part (another start, another route), by part and
    // name; a level source names the ones its target must take (routes=a,b).
    std::map<int, std::map<std::string, Path>> partRoutes;

    // Closed filled shape with an ink outline.
    void Fill(const Path& p, Rgb fill, double width = 7);
    // Closed filled shape without an outline.
    void Flat(const Path& p, Rgb fill);
    // Open ink line.
    void Line(const Path& p, double width = 7, Rgb colour = col::ink);
    // A thick outlined band along `p` (handles, stems, strings that have a body).
    void Tube(const Path& p, double width, Rgb fill);
    void Dot(P c, double r, Rgb colour = col::ink);

    // Everything drawn between BeginPart and EndPart forms a part whose stroke is `stroke`.
    int BeginPart();
    void EndPart(const Path& stroke);
    // A part that is just an ink line.
    int LinePart(const Path& p, double width = 8);
    int TubePart(const Path& p, double width, Rgb fill);
    // Another route for the part last ended.
    void Route(const std::string& name, const Path& p);

    // Swaps the fill colours for another scheme of the palette (1, 2), so a subject can come
    // back looking plainly different. Ink and white stay.
    void Recolour(int scheme);

    // Applies a similarity (scale, mirror in x, rotation, shift) to every point.
    void Transform(double scale, bool mirror, double rotDeg, P shift);

private:
    int curPart_ = -1;
};

using SubjectFn = std::function<void(Picture&, const Params&)>;
// The registry of subjects by name.
std::map<std::string, SubjectFn>& Subjects();
struct SubjectRegistrar {
    SubjectRegistrar(const char* name, SubjectFn fn) { Subjects()[name] = std::move(fn); }
};
#define LEVEL_SUBJECT(name)                                    \
    static void Subject_##name(Picture& p, const Params& a);   \
    static SubjectRegistrar reg_##name(#name, Subject_##name); \
    static void Subject_##name([[maybe_unused]] Picture& p, [[maybe_unused]] const Params& a)

}  // namespace levels
