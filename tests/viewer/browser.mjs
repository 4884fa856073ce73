// Headless Chromium for the viewer's tests and benchmark: the machine's own browser, WebGL on its software renderer.
import { accessSync, constants } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

// The viewer's npm packages live outside the source tree (tools/setup-node-tools).
export function viewerPackage(name) {
  const modules = process.env.PEMLO_VIEWER_MODULES;
  if (!modules) throw new Error('PEMLO_VIEWER_MODULES names no folder of the viewer\'s npm packages');
  return createRequire(path.join(modules, 'noop.js'))(name);
}

// Flags that keep Chromium off the network and give WebGL through SwiftShader.
const quietFlags = [
  '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
];

// The browser named by PEMLO_CHROMIUM, else the first chromium on PATH, as a full path.
function chromiumPath() {
  if (process.env.PEMLO_CHROMIUM) return process.env.PEMLO_CHROMIUM;
  for (const folder of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(folder, 'chromium');
    try {
      accessSync(candidate, constants.X_OK);
      return candidate;
    } catch {
      // not in this folder
    }
  }
  throw new Error('no chromium on PATH; install it (Debian: apt-get install chromium) or set PEMLO_CHROMIUM');
}

export async function launchChromium() {
  const { chromium } = viewerPackage('playwright-core');
  const executablePath = chromiumPath();
  return chromium.launch({ executablePath, headless: true, args: quietFlags });
}

// A page whose console errors and uncaught exceptions are gathered.
export async function openPage(browser, file, viewport = { width: 1100, height: 700 }) {
  const context = await browser.newContext({ viewport, acceptDownloads: true });
  const page = await context.newPage();
  const errors = [];
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(m.text());
  });
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(`file://${path.resolve(file)}`);
  await page.waitForFunction(() => window.pemloViewer && (window.pemloViewer.ready || window.pemloViewer.failed), null, { timeout: 60000 });
  // Two frames, so that the first picture is on the canvas.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  return { page, errors, context };
}
