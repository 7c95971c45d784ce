// Animals, plants and weather. Each subject lists its parts; a level names the missing one.
#include <cmath>

#include "tools/Picture.h"

namespace levels {

// 0 smile, 1 left brow, 2 right brow, 3 nose
LEVEL_SUBJECT(face) {
    const bool girl = a.Int("v", 0) == 1;
    // The arc ends near (246, -23) and (-246, -23), and the two corners carry the hair down beside
    // the chin. It must be filled before the face, whose smaller radius of 210 then leaves a brown
    // rim showing.
    if (girl) p.Fill(Join(Arc({0, 20}, 250, -10, 190), {{-200, -200}, {200, -200}}), col::brown);
    p.Fill(Circle({0, 0}, 210), col::yellow);
    p.Dot({-75, 50}, 20);
    p.Dot({75, 50}, 20);
    p.Dot({-130, -40}, 26, col::pink);
    p.Dot({130, -40}, 26, col::pink);
    // Part numbers follow the order in which parts are added, so the smile, the two brows and the
    // nose must keep this sequence. Plain Fill, Dot and Line calls take no number.
    p.LinePart(Arc({0, -10}, 100, 215, 325), 10);
    // Going from 120 to 60 degrees passes 90, so the brow is a short arch whose top, (-75, 110),
    // sits 60 above the eye's centre.
    p.LinePart(Arc({-75, 60}, 50, 120, 60), 9);
    p.LinePart(Arc({75, 60}, 50, 120, 60), 9);
    p.LinePart(Smooth({{0, 30}, {-20, -20}, {10, -30}}), 8);
}

// 0 string (routes: "straight", "sag", "centre" from the spars' cross, "edge" from the lower
// right edge), 1 tail (routes: "down", hanging straight), 2 cross spar
LEVEL_SUBJECT(kite) {
    const Rgb c = a.Int("c", 0) ? col::teal : col::coral;
    const P top{-60, 360}, left{-230, 170}, right{110, 170}, bottom{-60, -40}, spool{200, -370};
    p.Fill({top, right, bottom, left}, c);
    p.Fill({top, right, {-60, 170}}, col::yellow, 0);
    p.Fill({left, bottom, {-60, 170}}, col::yellow, 0);
    p.Fill({top, right, bottom, left}, c, 0);
    p.Line({top, right, bottom, left, top}, 8);
    p.Line({top, bottom}, 6);
    // The string sags a little between the kite and the spool in the hand.
    p.LinePart(Quad(bottom, {5, -255}, spool), 7);
    p.Route("straight", Resample({bottom, spool}, 6));
    p.Route("sag", Quad(bottom, {-64, -310}, spool));
    p.Route("centre", Quad({-60, 170}, {60, -80}, spool));
    p.Route("edge", Quad({25, 65}, {120, -130}, spool));
    p.BeginPart();
    const Path tail = Smooth({bottom, {-130, -120}, {-90, -220}, {-180, -320}});
    p.Line(tail, 7);
    for (double t : {0.3, 0.6, 0.9}) {
        const P q = Resample(tail, 4)[static_cast<size_t>(t * (Resample(tail, 4).size() - 1))];
        p.Fill({q + P{-24, 12}, q + P{24, -12}, q + P{24, 12}, q + P{-24, -12}}, col::blue, 5);
    }
    p.EndPart(tail);
    p.Route("down", Smooth({bottom, {-80, -150}, {-60, -250}, {-90, -340}}));
    p.LinePart({left, right}, 7);
    p.Fill(RoundRect({200, -390}, 60, 40, 10), col::brown);
}

// 0 string (one balloon, or the middle one of three)
LEVEL_SUBJECT(balloon) {
    const int n = a.Int("v", 0) == 1 ? 3 : 1;
    const Rgb cs[3] = {col::red, col::blue, col::yellow};
    for (int i = 0; i < n; ++i) {
        // Three balloons are centred on (-170, 160), (0, 230) and (170, 160); a lone one sits at
        // (0, 140).
        const P c = n == 1 ? P{0, 140} : P{(i - 1) * 170.0, i == 1 ? 230.0 : 160.0};
        const Path string = Smooth({c + P{0, -175}, c + P{30, -260}, {n == 1 ? -20.0 : 0, -220}, {0, -400}});
        // Integer division gives 0 for one balloon and 1 for three, so exactly one string becomes
        // a part. The outer strings are plain lines and take no part number.
        if (i == n / 2)
            p.LinePart(string, 6);
        else
            p.Line(Smooth({c + P{0, -175}, c + P{-10, -260}, {0, -330}, {0, -400}}), 6);
        // The index shifts by one only for a lone balloon, which therefore takes blue, the colour
        // of the middle one in the group.
        p.Fill(Ellipse(c, 120, 150), cs[(i + (n == 1 ? 1 : 0)) % 3]);
        p.Fill({c + P{0, -150}, c + P{-20, -175}, c + P{20, -175}}, cs[(i + (n == 1 ? 1 : 0)) % 3], 5);
        p.Fill(Ellipse(c + P{-50, 60}, 20, 38, -30), col::white, 0);
    }
    // The weight is drawn last to cover the spot (0, -400) where the three strings end.
    if (n == 3) p.Fill(RoundRect({0, -400}, 70, 30, 10), col::dark);
}

// 0 stick, 1 swirl
LEVEL_SUBJECT(lollipop) {
    // The stick starts at y -60 while the candy's lower edge is at -70, so the disc has to be
    // filled afterwards to hide the joint.
    p.TubePart({{0, -60}, {0, -400}}, 20, col::white);
    p.Fill(Circle({0, 100}, 170), col::pink);
    p.LinePart(Spiral({0, 100}, 10, 140, 0, 2.6), 12);
}

// 0..7 rays, 8 smile
LEVEL_SUBJECT(sun) {
    // With turn at 0 the rays step counterclockwise from the right, so part 2 points straight up
    // from (0, 175) to (0, 290). The disc's radius of 140 leaves a gap before each ray.
    for (int i = 0; i < 8; ++i)
        p.LinePart({Polar(a.Num("turn", 0) + i * 45, 175), Polar(a.Num("turn", 0) + i * 45, 290)}, 12);
    p.Fill(Circle({0, 0}, 140), col::yellow);
    p.Dot({-45, 30}, 14);
    p.Dot({45, 30}, 14);
    p.LinePart(Arc({0, 0}, 70, 220, 320), 9);
}

// 0 stem, 1 leaf
LEVEL_SUBJECT(flower) {
    const int petals = a.Int("petals", 6);
    const Rgb c = a.Int("c", 0) ? col::lilac : col::coral;
    // leaves=2: a leaf on the stem's other side too, and a bud where the missing one grows.
    const bool pair = a.Int("leaves", 1) == 2;
    if (pair) {
        p.Fill(Join(Quad({22, -60}, {-80, 10}, {-170, -30}), Quad({-170, -30}, {-90, -110}, {22, -60})), col::leaf);
        p.Fill(Ellipse({16, -200}, 15, 9, 12), col::leaf, 5);
    }
    p.LinePart(Smooth({{0, 80}, {30, -100}, {-20, -250}, {0, -400}}), 12);
    p.BeginPart();
    p.Fill(Join(Quad({10, -200}, {120, -130}, {200, -180}), Quad({200, -180}, {110, -250}, {10, -200})), col::leaf);
    p.EndPart(Join(Quad({10, -200}, {120, -130}, {200, -180}), Quad({200, -180}, {110, -250}, {10, -200})));
    for (int i = 0; i < petals; ++i)
        p.Fill(Ellipse(P{0, 150} + Polar(i * 360.0 / petals + 90, 90), 60, 40, i * 360.0 / petals + 90), c);
    p.Fill(Circle({0, 150}, 60), col::yellow);
}

// 0 tail (routes: "up", curving straight up), 1 whisker, 2 mouth
LEVEL_SUBJECT(cat) {
    const Rgb fur = a.Int("c", 0) ? col::grey : col::orange;
    p.LinePart(Smooth({{155, -250}, {270, -210}, {240, -80}, {300, 20}}), 22);
    p.Route("up", Smooth({{155, -250}, {250, -220}, {280, -110}, {270, 20}}));
    p.Fill(Ellipse({0, -200}, 170, 150), fur);
    p.Fill({{-150, 150}, {-160, 300}, {-60, 210}}, fur);
    p.Fill({{150, 150}, {160, 300}, {60, 210}}, fur);
    p.Fill(Circle({0, 100}, 160), fur);
    p.Dot({-60, 130}, 16);
    p.Dot({60, 130}, 16);
    p.Fill({{-16, 80}, {16, 80}, {0, 62}}, col::pink, 5);
    p.LinePart({{-60, 60}, {-220, 40}}, 6);
    p.Line({{-60, 75}, {-220, 95}}, 6);
    p.Line({{60, 60}, {220, 40}}, 6);
    p.Line({{60, 75}, {220, 95}}, 6);
    p.LinePart(Join(Arc({-22, 62}, 22, 0, -180), Arc({22, 62}, 22, 0, -180)), 6);
}

// 0 tail, 1 top fin, 2 bubbles trail
LEVEL_SUBJECT(fish) {
    const Rgb c = a.Int("c", 0) ? col::blue : col::orange;
    p.BeginPart();
    p.Fill({{170, 0}, {310, 110}, {310, -110}}, c);
    p.EndPart({{170, 20}, {310, 110}, {310, -110}, {170, -20}});
    p.BeginPart();
    p.Fill(Join(Quad({-80, 90}, {0, 210}, {110, 90}), {{-80, 90}}), c);
    p.EndPart(Quad({-80, 106}, {0, 210}, {110, 98}));  // from the body's outline to the outline
    p.Fill(Ellipse({0, 0}, 200, 120), c);
    p.Line(Arc({120, 0}, 90, 140, 220), 6);
    p.Dot({-110, 25}, 16);
    p.Line(Smooth({{-198, -18}, {-175, -30}, {-150, -24}}), 6);
    // Bubbles rising from the mouth (as a part, their path is the stroke).
    p.BeginPart();
    const Path rise = Smooth({{-210, 20}, {-250, 120}, {-220, 220}, {-260, 330}});
    for (double t : {0.2, 0.55, 0.95})
        p.Fill(Circle(Resample(rise, 4)[static_cast<size_t>(t * (Resample(rise, 4).size() - 1))], 12 + t * 14),
               col::sky, 5);
    p.EndPart(rise);
}

// 0 beak, 1 legs, 2 tail
LEVEL_SUBJECT(bird) {
    p.BeginPart();
    p.Fill({{-120, 130}, {-220, 100}, {-120, 70}}, col::orange);
    // Just the two outer edges are traced. The beak's base at x -120 lies under the head, which is
    // filled further down.
    p.EndPart({{-120, 130}, {-220, 100}, {-120, 70}});
    p.LinePart({{-30, -110}, {-30, -230}, {-70, -260}}, 8);
    p.Line({{40, -110}, {40, -230}, {0, -260}}, 8);
    p.LinePart({{150, 20}, {300, 80}, {260, -40}, {150, -30}}, 8);
    p.Fill(Ellipse({20, 0}, 170, 120), col::blue);
    p.Fill(Circle({-80, 100}, 80), col::blue);
    p.Fill(Ellipse({50, 0}, 90, 50, -15), col::sky);
    p.Dot({-100, 115}, 12);
}

// 0 antenna, 1 shell spiral
LEVEL_SUBJECT(snail) {
    // The outline climbs to (-260, -40), rounds the head to (-190, 30) and slopes down to (250,
    // -150). Both ends share y -150, so closing the shape gives a flat foot.
    p.Fill(Join(Join({{-260, -150}}, Arc({-190, -40}, 70, 180, 90)), {{250, -150}}), col::sand);
    p.LinePart(Smooth({{-210, 25}, {-230, 120}, {-280, 160}}), 8);
    p.Dot({-280, 160}, 14);
    p.Line(Smooth({{-180, 25}, {-170, 130}, {-130, 170}}), 8);
    p.Dot({-130, 170}, 14);
    p.Fill(Circle({40, 0}, 150), col::coral);
    // The spiral starts at the shell's lowest point, 20 inside its rim, and winds clockwise inward
    // to radius 12. Its 2.3 turns make 828 degrees.
    p.LinePart(Spiral({40, 0}, 130, 12, -90, -2.3), 9);
}

// 0 trunk
LEVEL_SUBJECT(elephant) {
    p.Fill(Ellipse({-180, 60}, 110, 150), col::grey);
    p.Fill(Ellipse({180, 60}, 110, 150), col::grey);
    // The trunk's root lies 30 above the head's lower edge at y -90, so the head has to be filled
    // after it.
    p.TubePart(Smooth({{0, -60}, {-10, -200}, {60, -320}, {140, -300}}), 46, col::grey);
    p.Fill(Circle({0, 60}, 150), col::grey);
    p.Dot({-55, 90}, 14);
    p.Dot({55, 90}, 14);
    p.Fill(Ellipse({-180, 60}, 60, 90), col::pink, 0);
}

// 0 tail, 1 mouth
LEVEL_SUBJECT(pig) {
    // At 200 degrees and radius 30 the spiral begins near (272, 0), which is why the lead-in stops
    // at (270, 0). Moving the centre, radius or angle alone would put a kink in the tail.
    p.LinePart(Join({{230, -20}, {270, 0}}, Spiral({300, 10}, 30, 18, 200, 1.4)), 10);
    for (double x : {-150.0, -50.0, 80.0, 170.0}) p.Fill(RoundRect({x, -225}, 44, 110, 12), col::pink);
    p.Fill(Ellipse({0, -60}, 240, 170), col::pink);
    p.Fill({{-200, 40}, {-230, 130}, {-140, 100}}, col::pink);
    p.Fill(Circle({-130, 0}, 110), col::pink);
    p.Fill(Ellipse({-200, -20}, 45, 35), Hex(0xFF85A8));
    p.Dot({-212, -20}, 8);
    p.Dot({-188, -20}, 8);
    p.Dot({-120, 50}, 12);
    p.LinePart(Arc({-150, -50}, 40, 230, 310), 7);
}

// 0 right ear, 1 left ear, 2 whisker, 3 tail
LEVEL_SUBJECT(rabbit) {
    p.BeginPart();
    p.Fill(Ellipse({70, 260}, 45, 130, -10), col::white);
    p.Fill(Ellipse({70, 260}, 20, 90, -10), col::pink, 0);
    p.EndPart(ArcXY({70, 260}, 45, 130, -60, 240, -10));
    p.BeginPart();
    p.Fill(Ellipse({-70, 260}, 45, 130, 10), col::white);
    p.Fill(Ellipse({-70, 260}, 20, 90, 10), col::pink, 0);
    p.EndPart(ArcXY({-70, 260}, 45, 130, -60, 240, 10));
    p.Fill(Ellipse({0, -200}, 170, 150), col::white);
    p.Fill(Circle({0, 60}, 140), col::white);
    p.Dot({-50, 80}, 14);
    p.Dot({50, 80}, 14);
    p.Fill(Circle({0, 30}, 14), col::pink, 5);
    p.Line(Smooth({{-24, 4}, {-12, -8}, {0, 2}, {12, -8}, {24, 4}}), 5);
    p.LinePart({{30, 20}, {190, 0}}, 5);
    p.Line({{-30, 20}, {-190, 0}}, 5);
    p.Line({{-30, 30}, {-190, 50}}, 5);
    p.Line({{30, 30}, {190, 50}}, 5);
    p.BeginPart();
    p.Fill(Circle({175, -230}, 40), col::white);
    p.EndPart(Arc({175, -230}, 40, 90, -200));
}

// 0 tail, 1 leash (routes: "straight", from the collar straight to the hand loop)
LEVEL_SUBJECT(dog) {
    p.LinePart(Smooth({{210, 0}, {290, 60}, {300, 170}}), 20);
    p.Fill(RoundRect({40, -40}, 340, 150, 70), col::sand);
    for (double x : {-80.0, 0.0, 100.0, 170.0}) p.Fill(RoundRect({x, -160}, 40, 120, 16), col::sand);
    p.Fill(Circle({-160, 90}, 95), col::sand);
    p.Fill(Ellipse({-230, 80}, 40, 80, -20), col::brown);
    p.Fill(Circle({-250, 60}, 14), col::ink, 0);
    p.Dot({-175, 110}, 12);
    p.Fill(RoundRect({-100, 20}, 30, 80, 10, 30), col::red);
    // The leash's hand loop shows where its far end is.
    Path loop = Ellipse({-95, 392}, 26, 44, 20);
    loop.push_back(loop.front());
    p.Line(loop, 8, col::red);
    p.LinePart(Smooth({{-95, 10}, {-40, 140}, {0, 260}, {-80, 350}}), 7);
    p.Route("straight", Smooth({{-95, 10}, {-50, 180}, {-80, 350}}));
}

// 0 tail
LEVEL_SUBJECT(mousy) {
    // A tail's tip is free: the other ways a player lets it hang count too (routes "low",
    // trailing along the ground, "wavy", "curl", rolled up over the back).
    p.LinePart(Smooth({{180, -80}, {270, -50}, {280, 50}, {350, 110}, {400, 40}}), 8);
    p.Route("low", Smooth({{180, -80}, {300, -100}, {420, -80}, {490, -20}}));
    p.Route("wavy", Smooth({{180, -80}, {250, -30}, {310, -90}, {380, -30}, {450, -80}}));
    p.Route("curl", Smooth({{180, -80}, {290, -40}, {310, 90}, {220, 150}, {170, 90}}));
    p.Fill(Ellipse({-140, -84}, 34, 14), col::pink, 5);
    p.Fill(Ellipse({80, -84}, 34, 14), col::pink, 5);
    p.Fill(Join(Quad({180, -80}, {120, 120}, {-120, 40}), Quad({-120, 40}, {-250, -40}, {-260, -80})), col::grey);
    p.Fill({{-260, -80}, {180, -80}, {-120, 40}}, col::grey, 0);
    p.Line({{-260, -80}, {180, -80}}, 7);
    p.Fill(Circle({-110, 50}, 45), col::pink);
    p.Dot({-200, -20}, 10);
    p.Dot({-262, -78}, 12, col::pink);
}

// 0 left antenna, 1 right antenna
LEVEL_SUBJECT(butterfly) {
    const Rgb c = a.Int("c", 0) ? col::lilac : col::teal;
    p.LinePart(Join({{-10, 120}, {-60, 230}}, Spiral({-90, 250}, 30, 10, -30, 0.8)), 7);
    // This mirrors the left feeler: x changes sign, the start angle becomes 180 - (-30) = 210 and
    // the winding reverses. The curl begins near (64, 235), close to where the straight piece
    // ends.
    p.LinePart(Join({{10, 120}, {60, 230}}, Spiral({90, 250}, 30, 10, 210, -0.8)), 7);
    p.Fill(Ellipse({-150, 60}, 150, 110, 25), c);
    p.Fill(Ellipse({150, 60}, 150, 110, -25), c);
    p.Fill(Ellipse({-120, -110}, 100, 80, -25), col::yellow);
    p.Fill(Ellipse({120, -110}, 100, 80, 25), col::yellow);
    // The body comes last to cover the middle, where the inner ends of the upper wings nearly
    // touch.
    p.Fill(Ellipse({0, 0}, 28, 150), col::dark);
}

// 0..7 legs, 8 thread
LEVEL_SUBJECT(spider) {
    // The left side goes first, so parts 0 to 3 are the left legs from top to bottom and 4 to 7
    // the right ones.
    for (int side : {-1, 1})
        for (int i = 0; i < 4; ++i) {
            const double y = 50 - i * 45.0;
            // The first leg goes from y 50 up to a knee at 140 and down to -30; the last goes from
            // -85 to -55 and -255. Lower legs thus bend less and reach further down.
            p.LinePart({{side * 80.0, y}, {side * 190.0, y + 90 - i * 20}, {side * 280.0, y - 80 - i * 30}}, 10);
        }
    p.LinePart({{0, 90}, {0, 420}}, 5);
    p.Fill(Ellipse({0, -30}, 110, 120), col::dark);
    p.Fill(Circle({0, 70}, 60), col::dark);
    p.Dot({-22, 80}, 14, col::white);
    p.Dot({22, 80}, 14, col::white);
}

// 0 antenna, 1 middle line
LEVEL_SUBJECT(ladybug) {
    p.LinePart(Smooth({{-30, 150}, {-90, 230}, {-160, 240}}), 8);
    p.Line(Smooth({{30, 150}, {90, 230}, {160, 240}}), 8);
    p.Fill(Circle({0, 110}, 70), col::dark);
    p.Fill(Circle({0, -40}, 170), col::red);
    // The ends are the top and bottom of the red body, -40 plus and minus 170, so this line must
    // move with that circle.
    p.LinePart({{0, 130}, {0, -210}}, 8);
    for (P q : {P{-80, 20}, P{80, 20}, P{-90, -100}, P{90, -100}, P{-40, -160}, P{40, -160}}) p.Dot(q, 26);
}

// 0..4 tentacles
LEVEL_SUBJECT(octopus) {
    for (int i = 0; i < 5; ++i) {
        const double x = -160 + i * 80.0;
        // Roots are 80 apart and the tips spread by a further 40 per step: x -160 leads to -240
        // while the middle tentacle stays at 0. The roots sit on the head's lower edge at y -40.
        p.LinePart(Wave({x, -40}, {x + (i - 2) * 40.0, -340}, 26, 1.5), 18);
    }
    p.Fill(Join(Arc({0, 80}, 190, 0, 180), {{-190, -40}, {190, -40}}), col::lilac);
    p.Dot({-60, 80}, 18);
    p.Dot({60, 80}, 18);
    p.Line(Arc({0, 40}, 40, 220, 320), 7);
}

// 0 right arm, 1 left arm
LEVEL_SUBJECT(cactus) {
    p.TubePart(Join(Join({{70, 20}, {150, 20}}, Arc({150, 80}, 60, -90, 0)), {{210, 220}}), 50, col::leaf);
    // The arc starts at 270 and not at the equal angle -90, because going from -90 to 180 would
    // sweep three quarters of a circle instead of one.
    p.TubePart(Join(Join({{-70, 20}, {-150, 20}}, Arc({-150, 80}, 60, 270, 180)), {{-210, 220}}), 50, col::leaf);
    // The trunk's half width of 75 covers the arm roots at x 70 and -70, so it is filled after
    // both arms.
    p.Fill(RoundRect({0, 40}, 150, 540, 75), col::leaf);
    p.Fill({{-150, -220}, {150, -220}, {110, -400}, {-110, -400}}, col::orange);
    p.Fill(Circle({0, 330}, 30), col::pink);
}

// 0 stem
LEVEL_SUBJECT(mushroom) {
    p.TubePart({{0, 20}, {10, -300}}, 70, col::cream);
    p.Fill(Join(Arc({0, 0}, 240, 0, 180), {{-240, 0}}), col::red);
    for (P q : {P{-120, 80}, P{0, 170}, P{120, 80}, P{60, 40}}) p.Fill(Circle(q, 30), col::white, 5);
}

// 0 the scoop (the top one of two)
LEVEL_SUBJECT(icecream) {
    const bool two = a.Int("v", 0) == 1;
    p.Fill({{-140, 0}, {0, -380}, {140, 0}}, col::sand);
    p.Line({{-80, -50}, {40, -240}}, 5);
    p.Line({{80, -50}, {-40, -240}}, 5);
    p.Line({{-110, -80}, {20, -290}}, 5);
    p.Line({{110, -80}, {-20, -290}}, 5);
    // The wave's fixed ends are the arc's ends: 150 times cos 20 is 141, and 45 minus 150 times
    // sin 20 is -6. They must be recomputed if the arc changes.
    if (two) p.Fill(Join(Arc({0, 45}, 150, -20, 200), Wave({-141, -6}, {141, -6}, 12, 3)), col::pink);
    const P c = two ? P{0, 235} : P{0, 45};
    const double r = two ? 130 : 150;
    const Path top = Arc(c, r, 200, -20);
    p.BeginPart();
    // The wave runs from the arc's right end back to its left one. Taking both from the path keeps
    // the edge closed for either size of scoop.
    p.Fill(Join(top, Wave(top.back(), top.front(), 12, 3)), two ? col::cream : col::pink);
    // The part's path is the dome alone, without the ruffled lower edge.
    p.EndPart(top);
    p.Fill(Circle(c + P{0, r + 34}, 30), col::red);
    p.Line(Smooth({c + P{0, r + 60}, c + P{14, r + 100}, c + P{40, r + 120}}), 6);
}

// v=0: 0 branch, 1 trunk line; v=1 (a young tree on the grass): 0 trunk
LEVEL_SUBJECT(tree) {
    const Path trunk = {{-50, -400}, {50, -400}, {40, 40}, {-40, 40}};
    // Any v other than 1 gives the tree with a branch. In this case the trunk is the part, so it
    // is wrapped in BeginPart and EndPart.
    if (a.Int("v", 0) == 1) {
        // The grass stays under the crown so a missing trunk leaves a plain gap to fill.
        p.Line({{-190, -400}, {190, -400}}, 9, col::green);
        p.BeginPart();
        p.Fill(trunk, col::brown);
        // The part's path is the trunk's centre line, not its outline. It ends at y 20, behind the
        // crown, whose main circle reaches down to -40.
        p.EndPart({{0, -400}, {0, 20}});
    } else {
        p.Fill(trunk, col::brown);
        // The branch ends inside the right crown, so its tip never shows past the leaves.
        p.TubePart(Smooth({{30, -120}, {125, -55}, {185, 20}}), 26, col::brown);
    }
    p.Fill(Circle({0, 160}, 200), col::leaf);
    p.Fill(Circle({-150, 60}, 110), col::leaf);
    p.Fill(Circle({150, 80}, 100), col::leaf);
    for (P q : {P{-60, 200}, P{80, 240}, P{20, 80}}) p.Fill(Circle(q, 22), col::red, 5);
    if (a.Int("v", 0) != 1) p.LinePart({{-40, -250}, {-25, -320}, {0, -350}}, 6);
}

// 0..4 bands
LEVEL_SUBJECT(rainbow) {
    const Rgb cs[5] = {col::red, col::orange, col::yellow, col::green, col::blue};
    // The radii are 300, 260, 220, 180 and 140; at a width of 30 this leaves 10 between
    // neighbouring bands.
    for (int i = 0; i < 5; ++i) p.LinePart(Arc({0, -150}, 300 - i * 40.0, 180, 0), 30);
    (void)cs;
    // This relies on the bands being the first five shapes in the picture, one per LinePart call.
    // Anything drawn before them would shift the indices and take the colours instead.
    for (int i = 0; i < 5; ++i) p.shapes[i].line = cs[i];
    // Puffy clouds reach below the bands' round ends and over every band's foot, so no band
    // shows past them; the lobes' outlines meet where the circles cross.
    for (double cx : {-220.0, 220.0}) {
        const P l{cx - 75, -160}, m{cx, -125}, r{cx + 75, -160};
        // At 76.4 degrees the left lobe reaches (cx - 64.4, -116.3), which is also the middle
        // lobe's point at 172.3. The outer arcs start and end at y -205, giving a flat base.
        p.Fill(Join(Join(Arc(l, 45, 270, 76.4), Arc(m, 65, 172.3, 7.7)), Arc(r, 45, 103.6, -90)), col::white);
    }
}

// 0 bolt
LEVEL_SUBJECT(storm) {
    const Path cloud = Join(Smooth({{200, 60},
                                    {240, 130},
                                    {190, 200},
                                    {120, 210},
                                    {70, 290},
                                    {-40, 300},
                                    {-100, 230},
                                    {-190, 220},
                                    {-240, 140},
                                    {-200, 60}}),
                            {});
    // The bolt strikes a spark on the ground: the puzzle shows both ends of what is missing.
    p.Line({{-300, -330}, {300, -330}}, 8, col::leaf);
    p.Fill(Star({-60, -318}, 46, 20, 8), col::yellow, 5);
    p.BeginPart();
    const Path bolt{{-20, 60}, {-90, -100}, {10, -100}, {-60, -300}};
    // The wider ink stroke goes under the yellow one and leaves an outline of 7 on either side.
    p.Line(bolt, 28, col::ink);
    p.Line(bolt, 14, col::yellow);
    p.EndPart(bolt);
    p.Fill(cloud, col::dark);
    // Each drop is the lower half of a circle closed through a point 40 above its centre, which
    // gives a teardrop with its tip up.
    for (P q : {P{120, -20}, P{170, -130}, P{-170, -60}})
        p.Fill(Join(Arc(q, 18, 180, 360), {q + P{0, 40}}), col::sky, 5);
}

// 0 whale spout (routes: "right", "left", the column bending over at the top)
LEVEL_SUBJECT(whale) {
    // A column of water from the blowhole with its spray fanning out on top: a plain column
    // about as tall as the whale's head, as a player guesses it.
    p.BeginPart();
    const Path jet = Smooth({{-130, 100}, {-124, 170}, {-136, 240}, {-130, 290}});
    p.Tube(jet, 22, col::sky);
    for (P q : {P{-130, 335}, P{-180, 318}, P{-80, 318}, P{-210, 280}, P{-50, 280}}) p.Dot(q, 12, col::sky);
    p.EndPart(jet);
    p.Route("right", Smooth({{-130, 100}, {-127, 200}, {-112, 265}, {-75, 290}, {-45, 262}}));
    p.Route("left", Smooth({{-130, 100}, {-133, 200}, {-148, 265}, {-185, 290}, {-215, 262}}));
    // A blunt head, a long back and a tail stock rising to a fluke.
    p.Fill(Join(Bezier({-280, -40}, {-280, 140}, {120, 160}, {250, 95}),
                Bezier({290, 75}, {180, -140}, {-120, -200}, {-280, -40})),
           col::blue);
    p.Fill(Join(Join(Quad({255, 95}, {215, 140}, {185, 215}), Quad({185, 215}, {255, 195}, {278, 128})),
                Join(Quad({278, 128}, {330, 185}, {395, 175}), Quad({395, 175}, {345, 110}, {290, 78}))),
           col::blue);
    // The flipper on its side, and the blowhole the spout rises from.
    p.Fill(Join(Quad({-70, -60}, {-20, -120}, {30, -150}), Quad({30, -150}, {0, -80}, {-30, -50})), col::blue);
    p.Line(Quad({-152, 84}, {-130, 74}, {-108, 84}), 7);
    p.Line(Quad({-272, -45}, {-200, -70}, {-140, -30}), 7);
    p.Dot({-185, 25}, 14);
    p.Line(Wave({-320, -250}, {340, -250}, 16, 4), 7, col::sky);
}

// 0 water drops? 0 neck line of giraffe
LEVEL_SUBJECT(giraffe) {
    p.Fill(RoundRect({80, -180}, 320, 170, 60), col::yellow);
    for (double x : {-40.0, 40.0, 140.0, 200.0}) p.Fill(RoundRect({x, -330}, 30, 160, 10), col::yellow);
    p.TubePart({{-40, -120}, {-120, 260}}, 70, col::yellow);
    p.Fill(Ellipse({-170, 300}, 90, 55, 20), col::yellow);
    p.Line({{-130, 340}, {-120, 400}}, 7);
    p.Line({{-170, 340}, {-180, 400}}, 7);
    p.Dot({-160, 310}, 10);
    for (P q : {P{40, -160}, P{140, -200}, P{200, -140}, P{-40, -200}}) p.Fill(Circle(q, 22), col::brown, 0);
}

// 0 stinger, 1 antenna, 2 flight loop
LEVEL_SUBJECT(bee) {
    p.LinePart({{140, -10}, {200, -10}}, 10);
    p.LinePart(Smooth({{-126, 50}, {-165, 150}, {-230, 170}}), 7);  // from the body's outline
    p.LinePart(Smooth({{150, 40}, {260, 60}, {320, 160}, {240, 240}, {180, 170}, {260, 110}, {320, 330}}), 6);
    // back() is the loop just added, so this line must directly follow its LinePart call.
    p.shapes.back().line = col::dark;
    p.Fill(Ellipse({-20, 140}, 80, 110, -20), col::sky);
    p.Fill(Ellipse({60, 140}, 80, 110, 20), col::sky);
    p.Fill(Ellipse({0, 0}, 150, 100), col::yellow);
    for (double x0 : {-50.0, 30.0}) {
        Path stripe;
        for (int k = 0; k <= 8; ++k) {
            const double x = x0 + k * 5.0;
            // This is the height of the body ellipse at x, so the stripe ends on its outline:
            // about 98 at x 30 and 88 at x 70. The root needs x within 150 of the centre.
            stripe.push_back({x, 100 * std::sqrt(1 - x * x / (150.0 * 150))});
        }
        // The first nine points are mirrored below the axis in reverse order, so the outline runs
        // on without crossing itself.
        for (int k = 8; k >= 0; --k) stripe.push_back({stripe[k].x, -stripe[k].y});
        p.Flat(stripe, col::ink);
    }
    // The body's outline is drawn again because the stripe ends reach it and cover its inner half.
    p.Line(Ellipse({0, 0}, 150, 100), 7);
    p.Dot({-100, 20}, 12);
}

// 0 arm, 1 nose, 2 mouth, 3 the scarf's second end
LEVEL_SUBJECT(snowman) {
    p.LinePart({{100, 0}, {230, 80}, {270, 160}}, 11);
    p.Line({{-100, 0}, {-230, 80}, {-290, 70}}, 11);
    p.Fill(Circle({0, -200}, 180), col::white);
    p.Fill(Circle({0, 60}, 130), col::white);
    p.Fill(Circle({0, 260}, 100), col::white);
    p.BeginPart();
    p.Fill({{0, 252}, {130, 232}, {0, 214}}, col::orange, 5);
    p.EndPart({{0, 233}, {130, 232}});
    p.Dot({-35, 290}, 10);
    p.Dot({35, 290}, 10);
    p.BeginPart();
    for (int i = 0; i < 5; ++i) p.Dot(Polar(230 + i * 20, 55) + P{0, 250}, 8);
    p.EndPart(Arc({0, 250}, 55, 230, 310));
    // A scarf knotted at the side with two ends hanging from the knot; one is missing.
    p.Fill(RoundRect({0, 165}, 210, 40, 16), col::red);
    p.Tube({{52, 150}, {30, 15}}, 26, col::red);
    p.Line({{20, 5}, {17, -11}}, 5);
    p.Line({{41, 5}, {40, -11}}, 5);
    p.BeginPart();
    p.Tube({{70, 150}, {112, 10}}, 26, col::red);
    p.Line({{101, 2}, {99, -14}}, 5);
    p.Line({{122, 8}, {126, -8}}, 5);
    p.EndPart({{70, 150}, {112, 10}});
    p.Fill(Circle({62, 160}, 20), col::red);
    // Three coal buttons down the middle, and a hat: nothing else about him looks missing.
    for (double y : {110.0, 50.0, -10.0}) p.Dot({0, y}, 12);
    p.Fill(RoundRect({0, 350}, 190, 22, 8), col::dark);
    p.Fill(RoundRect({0, 405}, 120, 100, 10), col::dark);
    p.Fill(Rect({0, 375}, 120, 18), col::red, 0);
}

// 0 stems pair, 1 leaf
LEVEL_SUBJECT(cherries) {
    // Both stems form one bent line through (10, 240), so they are a single part. Each lower end
    // lies 20 below the top of its cherry, which is filled later.
    p.LinePart({{-110, -100}, {10, 240}, {120, -80}}, 10);
    p.BeginPart();
    p.Fill(Join(Quad({10, 240}, {90, 310}, {180, 260}), Quad({180, 260}, {100, 200}, {10, 240})), col::leaf);
    p.EndPart(Join(Quad({10, 240}, {90, 310}, {180, 260}), Quad({180, 260}, {100, 200}, {10, 240})));
    p.Fill(Circle({-110, -170}, 90), col::red);
    p.Fill(Circle({120, -150}, 90), col::red);
    p.Fill(Ellipse({-140, -140}, 16, 26, -30), col::white, 0);
    p.Fill(Ellipse({90, -120}, 16, 26, -30), col::white, 0);
}

// 0 stem, 1 leaf, 2 bite? 2 worm
LEVEL_SUBJECT(apple) {
    const Rgb c = a.Int("c", 0) ? col::green : col::red;
    p.LinePart(Smooth({{0, 130}, {10, 200}, {40, 260}}), 14);
    p.BeginPart();
    p.Fill(Join(Quad({15, 200}, {90, 270}, {170, 230}), Quad({170, 230}, {90, 170}, {15, 200})), col::leaf);
    p.EndPart(Join(Quad({15, 200}, {90, 270}, {170, 230}), Quad({170, 230}, {90, 170}, {15, 200})));
    // The arcs meet the dip at (0, 130) from about (-39, 151) and (39, 151). The stem starts in
    // that dip.
    p.Fill(Join(Join(Arc({-90, 10}, 150, 70, 260), Arc({90, 10}, 150, -80, 110)), {{0, 130}}), c);
    p.Fill(Ellipse({-110, 40}, 20, 45, -20), col::white, 0);
}

// 0 mast, 1 flag, 2 wave
LEVEL_SUBJECT(sailboat) {
    p.LinePart({{0, -120}, {0, 320}}, 12);
    p.BeginPart();
    p.Fill({{0, 320}, {90, 290}, {0, 260}}, col::red, 6);
    p.EndPart({{0, 320}, {90, 290}, {0, 260}});
    // The sails stop 20 to either side of the mast at x 0, so it stays visible between them.
    p.Fill({{20, 250}, {20, -80}, {220, -80}}, col::white);
    p.Fill({{-20, 220}, {-20, -80}, {-170, -80}}, col::yellow);
    p.Fill({{-260, -120}, {260, -120}, {180, -240}, {-180, -240}}, col::brown);
    p.LinePart(Wave({-320, -290}, {320, -290}, 18, 3), 9);
    p.shapes.back().line = col::blue;
}

// 0 shank, 1 arms (the flukes), 2 crossbar, 3 rope
LEVEL_SUBJECT(anchor) {
    p.Fill(Circle({0, 260}, 60), col::dark);
    p.Fill(Circle({0, 260}, 28), Hex(0xFFF8EC), 6);
    p.TubePart({{0, 200}, {0, -220}}, 30, col::dark);
    p.TubePart(Arc({0, -90}, 130, 190, 350), 28, col::dark);
    p.TubePart({{-110, 130}, {110, 130}}, 26, col::dark);
    p.LinePart(Smooth({{60, 270}, {160, 330}, {240, 250}, {300, 330}}), 10);
    p.shapes.back().line = col::brown;
}

}  // namespace levels
