// The page in headless Chromium, typed at with real key events, against the
// Linux build in the same terminal emulator.
//
//   node tests/web/page_test.mjs --site build/web/site --program build/ci/quorbinette \
//        --modules build/web/npm/tests/node_modules
//
// Each step presses keys in the page (puppeteer-core sends them to the
// browser as key events, and xterm.js turns them into bytes), waits until the
// program waits for its next key with everything drawn, and reads the screen
// back from xterm.js's buffer: the rows, the cursor, its shape, the bells.
// The bytes that xterm.js sent for those keys then go to the Linux build on a
// pseudo-terminal (script(1)), drawn by xterm.js without a page
// (@xterm/headless), until its screen is the same (the fault address aside:
// the web build gives none)
// and the program waits for a key in poll; a Ctrl-Break is an interrupt
// signal there.  Some steps also say what the screen must show.
//
// At the end it prints the figures of the page: the time from the start of
// the page's loading to the menu, from a key press to the terminal drawn
// again, and the size of what the page loads.
import { spawn } from 'node:child_process';
import { readFileSync, readdirSync, statSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import { gzipSync } from 'node:zlib';

import { LaunchChromium, ReadScreen, RequireFrom } from './chromium.mjs';

const { values: options } = parseArgs({
  options: { site: { type: 'string' }, program: { type: 'string' }, modules: { type: 'string' } },
});
const site = path.resolve(options.site);
const program = path.resolve(options.program);
const require = RequireFrom(options.modules);
const puppeteer = require('puppeteer-core');
const { Terminal: HeadlessTerminal } = require('@xterm/headless');

const StepTimeout = 15000;
const Rows = 25;
const Columns = 80;

// ---------------------------------------------------------------------------
// What is compared.

const FaultAddress = /at address [0-9A-F]{4}:[0-9A-F]{4}/;

function Comparable(screen) {
  return JSON.stringify({ ...screen, rows: screen.rows.map((row) => row.replace(FaultAddress, 'at address ####:####')) });
}

function Shown(screen) {
  const lines = screen.rows.map((row, i) => `${String(i + 1).padStart(2)}|${row}`);
  lines.push(`cursor at row ${screen.cursorRow + 1}, column ${screen.cursorColumn + 1}, ` +
             `${screen.cursorHidden ? 'hidden' : 'shown'}, ${screen.cursorShape}`);
  return lines.join('\n');
}

// The page's terminal and the Linux build's are set up alike; a cursor shape
// the program did not set is the terminal's own.
const TerminalOptions = { cols: Columns, rows: Rows, scrollback: 0, cursorStyle: 'block', cursorBlink: true };

function WithOwnShape(screen) {
  return { ...screen, cursorShape: screen.cursorShape === 'default' ? TerminalOptions.cursorStyle : screen.cursorShape };
}

// ---------------------------------------------------------------------------
// The page.

class Page {
  static async Open(browser, url) {
    const tab = await browser.newPage();
    const page = new Page(tab, url);
    tab.on('pageerror', (error) => page.Problems.push(`page error: ${error.message}`));
    tab.on('console', (message) => {
      if (message.type() === 'error' || message.type() === 'warn') page.Problems.push(`console: ${message.text()}`);
    });
    tab.on('request', (request) => page.Requests.push(request.url()));
    await tab.setViewport({ width: 1000, height: 700 });
    await tab.goto(url);
    await tab.waitForFunction(() => window.quorbinettePage && window.quorbinettePage.runs === 1);
    await page.Idle();
    return page;
  }

  constructor(tab, url) {
    this.Tab = tab;
    this.Url = url;
    this.Problems = [];
    this.Requests = [];
    this.Bells = 0;
  }

  Probe(expression) { return this.Tab.evaluate(`window.quorbinettePage.${expression}`); }

  async Idle() { await this.Tab.evaluate(() => window.quorbinettePage.idle()); }

  // Presses each key (puppeteer's names; "Control+KeyT" holds the modifiers
  // while the key goes down and up), types each character of {text}, or
  // clicks the button of a "#name"; each must reach the program as one
  // piece.
  async Press(keys) {
    const before = await this.Probe('pieces');
    const count = await this.PressOnly(keys);
    await this.Tab.waitForFunction((n) => window.quorbinettePage.pieces >= n, { timeout: StepTimeout }, before + count);
    await this.Idle();
  }

  // The key presses alone; how many there were.
  async PressOnly(keys) {
    let count = 0;
    for (const key of keys) {
      if (typeof key === 'string' && key.startsWith('#')) {
        await this.Tab.click(key);
        count += 1;
        continue;
      }
      if (typeof key === 'object') {
        for (const character of key.text) {
          await this.Tab.keyboard.type(character);
          count += 1;
        }
        continue;
      }
      const parts = key.split('+');
      const last = parts.pop();
      for (const modifier of parts) await this.Tab.keyboard.down(modifier);
      await this.Tab.keyboard.press(last);
      for (const modifier of parts.reverse()) await this.Tab.keyboard.up(modifier);
      count += 1;
    }
    return count;
  }

  // The key presses handed over since the last call: {bytes} or {interrupt}.
  async TakeTyped() {
    return this.Tab.evaluate(() => window.quorbinettePage.typedLog.splice(0));
  }

  async Screen() {
    return WithOwnShape(await this.Tab.evaluate(`(${ReadScreen.toString()})(window.quorbinettePage.terminal)`));
  }

  async TakeBells() {
    const bells = await this.Probe('bells');
    const rung = bells - this.Bells;
    this.Bells = bells;
    return rung;
  }

  async State() { return this.Tab.evaluate(() => document.body.dataset.state); }
}

// ---------------------------------------------------------------------------
// The Linux build on a pseudo-terminal, drawn by xterm.js without a page.
//
// A step is over when the program has read every byte sent to it, the
// terminal has taken in every byte the program wrote (the counts of
// /proc/PID/io against the bytes that came through script, which copies
// them unchanged: the program's raw mode has no output processing; its
// signal handler's byte to its own wake-up pipe counts too), and the program
// waits in poll; or, at the end, when it has exited.

class LinuxRun {
  constructor() {
    this.Terminal = new HeadlessTerminal({ ...TerminalOptions, allowProposedApi: true });
    this.Bells = 0;
    this.Terminal.onBell(() => { this.Bells += 1; });
    this.Exited = false;
    this.Listeners = [];
    this.Taken = 0;  // bytes of output the terminal has taken in
    this.ToRead = 0;  // the program's count of bytes read once it has read what was sent
    this.WakeBytes = 0;  // bytes the program wrote to its own wake-up pipe, one for each interrupt signal
    const environment = { ...process.env, TERM: 'xterm-256color', QUORB_PROGRAM: program };
    delete environment.NO87;
    this.Child = spawn('script', ['-qfec', `stty cols ${Columns} rows ${Rows} && exec "$QUORB_PROGRAM"`, '/dev/null'],
                       { env: environment, stdio: ['pipe', 'pipe', 'inherit'] });
    this.Child.stdout.on('data', (bytes) => this.Terminal.write(bytes, () => {
      this.Taken += bytes.length;
      this.Changed();
    }));
    // The terminal's answers to the program's queries.
    this.Terminal.onData((answer) => { if (!this.Exited) this.Child.stdin.write(answer); });
    this.Child.on('close', () => {
      this.Exited = true;
      this.Changed();
    });
    this.Child.stdin.on('error', () => {});
  }

  Changed() { this.Listeners.forEach((listener) => listener()); }

  // The program itself: the child of script.
  ProgramId() {
    const children = readFileSync(`/proc/${this.Child.pid}/task/${this.Child.pid}/children`, 'utf8').trim();
    return Number(children.split(' ')[0]);
  }

  // The program's counts of bytes read and written.
  Io() {
    const counts = {};
    for (const line of readFileSync(`/proc/${this.ProgramId()}/io`, 'utf8').split('\n')) {
      const [name, value] = line.split(':');
      if (value) counts[name] = Number(value);
    }
    return counts;
  }

  // Whether the program is blocked in its wait for a key: poll with a time
  // to wait, or ppoll.  A poll with no time to wait is the program looking
  // for more keys between two it has read, not its wait: the output of those
  // keys may still be held for the frame.
  Waiting() {
    const [call, , , timeout] = readFileSync(`/proc/${this.ProgramId()}/syscall`, 'utf8').split(' ');
    return (call === '7' && timeout !== '0x0') || call === '271';
  }

  // All sent has been read, all written has been drawn, and the program
  // waits for a key.  The counts and the wait are read one after the other,
  // so the wait is read on both sides of the counts, and the counts twice:
  // a program that read the last keys but had not yet written what they
  // show, and was back in its wait a moment later, is then not taken as
  // settled.
  Settled() {
    try {
      if (!this.Waiting()) return false;
      const io = this.Io();
      if (io.rchar < this.ToRead || io.wchar - this.WakeBytes > this.Taken) return false;
      if (!this.Waiting()) return false;
      const again = this.Io();
      return again.rchar === io.rchar && again.wchar === io.wchar;
    } catch {
      return false;
    }
  }

  Describe() {
    try {
      const io = this.Io();
      const call = readFileSync(`/proc/${this.ProgramId()}/syscall`, 'utf8').split(' ')[0];
      return `read ${io.rchar} of ${this.ToRead} bytes, wrote ${io.wchar} of which ${this.Taken} drawn, in system call ${call}`;
    } catch (error) {
      return this.Exited ? 'exited' : `unreadable: ${error.message}`;
    }
  }

  // The pieces typed in the page; the count of bytes read is taken first, so
  // that bytes read at once still count.  A signal overtakes the bytes
  // still in the terminal, so an interrupt waits until the program has read
  // those typed before it, as the page's queue keeps them in order.
  async Send(typed) {
    this.ToRead = this.Io().rchar;
    for (const piece of typed) {
      if (piece.interrupt) {
        await this.Until(() => this.Settled());
        process.kill(this.ProgramId(), 'SIGINT');
        this.WakeBytes += 1;
        continue;
      }
      this.Child.stdin.write(Buffer.from(piece.bytes));
      this.ToRead += piece.bytes.length;
    }
  }

  Screen() { return WithOwnShape(ReadScreen(this.Terminal)); }

  TakeBells() {
    const rung = this.Bells;
    this.Bells = 0;
    return rung;
  }

  // Resolves once `condition` holds, checked after each piece of output and
  // every few milliseconds (the program's wait in poll shows nowhere else);
  // false after the step's time.
  Until(condition) {
    return new Promise((resolve) => {
      let timer = null;
      const check = () => {
        if (!condition()) return;
        clearInterval(timer);
        clearTimeout(deadline);
        this.Listeners = this.Listeners.filter((listener) => listener !== check);
        resolve(true);
      };
      const deadline = setTimeout(() => {
        clearInterval(timer);
        this.Listeners = this.Listeners.filter((listener) => listener !== check);
        resolve(false);
      }, StepTimeout);
      this.Listeners.push(check);
      timer = setInterval(check, 5);
      check();
    });
  }

  End() {
    if (!this.Exited) this.Child.kill('SIGKILL');
  }
}

// ---------------------------------------------------------------------------
// The runs.

function Row(number, text) {
  return (screen) => {
    if (screen.rows[number - 1] !== text) return `row ${number} is "${screen.rows[number - 1]}", not "${text}"`;
    return null;
  };
}
function Cursor(row, column, shape) {
  return (screen) => {
    const at = `${screen.cursorRow + 1},${screen.cursorColumn + 1}`;
    if (at !== `${row},${column}`) return `the cursor is at ${at}, not ${row},${column}`;
    if (shape && (screen.cursorHidden || screen.cursorShape !== shape))
      return `the cursor is ${screen.cursorHidden ? 'hidden' : screen.cursorShape}, not a visible ${shape}`;
    return null;
  };
}
function RowStarts(number, text) {
  return (screen) => (screen.rows[number - 1].startsWith(text) ? null : `row ${number} does not start "${text}"`);
}
function Bells(count) {
  return (screen, bells) => (bells === count ? null : `${bells} bells, not ${count}`);
}
const Ended = 'ended';

const EveryEditingKey = [
  { name: 'typed characters', keys: [{ text: '12 ab cd' }], expect: [Row(12, '? 12 ab cd'), Cursor(12, 11, 'underline')] },
  { name: 'Home, Right, Ins: insert mode and its cursor', keys: ['Home', 'ArrowRight', 'ArrowRight', 'Insert', { text: 'x' }],
    expect: [Row(12, '? 12x ab cd'), Cursor(12, 6, 'block')] },
  { name: 'Ctrl-R: overwrite again', keys: ['Control+KeyR', { text: 'Y' }], expect: [Row(12, '? 12xYab cd'), Cursor(12, 7, 'underline')] },
  { name: 'End, Ctrl-Left, Ctrl-B', keys: ['End', 'Control+ArrowLeft', 'Control+ArrowLeft', 'Control+KeyB'], expect: [Cursor(12, 3)] },
  { name: 'Ctrl-Right, Ctrl-F', keys: ['Control+ArrowRight', 'Control+KeyF'], expect: [Cursor(12, 12)] },
  { name: 'Left, Ctrl-], Right, Ctrl-\\', keys: ['ArrowLeft', 'Control+BracketRight', 'ArrowRight', 'Control+Backslash'],
    expect: [Cursor(12, 12)] },
  { name: 'Backspace, Del at the end', keys: ['Backspace', 'Delete'], expect: [Row(12, '? 12xYab c'), Cursor(12, 11)] },
  { name: 'Ctrl-K, Backspace at the start, Del', keys: ['Control+KeyK', 'Backspace', 'Delete'],
    expect: [Row(12, '? xYab c'), Cursor(12, 3)] },
  { name: 'Ctrl-N, Right at the end, Tab', keys: ['Control+KeyN', 'ArrowRight', 'Tab'], expect: [Row(12, '? xYab c'), Cursor(12, 11)] },
  { name: 'Ctrl-End, Ctrl-E', keys: ['Control+ArrowLeft', 'Control+End', { text: 'zz' }, 'Control+ArrowLeft', 'Control+KeyE'],
    expect: [Row(12, '? xYab'), Cursor(12, 8)] },
  { name: 'the keys that ring the bell', keys: ['ArrowUp', 'ArrowDown', 'PageUp', 'PageDown', 'Control+Home', 'Control+PageDown',
                                               'Shift+Tab', 'Control+KeyG', 'Control+KeyL'],
    expect: [Row(12, '? xYab'), Bells(9)] },
  // A terminal sends Alt with a key as Esc and the key, which the Linux
  // build takes as Esc and the key; the page knows which key was pressed.
  { name: 'Alt with a letter, a digit, - and =: the bell', keys: ['Alt+KeyA', 'Alt+KeyQ', 'Alt+Digit1', 'Alt+Minus', 'Alt+Equal'],
    pageOnly: true, expect: [Row(12, '? xYab'), Cursor(12, 8, 'underline'), Bells(5)] },
  { name: 'F1 to F12, ignored', keys: ['F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10', 'F11', 'F12'],
    expect: [Row(12, '? xYab'), Bells(0)] },
  { name: 'Ctrl-T: the key label line', keys: ['Control+KeyT'],
    expect: [Row(25, '1       2       3       4       5       6       7       8       9       10'), Cursor(12, 8)] },
  { name: 'Ctrl-T again', keys: ['Control+KeyT'], expect: [Row(25, '')] },
  { name: 'the button Ctrl-T', keys: ['#labels'], expect: [RowStarts(25, '1       2'), Cursor(12, 8, 'underline')] },
  { name: 'the button Ctrl-T again', keys: ['#labels'], expect: [Row(25, '')] },
  { name: 'Ins, then Ctrl-J: insert mode off', keys: ['Insert', 'Control+KeyJ'], expect: [Cursor(12, 8, 'underline')] },
  { name: 'Esc', keys: ['Escape'], expect: [Row(12, '?'), Cursor(12, 3)] },
  { name: 'Ctrl-U', keys: [{ text: '77' }, 'Control+KeyU'], expect: [Row(12, '?'), Cursor(12, 3)] },
  { name: 'non-ASCII characters as their glyphs', keys: [{ text: 'é½░ß' }], expect: [Row(12, '? é½░ß')] },
  { name: 'Enter: not a number', keys: ['Enter'], expect: [Row(14, 'Redo from start'), Row(15, '?')] },
];

const FactorKeyWaits = [
  { name: 'the factor screen', keys: [{ text: '3' }, 'Enter'],
    expect: [Row(1, 'What is the number you are testing (Please enter a integer above 0)?')] },
  { name: 'the first factor, then a wait', keys: [{ text: '12' }, 'Enter'], expect: [Row(2, ' 1'), Row(3, '')] },
  { name: 'a letter ends the wait', keys: [{ text: 'x' }], expect: [Row(3, ' 2')] },
  { name: 'F1 ends the wait', keys: ['F1'], expect: [Row(4, ' 3')] },
  { name: 'Ctrl-C ends the wait as a key', keys: ['Control+KeyC'], expect: [Row(5, ' 4')] },
  { name: 'Up ends the wait', keys: ['ArrowUp'], expect: [Row(6, ' 6')] },
  { name: 'Enter ends the last wait', keys: ['Enter'], expect: [Row(8, 'These are the only factors of 12 plus itself')] },
  { name: 'back to the menu', keys: [{ text: 'n' }, 'Enter'], expect: [RowStarts(1, '                        Quorbinette V1.02')] },
];

const Runs = [
  {
    name: 'editing, the factor waits and a break by Ctrl-C',
    steps: [
      ...EveryEditingKey,
      ...FactorKeyWaits,
      { name: 'Ctrl-C breaks the line off', keys: [{ text: '12' }, 'Control+KeyC'],
        expect: [Row(12, '? 12*Break*'), Row(13, 'Hit any key to return to system')] },
      { name: 'a key ends the program', keys: [{ text: 'k' }], end: true, expect: [Row(13, 'Hit any key to return to system')] },
    ],
  },
  {
    name: 'a fatal error and its exit pause',
    start: ['Enter'],
    steps: [
      { name: 'the calculator divides 5 by 0', keys: [{ text: '4' }, 'Enter', { text: '5' }, 'Enter', { text: '3' }, 'Enter', { text: '0' }, 'Enter'],
        expect: [Row(7, 'Division by zero in module QUORB    at address 0000:0000'), Row(9, 'Hit any key to return to system')] },
      { name: 'a key ends the program', keys: ['Escape'], end: true, expect: [] },
    ],
  },
  {
    name: 'a break by Ctrl-Break',
    start: 'button',
    steps: [
      { name: 'Ctrl-Break breaks the line off', keys: [{ text: '34' }, 'Control+Pause'],
        expect: [Row(12, '? 34*Break*'), Row(13, 'Hit any key to return to system')] },
      { name: 'a key ends the program', keys: ['F10'], end: true, expect: [] },
    ],
  },
  {
    name: 'a break by the button Ctrl-Break',
    start: ['Escape'],
    steps: [
      { name: 'the button breaks the line off', keys: [{ text: '5' }, '#break'],
        expect: [Row(12, '? 5*Break*'), Row(13, 'Hit any key to return to system')] },
      { name: 'a key ends the program', keys: ['Enter'], end: true, expect: [] },
    ],
  },
  {
    name: 'quitting',
    start: [{ text: 'q' }],
    steps: [
      { name: 'choice 0', keys: [{ text: '0' }, 'Enter'], end: true,
        expect: [Row(13, 'Thanks for using Quorbinette, hope it helped you.'), Cursor(14, 1, 'block')] },
    ],
  },
];

// ---------------------------------------------------------------------------

const failures = [];
function Fail(text) {
  failures.push(text);
  console.log(`FAILED: ${text}`);
}

async function StartRun(page, run) {
  if (run.start === 'button') {
    await page.Tab.click('#again');
    await page.Tab.waitForFunction(() => document.body.dataset.state === 'running');
    await page.Idle();
  } else if (run.start) {
    // The key that starts the program again is not typed at it.
    const runs = await page.Probe('runs');
    await page.PressOnly(run.start);
    await page.Tab.waitForFunction((n) => window.quorbinettePage.runs === n, { timeout: StepTimeout }, runs + 1);
    await page.Idle();
    await page.TakeTyped();
  }
  await page.TakeBells();
}

// One step on both sides; false when anything failed (the later steps then
// start from another screen, so the run stops).
async function RunStep(page, linux, step) {
  await page.Press(step.keys);
  const screen = await page.Screen();
  const bells = await page.TakeBells();
  const typed = await page.TakeTyped();
  const state = await page.State();
  let good = true;
  if ((state === Ended) !== Boolean(step.end)) {
    Fail(`${step.name}: the page is ${state}`);
    good = false;
  }
  for (const check of step.expect) {
    const problem = check(screen, bells);
    if (problem) {
      Fail(`${step.name}: ${problem}\n${Shown(screen)}`);
      good = false;
    }
  }
  if (step.pageOnly) return good;
  await linux.Send(typed);
  const wanted = Comparable(screen);
  const same = await linux.Until(() => Comparable(linux.Screen()) === wanted && (step.end ? linux.Exited : linux.Settled()));
  if (!same) {
    Fail(`${step.name}: the Linux build shows\n${Shown(linux.Screen())}\nand the page\n${Shown(screen)}\n` +
         `(Linux: ${linux.Describe()})`);
    return false;
  }
  const linuxBells = linux.TakeBells();
  if (linuxBells !== bells) {
    Fail(`${step.name}: the page rang ${bells} bells, the Linux build ${linuxBells}`);
    good = false;
  }
  return good;
}

async function RunBoth(page, run) {
  console.log(`run: ${run.name}`);
  await StartRun(page, run);
  const linux = new LinuxRun();
  try {
    const first = Comparable(await page.Screen());
    if (!(await linux.Until(() => Comparable(linux.Screen()) === first && linux.Settled()))) {
      Fail(`${run.name}: the Linux build's first screen\n${Shown(linux.Screen())}`);
      return false;
    }
    linux.TakeBells();
    for (const step of run.steps) {
      if (!(await RunStep(page, linux, step))) return false;
      console.log(`  ${step.name}: the same as the Linux build`);
    }
    return true;
  } finally {
    linux.End();
  }
}

// The page works served over HTTP, as a static web server serves it.
async function ServedOverHttp(browser) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.txt': 'text/plain' };
  const server = http.createServer((request, response) => {
    const name = new URL(request.url, 'http://localhost').pathname.replace(/^\/$/, '/index.html');
    try {
      const body = readFileSync(path.join(site, path.normalize(name)));
      response.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  try {
    const page = await Page.Open(browser, `${origin}/`);
    const screen = await page.Screen();
    if (!screen.rows[0].includes('Quorbinette V1.02')) Fail(`served over HTTP, the page shows\n${Shown(screen)}`);
    await page.Press([{ text: '0' }, 'Enter']);
    if ((await page.State()) !== Ended) Fail('served over HTTP, choice 0 does not end the program');
    CheckRequests(page, `${origin}/`);
    console.log('served over HTTP: the menu, and choice 0 ends the program');
    await page.Tab.close();
  } finally {
    server.close();
  }
}

// Everything the page loaded came from its own folder (the program's
// WebAssembly comes out of its own file, as a data: address), and nothing
// went wrong in it (an uncaught exception, a warning in the console).
function CheckRequests(page, base) {
  for (const url of page.Requests) {
    if (!url.startsWith(base) && !url.startsWith('data:')) Fail(`the page loaded ${url.slice(0, 200)}, from outside ${base}`);
  }
  for (const problem of page.Problems) Fail(problem);
}

function Median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length ? sorted[Math.floor(sorted.length / 2)] : NaN;
}

async function Figures(page) {
  const loaded = ['index.html', 'page.css', 'page.js', 'xterm.css', 'xterm.js', 'quorbinette.js'];
  let bytes = 0;
  let compressed = 0;
  for (const name of loaded) {
    const body = readFileSync(path.join(site, name));
    bytes += body.length;
    compressed += gzipSync(body, { level: 9 }).length;
  }
  const program = statSync(path.join(site, 'quorbinette.js')).size;
  const menu = await page.Probe('menuShownAt');
  const parsed = await page.Tab.evaluate(() => performance.getEntriesByType('navigation')[0].domInteractive);
  const latencies = await page.Probe('keyToScreen');
  console.log(`figures: the menu on the screen ${menu.toFixed(0)} ms after the page began to load, ` +
              `${(menu - parsed).toFixed(0)} ms after its scripts had run (the program's module compiled and started meanwhile)`);
  console.log(`figures: a key press to the terminal drawn again: median ${Median(latencies).toFixed(1)} ms, ` +
              `most ${Math.max(...latencies).toFixed(1)} ms, over ${latencies.length} keys`);
  console.log(`figures: the page loads ${loaded.length} files, ${(bytes / 1024).toFixed(0)} KiB ` +
              `(${(compressed / 1024).toFixed(0)} KiB compressed with gzip); the program is ${(program / 1024).toFixed(0)} KiB of it`);
  const files = readdirSync(site).sort();
  console.log(`figures: the site folder holds ${files.join(', ')}`);
}

const browser = await LaunchChromium(puppeteer);
try {
  const url = pathToFileURL(path.join(site, 'index.html')).href;
  const page = await Page.Open(browser, url);
  let completed = true;
  for (const run of Runs) {
    completed = await RunBoth(page, run);
    if (!completed) break;
  }
  const status = await page.Tab.$eval('#status', (element) => element.textContent);
  if (completed && !/ended/.test(status)) Fail(`after the end the page says "${status}"`);
  const buttons = await page.Tab.$$eval('#keys button:not([hidden])', (all) => all.map((button) => button.textContent));
  if (completed && buttons.join() !== 'Start again') Fail(`after the end the page offers the buttons ${buttons.join(', ')}`);
  CheckRequests(page, pathToFileURL(site).href + '/');
  if (completed) {
    await Figures(page);
    await ServedOverHttp(browser);
  }
} finally {
  await browser.close();
}
if (failures.length > 0) {
  console.log(`${failures.length} failures`);
  process.exit(1);
}
console.log('the page in Chromium: every step the same as the Linux build');
