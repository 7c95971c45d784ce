// Vehicles, buildings, shapes and toys. Each subject lists its parts; a level names the missing one.
#include "tools/Picture.h"

namespace levels {

// 0 chain, 1 handlebar, 2 seat post
LEVEL_SUBJECT(bicycle) {
    // y grows upward and angles are in degrees, counter-clockwise from the right, so the wheels
    // sit at negative y and 90 is the top of a circle.
    const P rear{-190, -120}, front{190, -120}, crank{-10, -120};
    p.Fill(Circle(rear, 120), col::white, 9);
    p.Fill(Circle(front, 120), col::white, 9);
    p.Dot(rear, 12);
    p.Dot(front, 12);
    // The frame's loop returns to the rear hub; the seat tube and the fork are separate strokes
    // because one path can't run along them without doubling back.
    p.Line({rear, crank, {110, 60}, {-70, 60}, rear}, 12, col::red);
    p.Line({crank, {-70, 60}}, 12, col::red);
    p.Line({{110, 60}, front}, 12, col::red);
    p.Fill(Circle(crank, 34), col::grey);
    p.Fill(Circle(rear, 24), col::grey);
    // The chain is one loop: down the right of the crank from its top at (-10, -76) to (-10,
    // -164), along to the rear sprocket's bottom at (-190, -154), round its left side, then back
    // to the first point. The falling angles make both arcs run clockwise.
    const Path chain = Join(Join(Arc(crank, 44, 90, -90), Arc(rear, 34, -90, -270)), {{crank.x, crank.y + 44}});
    // Parts count in the order they are added, so the part calls must keep the order of the list
    // above the subject; plain fills and lines don't count.
    p.LinePart(chain, 6);
    // The arc begins at 180 degrees, 40 left of its centre, which is (110, 140), exactly where the
    // stem ends.
    p.LinePart(Join({{110, 60}, {110, 140}}, Arc({150, 140}, 40, 180, 60)), 12);
    p.BeginPart();
    p.Line({{-70, 60}, {-90, 140}}, 12);
    p.Fill(RoundRect({-100, 150}, 110, 34, 16), col::dark);
    // This path follows the post alone, though the saddle belongs to the part too.
    p.EndPart({{-70, 60}, {-90, 140}});
}

// 0 front wheel, 1 rear wheel, 2 antenna
LEVEL_SUBJECT(car) {
    // Zero gives the coral car, any other value the blue one.
    const Rgb c = a.Int("c", 0) ? col::blue : col::coral;
    p.Fill(Join({{-300, -100}, {300, -100}, {300, 20}, {170, 40}, {90, 160}, {-160, 160}, {-230, 40}, {-300, 30}}, {}),
           c);
    p.Fill({{-140, 140}, {-190, 50}, {-40, 50}, {-40, 140}}, col::sky, 6);
    p.Fill({{0, 140}, {0, 50}, {130, 50}, {75, 140}}, col::sky, 6);
    p.Fill(RoundRect({280, -30}, 30, 30, 8), col::yellow, 5);
    p.BeginPart();
    p.Fill(Circle({180, -110}, 70), col::dark);
    p.Fill(Circle({180, -110}, 28), col::grey);
    // From 90 to 450 is a full turn that starts and ends at the wheel's top, (180, -40).
    p.EndPart(Arc({180, -110}, 70, 90, 450));
    p.BeginPart();
    p.Fill(Circle({-180, -110}, 70), col::dark);
    p.Fill(Circle({-180, -110}, 28), col::grey);
    p.EndPart(Arc({-180, -110}, 70, 90, 450));
    p.LinePart({{-120, 160}, {-200, 320}}, 7);
}

// 0 chimney, 1 smoke, 2 roof
LEVEL_SUBJECT(house) {
    // Added before the roof so the roof covers its uneven feet: the slope is at about y 201 where
    // x is 90 and 139 where x is 160, above the ends at 160 and 110.
    p.TubePart({{90, 160}, {90, 280}, {160, 280}, {160, 110}}, 20, col::brown);
    p.LinePart(Smooth({{125, 300}, {100, 350}, {150, 390}, {120, 440}}), 9);
    // back() is the shape added last, so this must directly follow the smoke's LinePart or it
    // would recolour something else.
    p.shapes.back().line = col::dark;
    p.BeginPart();
    p.Fill({{-250, 60}, {0, 280}, {250, 60}}, col::red);
    p.EndPart({{-250, 60}, {0, 280}, {250, 60}});
    p.Fill(Rect({0, -120}, 420, 360), col::cream);
    p.Fill({{20, -300}, {100, -300}, {140, -420}, {-20, -420}}, col::sand, 6);
    p.Fill(RoundRect({60, -200}, 100, 200, 12), col::brown);
    p.Dot({88, -205}, 9);
    p.Fill(Rect({-110, -60}, 110, 110), col::sky);
    p.Line({{-110, -115}, {-110, -5}}, 6);
    p.Line({{-165, -60}, {-55, -60}}, 6);
}

// 0 right half, 1 left half
LEVEL_SUBJECT(heart) {
    // Each lobe starts exactly at the top cusp; wider lobes would cross there in a small loop.
    const Path right = Join(Arc({90, 60}, 90, 180, -35), {{0, -250}});
    // Mirror of the right lobe: an angle t becomes 180 - t, so 180 to -35 turns into 0 to 215.
    const Path left = Join(Arc({-90, 60}, 90, 0, 215), {{0, -250}});
    p.LinePart(right, 14);
    p.LinePart(left, 14);
    // Recolours all shapes added so far; the pink dot comes afterwards and so keeps its own
    // colour.
    for (Shape& s : p.shapes) s.line = col::red;
    p.Dot({-130, 90}, 14, col::pink);
}

// 0..4 arms
LEVEL_SUBJECT(star) {
    const Path s = Star({0, 0}, 280, 115, 5, 90);
    for (int i = 0; i < 5; ++i) {
        // Even indices are tips, odd ones inner corners. Adding 9 steps back one place without
        // going negative: arm 0 takes corner 9, arm 1 corner 1, where arm 0 ended.
        const P prev = s[(i * 2 + 9) % 10], tip = s[i * 2], next = s[i * 2 + 1];
        // An orange band in an ink outline, like every other picture.
        p.BeginPart();
        // The wide ink goes first; the 12 wide orange on top leaves 7 of ink showing on each side.
        p.Line({prev, tip, next}, 26, col::ink);
        p.Line({prev, tip, next}, 12, col::orange);
        p.EndPart({prev, tip, next});
    }
    p.Dot({-40, 20}, 14);
    p.Dot({40, 20}, 14);
}

// 0..3 strings
LEVEL_SUBJECT(guitar) {
    p.Fill(Join(Join(Arc({0, -200}, 160, 30, 150), Arc({0, -20}, 120, 200, -20)), {}), col::orange);
    // 390 is 30 plus a full turn, which sends the lower arc round the bottom of the body instead
    // of back over its top.
    p.Fill(Join(Arc({0, -20}, 125, -20, 200), Arc({0, -200}, 165, 150, 390)), col::orange);
    p.Fill(Circle({0, -120}, 50), col::dark);
    p.Fill(Rect({0, 200}, 70, 400), col::brown);
    p.Fill(RoundRect({0, 420}, 100, 70, 16), col::brown);
    p.Fill(RoundRect({0, -280}, 110, 24, 8), col::dark);
    // The strings stand at x -24, -8, 8 and 24, inside the 70 wide neck, and come last so that
    // they cross the sound hole.
    for (int i = 0; i < 4; ++i) p.LinePart({{-24 + i * 16.0, 395}, {-24 + i * 16.0, -280}}, 4);
}

// 0 spout, 1 handle, 2 water
LEVEL_SUBJECT(wateringcan) {
    // Spout and handle come before the body, which then hides the spout's lower end: x -140 lies
    // inside the body's left edge at -150.
    p.TubePart({{-140, -170}, {-300, 60}}, 26, col::green);
    p.TubePart(Smooth({{20, 40}, {130, 150}, {230, 60}, {150, -60}}), 22, col::green);
    p.Fill(RoundRect({0, -100}, 300, 280, 30), col::green);
    p.Fill(Ellipse({-306, 70}, 40, 22, -35), col::green);
    p.Fill(Ellipse({0, 30}, 110, 20), col::dark);
    p.LinePart(Smooth({{-335, 40}, {-360, -60}, {-350, -170}, {-320, -300}}), 6);
    p.shapes.back().line = col::blue;
}

// 0 flame, 1 fin
LEVEL_SUBJECT(rocket) {
    p.LinePart({{-50, -240}, {-30, -320}, {0, -270}, {30, -340}, {50, -240}}, 10);
    p.shapes.back().line = col::orange;
    p.BeginPart();
    // Only this fin is a part; its mirror image below stays in the picture.
    p.Fill({{80, -100}, {170, -240}, {80, -220}}, col::red);
    p.EndPart({{80, -100}, {170, -240}, {80, -220}});
    p.Fill({{-80, -100}, {-170, -240}, {-80, -220}}, col::red);
    p.Fill(Join(Join({{-80, -230}, {80, -230}, {80, 100}}, Quad({80, 100}, {60, 260}, {0, 330})),
                Quad({0, 330}, {-60, 260}, {-80, 100})),
           col::white);
    p.Fill(Circle({0, 80}, 50), col::sky, 8);
}

// 0 pole, 1 door, 2 rope
LEVEL_SUBJECT(tent) {
    p.Fill({{-300, -200}, {0, 200}, {300, -200}}, col::orange);
    p.LinePart({{0, 200}, {0, 320}}, 10);
    p.Fill({{0, 320}, {80, 290}, {0, 260}}, col::red, 6);
    p.LinePart({{0, 200}, {-80, -200}}, 7);
    p.Line({{0, 200}, {80, -200}}, 7);
    // The rope starts on the tent's right slope, which is at about y -67 where x is 200.
    p.LinePart({{200, -70}, {340, -210}}, 6);
    p.Line(Wave({-330, -220}, {330, -220}, 0.1, 1), 8, col::leaf);
}

// 0 limb, 1 string, 2 arrow
LEVEL_SUBJECT(bow) {
    p.TubePart(Join({{-40, 300}}, Smooth({{-40, 300}, {100, 150}, {100, -150}, {-40, -300}})), 20, col::brown);
    // The string's ends are the two tips of the limb, so changing one means changing the other.
    p.LinePart({{-40, 300}, {-40, -300}}, 5);
    p.BeginPart();
    // Nocked: the arrow's tail, with its feathers, sits on the string.
    p.Line({{-40, 0}, {200, 0}}, 8);
    p.Fill({{200, 20}, {240, 0}, {200, -20}}, col::dark, 5);
    p.Fill({{-36, 4}, {6, 4}, {-20, 30}}, col::coral, 5);
    p.Fill({{-36, -4}, {6, -4}, {-20, -30}}, col::coral, 5);
    p.EndPart({{-40, 0}, {200, 0}});
}

// 0 seam left, 1 seam right
LEVEL_SUBJECT(tennisball) {
    p.Fill(Circle({0, 0}, 200), Hex(0xD8F26B));
    p.LinePart(ArcXY({-260, 0}, 150, 170, -55, 55), 9);
    // The left seam mirrored: 125 and 235 are 180 minus and plus 55, so the curve bulges inward to
    // x 110.
    p.LinePart(ArcXY({260, 0}, 150, 170, 125, 235), 9);
}

// 0 post, 1 arrow outline
LEVEL_SUBJECT(signpost) {
    p.TubePart({{0, 100}, {0, -400}}, 30, col::brown);
    p.BeginPart();
    p.Fill({{-200, 220}, {150, 220}, {240, 150}, {150, 80}, {-200, 80}}, col::yellow);
    p.EndPart({{-200, 220}, {150, 220}, {240, 150}, {150, 80}, {-200, 80}});
    p.Fill({{-160, 40}, {200, 40}, {200, -80}, {-160, -80}, {-250, -20}}, col::teal);
}

// 0 stick
LEVEL_SUBJECT(pinwheel) {
    p.TubePart({{0, -120}, {0, -420}}, 20, col::brown);
    const Rgb cs[4] = {col::red, col::yellow, col::blue, col::green};
    for (int i = 0; i < 4; ++i) {
        const double r = i * 90;
        // Each blade fills a quarter turn from the hub, with a long edge of 200 and a short one of
        // 140. Blade 0 ends at (0, 200), and blade 1 starts along the same line but reaches (0,
        // 260), which gives the stepped look.
        p.Fill({P{0, 60}, P{0, 60} + Polar(r, 200), P{0, 60} + Polar(r + 90, 140)}, cs[i]);
    }
    p.Dot({0, 60}, 16);
}

// 0 string
LEVEL_SUBJECT(yoyo) {
    // Both ends are covered by later discs: (0, 400) by the yellow one, (0, 0) by the red one,
    // whose top is at y 50.
    p.LinePart(Smooth({{0, 400}, {-30, 250}, {30, 120}, {0, 0}}), 6);
    p.Fill(Circle({0, -80}, 130), col::red);
    p.Fill(Circle({0, -80}, 50), col::white);
    p.Dot({0, -80}, 12);
    p.Fill(Circle({0, 410}, 30), col::yellow);
}

// 0 duck beak, 1 wing
LEVEL_SUBJECT(duck) {
    // The beak precedes the head so that the head covers its base at x -170; the head reaches left
    // to -200.
    p.BeginPart();
    p.Fill(Join(Quad({-170, 150}, {-280, 150}, {-250, 110}), {{-170, 110}}), col::orange);
    p.EndPart({{-170, 150}, {-270, 140}, {-170, 110}});
    p.Fill(Join(Join(Arc({-120, 160}, 80, -60, 250), Quad({-150, 90}, {-300, -160}, {50, -170})),
                Quad({50, -170}, {260, -150}, {230, 60})),
           col::yellow);
    p.Fill({{230, 60}, {230, -50}, {50, -60}}, col::yellow, 0);
    p.Dot({-120, 180}, 12);
    p.LinePart(Join(Quad({-20, -20}, {80, 20}, {180, -10}), Quad({180, -10}, {80, -120}, {-20, -20})), 8);
    p.Line(Wave({-320, -220}, {320, -220}, 14, 4), 8, col::blue);
}

// 0 string, 1 wing
LEVEL_SUBJECT(owl) {
    p.Fill(Ellipse({0, -40}, 200, 250), col::brown);
    p.Fill({{-170, 140}, {-160, 270}, {-60, 180}}, col::brown);
    p.Fill({{170, 140}, {160, 270}, {60, 180}}, col::brown);
    p.Fill(Ellipse({0, -100}, 130, 150), col::sand);
    p.Fill(Circle({-70, 90}, 60), col::white);
    p.Fill(Circle({70, 90}, 60), col::white);
    p.Dot({-70, 90}, 22);
    p.Dot({70, 90}, 22);
    p.Fill({{-20, 40}, {20, 40}, {0, 0}}, col::orange, 5);
    p.LinePart({{-150, 160}, {0, 110}, {150, 160}}, 10);
    // Folded wings along both flanks: the one left shows what a missing one looks like.
    const Path outer = Quad({165, 70}, {310, -90}, {140, -230});
    const Path wing = Join(outer, Quad({140, -230}, {185, -80}, {165, 70}));
    Path left = wing;
    // The loop takes points by reference, so it flips the copy in place and leaves the right wing
    // as it was.
    for (P& q : left) q.x = -q.x;
    p.Fill(left, col::brown);
    p.BeginPart();
    p.Fill(wing, col::brown);
    // Only the outer edge is passed on, as the inner one runs across the body.
    p.EndPart(outer);
}

}  // namespace levels
