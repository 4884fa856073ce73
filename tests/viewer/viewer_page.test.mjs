// The viewer page in headless Chromium, opened from file://: it draws the plant, moves through time, answers clicks, saves a PNG.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { launchChromium, openPage, viewerPackage } from './browser.mjs';
import { fixtureGlb, fixtureSummary, fixtureTimes, litFixtureTimes } from './fixture.mjs';

const { PNG } = viewerPackage('pngjs');
const scratch = process.env.PEMLO_TEST_SCRATCH || path.resolve('viewer-scratch');
mkdirSync(scratch, { recursive: true });

function writePage(name, { glb = fixtureGlb(), summary = JSON.stringify(fixtureSummary()), title = 'Fixture plant', parameterFile = 'fixture.param' } = {}) {
  const glbFile = path.join(scratch, `${name}.glb`);
  const summaryFile = path.join(scratch, `${name}.json`);
  const html = path.join(scratch, `${name}.html`);
  writeFileSync(glbFile, glb);
  writeFileSync(summaryFile, summary);
  execFileSync(process.env.PEMLO_WRITE_VIEWER_PAGE, [glbFile, summaryFile, title, parameterFile, html]);
  return html;
}

// Pixels of the canvas by what they show: leaf green, stem brown, the background, the rest.
async function canvasPixels(page) {
  const png = PNG.sync.read(await page.locator('#view canvas').screenshot());
  const counts = { leaf: 0, stem: 0, background: 0, other: 0 };
  for (let i = 0; i < png.data.length; i += 4) {
    const [r, g, b] = [png.data[i], png.data[i + 1], png.data[i + 2]];
    if (Math.abs(r - 0xf4) <= 2 && Math.abs(g - 0xf6) <= 2 && Math.abs(b - 0xf2) <= 2) counts.background += 1;
    else if (g > r + 15 && g > b + 15) counts.leaf += 1;
    else if (r > g + 15 && g > b + 10) counts.stem += 1;
    else counts.other += 1;
  }
  return { counts, data: png.data };
}

function differingPixels(a, b) {
  let n = 0;
  for (let i = 0; i < a.length; i += 4) if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) n += 1;
  return n;
}

async function tableRows(page, selector) {
  return page.$$eval(`${selector} tr`, (rows) => Object.fromEntries(rows.map((r) => [r.cells[0].textContent, r.cells[1].textContent])));
}

// The colour drawn at the centre of an element of the time shown.
async function pixelAtElement(page, ids) {
  const at = await page.evaluate((e) => window.pemloViewer.elementPosition(e), ids);
  const box = await page.locator('#view canvas').boundingBox();
  const png = PNG.sync.read(await page.locator('#view canvas').screenshot());
  const i = 4 * (Math.round(at.y - box.y) * png.width + Math.round(at.x - box.x));
  return [png.data[i], png.data[i + 1], png.data[i + 2]];
}

async function clickElement(page, ids) {
  const at = await page.evaluate((e) => window.pemloViewer.elementPosition(e), ids);
  assert.ok(at, `element ${JSON.stringify(ids)} is not in the time shown`);
  await page.mouse.click(at.x, at.y);
}

let browser;
let fixturePage;
before(async () => {
  browser = await launchChromium();
  fixturePage = writePage('fixture');
});
after(async () => {
  await browser?.close();
});

