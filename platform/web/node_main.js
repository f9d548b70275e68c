// Appended after the module's factory (emscripten's --extern-post-js): run by
// node as a program, `node quorbinette.js`, the module starts at once; in a
// page, the page starts it with its terminal.
if (typeof module === 'object' && typeof require === 'function' && require.main === module) Quorbinette();
