// Household things. Each subject lists its parts; a level names the missing one with miss=.
#include "tools/Picture.h"

namespace levels {

// 0 handle (routes: "rim", from the rim's corner), 1 spoon, 2 steam
LEVEL_SUBJECT(cup) {
    // Any non-zero "c" gives teal; without it the cup is coral.
    const Rgb c = a.Int("c", 0) ? col::teal : col::coral;
    p.Fill(Ellipse({0, -170}, 230, 40), col::white);
    p.TubePart(Smooth({{150, 98}, {222, 92}, {250, 28}, {218, -32}, {138, -44}}), 22, c);
    // This other course for the handle starts at (160, 120), the very corner of the bowl, while
    // the drawn handle starts at (150, 98), inside the bowl's edge. It directly follows the
    // handle, before the spoon opens the next part.
    p.Route("rim", Smooth({{160, 120}, {232, 112}, {258, 36}, {222, -34}, {138, -48}}));
    // A part made of filled shapes is wrapped by hand and given its stroke in EndPart. The spoon
    // is 300 long and tilted 18 degrees, so its ends lie about 46 sideways and 142 up or down from
    // (-80, 90). Those are the two points below; move them with the spoon.
    p.BeginPart();
    p.Fill(RoundRect({-80, 90}, 26, 300, 13, 18), col::grey);
    p.EndPart({{-126, 232}, {-34, -52}});
    // Painted after the handle and spoon, so the bowl hides the handle's upper root and the
    // spoon's lower end.
    p.Fill(Join(Join({{-160, 120}, {160, 120}}, Quad({160, 120}, {160, -150}, {0, -150})),
                Quad({0, -150}, {-160, -150}, {-160, 120})),
           c);
    p.Fill(Ellipse({0, 120}, 160, 28), col::brown);
    // The left wisp is the part; the right one is a plain line and stays.
    p.LinePart(Smooth({{20, 190}, {-20, 240}, {30, 290}, {-10, 350}}), 8);
    p.Line(Smooth({{90, 180}, {60, 220}, {100, 260}, {70, 310}}), 8);
}

// 0 long hand, 1 short hand, 2 pendulum
LEVEL_SUBJECT(clock) {
    // Just the value 1 selects the wall clock; any other value gives the standing one.
    const bool wall = a.Int("v", 0) == 1;
    if (wall) p.Fill(RoundRect({0, -60}, 200, 520, 40), col::brown);
    p.Fill(Circle({0, 60}, 200), col::cream);
    p.Fill(Circle({0, 60}, 170), col::white, 5);
    // Twelve ticks, 30 degrees apart. Where h divides by 3 the tick is longer and thicker: h = 3
    // runs from radius 150 in to 125, h = 4 only to 140.
    for (int h = 0; h < 12; ++h)
        p.Line({P{0, 60} + Polar(h * 30, 150), P{0, 60} + Polar(h * 30, h % 3 ? 140 : 125)}, h % 3 ? 5 : 9);
    // The two hand angles are separate inputs in degrees, not worked out from one time, so a level
    // must choose a pair that reads as it wants.
    p.LinePart({{0, 60}, P{0, 60} + Polar(a.Num("m", 80), 135)}, 10);
    p.LinePart({{0, 60}, P{0, 60} + Polar(a.Num("h", -20), 85)}, 14);
    p.Dot({0, 60}, 14);
    // The pendulum exists in the wall variant only, so a level that takes away part 2 also needs
    // v=1. It hangs from y -150, just below the face's lowest point at 60 - 200 = -140.
    if (wall) {
        p.BeginPart();
        p.Line({{0, -150}, {0, -260}}, 8);
        p.Fill(Circle({0, -260}, 36), col::yellow);
        p.EndPart({{0, -150}, {0, -260}});
    } else {
        p.Fill(RoundRect({-120, -170}, 40, 70, 16, 20), col::dark);
        p.Fill(RoundRect({120, -170}, 40, 70, 16, -20), col::dark);
    }
}

// 0 handle, 1 spout, 2 steam
LEVEL_SUBJECT(teapot) {
    p.TubePart(Smooth({{150, 40}, {250, 60}, {260, -60}, {150, -110}}), 24, col::teal);
    p.TubePart(Smooth({{-150, -40}, {-230, -20}, {-280, 60}, {-320, 110}}), 28, col::teal);
    p.Fill(Ellipse({0, -30}, 170, 140), col::teal);
    p.Fill(Ellipse({0, 105}, 100, 22), col::white);
    p.Fill(Circle({0, 135}, 18), col::yellow);
    p.Fill(RoundRect({0, -180}, 220, 24, 12), col::white);
    // The steam starts 40 above the spout's mouth at (-320, 110) and touches nothing else.
    p.LinePart(Smooth({{-310, 150}, {-280, 210}, {-320, 260}, {-290, 330}}), 8);
}

// 0 handle
LEVEL_SUBJECT(pan) {
    const bool egg = a.Int("v", 0) == 1;
    // The handle begins at x 170, the pan's right edge: -60 + 230.
    p.TubePart({{170, 0}, {400, 0}}, 34, col::brown);
    p.Fill(Circle({-60, 0}, 230), col::dark);
    p.Fill(Circle({-60, 0}, 190), col::grey);
    if (egg) {
        // The first point is repeated at the end to close the curve.
        p.Fill(Smooth({{-150, 40}, {-80, 120}, {30, 80}, {40, -40}, {-60, -110}, {-170, -50}, {-150, 40}}), col::white);
        p.Fill(Circle({-70, 0}, 50), col::yellow);
    }
}

// 0 handle
LEVEL_SUBJECT(bucket) {
    const Rgb c = a.Int("c", 0) ? col::blue : col::yellow;
    // The arc's feet at (-170, 60) and (170, 60) fall inside the water ellipse, which is painted
    // later and hides them.
    p.LinePart(Arc({0, 60}, 170, 0, 180), 12);
    p.Fill({{-190, 60}, {190, 60}, {140, -260}, {-140, -260}}, c);
    p.Fill(Ellipse({0, 60}, 190, 30), col::sky);
    if (a.Int("v", 0)) p.Fill(Star({0, -100}, 60, 28, 5), col::white);
}

// 0 bow, 1 shaft, 2 teeth
LEVEL_SUBJECT(key) {
    p.Fill(Circle({-170, 0}, 90), col::yellow);
    // The hole is a disc in a fixed colour, not a cut-out, so nothing behind it shows through. The
    // hanger uses the same colour for its opening.
    p.Fill(Circle({-170, 0}, 35), Hex(0xFFF8EC));
    // Starts at x -80, the bow's right edge: -170 + 90.
    p.TubePart({{-80, 0}, {200, 0}}, 30, col::yellow);
    p.LinePart({{200, -16}, {200, -90}, {160, -90}, {160, -50}, {120, -50}, {120, -90}, {80, -90}, {80, -16}}, 10);
}

// 0 bridge, 1 left arm, 2 right arm
LEVEL_SUBJECT(glasses) {
    const Rgb c = a.Int("c", 0) ? col::coral : col::blue;
    // The bridge ends near x -42 and 42, inside the lenses, whose inner edges are at -20 and 20.
    // The lenses come later and cover both ends.
    p.LinePart(Arc({0, -10}, 45, 160, 20), 10);
    p.LinePart({{-262, 20}, {-300, 80}, {-300, 140}}, 10);
    p.LinePart({{262, 20}, {300, 80}, {300, 140}}, 10);
    p.Fill(Circle({-140, 0}, 120), col::sky, 12);
    p.Fill(Circle({140, 0}, 120), col::sky, 12);
    p.Line(Arc({-160, 20}, 70, 100, 160), 8, col::white);
    p.Line(Arc({120, 20}, 70, 100, 160), 8, col::white);
    (void)c;
}

// 0 flap
LEVEL_SUBJECT(envelope) {
    const bool heart = a.Int("v", 0) == 1;
    p.Fill(RoundRect({0, 0}, 480, 320, 16), col::white);
    p.Line({{-240, -160}, {-40, 20}}, 6);
    p.Line({{240, -160}, {40, 20}}, 6);
    // The flap starts 8 inside the envelope's corners at (-240, 160) and (240, 160), because those
    // are rounded.
    p.LinePart({{-232, 152}, {0, -40}, {232, 152}}, 9);
    // Heart or seal sits at the flap's tip and is outside the part, so it stays when the flap is
    // gone.
    if (heart)
        p.Fill(Join(Join(Arc({-18, -50}, 20, 0, 200), {{0, -100}}), Arc({18, -50}, 20, -20, 180)), col::red, 5);
    else
        p.Fill(Circle({0, -40}, 30), col::coral);
}

// 0 tip
LEVEL_SUBJECT(pencil) {
    const double rot = a.Num("tilt", 0);
    // The pencil is built lying flat in a picture of its own, so that the tilt can turn all of it
    // at once.
    Picture q;
    q.Fill(RoundRect({-220, 0}, 60, 70, 14), col::pink);
    // The pieces meet edge to edge along x: rubber -250 to -190, this band to -150, body to 210,
    // tip to 330. Changing one width means moving its neighbours.
    q.Fill(Rect({-170, 0}, 40, 70), col::grey);
    q.Fill(Rect({30, 0}, 360, 70), col::yellow);
    q.Line({{-150, 12}, {210, 12}}, 4);
    q.BeginPart();
    q.Fill({{210, 35}, {330, 0}, {210, -35}}, col::sand);
    // At x 290 the cone is 35 * 40 / 120, or about 12, wide on each side, so the lead fits its
    // slope.
    q.Fill({{290, 12}, {330, 0}, {290, -12}}, col::ink, 3);
    q.EndPart({{210, 35}, {330, 0}, {210, -35}});
    q.Transform(1, false, rot, {0, 0});
    // Shapes are added to the target, but the part strokes below replace its list, so a part drawn
    // straight into p before this would lose its stroke.
    p.shapes.insert(p.shapes.end(), q.shapes.begin(), q.shapes.end());
    p.partStrokes = q.partStrokes;
}

// 0..4 rungs
LEVEL_SUBJECT(ladder) {
    const int skip = a.Int("miss", 0);
    // Rungs go from the bottom up, at y -280, -140, 0, 140 and 280. The 140.0 keeps the sum a
    // double, since a computed int may not be narrowed inside braces.
    for (int i = 0; i < 5; ++i) p.TubePart({{-90, -280 + i * 140.0}, {90, -280 + i * 140.0}}, 18, col::brown);
    (void)skip;
    p.Tube({{-110, -360}, {-110, 360}}, 24, col::brown);
    p.Tube({{110, -360}, {110, 360}}, 24, col::brown);
}

// 0 right leg, 1 left leg, 2 top rail of the back (seen from the front)
LEVEL_SUBJECT(chair) {
    // The legs start at y -20, the seat's lower edge; the seat is painted last and covers the
    // joint.
    p.TubePart({{110, -20}, {110, -280}}, 20, col::brown);
    p.TubePart({{-110, -20}, {-110, -280}}, 20, col::brown);
    // Rails first so the posts cover their ends.
    p.Tube({{-100, 150}, {100, 150}}, 18, col::brown);
    p.TubePart({{-100, 290}, {100, 290}}, 24, col::brown);
    // The posts end under the seat so no cap shows where a leg is missing.
    p.Tube({{-110, 0}, {-110, 320}}, 24, col::brown);
    p.Tube({{110, 0}, {110, 320}}, 24, col::brown);
    p.Fill(RoundRect({0, 0}, 280, 40, 12), col::orange);
}

// 0 cord
LEVEL_SUBJECT(lamp) {
    // The cord runs from the base's right edge at x 100 to just inside the plug's top at y -295.
    // Base and plug come later and cover its ends.
    p.LinePart(Quad({100, -335}, {200, -400}, {290, -300}), 9);
    p.Fill(RoundRect({290, -320}, 40, 50, 8), col::white);
    p.Fill(RoundRect({0, -330}, 200, 40, 16), col::dark);
    p.Tube({{0, -310}, {0, 60}}, 20, col::grey);
    p.Fill({{-160, 60}, {160, 60}, {100, 280}, {-100, 280}}, col::yellow);
}

// 0 headband
LEVEL_SUBJECT(headphones) {
    const Rgb c = a.Int("c", 0) ? col::red : col::lilac;
    // Sweeps from 180 down to 0, over the top. Its ends at x -190 and 190 lie inside the ear cups,
    // which are painted over them.
    p.TubePart(Arc({0, 0}, 190, 180, 0), 26, c);
    p.Fill(RoundRect({-200, -40}, 80, 160, 36), c);
    p.Fill(RoundRect({200, -40}, 80, 160, 36), c);
    p.Fill(RoundRect({-235, -40}, 30, 110, 12), col::dark);
    p.Fill(RoundRect({235, -40}, 30, 110, 12), col::dark);
}

// 0 strap
LEVEL_SUBJECT(handbag) {
    // Up the left side, over the arc and down the right, starting and ending on the bag's top edge
    // at y 40.
    p.TubePart(Join(Join({{-110, 40}, {-110, 120}}, Arc({0, 120}, 110, 180, 0)), {{110, 40}}), 20, col::brown);
    p.Fill(RoundRect({0, -110}, 380, 300, 40), col::coral);
    p.Fill(RoundRect({0, 0}, 380, 80, 30), col::red);
    p.Fill(RoundRect({0, -30}, 50, 40, 10), col::yellow);
}

// 0 hook
LEVEL_SUBJECT(hanger) {
    // The arc starts at -90 degrees, which is (0, 100), just where the straight piece ends, then
    // turns 290 degrees through right, top and left.
    p.LinePart(Join({{0, 40}, {0, 100}}, Arc({0, 160}, 60, -90, 200)), 12);
    p.Fill({{0, 40}, {270, -130}, {-270, -130}}, col::teal, 12);
    p.Flat({{0, 10}, {210, -100}, {-210, -100}}, Hex(0xFFF8EC));
}

// 0 cable
LEVEL_SUBJECT(mouse) {
    // The cable runs from the mouse's nose to its plug, both in the picture.
    p.LinePart(Smooth({{0, 200}, {30, 330}, {170, 370}, {290, 260}, {300, 60}, {280, -90}}), 9);
    // The plug's top is at -140 + 50 = -90, where the cable ends.
    p.Fill(RoundRect({280, -140}, 56, 100, 12, 4), col::dark);
    p.Fill(RoundRect({281, -215}, 34, 50, 4, 4), col::grey, 6);
    p.Fill(Ellipse({0, 0}, 130, 200), col::grey);
    // Runs from the nose down to y 45, the middle of the curved buttons' edge: 60 / 4 + 30 / 2 +
    // 60 / 4.
    p.Line({{0, 200}, {0, 45}}, 6);
    // The buttons' edge meets the body's outline at both sides (half-width 124 at y 60).
    p.Line(Quad({-124, 60}, {0, 30}, {124, 60}), 6);
    p.Fill(RoundRect({0, 110}, 24, 50, 12), col::dark);
}

// 0 ribbon vertical, 1 ribbon horizontal, 2 bow loop
LEVEL_SUBJECT(present) {
    const Rgb box = a.Int("c", 0) ? col::teal : col::coral;
    p.Fill(RoundRect({0, -80}, 360, 320, 14), box);
    // Both ribbons span the box exactly: y 80 to -240 and x -180 to 180.
    p.TubePart({{0, 80}, {0, -240}}, 30, col::yellow);
    p.TubePart({{-180, -80}, {180, -80}}, 30, col::yellow);
    // The left loop is the part; its mirror image below stays.
    p.LinePart(Smooth({{0, 90}, {-80, 190}, {-150, 130}, {-60, 90}, {0, 90}}), 12);
    p.Line(Smooth({{0, 90}, {80, 190}, {150, 130}, {60, 90}, {0, 90}}), 12);
}

// 0 wick (the flame floats where it burns)
LEVEL_SUBJECT(candle) {
    const int n = a.Int("v", 0) == 1 ? 3 : 1;
    for (int i = 0; i < n; ++i) {
        // One candle stands at x 0 and is 380 high. Three stand at x -170, 0 and 170 with heights
        // 260, 310 and 360.
        const double x = n == 1 ? 0 : (i - 1) * 170.0, h = n == 1 ? 380 : 260 + i * 50.0;
        // Centring at -320 + h / 2 puts the foot at y -320 whatever the height.
        p.Fill(RoundRect({x, -320 + h / 2}, 110, h, 16), i == 1 ? col::lilac : col::pink);
        const P top{x, -320 + h};
        // n / 2 is 0 for one candle and 1 for three, so exactly one wick, the middle one, is a
        // part.
        if (i == n / 2)
            p.LinePart({top, top + P{0, 70}}, 8);
        else
            p.Line({top, top + P{0, 70}}, 8);
        // The flame begins 5 above the wick's end and is no part of it.
        p.Fill(Smooth({top + P{0, 75}, top + P{-34, 115}, top + P{0, 190}, top + P{34, 115}, top + P{0, 75}}),
               col::orange);
        p.Fill(Smooth({top + P{0, 90}, top + P{-14, 115}, top + P{0, 150}, top + P{14, 115}, top + P{0, 90}}),
               col::yellow, 0);
    }
}

// 0 candle
LEVEL_SUBJECT(cake) {
    p.Fill(Ellipse({0, -260}, 300, 40), col::white);
    p.Fill(RoundRect({0, -170}, 440, 160, 20), col::pink);
    p.Fill(RoundRect({0, -10}, 340, 160, 20), col::cream);
    p.Line(Wave({-150, 40}, {150, 40}, 14, 5), 8, col::coral);
    // The stick alone is the part; wick and flame stay in the air above it.
    p.TubePart({{0, 75}, {0, 215}}, 22, col::blue);
    p.Line({{0, 222}, {0, 240}}, 6);
    p.Fill(Smooth({{0, 245}, {-24, 275}, {0, 335}, {24, 275}, {0, 245}}), col::orange);
    for (int i = 0; i < 6; ++i) p.Dot({-150 + i * 60.0, -130}, 10, i % 2 ? col::teal : col::yellow);
}

// 0 brim
LEVEL_SUBJECT(tophat) {
    p.Fill(RoundRect({0, 80}, 260, 300, 20), col::dark);
    p.Fill(Rect({0, -20}, 260, 46), col::red);
    p.TubePart({{-230, -80}, {230, -80}}, 26, col::dark);
}

// 0 pole
LEVEL_SUBJECT(trafficlight) {
    // Starts at the box's lower edge: 120 - 230 = -110.
    p.TubePart({{0, -110}, {0, -440}}, 30, col::dark);
    p.Fill(RoundRect({0, 120}, 190, 460, 40), col::dark);
    p.Fill(Circle({0, 260}, 60), col::red);
    p.Fill(Circle({0, 120}, 60), col::yellow);
    p.Fill(Circle({0, -20}, 60), col::green);
}

// 0 filament
LEVEL_SUBJECT(bulb) {
    // The arc covers 280 degrees over the top; the two added points draw in the neck, which ends
    // at the socket's top at y -120.
    p.Fill(Join(Arc({0, 90}, 170, -50, 230), {{-70, -120}, {70, -120}}), col::yellow);
    p.Fill(RoundRect({0, -160}, 140, 80, 14), col::grey);
    p.Line({{-70, -150}, {70, -150}}, 6);
    p.LinePart({{-50, -110}, {-50, 40}, {-25, 90}, {0, 40}, {25, 90}, {50, 40}, {50, -110}}, 8);
}

// 0 handle
LEVEL_SUBJECT(magnifier) {
    // The handle starts about 156 from the centre, inside the 160 rim that is painted over it.
    p.TubePart({{110, -110}, {280, -280}}, 36, col::brown);
    p.Fill(Circle({0, 0}, 160), col::dark);
    p.Fill(Circle({0, 0}, 125), col::sky);
    p.Line(Arc({0, 0}, 90, 110, 170), 10, col::white);
}

// 0 handle, 1 cross string
LEVEL_SUBJECT(racket) {
    p.TubePart({{0, -80}, {0, -400}}, 34, col::coral);
    p.Fill(Ellipse({0, 120}, 150, 200), col::teal, 12);
    // String i sits at x = 50 * i, a fraction i / 3 of the head's half-width 150, hence i * i / 9.
    // For i = 2 the half-length is 0.745 * 190, about 142. Using 190, not 200, keeps the ends
    // inside the frame; 9.0 avoids integer division.
    for (int i = -2; i <= 2; ++i)
        p.Line({{i * 50.0, 120 + std::sqrt(1 - i * i / 9.0) * 190}, {i * 50.0, 120 - std::sqrt(1 - i * i / 9.0) * 190}},
               4);
    // The same reckoning sideways, with 50 * j out of 200 giving j / 4. The string at j = 1, y
    // 170, is left out because the part after the loop draws it.
    for (int j = -3; j <= 3; ++j)
        if (j != 1)
            p.Line({{-std::sqrt(1 - j * j / 16.0) * 145, 120 + j * 50.0},
                    {std::sqrt(1 - j * j / 16.0) * 145, 120 + j * 50.0}},
                   4);
    p.LinePart({{-std::sqrt(1 - 1 / 16.0) * 145, 170}, {std::sqrt(1 - 1 / 16.0) * 145, 170}}, 4);
}

// 0 left rope, 1 right rope
LEVEL_SUBJECT(swing) {
    p.Tube({{-300, -400}, {-250, 330}}, 24, col::brown);
    p.Tube({{300, -400}, {250, 330}}, 24, col::brown);
    p.Tube({{-280, 330}, {280, 330}}, 24, col::brown);
    // The ropes start inside the top bar and end at y -140, behind the seat, whose top is at -132.
    p.LinePart({{-110, 320}, {-110, -140}}, 9);
    p.LinePart({{110, 320}, {110, -140}}, 9);
    p.Fill(RoundRect({0, -150}, 280, 36, 10), col::coral);
}

// 0 left stick, 1 right stick
LEVEL_SUBJECT(drum) {
    p.TubePart({{-60, 170}, {-250, 340}}, 16, col::sand);
    p.TubePart({{60, 170}, {250, 340}}, 16, col::sand);
    // Joins the front half of the top ellipse to that of the bottom one, walked back the other
    // way. The skin, painted last, closes the top and covers the cord's ends.
    p.Fill(Join(ArcXY({0, 100}, 230, 60, 180, 360), ArcXY({0, -200}, 230, 60, 0, -180)), col::red);
    p.Line({{-230, 90}, {-120, -250}, {0, 40}, {120, -250}, {230, 90}}, 6);
    p.Fill(Ellipse({0, 100}, 230, 60), col::white);
}

// 0 post
LEVEL_SUBJECT(mailbox) {
    // The grass shows where the post stands, so its length is plain.
    p.Line({{-220, -400}, {220, -400}}, 12, col::leaf);
    p.TubePart({{0, -40}, {0, -400}}, 34, col::brown);
    p.Fill(Join({{-170, -40}, {170, -40}, {170, 120}}, Arc({0, 120}, 170, 0, 180)), col::blue);
    // The flag is wrapped as a part too, after the post. Its stroke is the pole alone, without the
    // pennant.
    p.BeginPart();
    p.Line({{120, 40}, {120, 260}}, 10);
    p.Fill({{120, 260}, {200, 230}, {120, 200}}, col::red);
    p.EndPart({{120, 40}, {120, 260}});
    p.Fill(RoundRect({-40, 50}, 160, 24, 10), col::dark);
}

// 0 shaft, 1 tassel
LEVEL_SUBJECT(umbrella) {
    const Rgb c = a.Int("c", 0) ? col::teal : col::red;
    Path top = Arc({0, 60}, 260, 0, 180);
    // Four scallops, 130 wide each, fill the canopy's 520. The first starts at (-260, 60), where
    // the dome ends, and each later one where the last stopped.
    for (int i = 0; i < 4; ++i) top = Join(top, Arc({-195 + i * 130.0, 60}, 65, 180, 360));
    p.Fill(top, c);
    p.Line({{0, 320}, {0, 360}}, 10);
    // The hook's arc begins at (0, -230), the end of the straight shaft, and turns left
    // underneath.
    p.LinePart(Join({{0, 60}, {0, -230}}, Arc({-60, -230}, 60, 0, -180)), 14);
}

// 0 right arm, 1 left arm
LEVEL_SUBJECT(trophy) {
    p.LinePart(Smooth({{140, 230}, {260, 220}, {250, 100}, {120, 60}}), 14);
    p.LinePart(Smooth({{-140, 230}, {-260, 220}, {-250, 100}, {-120, 60}}), 14);
    p.Fill(Join({{-160, 260}, {160, 260}}, Quad({160, 260}, {150, -20}, {0, -30})), col::yellow);
    p.Fill(Join({{0, -30}}, Quad({0, -30}, {-150, -20}, {-160, 260})), col::yellow);
    // Fills the space between the bowl's foot at y -30 and the base's top at y -190.
    p.Fill(Rect({0, -110}, 50, 160), col::yellow);
    p.Fill(RoundRect({0, -220}, 240, 60, 12), col::brown);
    p.Fill(Star({0, 140}, 55, 24, 5), col::white, 5);
}

// 0 left leg, 1 right leg
LEVEL_SUBJECT(table) {
    // The legs start inside the tabletop, which spans y -42 to 2 and is painted over them.
    p.TubePart({{-200, -40}, {-220, -330}}, 22, col::brown);
    p.TubePart({{200, -40}, {220, -330}}, 22, col::brown);
    p.Fill(RoundRect({0, -20}, 520, 44, 14), col::orange);
    p.Fill(Join({{-60, 5}, {60, 5}}, {{40, 160}, {-40, 160}}), col::sky);
    p.Line(Smooth({{0, 160}, {-30, 230}, {20, 260}}), 7, col::green);
    p.Fill(Ellipse({-30, 240}, 40, 22, 30), col::leaf);
}

}  // namespace levels