describe('the viewer page on a two-time fixture', () => {
  test('draws the plant in its kind colours, with no console error', async () => {
    const { page, errors, context } = await openPage(browser, fixturePage);
    const { counts } = await canvasPixels(page);
    assert.deepEqual(errors, []);
    assert.ok(counts.leaf > 2000, `leaf pixels ${JSON.stringify(counts)}`);
    assert.ok(counts.stem > 500, `stem pixels ${JSON.stringify(counts)}`);
    assert.equal(await page.textContent('#parameter-file'), 'fixture.param');
    assert.equal(await page.title(), 'Fixture plant');
    assert.match(await page.textContent('#scale-bar'), /^\d+(\.\d+)? length units$/);
    await context.close();
  });

  test('the slider moves through the times, with each time\'s figures', async () => {
    const { page, errors, context } = await openPage(browser, fixturePage);
    assert.equal(await page.textContent('#time-label'), 't = 20');
    const last = await canvasPixels(page);
    assert.deepEqual(await tableRows(page, '#figures'), {
      'time': '20', 'plants': '1', 'axes': '3', 'main stem elements': '3', 'tiller elements': '0', 'leaf elements': '5',
      'elements whose drawing dips below the ground': '0', 'leaves': '2', 'tallest leaf bend': '40',
    });
    await page.focus('#time-slider');
    await page.keyboard.press('Home');
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    assert.equal(await page.textContent('#time-label'), 't = 10');
    const first = await canvasPixels(page);
    assert.ok(differingPixels(first.data, last.data) > 2000, 'the picture did not change with the time');
    assert.ok(first.counts.leaf < last.counts.leaf, `leaf pixels at 10 ${first.counts.leaf}, at 20 ${last.counts.leaf}`);
    assert.deepEqual(await tableRows(page, '#figures'), {
      'time': '10', 'plants': '1', 'axes': '2', 'main stem elements': '2', 'tiller elements': '0', 'leaf elements': '2',
      'elements whose drawing dips below the ground': '0', 'leaves': '1', 'tallest leaf bend': '12.5',
    });
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('play runs from the first time to the last and stops', async () => {
    const { page, errors, context } = await openPage(browser, fixturePage);
    await page.click('#play');
    assert.equal(await page.textContent('#time-label'), 't = 10');
    assert.equal(await page.textContent('#play'), 'pause');
    await page.waitForFunction(() => document.querySelector('#play').textContent === 'play', null, { timeout: 20000 });
    assert.equal(await page.textContent('#time-label'), 't = 20');
    assert.equal(await page.inputValue('#time-slider'), '1');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a click on an element reports its ids and values; a click beside the plant clears it', async () => {
    const { page, errors, context } = await openPage(browser, fixturePage);
    const cases = [
      {
        name: 'tip of the lower leaf',
        ids: { plant: 0, axis: 1, element: 2 },
        rows: { 'plant': '0', 'axis': '1', 'parent axis': '0', 'kind': 'leaf', 'leaf rank': '1', 'element index': '2',
                'length': '0.6', 'diameter': '0.3', 'bend': '40°', 'twist': '6.5°', 'leaf bend so far': '75°',
                'leaf twist so far': '12.75°', 'axis age': '14' },
      },
      {
        name: 'base of the upper leaf',
        ids: { plant: 0, axis: 2, element: 0 },
        rows: { 'plant': '0', 'axis': '2', 'parent axis': '0', 'kind': 'leaf', 'leaf rank': '2', 'element index': '0',
                'length': '0.7', 'diameter': '0.3', 'bend': '7.5°', 'twist': '-2°', 'leaf bend so far': '7.5°',
                'leaf twist so far': '-2°', 'axis age': '6' },
      },
      {
        name: 'middle of the main stem',
        ids: { plant: 0, axis: 0, element: 1 },
        rows: { 'plant': '0', 'axis': '0', 'parent axis': 'none', 'kind': 'main stem', 'leaf rank': '0', 'element index': '1',
                'length': '0.6', 'diameter': '0.12', 'bend': '0°', 'twist': '0°', 'leaf bend so far': '0°',
                'leaf twist so far': '0°', 'axis age': '20' },
      },
    ];
    for (const c of cases) {
      await clickElement(page, c.ids);
      assert.deepEqual(await tableRows(page, '#selection'), c.rows, c.name);
    }
    const box = await page.locator('#view canvas').boundingBox();
    await page.mouse.click(box.x + 10, box.y + 10);
    assert.equal(await page.textContent('#selection'), 'click an element');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a drag turns the view and selects nothing', async () => {
    const { page, context } = await openPage(browser, fixturePage);
    const before = (await canvasPixels(page)).data;
    const at = await page.evaluate(() => window.pemloViewer.elementPosition({ plant: 0, axis: 1, element: 1 }));
    await page.mouse.move(at.x, at.y);
    await page.mouse.down();
    await page.mouse.move(at.x + 120, at.y + 30, { steps: 6 });
    await page.mouse.up();
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    assert.ok(differingPixels((await canvasPixels(page)).data, before) > 2000, 'the drag did not turn the view');
    assert.equal(await page.textContent('#selection'), 'click an element');
    await context.close();
  });

  test('colours by a leaf\'s bend and twist so far, each element\'s, or age, over the range of all times, with a ramp legend', async () => {
    const { page, errors, context } = await openPage(browser, fixturePage);
    // The top of each range is the ramp's yellow end: the lower leaf's tip has the largest bend and twist, the stem the largest age.
    const leafTip = { plant: 0, axis: 1, element: 2 };
    const stem = { plant: 0, axis: 0, element: 1 };
    const cases = [
      // The sums add up each leaf's elements: 10 + 25 + 40 and 2 + 4.25 + 6.5 at the lower leaf's tip.
      { mode: 'bend-sum', labels: ['0°', 'leaf bend so far', '75°'], yellow: leafTip, notYellow: stem },
      { mode: 'twist-sum', labels: ['-6°', 'leaf twist so far', '12.75°'], yellow: leafTip, notYellow: stem },
      { mode: 'bend', labels: ['0°', 'bend of each element', '40°'], yellow: leafTip, notYellow: stem },
      { mode: 'twist', labels: ['-4°', 'twist of each element', '6.5°'], yellow: leafTip, notYellow: stem },
      { mode: 'age', labels: ['4', 'axis age', '20'], yellow: stem, notYellow: leafTip },
    ];
    const isYellow = ([r, g, b]) => r > 140 && g > 130 && b < 0.6 * g;
    for (const c of cases) {
      await page.selectOption('#colour-mode', c.mode);
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      assert.deepEqual(await page.$$eval('#legend .ramp-labels span', (s) => s.map((e) => e.textContent)), c.labels, c.mode);
      assert.ok(isYellow(await pixelAtElement(page, c.yellow)), `${c.mode}: the largest value is not drawn yellow`);
      assert.ok(!isYellow(await pixelAtElement(page, c.notYellow)), `${c.mode}: a smaller value is drawn yellow`);
    }
    await page.selectOption('#colour-mode', 'kind');
    assert.deepEqual(await page.$$eval('#legend div', (d) => d.map((e) => e.textContent)), ['main stem', 'tiller', 'leaf']);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    assert.ok(!isYellow(await pixelAtElement(page, leafTip)) && !isYellow(await pixelAtElement(page, stem)));
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('colours by the light intercepted where the file carries it, and offers that colour only then', async () => {
    const isYellow = ([r, g, b]) => r > 140 && g > 130 && b < 0.6 * g;
    const plain = await openPage(browser, `${fixturePage}#colour=light`);
    assert.equal(await plain.page.inputValue('#colour-mode'), 'kind');
    assert.equal(await plain.page.$eval('#colour-mode option[value="light"]', (o) => o.disabled), true);
    assert.match(await plain.page.textContent('#colour-mode option[value="light"]'), /not in this file/);
    await plain.context.close();

    const { page, errors, context } = await openPage(browser, writePage('lit', { glb: fixtureGlb(litFixtureTimes()) }));
    assert.equal(await page.$eval('#colour-mode option[value="light"]', (o) => o.disabled), false);
    await page.selectOption('#colour-mode', 'light');
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    // From no light to the lower leaf's tip, the most lit.
    assert.deepEqual(await page.$$eval('#legend .ramp-labels span', (s) => s.map((e) => e.textContent)), ['0', 'light intercepted', '0.8']);
    assert.match(await page.textContent('#legend'), /fraction of the light on a horizontal plane above the canopy/);
    assert.ok(isYellow(await pixelAtElement(page, { plant: 0, axis: 1, element: 2 })), 'the most lit element is not drawn yellow');
    assert.ok(!isYellow(await pixelAtElement(page, { plant: 0, axis: 0, element: 1 })), 'the stem in the shade is drawn yellow');
    await clickElement(page, { plant: 0, axis: 1, element: 2 });
    const rows = await tableRows(page, '#selection');
    assert.deepEqual([rows['light intercepted'], rows.direct, rows.diffuse, rows['light absorbed']], ['0.8', '0.48', '0.32', '0.68']);
    assert.match(await page.evaluate(() => window.location.hash), /colour=light/);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('the address keeps the time, colour and camera, and a link to it reopens the same view', async () => {
    const first = await openPage(browser, fixturePage);
    const { page } = first;
    await page.focus('#time-slider');
    await page.keyboard.press('Home');
    await page.selectOption('#colour-mode', 'twist-sum');
    const at = await page.evaluate(() => window.pemloViewer.elementPosition({ plant: 0, axis: 1, element: 1 }));
    await page.mouse.move(at.x, at.y);
    await page.mouse.down();
    await page.mouse.move(at.x - 90, at.y + 40, { steps: 6 });
    await page.mouse.up();
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const hash = await page.evaluate(() => window.location.hash);
    assert.match(hash, /^#t=10&colour=twist-sum&camera=(-?[\d.e-]+,){5}-?[\d.e-]+$/);
    const shown = (await canvasPixels(page)).data;
    const camera = await page.evaluate(() => window.pemloViewer.viewState().camera);
    await first.context.close();

    const again = await openPage(browser, `${fixturePage}${hash}`);
    assert.equal(await again.page.textContent('#time-label'), 't = 10');
    assert.equal(await again.page.inputValue('#colour-mode'), 'twist-sum');
    const reopened = await again.page.evaluate(() => window.pemloViewer.viewState().camera);
    reopened.forEach((v, i) => assert.ok(Math.abs(v - camera[i]) <= 1e-5 * (1 + Math.abs(camera[i])), `camera ${reopened} against ${camera}`));
    const pixels = (await canvasPixels(again.page)).data;
    assert.ok(differingPixels(pixels, shown) < pixels.length / 4 / 1000, 'the reopened view differs from the one linked');
    assert.equal(await again.page.evaluate(() => window.location.hash), hash);
    assert.deepEqual(again.errors, []);
    await again.context.close();

    // A fragment that names no time, mode or camera of this page leaves the start view.
    const odd = await openPage(browser, `${fixturePage}#t=999&colour=%3Cb%3E&camera=1,2`);
    assert.equal(await odd.page.textContent('#time-label'), 't = 20');
    assert.equal(await odd.page.inputValue('#colour-mode'), 'kind');
    assert.deepEqual(odd.errors, []);
    await odd.context.close();
  });

  test('elements below the ground are marked in every colour mode', async () => {
    const times = structuredClone(fixtureTimes);
    // A third leaf at time 20 hanging below the ground, y = 0.
    const sunk = { plant: 0, axis: 3, parent: 0, kind: 2, rank: 3, element: 0, length: 0.7, diameter: 0.3, bend: 3, twist: 1, age: 2,
                   quad: { x0: 0.1, x1: 0.8, y: -0.3 } };
    times[1].elements.push(sunk);
    const { page, errors, context } = await openPage(browser, writePage('below-ground', { glb: fixtureGlb(times) }));
    assert.equal((await tableRows(page, '#figures'))['elements whose drawing dips below the ground'], '1');
    const isMagenta = ([r, g, b]) => r > 150 && b > 120 && g < 90;
    for (const mode of ['kind', 'bend-sum', 'age']) {
      await page.selectOption('#colour-mode', mode);
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      assert.ok(isMagenta(await pixelAtElement(page, { plant: 0, axis: 3, element: 0 })), `${mode}: the sunk leaf is not marked`);
      assert.ok(!isMagenta(await pixelAtElement(page, { plant: 0, axis: 1, element: 1 })), `${mode}: a leaf above the ground is marked`);
      assert.ok((await page.textContent('#legend')).includes('below the ground'), mode);
    }
    await page.focus('#time-slider');
    await page.keyboard.press('Home');
    assert.equal((await tableRows(page, '#figures'))['elements whose drawing dips below the ground'], '0');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('save PNG downloads a picture of the view that decodes', async () => {
    const { page, errors, context } = await openPage(browser, fixturePage);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save-png')]);
    assert.equal(download.suggestedFilename(), 'plant-t20.png');
    const file = path.join(scratch, 'saved.png');
    await download.saveAs(file);
    const png = PNG.sync.read(readFileSync(file));
    const size = await page.evaluate(() => [window.pemloViewer.renderer.domElement.width, window.pemloViewer.renderer.domElement.height]);
    assert.deepEqual([png.width, png.height], size);
    let plant = 0;
    for (let i = 0; i < png.data.length; i += 4) if (png.data[i + 1] > png.data[i] + 15 && png.data[i + 1] > png.data[i + 2] + 15) plant += 1;
    assert.ok(plant > 2000, `leaf pixels in the saved picture: ${plant}`);
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe('pages with awkward content', () => {
  test('names that look like markup are shown as text', async () => {
    const html = writePage('markup', { title: 'Plant </title><b>x</b>', parameterFile: 'a</script><b>bold</b>.param', summary: '{"note":"</script><i>x</i>"}' });
    const { page, errors, context } = await openPage(browser, html);
    assert.equal(await page.textContent('#parameter-file'), 'a</script><b>bold</b>.param');
    assert.equal(await page.title(), 'Plant </title><b>x</b>');
    assert.equal(await page.locator('#panel b, #panel i').count(), 0);
    assert.equal(await page.evaluate(() => window.pemloViewer.ready), true);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a name that opens an HTML comment and a script does not stop the page', async () => {
    const name = '<!--<script>.param';
    const html = writePage('comment', { title: '<!--<script>', parameterFile: name, summary: '{"note":"<!--<script>"}' });
    const { page, errors, context } = await openPage(browser, html);
    assert.equal(await page.evaluate(() => window.pemloViewer.ready), true);
    assert.equal(await page.textContent('#parameter-file'), name);
    assert.equal(await page.title(), '<!--<script>');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a page without a readable summary still shows the figures from the geometry', async () => {
    for (const [name, summary] of [['no-summary', ''], ['bad-summary', '{"times": [ {"time": 20,']]) {
      const { page, errors, context } = await openPage(browser, writePage(name, { summary }));
      const figures = await tableRows(page, '#figures');
      assert.equal(figures['leaf elements'], '5', name);
      assert.equal(figures.leaves, undefined, name);
      assert.deepEqual(errors, [], name);
      await context.close();
    }
  });

  test('a damaged plant is reported on the page', async () => {
    const { page, errors, context } = await openPage(browser, writePage('damaged', { glb: Buffer.from('glTF\x02\x00\x00\x00garbage') }));
    assert.equal(await page.evaluate(() => window.pemloViewer.failed), true);
    assert.match(await page.textContent('#message'), /^The plant could not be read: /);
    assert.ok(errors.length > 0);
    await context.close();
  });
});

describe('the page pemlo-grow writes', () => {
  let grown;
  before(() => {
    const out = path.join(scratch, 'grown');
    execFileSync(process.env.PEMLO_GROW_PROGRAM, ['--out', out, '--time', '20', '--time', '50'], { stdio: 'ignore' });
    grown = path.join(out, 'plant.html');
  });

  test('draws the grown plant and moves between its times, with each time\'s summary', async () => {
    const { page, errors, context } = await openPage(browser, grown);
    assert.equal(await page.evaluate(() => window.pemloViewer.ready), true);
    assert.equal(await page.textContent('#time-label'), 't = 50');
    const last = await canvasPixels(page);
    assert.ok(last.counts.leaf > 2000, `leaf pixels ${JSON.stringify(last.counts)}`);
    const figures = await tableRows(page, '#figures');
    assert.equal(figures.plants, '1');
    // The default parameter file lies in the install's folder: the page names the file alone.
    assert.equal(await page.textContent('#parameter-file'), 'pemlo.param');
    // Two counts of two things, each under a label that says which.
    assert.equal(figures['elements with base or tip below the ground'], '0');
    assert.equal(figures['elements below ground'], undefined);
    assert.equal(figures['elements whose drawing dips below the ground'], '0');
    assert.ok(Number(figures['leaf area per plant']) > 0, JSON.stringify(figures));
    // The axis queries' answers under a heading of their own, each row saying what is asked.
    assert.equal(Object.keys(figures).some((label) => /one million|leaf zero|query/.test(label)), false, JSON.stringify(figures));
    const answers = await tableRows(page, '#answers');
    assert.match(answers['tiller axes, query 78'], /^\d+(\.\d+)?( to \d+(\.\d+)?)? deg$/);
    assert.equal(answers['leaf axes, query 75'], '1000000');
    assert.match(await page.getAttribute('#answers tr:first-child', 'title'), /\S/);
    await page.focus('#time-slider');
    await page.keyboard.press('ArrowLeft');
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    assert.equal(await page.textContent('#time-label'), 't = 20');
    const first = await canvasPixels(page);
    assert.ok(first.counts.leaf < last.counts.leaf, `leaf pixels at 20 ${first.counts.leaf}, at 50 ${last.counts.leaf}`);
    assert.ok(Number((await tableRows(page, '#figures'))['leaf elements']) < Number(figures['leaf elements']));
    assert.match(await page.textContent('#parameter-file'), /pemlo\.param$/);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a click on a leaf reports that leaf\'s ids', async () => {
    const { page, errors, context } = await openPage(browser, grown);
    // The leaf elements nearest the camera, whose centres nothing hides.
    const leaves = await page.evaluate(() => {
      const v = window.pemloViewer;
      return v.elementsShown().filter((e) => e.kind === 2).map((e) => ({ ...e, at: v.elementPosition(e) })).sort((a, b) => a.at.depth - b.at.depth).slice(0, 3);
    });
    assert.equal(leaves.length, 3);
    for (const leaf of leaves) {
      await page.mouse.click(leaf.at.x, leaf.at.y);
      const rows = await tableRows(page, '#selection');
      const label = `leaf element ${JSON.stringify(leaf)}`;
      assert.deepEqual([rows.plant, rows.axis, rows['parent axis'], rows.kind, rows['leaf rank'], rows['element index']],
                       [String(leaf.plant), String(leaf.axis), String(leaf.parent), 'leaf', String(leaf.rank), String(leaf.element)], label);
      assert.ok(leaf.rank >= 1, label);
    }
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe('the page pemlo-grow writes with --light', () => {
  test('colours the stand by the light each element intercepts, with the time\'s light among its figures', async () => {
    const out = path.join(scratch, 'grown-lit');
    execFileSync(process.env.PEMLO_GROW_PROGRAM,
                 ['--out', out, '--time', '50', '--light', '--sun-elevation', '45', '--sun-azimuth', '120', '--formats', 'html,summary'], { stdio: 'ignore' });
    const summary = JSON.parse(readFileSync(path.join(out, 'summary.json'), 'utf8'));
    const { page, errors, context } = await openPage(browser, path.join(out, 'plant.html'));
    const byKind = await canvasPixels(page);
    await page.selectOption('#colour-mode', 'light');
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const [lo, label, hi] = await page.$$eval('#legend .ramp-labels span', (s) => s.map((e) => e.textContent));
    assert.deepEqual([lo, label], ['0', 'light intercepted']);
    assert.match(hi, /^\d+(\.\d+)?\+?$/);
    // The leaves leave their kind's green for the ramp's colours.
    const byLight = await canvasPixels(page);
    assert.ok(byLight.counts.leaf < byKind.counts.leaf / 2, `leaf green pixels ${byKind.counts.leaf}, then ${byLight.counts.leaf}`);
    assert.ok(differingPixels(byLight.data, byKind.data) > 2000);
    const light = await tableRows(page, '#light');
    const lit = summary.times[0].light;
    assert.equal(Number(light['intercepted by the canopy']), Number(lit.intercepted.toPrecision(4)));
    assert.equal(Number(light['reaching the ground']), Number(lit.ground.toPrecision(4)));
    assert.equal(Number(light['gap fraction at 80° from the zenith']), Number(lit.gap_fraction[8].toPrecision(4)));
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe('the page of a plant in centimetres', () => {
  test('measures its scale bar in the plant\'s unit, as long as the same plant\'s without one', async () => {
    const plantFile = path.join(scratch, 'plant-cm.json');
    writeFileSync(plantFile, JSON.stringify({ units: { length: 'cm', time: 'day' } }));
    const bars = {};
    for (const [run, extra] of [['cm', ['--plant', plantFile]], ['unitless', []]]) {
      const out = path.join(scratch, `grown-${run}`);
      execFileSync(process.env.PEMLO_GROW_PROGRAM, ['--out', out, '--time', '50', '--formats', 'html', ...extra], { stdio: 'ignore' });
      const { page, errors, context } = await openPage(browser, path.join(out, 'plant.html'));
      const text = await page.textContent('#scale-bar');
      const width = await page.$eval('#scale-bar .bar', (bar) => bar.getBoundingClientRect().width);
      await page.screenshot({ path: path.join(scratch, `scale-bar-${run}.png`) });
      assert.deepEqual(errors, []);
      bars[run] = { text, width };
      await context.close();
    }
    // The scene is in metres where the plant is in cm: the same view, the bar in cm.
    assert.match(bars.cm.text, /^\d+(\.\d+)? cm$/);
    assert.match(bars.unitless.text, /^\d+(\.\d+)? length units$/);
    assert.equal(bars.cm.text.split(' ')[0], bars.unitless.text.split(' ')[0], JSON.stringify(bars));
    assert.ok(Math.abs(bars.cm.width - bars.unitless.width) <= 1, JSON.stringify(bars));
    assert.ok(bars.cm.width > 20, JSON.stringify(bars));
  });
});

describe('a stand too large to turn smoothly', () => {
  test('gets no page, and pemlo-grow says why', () => {
    const out = path.join(scratch, 'large-stand');
    const run = spawnSync(process.env.PEMLO_GROW_PROGRAM, ['--out', out, '--plants', '90', '--time', '90', '--formats', 'svg,html'], { encoding: 'utf8' });
    assert.equal(run.status, 0, run.stderr);
    assert.match(run.stderr, /^pemlo-grow: warning: plant\.html left out: the stand has up to \d+ elements at time 90, more than the 50000 a browser without a graphics card turns smoothly$/m);
    assert.equal(existsSync(path.join(out, 'plant.html')), false);
    assert.equal(existsSync(path.join(out, 'plant.svg')), true);
  });
});

describe('the canopy in the panel', () => {
  test('shows each time\'s leaf area index, mean tilt, chi and K, and with --light Beer\'s law beside the tracer', async () => {
    const out = path.join(scratch, 'grown-canopy');
    execFileSync(process.env.PEMLO_GROW_PROGRAM,
                 ['--out', out, '--time', '35', '--time', '70', '--light', '--formats', 'html,summary'], { stdio: 'ignore' });
    const summary = JSON.parse(readFileSync(path.join(out, 'summary.json'), 'utf8'));
    const { page, errors, context } = await openPage(browser, path.join(out, 'plant.html'));
    const shown = (value) => String(Number(value.toPrecision(4)));
    for (const [i, t] of [[1, summary.times[1]], [0, summary.times[0]]]) {
      if (i === 0) {
        await page.focus('#time-slider');
        await page.keyboard.press('ArrowLeft');
        await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      }
      const rows = await tableRows(page, '#canopy');
      const label = `time ${t.time}: ${JSON.stringify(rows)}`;
      assert.equal(rows['leaf area index'], shown(t.canopy.leaf_area_index), label);
      assert.equal(rows['mean tilt from the horizontal'], `${shown(t.canopy.mean_tilt_deg)}°`, label);
      assert.equal(rows['ellipsoidal chi (1 spherical)'], shown(t.canopy.chi), label);
      assert.equal(rows['K at 0°'], shown(t.canopy.extinction[0].k), label);
      assert.equal(rows['K at 80°'], shown(t.canopy.extinction[8].k), label);
      assert.equal(rows["intercepted, Beer's law with this K"], shown(t.light.beer_law.beer_faces_k), label);
      assert.equal(rows['intercepted, ray-traced'], shown(t.light.beer_law.traced), label);
    }
    // The canopy has its own part, not the time's general figures.
    assert.equal(Object.keys(await tableRows(page, '#figures')).some((l) => l.startsWith('canopy')), false);
    assert.deepEqual(errors, []);
    await context.close();
  });
});
