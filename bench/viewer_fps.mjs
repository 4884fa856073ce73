// Frames per second of the viewer page in headless Chromium (software WebGL) while the view turns, for stands of
// growing size. Usage: PEMLO_VIEWER_MODULES=.tools/viewer/node_modules PEMLO_WRITE_VIEWER_PAGE=build/default/tests/viewer/write_viewer_page \
//   node bench/viewer_fps.mjs [ELEMENTS...]   (default 1000 10000 30000 100000; W and H set the window, 1280x800)
// Each stand is copies of the viewer tests' fixture plant (8 elements: 3 stem boxes, 5 leaf ribbons).
import { execFileSync } from 'node:child_process';
import { mkdtempSync, statSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { launchChromium, openPage } from '../tests/viewer/browser.mjs';
import { fixtureStandGlb } from '../tests/viewer/fixture.mjs';

const elementsPerPlant = 8;
const sizes = process.argv.slice(2).map(Number);
const folder = mkdtempSync(path.join(os.tmpdir(), 'viewer-fps-'));
const browser = await launchChromium();
console.log('elements  page MB  load s  frames/s');
for (const elements of sizes.length ? sizes : [1000, 10000, 30000, 100000]) {
  const plants = Math.ceil(elements / elementsPerPlant);
  const glb = path.join(folder, `stand-${plants}.glb`);
  const summary = path.join(folder, 'summary.json');
  const html = path.join(folder, `stand-${plants}.html`);
  writeFileSync(glb, fixtureStandGlb(plants));
  writeFileSync(summary, '');
  execFileSync(process.env.PEMLO_WRITE_VIEWER_PAGE, [glb, summary, 'stand', 'bench.param', html]);
  const started = performance.now();
  const { page, errors, context } = await openPage(browser, html, { width: Number(process.env.W || 1280), height: Number(process.env.H || 800) });
  const load = (performance.now() - started) / 1000;
  const { fps } = await page.evaluate(() => window.pemloViewer.measureFps(4000));
  console.log(`${String(plants * elementsPerPlant).padStart(8)}  ${(statSync(html).size / 1e6).toFixed(1).padStart(7)}  ` +
              `${load.toFixed(1).padStart(6)}  ${fps.toFixed(1).padStart(8)}${errors.length ? `  errors: ${errors.join('; ')}` : ''}`);
  await context.close();
}
await browser.close();
