// The JavaScript half of the web backend (web_platform.cpp), linked in with
// emscripten's --js-library.
//
// In a page, the module is created with a `terminal` of the page's
// (site/page.js):
//   terminal.write(bytes)          draws a Uint8Array of UTF-8 and escape sequences
//   terminal.take(capacity)        the oldest typed key's bytes, at most `capacity` of them:
//                                  {bytes, last} (last: they end the key), {interrupt: true}
//                                  for Ctrl-Break, or null when nothing waits
//   terminal.wait(ms, wake)        calls wake() once, when a key is typed or after `ms`
//                                  milliseconds (-1: no bound)
// Under node there is no terminal: the streams are node's descriptors 0 and 1.

mergeInto(LibraryManager.library, {
  // Resumes the program after an await.  When the program ends meanwhile,
  // emscripten throws its ExitStatus out of the resumed code: that is the
  // end the page has been told of (Module.onExit), not an error.
  $QuorbResume: function(wakeUp) {
    try {
      wakeUp();
    } catch (thrown) {
      if (!(thrown instanceof ExitStatus)) throw thrown;
    }
  },

  quorb_web_in_page: function() {
    return Module['terminal'] ? 1 : 0;
  },

  quorb_web_draw: function(bytes, count) {
    Module['terminal'].write(HEAPU8.slice(bytes, bytes + count));
  },

  quorb_web_take_input: function(buffer, capacity, keyEnded) {
    var typed = Module['terminal'].take(capacity);
    if (!typed) return 0;
    if (typed.interrupt) return -1;
    HEAPU8.set(typed.bytes, buffer);
    HEAP32[keyEnded >> 2] = typed.last ? 1 : 0;
    return typed.bytes.length;
  },

  quorb_web_wait_input__deps: ['$QuorbResume'],
  quorb_web_wait_input: function(milliseconds) {
    Asyncify.handleSleep(function(wakeUp) {
      Module['terminal'].wait(milliseconds, function() { QuorbResume(wakeUp); });
    });
  },

  quorb_web_sleep__deps: ['$QuorbResume'],
  quorb_web_sleep: function(milliseconds) {
    Asyncify.handleSleep(function(wakeUp) {
      setTimeout(function() { QuorbResume(wakeUp); }, milliseconds);
    });
  },

  // A read of a pipe that node has made non-blocking is tried again after a
  // short sleep of the thread; the end of the input, or an error, is 0.
  quorb_web_read_input: function(buffer, capacity) {
    var fs = require('fs');
    for (;;) {
      try {
        return fs.readSync(0, HEAPU8, buffer, capacity, null);
      } catch (error) {
        if (error.code !== 'EAGAIN') return 0;
        Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 5);
      }
    }
  },

  quorb_web_write_output: function(bytes, count) {
    var fs = require('fs');
    var end = bytes + count;
    while (bytes < end) {
      try {
        bytes += fs.writeSync(1, HEAPU8, bytes, end - bytes);
      } catch (error) {
        if (error.code !== 'EAGAIN') return;
        Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 5);
      }
    }
  },

  // Node's environment; in a page, the `environment` object the page may
  // give the module (it gives none).
  quorb_web_environment: function(name, buffer, capacity) {
    var key = UTF8ToString(name);
    var variables = Module['terminal'] ? (Module['environment'] || {}) : process.env;
    if (!Object.prototype.hasOwnProperty.call(variables, key)) return -1;
    var value = String(variables[key]);
    if (lengthBytesUTF8(value) + 1 > capacity) return -1;
    return stringToUTF8(value, buffer, capacity);
  },
});
