// Linked before the room tests' wasm code (--pre-js): under node, the program sees the host's
// environment (the tests find the build and source folders through it), as a native one does.
var Module = typeof Module !== 'undefined' ? Module : {};
Module.preRun = (Module.preRun || []).concat([() => {
  if (typeof process !== 'undefined' && process.env) Object.assign(ENV, process.env);
}]);
