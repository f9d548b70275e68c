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
    wakeProgram();
  }

  // What the program's backend asks of the page (platform/web/web_library.js).
  var host = {
    write: function (bytes) { terminal.write(bytes); },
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
    },
  };

  function setStatus(text) { statusElement.textContent = text; }

  function start() {
    typed = [];
    waiting = null;
    running = true;
    againButton.hidden = true;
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
    document.body.dataset.state = 'ended';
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
