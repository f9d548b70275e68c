// The page: a terminal of 80 x 25 cells (xterm.js) and one run of the program
// after another in it.  The program (quorbinette.js) draws into the terminal
// through the project's own renderer and takes the bytes that xterm.js sends
// for each key; when it ends, its last screen stays and any key starts it
// again.  Nothing is fetched: the program's WebAssembly is inside its .js.
(function () {
  'use strict';

  var screenElement = document.getElementById('screen');
  var statusElement = document.getElementById('status');
  var againButton = document.getElementById('again');
  var keyButtons = [document.getElementById('labels'), document.getElementById('break')];

  var terminal = new Terminal({
    cols: 80,
    rows: 25,
    scrollback: 0,
    cursorStyle: 'block',
    cursorBlink: true,
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace',
    fontSize: 16,
    theme: { background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa', cursorAccent: '#000000' },
  });
  terminal.open(screenElement);

  // The keys typed and not yet taken by the program, oldest first: the bytes
  // xterm.js sent for one key press each, or a Ctrl-Break.
  var typed = [];
  var waiting = null;  // the program's wait for a key: {wake, timer}
  var running = false;
  var encoder = new TextEncoder();

  function wakeProgram() {
    if (!waiting) return;
    var wait = waiting;
    waiting = null;
    clearTimeout(wait.timer);
    wait.wake();
  }

  function type(piece) {
    typed.push(piece);
    probe.pieces += 1;
    probe.typedLog.push(piece.interrupt ? { interrupt: true } : { bytes: Array.from(piece.bytes) });
    wakeProgram();
  }

  // For the page's tests, and for a look from the browser's console: the
  // terminal, counts, timings, and idle(), a promise of the moment when the
  // program waits for a key with nothing typed ahead (or has ended) and
  // xterm.js has taken in all that the program drew.
  var idleWaiters = [];
  var probe = {
    terminal: terminal,
    pieces: 0,  // key presses handed to the program, in all runs
    typedLog: [],  // their bytes, for whoever reads and empties it
    runs: 0,
    bells: 0,
    menuShownAt: null,  // performance.now() when the first run first waited for a key
    keyToScreen: [],  // milliseconds from each key press to the terminal's next drawing
    idle: function () {
      return new Promise(function (resolve) {
        idleWaiters.push(resolve);
        checkIdle();
      });
    },
  };
  window.quorbinettePage = probe;

  function checkIdle() {
    if (idleWaiters.length === 0 || (running && !(waiting && typed.length === 0))) return;
    var resolved = idleWaiters;
    idleWaiters = [];
    terminal.write('', function () {
      resolved.forEach(function (resolve) { resolve(); });
    });
  }

  // A key press is timed to the first drawing of the terminal after it has
  // taken in the program's next frame.
  var keyPressedAt = null;
  var frameTaken = false;
  document.addEventListener('keydown', function () {
    keyPressedAt = performance.now();
    frameTaken = false;
  }, true);
  function draw(bytes) {
    if (keyPressedAt === null) {
      terminal.write(bytes);
      return;
    }
    terminal.write(bytes, function () { frameTaken = true; });
  }
  terminal.onRender(function () {
    if (keyPressedAt === null || !frameTaken) return;
    probe.keyToScreen.push(performance.now() - keyPressedAt);
    keyPressedAt = null;
  });

  // What the program's backend asks of the page (platform/web/web_library.js).
  var host = {
    write: draw,
    take: function (capacity) {
      if (typed.length === 0) return null;
      var head = typed[0];
      if (head.interrupt) {
        typed.shift();
        return { interrupt: true };
      }
      if (head.bytes.length <= capacity) {
        typed.shift();
        return { bytes: head.bytes, last: true };
      }
      var part = head.bytes.subarray(0, capacity);
      head.bytes = head.bytes.subarray(capacity);
      return { bytes: part, last: false };
    },
    wait: function (milliseconds, wake) {
      if (typed.length > 0) {
        wake();
        return;
      }
      waiting = { wake: wake, timer: milliseconds >= 0 ? setTimeout(wakeProgram, milliseconds) : null };
      if (probe.menuShownAt === null) probe.menuShownAt = performance.now();
      checkIdle();
    },
  };

  function setStatus(text) { statusElement.textContent = text; }

  function start() {
    typed = [];
    waiting = null;
    running = true;
    probe.runs += 1;
    document.body.dataset.state = 'running';
    againButton.hidden = true;
    keyButtons.forEach(function (button) { button.hidden = false; });
    terminal.reset();
    setStatus('Running: type at the screen.');
    Quorbinette({ terminal: host, onExit: ended });
    terminal.focus();
  }

  function ended() {
    running = false;
    waiting = null;
    setStatus('The program has ended. Press a key to start it again.');
    againButton.hidden = false;
    keyButtons.forEach(function (button) { button.hidden = true; });
    document.body.dataset.state = 'ended';
    checkIdle();
  }

  // A key after the end starts the program again, and is not typed at it.
  terminal.onData(function (data) {
    if (!running) {
      start();
      return;
    }
    type({ bytes: encoder.encode(data) });
  });

  // Ctrl-Break (the Pause key with Ctrl; browsers name it Cancel) is no
  // character: xterm.js sends nothing for it.
  terminal.attachCustomKeyEventHandler(function (event) {
    var isBreak = event.ctrlKey && (event.code === 'Pause' || event.key === 'Cancel');
    if (!isBreak) return true;
    if (event.type === 'keydown' && running) type({ interrupt: true });
    event.preventDefault();
    return false;
  });

  // The bell: a short tone, and the frame lit for a moment.
  var audio = null;
  terminal.onBell(function () {
    probe.bells += 1;
    screenElement.classList.add('bell');
    setTimeout(function () { screenElement.classList.remove('bell'); }, 120);
    try {
      audio = audio || new AudioContext();
      var tone = audio.createOscillator();
      var volume = audio.createGain();
      tone.frequency.value = 800;
      volume.gain.value = 0.05;
      tone.connect(volume).connect(audio.destination);
      tone.start();
      tone.stop(audio.currentTime + 0.1);
    } catch (error) {
      // No sound where the browser allows none; the frame still shows it.
    }
  });

  document.getElementById('labels').addEventListener('click', function () {
    if (running) type({ bytes: new Uint8Array([20]) });
    terminal.focus();
  });
  document.getElementById('break').addEventListener('click', function () {
    if (running) type({ interrupt: true });
    terminal.focus();
  });
  againButton.addEventListener('click', function () {
    if (!running) start();
  });

  start();
})();
