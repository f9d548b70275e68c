// The page's picture for the README: the site opened in headless Chromium,
// the menu waiting for a choice, the cursor held steady, and a PNG of the
// page's terminal, status line and buttons.  Beside it goes the text the
// picture shows, read from xterm.js's buffer, which is what a check compares:
// the pixels of a browser's drawing differ from machine to machine with the
// fonts and the renderer, the text does not.
//
//   node tests/web/screenshot.mjs --site build/web/site --modules build/web/npm/tests/node_modules \
//        --png docs/web-page.png --text docs/web-page.txt
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';

import { LaunchChromium, ReadScreen, RequireFrom } from './chromium.mjs';

const { values: options } = parseArgs({
  options: { site: { type: 'string' }, modules: { type: 'string' }, png: { type: 'string' }, text: { type: 'string' } },
});
const puppeteer = RequireFrom(options.modules)('puppeteer-core');

const browser = await LaunchChromium(puppeteer);
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 900, height: 640, deviceScaleFactor: 1 });
  await page.goto(pathToFileURL(path.join(path.resolve(options.site), 'index.html')).href);
  await page.waitForFunction(() => window.quorbinettePage && window.quorbinettePage.runs === 1);
  await page.evaluate(() => window.quorbinettePage.idle());
  await page.evaluate(() => {
    window.quorbinettePage.terminal.options.cursorBlink = false;
    return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  });
  const screen = await page.evaluate(`(${ReadScreen.toString()})(window.quorbinettePage.terminal)`);
  const status = await page.$eval('#status', (element) => element.textContent);
  const buttons = await page.$$eval('#keys button:not([hidden])', (all) => all.map((button) => button.textContent));
  const main = await page.$('main');
  await main.screenshot({ path: options.png });
  const text = [
    ...screen.rows.map((row) => row.replace(/ +$/, '')),
    `cursor: row ${screen.cursorRow + 1}, column ${screen.cursorColumn + 1}, ${screen.cursorHidden ? 'hidden' : screen.cursorShape}`,
    `status: ${status}`,
    `buttons: ${buttons.join(', ')}`,
  ];
  writeFileSync(options.text, text.join('\n') + '\n');
} finally {
  await browser.close();
}
