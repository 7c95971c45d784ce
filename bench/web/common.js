'use strict';
// What the browser benches share: their command line, the stroke they draw and how they end.

// --name value pairs; the names in `flags` stand alone (true when given).
function Args(flags = []) {
  const args = {};
  for (let i = 2; i < process.argv.length; i++) {
    const k = process.argv[i].replace(/^--/, '');
    args[k] = flags.includes(k) ? true : process.argv[++i];
  }
  return args;
}

// A wobbly path of `points` points over the play area (design pixels), off any level's target
// end: the frames bench's stroke, which the profiles draw too.
function LongStroke(points = 1000) {
  const pts = [];
  for (let i = 0; i < points; i++) {
    const t = i / Math.max(points - 1, 1);
    pts.push([100 + 520 * t, 640 + 330 * Math.sin(t * 25)]);
  }
  return pts;
}

// Runs a bench's main function; a failure prints its stack and exits non-zero.
function RunMain(main) {
  main().catch((e) => {
    console.error(e.stack || e.message);
    process.exit(1);
  });
}

module.exports = { Args, LongStroke, RunMain };
