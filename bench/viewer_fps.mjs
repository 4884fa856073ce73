// Frames per second of the viewer page in headless Chromium (software WebGL) while the view turns, for stands of
// growing size. Usage, from the top of the tree after building the default preset:
//   PEMLO_VIEWER_MODULES=.tools/viewer/node_modules node bench/viewer_fps.mjs [SIZE...]
// A SIZE of N is a stand of N elements made of copies of the viewer tests' fixture plant (8 elements: 3 stem
// boxes, 5 leaf ribbons); plants=N is pemlo-grow's page of N demo plants grown to --time 90 (the time the page
// shows first). Default: 1000 10000 30000 100000. W and H set the window (1280x800).
import { execFileSync } from 'node:child_process';
import { mkdtempSync, statSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { launchChromium, openPage } from '../tests/viewer/browser.mjs';
import { fixtureStandGlb } from '../tests/viewer/fixture.mjs';

const build = path.resolve(process.env.PEMLO_BUILD || 'build/default');
const writePage = path.join(build, 'tests/viewer/write_viewer_page');
const growProgram = process.env.PEMLO_GROW_PROGRAM || path.join(build, 'tools/pemlo-grow');
const elementsPerPlant = 8;
const sizes = process.argv.slice(2);
const folder = mkdtempSync(path.join(os.tmpdir(), 'viewer-fps-'));

function fixturePage(elements) {
  const plants = Math.ceil(elements / elementsPerPlant);
  const glb = path.join(folder, `stand-${plants}.glb`);
  const summary = path.join(folder, 'summary.json');
  const html = path.join(folder, `stand-${plants}.html`);
  writeFileSync(glb, fixtureStandGlb(plants));
  writeFileSync(summary, '');
  execFileSync(writePage, [glb, summary, 'stand', 'bench.param', html]);
  return html;
}

// pemlo-grow's GLB and summary, in the page as pemlo-grow writes it (whose own page stops at a size).
function grownPage(plants) {
  const out = path.join(folder, `grown-${plants}`);
  execFileSync(growProgram, ['--plants', String(plants), '--time', '90', '--out', out, '--formats', 'glb,summary'], { stdio: 'ignore' });
  const html = path.join(out, 'plant.html');
  execFileSync(writePage, [path.join(out, 'plant.glb'), path.join(out, 'summary.json'), 'stand', 'pemlo.param', html]);
  return html;
}

const browser = await launchChromium();
const viewport = { width: Number(process.env.W || 1280), height: Number(process.env.H || 800) };
console.log('stand                 elements  page MB  load s  frames/s');
for (const size of sizes.length ? sizes : ['1000', '10000', '30000', '100000']) {
  const grown = size.startsWith('plants=');
  const html = grown ? grownPage(Number(size.slice(7))) : fixturePage(Number(size));
  const started = performance.now();
  const { page, errors, context } = await openPage(browser, html, viewport);
  const load = (performance.now() - started) / 1000;
  const elements = await page.evaluate(() => window.pemloViewer.times[window.pemloViewer.timeIndex].figures.elements.reduce((a, b) => a + b, 0));
  const { fps } = await page.evaluate(() => window.pemloViewer.measureFps(4000));
  const name = grown ? `pemlo-grow ${size}` : 'fixture copies';
  console.log(`${name.padEnd(20)}  ${String(elements).padStart(8)}  ${(statSync(html).size / 1e6).toFixed(1).padStart(7)}  ` +
              `${load.toFixed(1).padStart(6)}  ${fps.toFixed(1).padStart(8)}${errors.length ? `  errors: ${errors.join('; ')}` : ''}`);
  await context.close();
}
await browser.close();
