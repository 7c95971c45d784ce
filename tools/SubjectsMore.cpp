// Food, tools, clothes, machines, places and more creatures. Each subject lists its parts; a
// level names the missing one. The missing part starts at the body it belongs to, so the
// puzzle shows plainly where it is gone from.
#include <cmath>

#include "tools/Picture.h"

namespace levels {

// 0 stem, 1 ridge
LEVEL_SUBJECT(banana) {
    // The outer edge is the lower part of a circle, from about (-336, 122) to (336, 122), with its
    // lowest point at 300 - 380 = -80.
    const Path outer = Arc({0, 300}, 380, 208, 332);
    // Runs from right to left, against the outer edge, so that the joined outline goes round once
    // without crossing itself. Its lowest point is 0, which makes the fruit 80 thick in the
    // middle.
    const Path inner = Arc({0, 330}, 330, 326, 214);
    p.Fill(Join(outer, inner), col::yellow);
    // Tip and stem take their places from the two ends of the outer edge, so they follow if that
    // arc changes.
    p.Fill(Circle(outer.front(), 14), col::brown, 5);
    p.TubePart(Smooth({outer.back(), {355, 150}, {350, 230}}), 22, col::leaf);
    // At the bottom the ridge reaches 318 - 356 = -38, about halfway between the outer and inner
    // edges.
    p.LinePart(Arc({0, 318}, 356, 232, 308), 6);
}

// 0 stem, 1 leaf
LEVEL_SUBJECT(pear) {
    // The first point comes again at the end to close the curve.
    p.Fill(Smooth({{0, 170},
                   {-70, 120},
                   {-80, 20},
                   {-170, -120},
                   {-120, -260},
                   {0, -290},
                   {120, -260},
                   {170, -120},
                   {80, 20},
                   {70, 120},
                   {0, 170}}),
           col::leaf);
    p.Fill(Ellipse({-60, -150}, 24, 40, 20), col::white, 0);
    // Starts 5 below the pear's top and is painted over the fruit, so the join is covered by the
    // stem itself.
    p.TubePart(Smooth({{0, 165}, {10, 240}, {40, 330}}), 14, col::brown);
    p.BeginPart();
    // Out along the upper edge to (210, 270) and back along the lower one. The same path is filled
    // and given as the part's stroke, so the two cannot drift apart.
    const Path leaf = Join(Quad({18, 230}, {110, 330}, {210, 270}), Quad({210, 270}, {110, 200}, {18, 230}));
    p.Fill(leaf, col::green);
    p.EndPart(leaf);
}

// 0 stem (routes: "above", from the top of the leaves), 1 leaf crown
LEVEL_SUBJECT(strawberry) {
    p.Fill(Smooth({{0, -280},
                   {-150, -120},
                   {-200, 60},
                   {-120, 150},
                   {0, 140},
                   {120, 150},
                   {200, 60},
                   {150, -120},
                   {0, -280}}),
           col::red);
    for (P q : {P{-80, 40}, P{0, 60}, P{80, 40}, P{-110, -40}, P{-30, -30}, P{50, -40}, P{110, -60}, P{-60, -130},
                P{20, -130}, P{-10, -210}})
        p.Fill(Ellipse(q, 8, 13), col::yellow, 3);
    // The stem starts at (0, 168), the middle point of the leaf crown drawn further down.
    p.TubePart(Smooth({{0, 168}, {-3, 235}, {14, 290}}), 16, col::green);
    // This course starts at y 205 instead, close to the height of the two middle leaf tips at 212,
    // so that the part begins above the leaves and not between them.
    p.Route("above", Smooth({{0, 205}, {-2, 250}, {14, 295}}));
    p.LinePart(
        {{-170, 120}, {-115, 200}, {-60, 150}, {-32, 212}, {0, 168}, {32, 212}, {60, 150}, {115, 200}, {170, 120}}, 9);
    // LinePart is given no colour in these subjects, so the colour is set on the last shape
    // afterwards. This has to come right after the LinePart, or another shape would be recoloured.
    p.shapes.back().line = col::green;
}

// 0 leaves, 1 a ring
LEVEL_SUBJECT(carrot) {
    p.Fill(Join({{-80, 200}, {80, 200}}, {{0, -320}}), col::orange);
    // One frond, the left one, is the part; the other two are plain lines and stay.
    p.LinePart(Smooth({{0, 205}, {-40, 290}, {-110, 360}}), 12);
    p.shapes.back().line = col::green;
    p.Line(Smooth({{0, 205}, {20, 300}, {10, 390}}), 12, col::green);
    p.Line(Smooth({{0, 205}, {70, 280}, {140, 330}}), 12, col::green);
    // The topmost of three ring marks is the part; the others show what the pattern is.
    p.LinePart({{-60, 80}, {-10, 70}}, 7);
    p.Line({{30, -20}, {50, -26}}, 7);
    p.Line({{-35, -120}, {5, -130}}, 7);
}

// 0 rind
LEVEL_SUBJECT(watermelon) {
    p.Fill(Join(Arc({0, 60}, 300, 180, 360), {}), col::red);
    for (P q :
         {P{-150, -20}, P{-60, -60}, P{40, -40}, P{130, -30}, P{-90, -150}, P{10, -140}, P{90, -130}, P{-20, -210}})
        p.Fill(Ellipse(q, 10, 16), col::ink, 0);
    // With radius 318 and width 30 the rind covers 303 to 333, just outside the flesh at 300.
    p.LinePart(Arc({0, 60}, 318, 180, 360), 30);
    p.shapes.back().line = col::green;
    // A plain edge on the flesh, outside the part, so the slice keeps a clear outline without its
    // rind.
    p.Line(Arc({0, 60}, 300, 180, 360), 6);
}

// 0 stem
LEVEL_SUBJECT(grapes) {
    // Rows hold 4, 3, 2 and 1 grapes, and subtracting (3 - row) / 2.0 centres each. Row 0 sits at
    // x -165, -55, 55 and 165, row 1 at -110, 0 and 110. Plain integer division would shift the
    // even rows sideways. Radius 60 at a spacing of 110 makes neighbours overlap.
    for (int row = 0; row < 4; ++row)
        for (int i = 0; i <= 3 - row; ++i)
            p.Fill(Circle({(i - (3 - row) / 2.0) * 110, 120.0 - row * 100}, 60), col::lilac);
    p.TubePart(Smooth({{0, 180}, {-10, 260}, {40, 340}}), 16, col::brown);
    p.Fill(Join(Quad({-5, 250}, {-120, 330}, {-200, 250}), Quad({-200, 250}, {-100, 200}, {-5, 250})), col::green);
}

// 0 crown of leaves (routes: "five", a crown of five points)
LEVEL_SUBJECT(pineapple) {
    p.Fill(Ellipse({0, -120}, 170, 230), col::yellow);
    for (int row = -3; row <= 3; ++row)
        for (int k = -2; k <= 2; ++k) {
            // Odd rows move half a step, 30, to the right. For negative odd rows the remainder is
            // -1, which still counts as true.
            const P q{k * 60.0 + (row % 2 ? 30 : 0), -120 + row * 60.0};
            // Keeps marks whose centre lies in an ellipse of 150 by 205, smaller than the 170 by
            // 230 fruit, so their arms do not stick out. In row 3 the centres are 180 above the
            // middle, which leaves just those at x -30 and 30.
            if ((q.x * q.x) / (150.0 * 150) + ((q.y + 120) * (q.y + 120)) / (205.0 * 205) < 1)
                p.Line({q + P{-14, 10}, q, q + P{14, 10}}, 6, col::orange);
        }
    // The collar the crown grows from: it shows where the crown stands and how wide it is.
    p.BeginPart();
    // The crown is open at the bottom, from (-45, 112) to (45, 112). Both feet fall under the
    // collar.
    const Path crown{{-45, 112}, {-90, 215}, {-28, 172}, {0, 285}, {28, 172}, {90, 215}, {45, 112}};
    p.Fill(crown, col::green);
    p.EndPart(crown);
    // Has the same two feet as the crown above, but dips at x 0 where that one has its highest
    // tip.
    p.Route("five",
            {{-45, 112}, {-85, 200}, {-42, 170}, {-22, 250}, {0, 185}, {22, 250}, {42, 170}, {85, 200}, {45, 112}});
    // Painted last and outside the part, so it covers the crown's feet and stays to mark their
    // place.
    p.Fill(Ellipse({0, 108}, 62, 18), col::leaf, 6);
}

// 0 snow cap edge
LEVEL_SUBJECT(mountain) {
    p.Fill({{-330, -260}, {-20, 300}, {330, -260}}, col::dark);
    p.Fill({{-200, -260}, {150, 100}, {330, -260}}, col::grey);
    p.BeginPart();
    // The edge starts at (-130, 100), a point on the left slope: at y 100 the slope has come 360 /
    // 560 of the way up, which is x -131.
    const Path edge{{-130, 100}, {-80, 60}, {-40, 110}, {20, 50}, {60, 100}, {95, 60}};
    // The white cap and its jagged edge both belong to the part, yet the stroke given to EndPart
    // is the edge alone.
    p.Fill(Join({{-20, 300}}, edge), col::white, 0);
    p.Line(edge, 8);
    p.EndPart(edge);
    // The slopes are drawn again because the white cap, which has no outline, was painted over
    // them.
    p.Line({{-330, -260}, {-20, 300}, {330, -260}}, 8);
    p.Fill(Circle({230, 260}, 60), col::yellow);
}

// 0 trunk, 1 frond
LEVEL_SUBJECT(palmtree) {
    p.Fill(Join(Arc({0, -420}, 300, 30, 150), {}), col::sand);
    // The foot is at y -270, the level of the sand's flat base, and the sand is painted first, so
    // the trunk stands in front of it.
    p.TubePart(Smooth({{-20, -270}, {0, -100}, {60, 80}, {110, 220}}), 36, col::brown);
    const P top{110, 230};
    // Three fixed leaves. Each goes from the trunk's top out to a tip 260 away and back by a
    // different bend, so the leaf has some width.
    for (double ang : {150.0, 30.0, 200.0})
        p.Fill(Join(Quad(top, top + Polar(ang + 20, 150) + P{0, 60}, top + Polar(ang, 260)),
                    Quad(top + Polar(ang, 260), top + Polar(ang - 15, 120), top)),
               col::green);
    p.BeginPart();
    const Path frond = Quad(top, top + P{-30, 200}, top + P{-150, 180});
    // Two strokes on one path make a coloured band with an ink edge: 22 of ink under 10 of green
    // leaves (22 - 10) / 2 = 6 on either side. Ink must come first. Both lie inside the part, so
    // they vanish together.
    p.Line(frond, 22, col::ink);
    p.Line(frond, 10, col::green);
    p.EndPart(frond);
    // The coconuts come last and hide where trunk and leaves meet; they are no part.
    p.Fill(Circle(top + P{-20, -20}, 24), col::brown);
    p.Fill(Circle(top + P{20, -30}, 24), col::brown);
}

// 0 lower rail, 1 upper rail
LEVEL_SUBJECT(fence) {
    p.Fill(Rect({0, -250}, 700, 60), col::leaf, 0);
    // Pickets stand at x -240 to 240 in steps of 120 and are 80 wide, which leaves gaps of 40.
    for (int i = 0; i < 5; ++i) {
        const double x = -240 + i * 120.0;
        p.Fill({{x - 40, -240}, {x + 40, -240}, {x + 40, 120}, {x, 170}, {x - 40, 120}}, col::cream);
    }
    // The order of this list puts the lower rail first, as the part list above has it. The rails
    // come after the pickets and lie across them.
    for (double y : {-150.0, 50.0}) {
        p.BeginPart();
        p.Fill(Rect({0, y}, 620, 44), col::brown);
        p.EndPart({{-300, y}, {300, y}});
    }
}

// 0..3 tines
LEVEL_SUBJECT(fork) {
    p.Fill(Join(Join({{-110, 150}, {110, 150}}, Quad({110, 150}, {110, 40}, {20, 0})),
                Quad({-20, 0}, {-110, 40}, {-110, 150})),
           col::grey);
    p.Tube({{0, 0}, {0, -400}}, 44, col::grey);
    // Tines stand at x -90, -30, 30 and 90, from the head's top edge at y 150. Counting from the
    // left, tine i is the one a level names by that number.
    for (int i = 0; i < 4; ++i) p.TubePart({{-90 + i * 60.0, 150}, {-90 + i * 60.0, 400}}, 16, col::grey);
}

// 0 teeth
LEVEL_SUBJECT(saw) {
    p.Fill({{-320, 40}, {200, 120}, {200, -60}, {-320, -60}}, col::grey);
    p.Fill(RoundRect({270, 30}, 140, 200, 50), col::red);
    // The grip's opening is a patch of fixed colour painted on the handle, not a real hole.
    p.Fill(RoundRect({275, 30}, 60, 110, 28), Hex(0xFFF8EC));
    Path teeth;
    // Fourteen points, 40 apart, run from x -320 to -320 + 13 * 40 = 200, the blade's full length.
    // Even points lie on the blade's lower edge at y -60, odd ones are tooth tips at -100. A
    // longer blade needs more points.
    for (int i = 0; i <= 13; ++i) teeth.push_back({-320 + i * 40.0, i % 2 ? -100.0 : -60.0});
    p.LinePart(teeth, 8);
}

// 0 handle
LEVEL_SUBJECT(hammer) {
    p.TubePart({{0, 170}, {0, -380}}, 50, col::brown);
    // The head follows the handle, so it covers the handle's top end.
    p.Fill(RoundRect({0, 240}, 360, 120, 20), col::dark);
    // The claw's two inner points have x -180, the head's left edge: 360 / 2.
    p.Fill(Join(Quad({-180, 290}, {-260, 300}, {-290, 360}), {{-180, 190}}), col::dark);
}

// 0 handle
LEVEL_SUBJECT(shovel) {
    p.Fill(Join(Join({{-110, -40}, {110, -40}}, Quad({110, -40}, {110, -260}, {0, -350})),
                Quad({0, -350}, {-110, -260}, {-110, -40})),
           col::grey);
    // Runs from just above the blade's top edge to just under the grip, which is painted after it.
    p.TubePart({{0, -30}, {0, 330}}, 30, col::brown);
    p.Fill(RoundRect({0, 360}, 150, 40, 18), col::red);
}

// 0 handle
LEVEL_SUBJECT(paintbrush) {
    p.Fill(Join(Quad({-60, 200}, {-80, 320}, {0, 420}), Quad({0, 420}, {80, 320}, {60, 200})), col::red);
    // The metal band spans y 115 to 205 and covers the open base of the bristles at y 200.
    p.Fill(Rect({0, 160}, 130, 90), col::grey);
    p.TubePart(Smooth({{0, 110}, {0, -100}, {-10, -380}}), 44, col::yellow);
}

// 0 handle arc
LEVEL_SUBJECT(basket) {
    // Ends at (-230, -20) and (230, -20), on the level of the basket's rim, and the basket is
    // painted over them.
    p.TubePart(Arc({0, -20}, 230, 180, 0), 22, col::brown);
    p.Fill(Join(Join({{-280, -20}, {280, -20}}, {{220, -300}}), {{-220, -300}}), col::sand);
    // Steps of 100 at the top and 80 at the bottom make the staves lean in with the sides.
    for (int i = -2; i <= 2; ++i) p.Line({{i * 100.0, -20}, {i * 80.0, -300}}, 5);
    // The bands follow the taper: at y -110 the basket is 280 - 60 * 90 / 280, about 261, wide on
    // each side, and at y -200 about 241.
    p.Line({{-260, -110}, {260, -110}}, 5);
    p.Line({{-240, -200}, {240, -200}}, 5);
    p.Fill(Circle({-60, 20}, 70), col::red);
    p.Fill(Circle({70, 10}, 65), col::leaf);
}

// 0 cord (routes: "close", hugging the base)
LEVEL_SUBJECT(telephone) {
    p.Fill(RoundRect({0, -150}, 360, 220, 40), col::red);
    p.Fill(Circle({0, -150}, 70), col::white);
    p.Dot({0, -150}, 16);
    p.Fill(RoundRect({0, 30}, 420, 80, 40), col::red);
    p.Fill(RoundRect({-190, 10}, 90, 110, 30), col::red);
    p.Fill(RoundRect({190, 10}, 90, 110, 30), col::red);
    // A plug under the handset and a socket under the base: both ends of the cord show.
    p.Fill(RoundRect({-205, -55}, 26, 22, 8), col::dark, 5);
    // The socket's lower edge is at -268 - 11 = -279, where the cord ends. The plug's is at -55 -
    // 11 = -66, where it starts. Moving either one means moving the ends of the cord and of its
    // route.
    p.Fill(RoundRect({-20, -268}, 30, 22, 8), col::dark, 5);
    p.LinePart(Smooth({{-205, -66}, {-270, -120}, {-285, -230}, {-225, -320}, {-100, -330}, {-20, -279}}), 8);
    // Same two ends, but it bends out to about x -235 instead of -285, nearer to the base's side
    // at x -180.
    p.Route("close", Smooth({{-205, -66}, {-235, -150}, {-225, -270}, {-130, -305}, {-20, -279}}));
}

// 0 antenna (left), 1 antenna (right)
LEVEL_SUBJECT(television) {
    p.Fill(RoundRect({0, -60}, 520, 400, 40), col::brown);
    p.Fill(RoundRect({-40, -60}, 360, 300, 30), col::sky);
    p.Fill(Circle({200, 20}, 24), col::yellow);
    p.Fill(Circle({200, -80}, 24), col::yellow);
    p.Fill(Rect({-160, -280}, 40, 40), col::dark);
    p.Fill(Rect({160, -280}, 40, 40), col::dark);
    // The half disc rests on the cabinet's top at y 140. Both antennas start about 41 from its
    // centre, inside its radius of 50, and are drawn over it.
    p.Fill(Join(Arc({0, 140}, 50, 0, 180), {}), col::dark);
    p.LinePart({{-10, 180}, {-150, 400}}, 9);
    p.LinePart({{10, 180}, {170, 390}}, 9);
}

// 0 strap
LEVEL_SUBJECT(camera) {
    // The strap's ends at x -230 and 230 lie within the body, which is painted later and covers
    // them.
    p.LinePart(Smooth({{-230, 80}, {-180, 280}, {0, 340}, {180, 280}, {230, 80}}), 14);
    p.Fill(RoundRect({0, -40}, 520, 330, 40), col::dark);
    p.Fill(RoundRect({-130, 150}, 120, 60, 14), col::dark);
    p.Fill(Circle({20, -50}, 120), col::grey);
    p.Fill(Circle({20, -50}, 70), col::sky);
    p.Fill(Circle({190, 60}, 26), col::yellow);
}

// 0 cable
LEVEL_SUBJECT(plug) {
    p.Fill(RoundRect({0, 150}, 200, 200, 40), col::white);
    // The prongs start at y 250, the top of the charger: 150 + 100.
    p.Tube({{-50, 250}, {-50, 360}}, 20, col::grey);
    p.Tube({{50, 250}, {50, 360}}, 20, col::grey);
    // The cable runs from the charger to the phone it charges, both in the picture.
    p.TubePart(Smooth({{0, 50}, {0, -100}, {-150, -200}, {-60, -330}, {200, -350}}), 24, col::dark);
    // Shares the start under the charger and also ends at x 200, the phone's left edge, but goes
    // down without the wide loop to the left.
    p.Route("direct", Smooth({{0, 50}, {-30, -150}, {-20, -300}, {200, -360}}));
    // Painted after the cable, so the phone covers its end.
    p.Fill(RoundRect({250, -330}, 100, 180, 18), col::dark);
    p.Fill(RoundRect({250, -322}, 76, 136, 8), col::sky, 5);
}

// 0 clapper rope
LEVEL_SUBJECT(bell) {
    // The rope hangs from the clapper's lowest point: -200 - 40 = -240.
    p.TubePart(Smooth({{0, -240}, {20, -320}, {-20, -400}}), 14, col::brown);
    // Goes over the dome from right to left, down the left flare, across the open mouth and up the
    // right flare to (110, 180), where the dome began.
    p.Fill(Join(Join(Arc({0, 180}, 110, 0, 180), Quad({-110, 180}, {-120, -50}, {-230, -170})),
                Join({{230, -170}}, Quad({230, -170}, {120, -50}, {110, 180}))),
           col::yellow);
    // Comes after the bell, so the clapper shows in front of the mouth. It is outside the part and
    // stays when its rope is gone.
    p.Fill(Circle({0, -200}, 40), col::orange);
    p.Fill(Circle({0, 310}, 30), col::orange);
}

// 0 visor
LEVEL_SUBJECT(cap) {
    p.Fill(Join(Arc({0, -40}, 230, 0, 180), {}), col::coral);
    p.Line({{0, 190}, {0, -40}}, 6);
    p.Fill(Circle({0, 195}, 20), col::coral);
    p.BeginPart();
    // The first curve is the visor's upper edge, the second its lower edge on the way back.
    const Path visor = Join(Quad({200, -40}, {320, -40}, {390, -110}), Quad({390, -110}, {300, -90}, {200, -90}));
    p.Fill(visor, col::coral);
    // The stroke is the upper edge alone, though the whole filled visor belongs to the part.
    p.EndPart(Quad({200, -40}, {320, -40}, {390, -110}));
    p.Line({{-230, -40}, {230, -40}}, 8);
}

// 0 sleeve (left), 1 sleeve (right)
LEVEL_SUBJECT(shirt) {
    p.Fill({{-160, 230}, {-60, 260}, {0, 200}, {60, 260}, {160, 230}, {160, -300}, {-160, -300}}, col::teal);
    p.Line({{0, 200}, {0, -300}}, 6);
    for (double y : {120.0, 20.0, -80.0, -180.0}) p.Dot({18, y}, 10);
    p.BeginPart();
    // Starts at the shoulder and ends at the armpit, both at x -160 on the shirt's side. The path
    // stays open there, so the seam is not part of the stroke.
    const Path left{{-160, 230}, {-320, 60}, {-250, 0}, {-160, 110}};
    p.Fill(left, col::teal);
    // The stroke repeats the sleeve's points by hand; a change to one has to be made in the other.
    // The right sleeve mirrors this one and needs the same care.
    p.EndPart({{-160, 230}, {-320, 60}, {-250, 0}, {-160, 110}});
    p.BeginPart();
    const Path right{{160, 230}, {320, 60}, {250, 0}, {160, 110}};
    p.Fill(right, col::teal);
    p.EndPart({{160, 230}, {320, 60}, {250, 0}, {160, 110}});
}

// 0 lace
LEVEL_SUBJECT(boot) {
    p.Fill({{-150, 330}, {80, 330}, {80, -120}, {280, -170}, {300, -300}, {-150, -300}}, col::brown);
    p.Fill(Rect({60, -280}, 420, 40), col::dark);
    // Four pairs of eyelets. The lace below uses the same heights and switches sides at each:
    // (-100, 250), (40, 160), (-100, 70), (40, -20), then a loose end. Moving a row means moving
    // the lace too.
    for (double y : {250.0, 160.0, 70.0, -20.0}) {
        p.Dot({-100, y}, 10);
        p.Dot({40, y}, 10);
    }
    p.LinePart({{-100, 250}, {40, 160}, {-100, 70}, {40, -20}, {-40, -60}}, 8);
}

// 0 thumb
LEVEL_SUBJECT(mitten) {
    p.Fill(Smooth({{-150, -200}, {-170, 150}, {-40, 300}, {110, 230}, {150, 40}, {140, -200}}), col::red);
    p.BeginPart();
    // The thumb starts and ends at x 145, close to the hand's right side.
    const Path thumb = Smooth({{145, 40}, {260, 110}, {300, 40}, {230, -60}, {145, -90}});
    p.Fill(thumb, col::red);
    p.EndPart(thumb);
    // The cuff spans y -305 to -195 and covers the hand's open lower edge at -200.
    p.Fill(RoundRect({0, -250}, 340, 110, 30), col::white);
    p.Fill(Circle({-40, 120}, 26), col::white, 0);
}

// 0 tongue, 1 back leg
LEVEL_SUBJECT(frog) {
    // The leg is drawn before the body, which then covers the end where it joins.
    p.BeginPart();
    const Path leg = Smooth({{150, -120}, {300, -130}, {250, -260}, {110, -250}});
    p.Fill(leg, col::leaf);
    p.EndPart({{150, -120}, {300, -130}, {250, -260}, {110, -250}});
    p.Fill(Ellipse({0, -100}, 230, 170), col::leaf);
    p.Fill(Ellipse({0, -150}, 130, 90), col::cream, 0);
    p.Fill(Circle({-100, 80}, 70), col::leaf);
    p.Fill(Circle({100, 80}, 70), col::leaf);
    p.Fill(Circle({-100, 90}, 34), col::white);
    p.Fill(Circle({100, 90}, 34), col::white);
    p.Dot({-100, 90}, 15);
    p.Dot({100, 90}, 15);
    p.Line(Arc({0, -20}, 90, 215, 325), 8);
    p.BeginPart();
    // From the mouth to the fly, as a band of pink over ink. Being drawn after the face, it lies
    // in front of it.
    const Path tongue = Smooth({{0, -75}, {-80, -10}, {-190, 100}, {-260, 180}});
    p.Line(tongue, 22, col::ink);
    p.Line(tongue, 10, col::pink);
    p.EndPart(tongue);
    // The fly covers the tongue's tip and is no part, so it still shows where the tongue should
    // reach.
    p.Fill(Circle({-265, 185}, 18), col::ink);
}

// 0 tail, 1 front leg
LEVEL_SUBJECT(turtle) {
    // The tail's root is 200 from the middle of the shell's base, inside its radius of 240, and
    // the shell is painted over it.
    p.TubePart(Smooth({{-200, -90}, {-290, -110}, {-330, -60}}), 22, col::leaf);
    p.BeginPart();
    p.Fill(RoundRect({130, -150}, 70, 120, 30), col::leaf);
    // The stroke is the leg's middle line, starting just under the shell's flat edge at y -100 and
    // stopping 10 short of the foot.
    p.EndPart({{130, -110}, {130, -200}});
    p.Fill(RoundRect({-120, -150}, 70, 120, 30), col::leaf);
    p.Fill(Ellipse({260, -30}, 90, 70), col::leaf);
    p.Dot({290, -10}, 12);
    // The shell comes after tail, legs and head to hide where they join it.
    p.Fill(Join(Arc({0, -100}, 240, 0, 180), {}), col::green);
    for (P q : {P{-110, 0}, P{0, 60}, P{110, 0}}) p.Fill(Circle(q, 44), col::leaf, 6);
}

// 0 claw arm (right), 1 leg
LEVEL_SUBJECT(crab) {
    p.TubePart(Smooth({{150, 0}, {250, 80}, {260, 200}}), 24, col::red);
    // The claw is an arc of 310 degrees joined to its own centre, which leaves a notch of 50
    // degrees. It is no part, so it stays when the arm is gone.
    p.Fill(Join(Arc({270, 240}, 60, -60, 250), {{270, 240}}), col::red);
    p.Tube(Smooth({{-150, 0}, {-250, 80}, {-260, 200}}), 24, col::red);
    // Mirroring turns an angle a into 180 - a, so -60 and 250 on the right become 240 and -70
    // here.
    p.Fill(Join(Arc({-270, 240}, 60, -70, 240), {{-270, 240}}), col::red);
    p.TubePart({{120, -100}, {260, -220}}, 20, col::red);
    for (int i = 0; i < 2; ++i) {
        p.Tube({{-120 + i * 40.0, -100}, {-260 + i * 40.0, -220}}, 20, col::red);
        p.Tube({{80 - i * 40.0 + 40, -60}, {230, -140 + i * 0.0}}, 20, col::red);
    }
    // These two calls drop the last two shapes from the list. They must stay right behind the
    // loop, or something else drawn in between would be removed.
    p.shapes.pop_back();
    p.shapes.pop_back();
    // The body covers the inner ends of arms and legs, for example the arm's root at (150, 0).
    p.Fill(Ellipse({0, -40}, 210, 140), col::red);
    p.Fill(Circle({-60, 40}, 30), col::white);
    p.Fill(Circle({60, 40}, 30), col::white);
    p.Dot({-60, 40}, 12);
    p.Dot({60, 40}, 12);
    p.Line(Arc({0, -40}, 60, 220, 320), 7);
}

// 0 flipper (right), 1 foot
LEVEL_SUBJECT(penguin) {
    p.BeginPart();
    // Both flippers are drawn before the body, which hides their inner edges at x -150 and 150.
    // The right one is the part, with its outer edge as the stroke.
    p.Fill(Join(Quad({150, 80}, {280, -20}, {260, -150}), Quad({260, -150}, {200, -60}, {150, -40})), col::dark);
    p.EndPart(Quad({150, 80}, {280, -20}, {260, -150}));
    p.Fill(Join(Quad({-150, 80}, {-280, -20}, {-260, -150}), Quad({-260, -150}, {-200, -60}, {-150, -40})), col::dark);
    p.Fill(Ellipse({0, -20}, 170, 300), col::dark);
    p.Fill(Ellipse({0, -70}, 120, 220), col::white, 0);
    p.Fill(Circle({-50, 170}, 26), col::white);
    p.Fill(Circle({50, 170}, 26), col::white);
    // The pupils sit 5 nearer to the middle than the eyes they lie in.
    p.Dot({-45, 170}, 11);
    p.Dot({45, 170}, 11);
    p.Fill({{-35, 120}, {35, 120}, {0, 70}}, col::orange, 6);
    p.Fill(Ellipse({-70, -320}, 60, 24), col::orange);
    p.BeginPart();
    p.Fill(Ellipse({70, -320}, 60, 24), col::orange);
    // A level line through the foot's centre, from near its left end to its right end at x 130.
    p.EndPart({{20, -320}, {130, -320}});
}

// 0 legs, 1 wing
LEVEL_SUBJECT(chick) {
    // One unbroken line draws leg and foot by going back through the ankle at (-40, -300) between
    // the two toes. The other leg, drawn plainly, stays.
    p.LinePart({{-40, -180}, {-40, -300}, {-80, -330}, {-40, -300}, {0, -330}}, 10);
    p.shapes.back().line = col::orange;
    p.Line({{40, -180}, {40, -300}, {0, -330}, {40, -300}, {80, -330}}, 10, col::orange);
    // Painted after the legs, whose tops at y -180 lie inside the body.
    p.Fill(Ellipse({0, -40}, 200, 170), col::yellow);
    p.Fill(Circle({60, 170}, 110), col::yellow);
    p.Dot({90, 200}, 14);
    p.Fill({{165, 180}, {230, 160}, {165, 140}}, col::orange, 6);
    p.BeginPart();
    const Path wing = Smooth({{-120, 20}, {-60, -10}, {-20, -80}, {-120, -100}, {-190, -40}});
    p.Fill(wing, col::yellow);
    p.EndPart(wing);
}

// 0 wavy hem
LEVEL_SUBJECT(ghost) {
    Path hem;
    for (int i = 0; i <= 5; ++i) hem = Join(hem, Arc({-200 + i * 80.0 + 40, -260}, 40, 180, 360, 12));
    p.BeginPart();
    // The white body has no outline of its own. The hem is drawn next, inside the part, and the
    // line round head and sides later, outside it, so that line stays when the hem is gone.
    p.Fill(Join(Arc({0, 60}, 240, 0, 180), Join({{-240, -260}}, Reverse(Join(Reverse(hem), {})))), col::white, 0);
    p.Line(hem, 8);
    p.EndPart(hem);
    // Up the left side, over the head and down the right, leaving the bottom open for the hem.
    p.Line(Join(Join({{-240, -260}}, Arc({0, 60}, 240, 180, 0)), {{240, -260}}), 8);
    p.Fill(Ellipse({-70, 90}, 28, 42), col::ink, 0);
    p.Fill(Ellipse({70, 90}, 28, 42), col::ink, 0);
    p.Fill(Ellipse({0, -20}, 36, 44), col::ink, 0);
}

// 0 stem, 1 vine curl
LEVEL_SUBJECT(pumpkin) {
    p.TubePart(Smooth({{0, 150}, {10, 230}, {60, 300}}), 36, col::leaf);
    // The outer pair comes first, then the inner pair, then the middle lobe, so each lies over
    // those further out. All of them come after the stem and cover its foot.
    for (double x : {-150.0, 150.0, -70.0, 70.0}) p.Fill(Ellipse({x, -60}, 140, 210), col::orange);
    p.Fill(Ellipse({0, -60}, 110, 220), col::orange);
    p.LinePart(Spiral({-130, 230}, 10, 70, 0, 1.5), 7);
    // Turns the vine green; it must directly follow the LinePart that drew it.
    p.shapes.back().line = col::green;
}

// 0 crust
LEVEL_SUBJECT(pizza) {
    p.Fill({{-260, 260}, {260, 260}, {0, -380}}, col::yellow);
    for (P q : {P{-100, 150}, P{60, 170}, P{-10, 40}, P{40, -100}}) p.Fill(Circle(q, 40), col::red);
    p.Fill(Circle({-60, -30}, 16), col::leaf, 4);
    p.Fill(Circle({120, 60}, 16), col::leaf, 4);
    p.BeginPart();
    const Path crust = Quad({-280, 250}, {0, 420}, {280, 250});
    // Ink 70 wide under brown 56 wide leaves an edge of 7 on either side.
    p.Line(crust, 70, col::ink);
    p.Line(crust, 56, col::brown);
    p.EndPart(crust);
}

// 0 lettuce
LEVEL_SUBJECT(burger) {
    p.Fill(Join(Arc({0, 40}, 280, 0, 180), {}), col::orange);
    for (P q : {P{-120, 160}, P{0, 220}, P{120, 160}, P{-50, 110}, P{60, 100}})
        p.Fill(Ellipse(q, 14, 8), col::cream, 0);
    p.Fill(RoundRect({0, -90}, 580, 80, 30), col::brown);
    p.Fill(RoundRect({0, -200}, 560, 100, 40), col::orange);
    p.Fill(Rect({0, -20}, 560, 34), col::yellow);
    p.BeginPart();
    // The wave is the part's stroke and also the path of both bands, 36 of ink under 22 of green.
    // The flat strip goes with the part but not with the stroke.
    const Path lettuce = Wave({-300, 20}, {300, 20}, 16, 6);
    p.Flat(Rect({0, 19}, 550, 34), col::leaf);  // no paper shows between the waves
    p.Line(lettuce, 36, col::ink);
    p.Line(lettuce, 22, col::leaf);
    p.EndPart(lettuce);
}

// 0 stick
LEVEL_SUBJECT(icelolly) {
    // Starts at the flat lower edge of the ice, y -120.
    p.TubePart({{0, -120}, {0, -400}}, 44, col::sand);
    p.Fill(Join(Arc({0, 200}, 140, 0, 180), Join({{-140, -120}}, {{140, -120}})), col::red);
    p.Fill(Rect({0, 60}, 280, 40), col::yellow, 0);
    p.Fill(Join(Arc({0, 200}, 140, 0, 180), Join({{-140, -120}}, {{140, -120}})), col::red, 0);
    p.shapes.pop_back();
    // The outline is drawn again on top because the stripe is as wide as the ice, 280, and has
    // covered its sides. Repeating (140, 200) closes it.
    p.Line(Join(Arc({0, 200}, 140, 0, 180), Join({{-140, -120}}, {{140, -120}, {140, 200}})), 8);
}

// 0 rotor
LEVEL_SUBJECT(helicopter) {
    p.Fill(Ellipse({-40, 0}, 220, 150), col::yellow);
    p.Fill(Ellipse({20, 30}, 100, 80), col::sky);
    p.Fill({{150, 20}, {380, 60}, {380, 0}, {150, -60}}, col::yellow);
    p.Fill(Circle({380, 30}, 40), col::dark);
    // The mast stands on the cabin's top at y 150 and stays when the rotor is gone, to show where
    // it sat.
    p.Tube({{-40, 150}, {-40, 200}}, 16, col::dark);
    p.Line({{-160, -150}, {-160, -220}}, 8);
    p.Line({{80, -150}, {80, -220}}, 8);
    p.Line({{-260, -220}, {180, -220}}, 12);
    // Its middle is (-330 + 250) / 2 = -40, straight above the mast.
    p.LinePart({{-330, 210}, {250, 210}}, 16);
}

// 0 tail fin, 1 wing (near; routes: "closed", its outline closed along the fuselage)
LEVEL_SUBJECT(plane) {
    // The far wing shows above the fuselage where the near one hangs below it, both swept
    // back towards the tail like the fin.
    p.Fill({{-40, 40}, {-140, 190}, {-80, 190}, {80, 40}}, col::dark);
    // Painted over the far wing's root at y 40, so that wing seems to start behind the fuselage.
    p.Fill(RoundRect({0, 0}, 620, 130, 65), col::white);
    for (int i = 0; i < 5; ++i) p.Fill(Circle({-160 + i * 70.0, 15}, 22), col::sky, 5);
    p.BeginPart();
    p.Fill({{-260, 60}, {-330, 250}, {-250, 250}, {-180, 60}}, col::coral);
    // The stroke leaves out the side along the fuselage, where the fin is attached; the near
    // wing's is open in the same way.
    p.EndPart({{-260, 60}, {-330, 250}, {-250, 250}, {-180, 60}});
    p.BeginPart();
    const Path wing{{-40, -20}, {-170, -280}, {-90, -280}, {110, -20}};
    p.Fill(wing, col::coral);
    p.EndPart(wing);
    // The same four corners with the first one repeated, which adds the side along the fuselage.
    p.Route("closed", {{-40, -20}, {-170, -280}, {-90, -280}, {110, -20}, {-40, -20}});
}

// 0 rope (left), 1 rope (right)
LEVEL_SUBJECT(hotairballoon) {
    p.Fill(Join(Arc({0, 150}, 230, -30, 210), {{0, -160}}), col::coral);
    p.Fill(Join(Arc({0, 150}, 230, 60, 120), Join({{-50, -150}}, {{50, -150}})), col::yellow, 0);
    p.shapes.pop_back();
    p.Line(Smooth({{-100, 365}, {-60, 150}, {-30, -140}}), 6);
    p.Line(Smooth({{100, 365}, {60, 150}, {30, -140}}), 6);
    // Both ropes start about 233 from the balloon's centre at (0, 150), so on its edge at radius
    // 230, and end on the basket's top: -320 + 60 = -260.
    p.LinePart({{-190, 15}, {-70, -260}}, 7);
    p.LinePart({{190, 15}, {70, -260}}, 7);
    p.Fill(RoundRect({0, -320}, 170, 120, 16), col::brown);
}

// 0 blade (up)
LEVEL_SUBJECT(windmill) {
    p.Fill({{-110, -380}, {110, -380}, {60, 120}, {-60, 120}}, col::cream);
    p.Fill(RoundRect({0, -320}, 70, 120, 30), col::brown);
    p.Fill(Circle({0, 130}, 22), col::dark);
    // Three fixed blades; the fourth, at 60 degrees, follows as the part and completes the quarter
    // turns. Each blade starts 60 from the hub, 8 degrees to either side of its line, and widens
    // to 30 on either side at the tip.
    for (double ang : {-30.0, 150.0, 240.0}) {
        const P tip = P{0, 130} + Polar(ang, 290);
        p.Fill({P{0, 130} + Polar(ang + 8, 60), tip + Polar(ang + 90, 30), tip + Polar(ang - 90, 30),
                P{0, 130} + Polar(ang - 8, 60)},
               col::red);
    }
    p.BeginPart();
    const P tip = P{0, 130} + Polar(60, 290);
    // The loop's formula with 60 put in: 60 + 8 = 68, 60 + 90 = 150, 60 - 90 = -30 and 60 - 8 =
    // 52. If the blades in the loop change shape, these numbers must change as well.
    p.Fill({P{0, 130} + Polar(68, 60), tip + Polar(150, 30), tip + Polar(-30, 30), P{0, 130} + Polar(52, 60)},
           col::red);
    p.EndPart({P{0, 130} + Polar(60, 50), tip});
}

// 0 beam (upper edge)
LEVEL_SUBJECT(lighthouse) {
    p.Fill(Join(Arc({0, -520}, 340, 50, 130), {}), col::sand);
    p.Fill({{-110, -300}, {110, -300}, {70, 150}, {-70, 150}}, col::white);
    // The stripes follow the taper: at y -140 the tower is 110 - 40 * 160 / 450, about 96, wide on
    // each side.
    p.Fill({{-96, -140}, {96, -140}, {90, -70}, {-90, -70}}, col::red, 0);
    p.Fill({{-84, 10}, {84, 10}, {78, 80}, {-78, 80}}, col::red, 0);
    // Draws the outline again, since the stripes reach the tower's sides and have no outline
    // themselves.
    p.Line({{-110, -300}, {110, -300}, {70, 150}, {-70, 150}, {-110, -300}}, 8);
    p.Fill(Rect({0, 190}, 120, 80), col::yellow);
    p.Fill(Join(Arc({0, 230}, 70, 0, 180), {}), col::red);
    // Starts on the lamp room's right side at x 60. The beam's lower edge is a plain line and
    // stays.
    p.LinePart({{60, 215}, {340, 330}}, 8);
    p.Line({{60, 170}, {340, 80}}, 8);
}

// 0 flagpole, 1 door arch
LEVEL_SUBJECT(castle) {
    // The pole stands on the keep's top: 50 + 140 = 190. The flag is no part, so it stays in the
    // air without the pole.
    p.LinePart({{0, 190}, {0, 390}}, 9);
    p.Fill({{0, 390}, {110, 355}, {0, 320}}, col::red, 6);
    // Five merlons with a merlon at each end, so neither end looks broken off.
    Path wall{{-300, -300}, {300, -300}};
    // Five merlons and four gaps have to fill the wall's 600: 5 * 60 + 4 * 75 = 600. Change one
    // number and the last merlon no longer ends at the left edge.
    const double merlon = 60, gap = 75;
    for (int i = 0; i < 5; ++i) {
        // Works from right to left; the right edges come at x 300, 165, 30, -105 and -240.
        const double right = 300 - i * (merlon + gap);
        wall = Join(wall, {{right, 160}, {right - merlon, 160}});
        // No gap after the last merlon: it would run on to x -375, past the wall's end at -300.
        if (i < 4) wall = Join(wall, {{right - merlon, 100}, {right - merlon - gap, 100}});
    }
    p.Fill(Join(Reverse(wall), {}), col::grey);
    p.Fill(Rect({0, 50}, 160, 280), col::grey);
    p.BeginPart();
    // Up the left side, over the arc and down the right, open along the ground so that the stroke
    // is the arch alone.
    const Path arch = Join(Join({{-70, -300}}, Arc({0, -160}, 70, 180, 0)), {{70, -300}});
    p.Fill(arch, col::brown);
    p.EndPart(arch);
    p.Fill(Rect({-180, -40}, 50, 80), col::dark);
    p.Fill(Rect({180, -40}, 50, 80), col::dark);
}

// 0 door arch
LEVEL_SUBJECT(igloo) {
    p.Fill(Join(Arc({0, -200}, 300, 0, 180), {}), col::white);
    for (double r : {100.0, 200.0}) p.Line(Arc({0, -200}, 300, 180 - r * 0.3, r * 0.3), 5);
    p.Line({{-290, -130}, {290, -130}}, 5);
    p.Line({{-250, -30}, {250, -30}}, 5);
    p.Line({{-170, 60}, {170, 60}}, 5);
    p.BeginPart();
    // Painted last, so the door covers the block lines behind it. Like the arch it is open at the
    // ground, y -200.
    const Path door = Join(Join({{-90, -200}}, Arc({0, -120}, 90, 180, 0)), {{90, -200}});
    p.Fill(door, col::sky);
    p.EndPart(door);
}

// 0 antenna, 1 arm (right)
LEVEL_SUBJECT(robot) {
    // Starts 5 below the head's top at y 255; the head is painted later and hides the root. The
    // ball at the tip is no part and stays.
    p.LinePart(Smooth({{0, 250}, {20, 330}, {-20, 390}}), 9);
    p.Fill(Circle({-20, 395}, 22), col::red);
    // The neck and the arms' roots are covered by the body: every part meets it.
    p.Fill(Rect({0, 70}, 90, 50), col::dark);
    p.Tube({{-150, 20}, {-270, -200}}, 30, col::grey);
    p.TubePart({{150, 20}, {280, -190}}, 30, col::grey);
    p.Fill(RoundRect({0, 170}, 260, 170, 30), col::grey);
    p.Fill(Circle({-60, 180}, 28), col::yellow);
    p.Fill(Circle({60, 180}, 28), col::yellow);
    p.Line({{-50, 115}, {50, 115}}, 8);
    p.Fill(RoundRect({0, -110}, 320, 340, 30), col::grey);
    p.Fill(RoundRect({0, -80}, 160, 120, 20), col::teal);
    // The legs begin at the body's lower edge: -110 - 170 = -280.
    p.Fill(Rect({-80, -330}, 60, 100), col::dark);
    p.Fill(Rect({80, -330}, 60, 100), col::dark);
}

// 0 arrow shaft
LEVEL_SUBJECT(dartboard) {
    // From the largest ring to the smallest, with radii 260, 200, 140 and 80, so each leaves a
    // band of the one before showing. In the other order the first disc would be covered.
    for (int i = 0; i < 4; ++i) p.Fill(Circle({-60, 0}, 260 - i * 60.0), i % 2 ? col::white : col::red);
    p.BeginPart();
    p.Line({{-60, 0}, {270, 260}}, 12);
    p.Fill({{270, 260}, {340, 270}, {300, 310}, {290, 340}, {260, 290}}, col::teal);
    // The stroke is the shaft, from the board's centre to the tail; the teal flight belongs to the
    // part but not to the stroke.
    p.EndPart({{-60, 0}, {270, 260}});
}

// 0 quill
LEVEL_SUBJECT(feather) {
    const Path quill = Smooth({{-200, -360}, {-100, -200}, {20, 20}, {120, 330}});
    p.Fill(Join(Quad({-120, -230}, {-250, 100}, {120, 330}), Quad({120, 330}, {200, 0}, {-120, -230})), col::teal);
    for (int i = 1; i < 6; ++i) {
        // Takes points 26, 34, 42, 50 and 58 of the resampled quill as roots for the barbs. The
        // index is not checked, so the quill must give at least 59 points; keep this in mind when
        // shortening it or changing the step.
        const P q = Resample(quill, 10)[static_cast<size_t>(18 + i * 8)];
        p.Line({q, q + P{-120, 40}}, 5);
    }
    // Drawn last, so the quill runs over the roots of the barbs.
    p.LinePart(quill, 9);
}

// 0 an arm
LEVEL_SUBJECT(starfish) {
    // The outline alternates between tips and inner corners, ten points in all, with the first tip
    // pointing up.
    const Path s = Star({0, -20}, 300, 130, 5, 90);
    p.Fill(s, col::orange);
    p.BeginPart();
    // s[0] is the top tip, and its two neighbours on the closed outline are s[1] and s[9], so this
    // is one whole arm.
    p.Line({s[9], s[0], s[1]}, 12, col::ink);
    p.EndPart({s[9], s[0], s[1]});
    p.shapes.back().line = col::ink;
    // One dot on each arm, 72 degrees apart from the top and halfway out at 150, moved by -20 like
    // the star's centre.
    for (int i = 0; i < 5; ++i) p.Dot(Polar(90 + i * 72, 150) + P{0, -20}, 12, col::yellow);
    p.Dot({-40, 0}, 12);
    p.Dot({40, 0}, 12);
}

// 0 vein
LEVEL_SUBJECT(leaf) {
    p.Fill(Join(Quad({-250, -250}, {-280, 250}, {250, 300}), Quad({250, 300}, {250, -200}, {-250, -250})), col::leaf);
    p.Line({{-250, -250}, {-340, -330}}, 12);
    // Each side vein starts at a fraction t of the way from base to tip. For t = 0.25 that is
    // (-125, -112.5).
    for (double t : {0.25, 0.45, 0.65}) {
        const P q = Lerp({-250, -250}, {250, 300}, t);
        p.Line({q, q + P{-110, 60}}, 6);
        p.Line({q, q + P{70, -100}}, 6);
    }
    // The midrib follows the same two points used for the fractions above. It comes last and lies
    // over the roots of the side veins.
    p.LinePart({{-250, -250}, {250, 300}}, 8);
}

// 0 stem
LEVEL_SUBJECT(acorn) {
    p.Fill(Join(Quad({-170, 60}, {-170, -200}, {0, -320}), Quad({0, -320}, {170, -200}, {170, 60})), col::brown);
    p.Fill(Join(Arc({0, 60}, 200, 0, 180), {}), col::sand);
    for (int i = -2; i <= 2; ++i) p.Line({{i * 70.0, 70}, {i * 60.0 + 30, 200}}, 5);
    // Starts 5 below the cap's top at 60 + 200 = 260 and is drawn over the cap.
    p.TubePart(Smooth({{0, 255}, {20, 330}, {70, 380}}), 20, col::brown);
}

// 0 rod, 1 line
LEVEL_SUBJECT(fishingrod) {
    p.Line(Wave({-330, -250}, {330, -250}, 14, 3), 8, col::sky);
    p.TubePart(Smooth({{-300, -380}, {-100, 0}, {150, 300}}), 16, col::brown);
    p.Fill(Circle({-230, -260}, 30), col::grey);
    // Starts at (150, 300), the end of the rod, so the two must be moved together.
    p.LinePart(Smooth({{150, 300}, {230, 100}, {240, -160}}), 5);
    // The float covers the line's lower end and stays when the line is gone.
    p.Fill(Circle({240, -170}, 24), col::red);
}

// 0 antenna
LEVEL_SUBJECT(caterpillar) {
    // Odd segments sit 40 higher, which gives the hump. At a spacing of 100 with radius 70 the
    // segments overlap, the later one in front.
    for (int i = 0; i < 5; ++i) p.Fill(Circle({-260 + i * 100.0, -120 + (i % 2) * 40.0}, 70), col::leaf);
    p.Fill(Circle({240, -20}, 90), col::green);
    p.Dot({270, 0}, 12);
    p.Line(Arc({240, -30}, 40, 230, 310), 6);
    // Starts about 90 from the head's centre, right on its outline. The ball at the tip is drawn
    // separately and stays.
    p.LinePart(Smooth({{220, 68}, {200, 160}, {240, 240}}), 8);
    p.Line(Smooth({{280, 60}, {320, 160}, {360, 210}}), 8);
    p.Fill(Circle({240, 245}, 16), col::ink);
}

// 0 loose thread (to the knitting; routes: "direct", sagging straight there)
LEVEL_SUBJECT(yarn) {
    p.Fill(Circle({0, 0}, 200), col::red);
    // The loose thread runs from the ball to the knitting it becomes.
    p.LinePart(Smooth({{150, -130}, {250, -260}, {150, -370}, {0, -330}, {-130, -380}}), 8);
    // Shares both ends with the loose thread: one on the ball's edge, about 198 from its centre,
    // the other near the knitting's upper right corner.
    p.Route("direct", Smooth({{150, -130}, {180, -280}, {60, -370}, {-130, -380}}));
    p.Line({{-300, -330}, {-110, -470}}, 10, col::brown);
    p.Line({{-300, -470}, {-110, -330}}, 10, col::brown);
    // Painted after the crossed needles, so the knitting hides where they cross.
    p.Fill(RoundRect({-205, -430}, 130, 90, 16), col::red);
    for (double x : {-240.0, -205.0, -170.0}) p.Line({{x - 12, -405}, {x, -420}, {x + 12, -405}}, 5);
    p.Line(Arc({0, 0}, 200, 100, 260), 5);
    p.Line(Arc({0, 0}, 200, -80, 80), 5);
    // Part of a larger circle seen as a strand on the ball. Stopping at 34 degrees puts its ends
    // near (-18, 190) and (-18, -190), about 191 from the centre and so still inside 200. The next
    // line mirrors it.
    p.Line(Arc({-300, 0}, 340, -34, 34), 5);
    p.Line(Arc({300, 0}, 340, 146, 214), 5);
}

// 0 strap (the upper one, with its holes; the lower one ends in the buckle)
LEVEL_SUBJECT(watch) {
    // Lugs above and below the case show where each strap is fixed.
    for (double y : {1.0, -1.0}) {
        // Each lug's inner edge is at 52 - 13 = 39 from the middle, just beside the strap's
        // half-width of 38.
        p.Fill(RoundRect({-52, 205 * y}, 26, 60, 8), col::grey, 6);
        p.Fill(RoundRect({52, 205 * y}, 26, 60, 8), col::grey, 6);
    }
    p.BeginPart();
    p.Tube({{0, 200}, {0, 430}}, 76, col::brown);
    // The holes are drawn inside the part, so they go away with the strap.
    for (double y : {290.0, 335.0, 380.0}) p.Dot({0, y}, 9);
    p.EndPart({{0, 200}, {0, 430}});
    p.Tube({{0, -200}, {0, -340}}, 76, col::brown);
    // The buckle: a frame across the lower strap's end, its tongue pointing up.
    p.Fill(RoundRect({0, -372}, 130, 56, 14), col::grey, 6);
    p.Fill(RoundRect({0, -372}, 86, 22, 6), col::brown, 5);
    p.Line({{0, -372}, {0, -322}}, 8);
    // The case follows both straps and covers their ends at y 200 and -200, which lie inside its
    // radius of 210.
    p.Fill(Circle({0, 0}, 210), col::yellow);
    p.Fill(Circle({0, 0}, 170), col::white);
    p.Fill(RoundRect({228, 0}, 36, 46, 8), col::yellow, 6);
    for (int i = 0; i < 12; ++i) p.Dot(Polar(i * 30, 140), 8);
    p.Line({{0, 0}, {0, 110}}, 10);
    p.Line({{0, 0}, {70, -40}}, 10);
}

// 0 spout of water
LEVEL_SUBJECT(fountain) {
    p.Fill(Join(Arc({0, -200}, 280, 180, 360), {}), col::grey);
    p.Fill(Ellipse({0, -200}, 280, 50), col::sky);
    p.Fill(Rect({0, -100}, 60, 200), col::grey);
    p.Fill(Ellipse({0, 0}, 160, 36), col::sky);
    // The left jet is the part and its mirror image stays. It rises from the upper bowl and ends
    // at (-250, -190), within the water of the basin.
    p.LinePart(Smooth({{0, 10}, {0, 200}, {-140, 250}, {-230, 80}, {-250, -190}}), 12);
    p.shapes.back().line = col::sky;
    p.Line(Smooth({{0, 10}, {0, 200}, {140, 250}, {230, 80}, {250, -190}}), 12, col::sky);
}

// 0 tail
LEVEL_SUBJECT(fox) {
    p.BeginPart();
    const Path tail = Smooth({{-150, -170}, {-300, -150}, {-330, 30}, {-250, 150}});
    // Ink 84 wide under orange 70 wide leaves an edge of 7 on either side. The tail comes before
    // the body, which hides its root.
    p.Line(tail, 84, col::ink);
    p.Line(tail, 70, col::orange);
    p.EndPart(tail);
    p.Fill(Ellipse({0, -150}, 180, 120), col::orange);
    p.Fill({{80, 60}, {300, 60}, {190, -100}}, col::orange);
    // The ears stand on the head's flat top edge at y 60.
    p.Fill({{90, 60}, {110, 180}, {170, 60}}, col::orange);
    p.Fill({{210, 60}, {270, 180}, {290, 60}}, col::orange);
    p.Fill({{150, -50}, {230, -50}, {190, -100}}, col::white, 0);
    p.Dot({150, 10}, 11);
    p.Dot({230, 10}, 11);
    p.Dot({190, -95}, 12);
}

// 0 horn
LEVEL_SUBJECT(unicorn) {
    p.Fill(Ellipse({0, -60}, 190, 260, -20), col::white);
    p.Fill(Ellipse({90, -250}, 110, 80, -20), col::pink);
    p.Dot({60, -240}, 10);
    p.Dot({130, -260}, 10);
    p.Dot({-20, 20}, 16);
    p.Fill({{-120, 130}, {-150, 250}, {-60, 170}}, col::white);
    p.Line(Smooth({{-160, 150}, {-230, 0}, {-200, -160}}), 24, col::lilac);
    p.BeginPart();
    // Open along the base, where the horn meets the head, so the stroke is its two long sides.
    // Being painted last, the horn lies over head and mane.
    const Path horn{{-30, 170}, {-20, 420}, {50, 160}};
    p.Fill(horn, col::yellow);
    p.EndPart(horn);
}

}  // namespace levels
