// Headless Chromium for the page's tests and its picture, driven by
// puppeteer-core from the folder of npm packages that scripts/test installs
// (build/web/npm/tests/node_modules).  The browser is the system's: the one
// that QUORB_CHROMIUM names, or the first of chromium, chromium-browser and
// google-chrome found on PATH.
import { accessSync, constants, mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';

export function RequireFrom(modules) {
  return createRequire(path.join(path.resolve(modules), 'index.js'));
}

export function FindChromium() {
  if (process.env.QUORB_CHROMIUM) return process.env.QUORB_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    for (const folder of (process.env.PATH || '').split(path.delimiter)) {
      const candidate = path.join(folder, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {
        // not in this folder
      }
    }
  }
  throw new Error('no Chromium: install chromium or set QUORB_CHROMIUM to the browser to use');
}

// A browser of its own, with a fresh profile, that asks nothing of the
// network: without these flags Chromium keeps calling home, and on a machine
// without a network it tries again and again.  Chromium refuses to start as
// root with its sandbox on, so only then is it switched off.
export async function LaunchChromium(puppeteer) {
  const profile = mkdtempSync(path.join(tmpdir(), 'quorbinette-chromium-'));
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--hide-scrollbars', '--font-render-hinting=none'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: FindChromium(),
    headless: true,
    userDataDir: profile,
    args,
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// The screen of a terminal of xterm.js (in a page or without one): the rows
// as text without their trailing blanks (drawn or never written alike), the cursor (0-based), whether
// it is hidden and its shape (what the program set, or 'default').
export function ReadScreen(terminal) {
  const buffer = terminal.buffer.active;
  const rows = [];
  for (let y = 0; y < terminal.rows; y++) rows.push(buffer.getLine(buffer.viewportY + y).translateToString(true).replace(/ +$/, ''));
  const core = terminal._core.coreService;
  return {
    rows,
    cursorRow: buffer.cursorY,
    cursorColumn: buffer.cursorX,
    cursorHidden: core.isCursorHidden,
    cursorShape: core.decPrivateModes.cursorStyle || 'default',
  };
}
