// The pemlo-grow viewer page: reads the embedded plant, shows one grown time at a time, and answers clicks on elements.

import * as THREE from 'three';
import { GLTFLoader } from 'three/examples/jsm/loaders/GLTFLoader.js';
import { OrbitControls } from 'three/examples/jsm/controls/OrbitControls.js';

import css from './viewer.css';
import { belowGroundColour, colourGeometry, colourModes, rampCss, rampRanges } from './colouring.js';
import { countElements, elementAt, hasElementData, markBelowGround, noParent } from './elements.js';
import { pixelsPerUnit, roundLength, scaleBarText, sceneLengthUnit } from './scaleBar.js';
import { entryForTime, formatValue, scalarRows } from './summary.js';
import { formatViewState, parseViewState } from './viewState.js';

const fallbackColour = [0.6, 0.6, 0.6];
const clickTolerancePixels = 5;
const playStepMilliseconds = 900;
const scaleBarPixels = 120;
// Above this much geometry, smoothing edges costs a software renderer half its frames.
const smoothEdgesUpToBytes = 4e6;

function embedded(id) {
  const node = document.getElementById(id);
  return node ? node.textContent : '';
}

function decodeBase64(text) {
  const binary = atob(text.replace(/\s+/g, ''));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes.buffer;
}

function element(tag, attributes = {}, children = []) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(attributes)) {
    if (key === 'text') node.textContent = value;
    else node.setAttribute(key, value);
  }
  for (const child of children) node.append(child);
  return node;
}

function tableOf(rows) {
  return element('table', {}, rows.map(([label, value]) => element('tr', {}, [element('td', { text: label }), element('td', { text: value })])));
}

function buildPanel(page) {
  const panel = element('div', { id: 'panel' });
  panel.innerHTML = `
    <h1 id="title"></h1>
    <div class="file">parameter file: <span id="parameter-file"></span></div>
    <h2>Time</h2>
    <div class="row">
      <button id="play" type="button">play</button>
      <input id="time-slider" type="range" min="0" max="0" step="1" value="0">
      <span id="time-label"></span>
    </div>
    <h2>Colour</h2>
    <select id="colour-mode"></select>
    <div id="legend"></div>
    <h2>At this time</h2>
    <div id="figures"></div>
    <div id="canopy-section" hidden>
      <h2>Canopy</h2>
      <p class="hint">the leaves' structure as light and crop models take it; K = G / cos of the zenith angle</p>
      <div id="canopy"></div>
    </div>
    <div id="light-section" hidden>
      <h2>Light</h2>
      <p class="hint">fractions of the light entering the plot from above</p>
      <div id="light"></div>
    </div>
    <h2>Plug-in answers</h2>
    <p class="hint">what the plug-in answered when the host asked about each kind of axis; point at a row for the question</p>
    <div id="answers"></div>
    <h2>Selected element</h2>
    <div id="selection"><span class="hint">click an element</span></div>
    <h2>Picture</h2>
    <button id="save-png" type="button">save PNG</button>
    <p class="hint">drag to turn, right-drag or shift-drag to pan, wheel to zoom</p>
    <div id="message"></div>`;
  panel.querySelector('#title').textContent = page.title || 'Plant';
  panel.querySelector('#parameter-file').textContent = page.parameterFile || 'none (grown without the plug-in)';
  const select = panel.querySelector('#colour-mode');
  for (const mode of colourModes) select.append(element('option', { value: mode.id, text: mode.label }));
  return panel;
}

class Viewer {
  constructor(page, summary, glbBytes) {
    this.page = page;
    this.summary = summary;
    this.kinds = page.kinds || [];
    this.times = [];       // { time, node, meshes, figures }
    this.timeIndex = 0;
    this.colourMode = 'kind';
    this.selected = null;

    const style = document.createElement('style');
    style.textContent = css;
    document.head.append(style);
    this.panel = buildPanel(page);
    this.view = element('div', { id: 'view' });
    this.scaleBar = element('div', { id: 'scale-bar' }, [element('span'), element('div', { class: 'bar' })]);
    this.view.append(this.scaleBar);
    document.body.append(this.panel, this.view);

    this.renderer = new THREE.WebGLRenderer({ antialias: glbBytes <= smoothEdgesUpToBytes });
    this.renderer.setPixelRatio(window.devicePixelRatio || 1);
    this.renderer.setClearColor(0xf4f6f2);
    this.view.prepend(this.renderer.domElement);
    this.scene = new THREE.Scene();
    this.scene.add(new THREE.AmbientLight(0xffffff, 0.9));
    this.scene.add(new THREE.HemisphereLight(0xffffff, 0x667755, 1.2));
    const sun = new THREE.DirectionalLight(0xffffff, 1.3);
    sun.position.set(0.4, 1, 0.6);
    this.scene.add(sun);
    this.camera = new THREE.PerspectiveCamera(40, 1, 0.01, 1000);
    this.controls = new OrbitControls(this.camera, this.renderer.domElement);
    this.controls.addEventListener('change', () => this.requestRender());
    this.raycaster = new THREE.Raycaster();
    this.marker = new THREE.Mesh(new THREE.SphereGeometry(1, 12, 8), new THREE.MeshBasicMaterial({ color: 0xd01010 }));
    this.marker.visible = false;
    this.scene.add(this.marker);

    window.addEventListener('resize', () => this.resize());
    this.bindControls();
  }

  message(text) {
    this.panel.querySelector('#message').textContent = text;
  }

  load(glb) {
    return new Promise((resolve, reject) => {
      new GLTFLoader().parse(glb, '', (gltf) => resolve(this.show(gltf)), reject);
    });
  }

  show(gltf) {
    const root = gltf.scene;
    this.lengthUnit = sceneLengthUnit(root);
    this.scene.add(root);
    root.updateMatrixWorld(true);
    const timed = [];
    root.traverse((o) => {
      if (typeof o.userData.time === 'number') timed.push(o);
    });
    // A file without times is one time of its own.
    if (timed.length === 0) timed.push(root);
    timed.sort((a, b) => (a.userData.time ?? 0) - (b.userData.time ?? 0));
    const material = new THREE.MeshLambertMaterial({ vertexColors: true, side: THREE.DoubleSide });
    for (const node of timed) {
      const meshes = [];
      node.traverse((o) => {
        if (o.isMesh) {
          // A mesh without element data keeps its file's colour.
          const own = o.material && o.material.color ? o.material.color.getRGB({}, THREE.SRGBColorSpace) : null;
          o.userData.ownColour = own ? [own.r, own.g, own.b] : fallbackColour;
          o.material = material;
          meshes.push(o);
        }
      });
      const origin = node.getWorldPosition(new THREE.Vector3());
      const box = new THREE.Box3().setFromObject(node);
      const belowGround = meshes.reduce((n, m) => n + markBelowGround(m.geometry, m.matrixWorld, origin), 0);
      this.times.push({ time: node.userData.time ?? 0, node, meshes, origin, box, belowGround, figures: countElements(meshes.map((m) => m.geometry)) });
    }
    this.anyBelowGround = this.times.some((t) => t.belowGround > 0);
    this.ranges = rampRanges(this.times.flatMap((t) => t.meshes.map((m) => m.geometry)));
    this.elementData = this.times.some((t) => t.meshes.some((m) => hasElementData(m.geometry)));
    // A mode whose values only some runs carry is offered only when this one does.
    for (const mode of colourModes) {
      if (!mode.optional || this.ranges[mode.id]) continue;
      const option = this.panel.querySelector(`#colour-mode option[value="${mode.id}"]`);
      option.disabled = true;
      option.textContent = `${mode.label} (not in this file)`;
    }
    if (!this.elementData) this.message('This file carries no element data: clicks and colours by value are off.');

    const slider = this.panel.querySelector('#time-slider');
    slider.max = String(this.times.length - 1);
    const state = parseViewState(window.location.hash);
    this.resize();
    this.frameAll();
    this.applyState(state, true);
    this.resize();
    this.controls.addEventListener('end', () => this.keepState());
    window.addEventListener('hashchange', () => this.applyState(parseViewState(window.location.hash), false));
  }

  // Shows the time, colour mode and camera of `state` where it names them; at
  // the start, the last time in colours by kind from the framing camera.
  applyState(state, starting) {
    const mode = colourModes.find((m) => m.id === state.colour && (!m.optional || this.ranges[m.id]));
    if (mode) this.colourMode = mode.id;
    this.panel.querySelector('#colour-mode').value = this.colourMode;
    if (mode || starting) this.recolour();
    const index = state.time === undefined ? -1 : this.times.findIndex((t) => t.time === state.time);
    if (index >= 0 || starting) this.setTime(index >= 0 ? index : this.times.length - 1);
    if (state.camera) {
      const origin = this.times[this.timeIndex].origin;
      this.camera.position.set(...state.camera.slice(0, 3)).add(origin);
      this.controls.target.set(...state.camera.slice(3)).add(origin);
      this.controls.update();
      this.requestRender();
    }
    this.keepState();
  }

  // The view shown, for a link; the camera from the origin of the time shown.
  viewState() {
    const origin = this.times[this.timeIndex].origin;
    const p = this.camera.position.clone().sub(origin);
    const t = this.controls.target.clone().sub(origin);
    return { time: this.times[this.timeIndex].time, colour: this.colourMode, camera: [p.x, p.y, p.z, t.x, t.y, t.z] };
  }

  // Puts the view into the page address without reloading it or adding to the history.
  keepState() {
    if (!this.times.length) return;
    const hash = formatViewState(this.viewState());
    if (window.location.hash === hash) return;
    try {
      window.history.replaceState(null, '', hash);
    } catch {
      // An address that takes no state (a sandboxed frame) keeps none.
    }
  }

  // Frames the largest time, so that every time fits when the slider moves.
  frameAll() {
    let largest = this.times[0];
    for (const t of this.times) {
      if (!t.box.isEmpty() && t.box.getSize(new THREE.Vector3()).length() > largest.box.getSize(new THREE.Vector3()).length()) largest = t;
    }
    const box = largest.box.isEmpty() ? new THREE.Box3(new THREE.Vector3(-1, 0, -1), new THREE.Vector3(1, 1, 1)) : largest.box;
    const sphere = box.getBoundingSphere(new THREE.Sphere());
    const radius = Math.max(sphere.radius, 1e-6);
    this.currentOrigin = largest.origin.clone();
    this.controls.target.copy(sphere.center);
    // From the sphere's distance, closer until the box's corners fill most of the view.
    const direction = new THREE.Vector3(0.55, 0.35, 1).normalize();
    const corners = [0, 1, 2, 3, 4, 5, 6, 7].map((i) => new THREE.Vector3(i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y, i & 4 ? box.max.z : box.min.z));
    let distance = radius / Math.sin((this.camera.fov * Math.PI) / 360);
    for (let pass = 0; pass < 4; ++pass) {
      this.camera.position.copy(this.controls.target).addScaledVector(direction, distance);
      this.camera.lookAt(this.controls.target);
      this.camera.updateMatrixWorld();
      const extent = Math.max(...corners.map((c) => {
        const p = c.clone().project(this.camera);
        return Math.max(Math.abs(p.x), Math.abs(p.y));
      }));
      if (!(extent > 0) || !Number.isFinite(extent)) break;
      distance = Math.min(distance * (extent / 0.9), radius / Math.sin((this.camera.fov * Math.PI) / 360));
    }
    this.camera.position.copy(this.controls.target).addScaledVector(direction, distance);
    this.camera.near = distance / 1000;
    this.camera.far = distance * 100;
    this.camera.updateProjectionMatrix();
    this.marker.scale.setScalar(radius / 120);
    // A faint ground grid under the plant, a round size across.
    const across = roundLength(Math.max(box.max.x - box.min.x, box.max.z - box.min.z) * 1.5) || 1;
    this.ground = new THREE.GridHelper(across * 2, 20, 0xc4cabb, 0xdde2d6);
    this.ground.position.set(box.getCenter(new THREE.Vector3()).x - largest.origin.x, 0, box.getCenter(new THREE.Vector3()).z - largest.origin.z);
    this.groundOffset = this.ground.position.clone();
    this.scene.add(this.ground);
    this.controls.update();
  }

  setTime(index) {
    const i = Math.max(0, Math.min(this.times.length - 1, Math.round(index)));
    this.timeIndex = i;
    const shown = this.times[i];
    for (const t of this.times) t.node.visible = t === shown;
    // Keep the view: move camera and target with the origin of the time shown.
    const shift = shown.origin.clone().sub(this.currentOrigin);
    this.currentOrigin.copy(shown.origin);
    this.camera.position.add(shift);
    this.controls.target.add(shift);
    this.ground.position.copy(shown.origin).add(this.groundOffset);
    this.controls.update();
    this.select(null);
    this.panel.querySelector('#time-slider').value = String(i);
    this.panel.querySelector('#time-label').textContent = `t = ${formatValue(shown.time)}`;
    this.showFigures();
    this.requestRender();
    this.keepState();
  }

  showFigures() {
    const shown = this.times[this.timeIndex];
    const f = shown.figures;
    const kindName = (k) => (this.kinds[k] ? this.kinds[k].name : `kind ${k}`);
    const rows = [['time', formatValue(shown.time)]];
    if (this.elementData) {
      rows.push(['plants', String(f.plants)], ['axes', String(f.axes)]);
      f.elements.forEach((n, k) => rows.push([`${kindName(k)} elements`, String(n)]));
      // Counted on the drawing: an element any vertex of which (its blade's or stem's width included) is
      // below the ground. The summary's own count, of elements whose base or tip is, has a label of its own.
      rows.push(['elements whose drawing dips below the ground', String(shown.belowGround)]);
    }
    const entry = entryForTime(this.summary, shown.time);
    // Counts the geometry gives already are not repeated from the summary; the answers have a table of their own.
    if (entry) rows.push(...scalarRows(entry, '', this.elementData ? ['time', 'axes', 'elements', 'answers', 'light', 'canopy'] : ['time', 'answers', 'light', 'canopy']));
    const figures = this.panel.querySelector('#figures');
    figures.replaceChildren(tableOf(rows));
    this.showAnswers(entry);
    this.showCanopy(entry);
    this.showLight(entry);
  }

  // The canopy's structure at this time: leaf area index, mean tilt, the fitted ellipsoid's chi and the
  // extinction coefficient K by zenith angle; with --light, Beer's law beside the traced interception.
  showCanopy(entry) {
    const canopy = entry && entry.canopy && typeof entry.canopy === 'object' ? entry.canopy : null;
    this.panel.querySelector('#canopy-section').hidden = !canopy;
    if (!canopy) return;
    const rows = [];
    const add = (label, value, unit = '') => {
      if (typeof value === 'number') rows.push([label, formatValue(value) + unit]);
    };
    add('leaf area index', canopy.leaf_area_index);
    add('mean tilt from the horizontal', canopy.mean_tilt_deg, '°');
    add('ellipsoidal chi (1 spherical)', canopy.chi);
    for (const r of Array.isArray(canopy.extinction) ? canopy.extinction : []) add(`K at ${formatValue(r.zenith_deg)}°`, r.k);
    const beer = entry.light && typeof entry.light === 'object' ? entry.light.beer_law : null;
    if (beer && typeof beer === 'object') {
      add("intercepted, Beer's law with this K", beer.beer_faces_k);
      add('intercepted, ray-traced', beer.traced);
    }
    this.panel.querySelector('#canopy').replaceChildren(tableOf(rows));
  }

  // The canopy's light at this time, from a run grown with --light: where it goes, and the gap fraction
  // by zenith angle.
  showLight(entry) {
    const light = entry && entry.light && typeof entry.light === 'object' ? entry.light : null;
    this.panel.querySelector('#light-section').hidden = !light;
    if (!light) return;
    const rows = [];
    const add = (label, value) => {
      if (typeof value === 'number') rows.push([label, formatValue(value)]);
    };
    add('intercepted by the canopy', light.intercepted);
    add('direct', light.intercepted_direct);
    add('diffuse', light.intercepted_diffuse);
    add('reaching the ground', light.ground);
    add('absorbed', light.absorbed);
    add('escaped, scattered', light.escaped);
    add('reaching the ground, scattered too', light.ground_total);
    const angles = Array.isArray(light.gap_fraction_zenith_deg) ? light.gap_fraction_zenith_deg : [];
    angles.forEach((a, i) => add(`gap fraction at ${formatValue(a)}° from the zenith`, (light.gap_fraction || [])[i]));
    this.panel.querySelector('#light').replaceChildren(tableOf(rows));
  }

  // The plug-in's answers to the host's axis queries at this time, a row per
  // kind of axis and query, the question as the row's tooltip.
  showAnswers(entry) {
    const answers = this.panel.querySelector('#answers');
    const queries = new Map();
    for (const q of (this.summary && Array.isArray(this.summary.queries) ? this.summary.queries : [])) {
      if (q && typeof q.id === 'number') queries.set(q.id, q);
    }
    const rows = [];
    const byKind = entry && entry.answers && typeof entry.answers === 'object' ? entry.answers : {};
    for (const [kind, list] of Object.entries(byKind)) {
      if (!Array.isArray(list)) continue;
      for (const a of list) {
        if (!a || typeof a.min !== 'number' || typeof a.max !== 'number') continue;
        const unit = a.unit ? ` ${a.unit}` : '';
        const value = a.min === a.max ? formatValue(a.min) : `${formatValue(a.min)} to ${formatValue(a.max)}`;
        const question = queries.get(a.query);
        const row = element('tr', { title: question && question.asks ? question.asks : '' }, [
          element('td', { text: `${kind.replace(/_/g, ' ')} axes, query ${a.query}` }),
          element('td', { text: value + unit }),
        ]);
        rows.push(row);
      }
    }
    if (rows.length === 0) {
      answers.replaceChildren(element('span', { class: 'hint', text: 'none at this time' }));
      return;
    }
    answers.replaceChildren(element('table', {}, rows));
  }

  recolour() {
    const kinds = this.kinds;
    for (const t of this.times) {
      for (const m of t.meshes) colourGeometry(THREE, m.geometry, this.colourMode, kinds, this.ranges, m.userData.ownColour);
    }
    this.showLegend();
    this.requestRender();
  }

  showLegend() {
    const legend = this.panel.querySelector('#legend');
    const mode = colourModes.find((m) => m.id === this.colourMode);
    const swatch = (rgb, name) => {
      const [r, g, b] = rgb.map((c) => Math.round(c * 255));
      return element('div', {}, [element('span', { class: 'swatch', style: `background: rgb(${r}, ${g}, ${b})` }), name]);
    };
    const marks = this.anyBelowGround ? [swatch(belowGroundColour, 'below the ground')] : [];
    if (!mode.attribute) {
      legend.replaceChildren(...this.kinds.map((k) => swatch(k.rgb, k.name)), ...marks);
      return;
    }
    const range = this.ranges[mode.id];
    if (!range) {
      legend.replaceChildren(element('div', { class: 'hint', text: `no ${mode.label} in this file` }));
      return;
    }
    const stops = [0, 0.25, 0.5, 0.75, 1].map((f) => `${rampCss(f)} ${f * 100}%`).join(', ');
    legend.replaceChildren(
      element('div', { id: 'ramp', style: `background: linear-gradient(to right, ${stops})` }),
      element('div', { class: 'ramp-labels' }, [
        element('span', { text: `${formatValue(range.lo)}${mode.unit}` }),
        element('span', { text: mode.label }),
        // The ramp's top colour stands for every value above its top too.
        element('span', { text: `${formatValue(range.hi)}${mode.unit}${range.max > range.hi ? '+' : ''}` }),
      ]),
      ...(mode.note ? [element('div', { class: 'hint', text: mode.note })] : []),
      ...marks);
  }

  bindControls() {
    const slider = this.panel.querySelector('#time-slider');
    slider.addEventListener('input', () => this.setTime(Number(slider.value)));
    this.panel.querySelector('#colour-mode').addEventListener('change', (e) => {
      this.colourMode = e.target.value;
      this.recolour();
      this.keepState();
    });
    this.panel.querySelector('#play').addEventListener('click', () => this.togglePlay());
    this.panel.querySelector('#save-png').addEventListener('click', () => this.savePng());
    const canvas = this.renderer.domElement;
    let down = null;
    canvas.addEventListener('pointerdown', (e) => {
      down = { x: e.clientX, y: e.clientY };
    });
    canvas.addEventListener('pointerup', (e) => {
      if (down && Math.hypot(e.clientX - down.x, e.clientY - down.y) <= clickTolerancePixels) this.pickAt(e.clientX, e.clientY);
      down = null;
    });
  }

  togglePlay() {
    const button = this.panel.querySelector('#play');
    if (this.playing) {
      clearInterval(this.playing);
      this.playing = null;
      button.textContent = 'play';
      return;
    }
    if (this.timeIndex === this.times.length - 1) this.setTime(0);
    button.textContent = 'pause';
    this.playing = setInterval(() => {
      if (this.timeIndex >= this.times.length - 1) {
        this.togglePlay();
        return;
      }
      this.setTime(this.timeIndex + 1);
    }, playStepMilliseconds);
  }

  // The element under the page point (clientX, clientY) of the time shown, or null.
  hitAt(clientX, clientY) {
    const rect = this.renderer.domElement.getBoundingClientRect();
    const ndc = new THREE.Vector2(((clientX - rect.left) / rect.width) * 2 - 1, -((clientY - rect.top) / rect.height) * 2 + 1);
    this.raycaster.setFromCamera(ndc, this.camera);
    const hits = this.raycaster.intersectObjects(this.times[this.timeIndex].meshes, false);
    if (hits.length === 0 || !hits[0].face) return null;
    const data = elementAt(hits[0].object.geometry, hits[0].face.a);
    return data ? { element: data, point: hits[0].point } : null;
  }

  pickAt(clientX, clientY) {
    const hit = this.hitAt(clientX, clientY);
    this.select(hit);
    this.requestRender();
  }

  select(hit) {
    this.selected = hit ? hit.element : null;
    const selection = this.panel.querySelector('#selection');
    if (!hit) {
      this.marker.visible = false;
      selection.replaceChildren(element('span', { class: 'hint', text: 'click an element' }));
      return;
    }
    this.marker.position.copy(hit.point);
    this.marker.visible = true;
    const e = hit.element;
    const kind = this.kinds[e.kind] ? this.kinds[e.kind].name : `kind ${e.kind}`;
    const rows = [
      ['plant', String(e.plant)],
      ['axis', String(e.axis)],
      ['parent axis', e.parent === noParent || e.parent < 0 ? 'none' : String(e.parent)],
      ['kind', kind],
      ['leaf rank', String(e.rank)],
      ['element index', String(e.element)],
      ['length', formatValue(e.length)],
      ['diameter', formatValue(e.diameter)],
      ['bend', `${formatValue(e.bend)}°`],
      ['twist', `${formatValue(e.twist)}°`],
    ];
    if (e.bend_sum !== undefined) rows.push(['leaf bend so far', `${formatValue(e.bend_sum)}°`]);
    if (e.twist_sum !== undefined) rows.push(['leaf twist so far', `${formatValue(e.twist_sum)}°`]);
    if (e.area !== undefined) rows.push(['area', formatValue(e.area)]);
    if (e.age !== undefined) rows.push(['axis age', formatValue(e.age)]);
    // Per unit area, as a fraction of the light above the canopy.
    const light = [['light intercepted', e.light_total], ['direct', e.light_direct], ['diffuse', e.light_diffuse], ['light absorbed', e.light_absorbed]];
    for (const [label, value] of light) if (value !== undefined) rows.push([label, formatValue(value)]);
    const table = tableOf(rows);
    table.id = 'selection-table';
    selection.replaceChildren(table);
  }

  resize() {
    const width = this.view.clientWidth || 1;
    const height = this.view.clientHeight || 1;
    this.renderer.setSize(width, height, false);
    this.camera.aspect = width / height;
    this.camera.updateProjectionMatrix();
    this.requestRender();
  }

  requestRender() {
    if (this.renderPending) return;
    this.renderPending = true;
    requestAnimationFrame(() => {
      this.renderPending = false;
      this.render();
    });
  }

  render() {
    this.renderer.render(this.scene, this.camera);
    this.updateScaleBar();
  }

  updateScaleBar() {
    const distance = this.camera.position.distanceTo(this.controls.target);
    // The scene is in metres where the plant names its unit; the bar is in the plant's unit.
    const perUnit = pixelsPerUnit(this.camera, distance, this.view.clientHeight || 1) * (this.lengthUnit ? this.lengthUnit.metres : 1);
    const length = roundLength(perUnit > 0 ? scaleBarPixels / perUnit : 0);
    this.scaleBar.firstChild.textContent = length > 0 ? scaleBarText(length, this.lengthUnit) : '';
    this.scaleBar.lastChild.style.width = `${Math.round(length * perUnit)}px`;
  }

  pngName() {
    return `plant-t${formatValue(this.times[this.timeIndex].time)}.png`;
  }

  savePng() {
    // Drawn right before reading, so the drawing buffer holds the picture.
    this.render();
    this.renderer.domElement.toBlob((blob) => {
      const link = element('a', { href: URL.createObjectURL(blob), download: this.pngName() });
      document.body.append(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    }, 'image/png');
  }

  // Page position of the centre of an element of the time shown, with its
  // distance from the camera; null when the time has no such element.
  elementPosition(ids) {
    const sum = new THREE.Vector3();
    const p = new THREE.Vector3();
    let count = 0;
    for (const mesh of this.times[this.timeIndex].meshes) {
      const g = mesh.geometry;
      if (!hasElementData(g)) continue;
      const position = g.getAttribute('position');
      for (let v = 0; v < position.count; ++v) {
        const e = elementAt(g, v);
        if (e.plant !== ids.plant || e.axis !== ids.axis || e.element !== ids.element) continue;
        sum.add(p.fromBufferAttribute(position, v).applyMatrix4(mesh.matrixWorld));
        count += 1;
      }
    }
    if (count === 0) return null;
    const centre = sum.divideScalar(count);
    const depth = centre.distanceTo(this.camera.position);
    const ndc = centre.project(this.camera);
    const rect = this.renderer.domElement.getBoundingClientRect();
    return { x: rect.left + ((ndc.x + 1) / 2) * rect.width, y: rect.top + ((1 - ndc.y) / 2) * rect.height, depth };
  }

  // Ids of every element of the time shown, one entry each.
  elementsShown() {
    const seen = new Map();
    for (const mesh of this.times[this.timeIndex].meshes) {
      const g = mesh.geometry;
      if (!hasElementData(g)) continue;
      for (let v = 0; v < g.getAttribute('position').count; ++v) {
        const e = elementAt(g, v);
        seen.set(`${e.plant}/${e.axis}/${e.element}`, e);
      }
    }
    return [...seen.values()];
  }

  // Frames per second while the view turns for `milliseconds`.
  measureFps(milliseconds) {
    return new Promise((resolve) => {
      const gl = this.renderer.getContext();
      const start = performance.now();
      let frames = 0;
      const step = () => {
        const elapsed = performance.now() - start;
        if (elapsed >= milliseconds) {
          resolve({ frames, seconds: elapsed / 1000, fps: frames / (elapsed / 1000) });
          return;
        }
        const offset = this.camera.position.clone().sub(this.controls.target);
        offset.applyAxisAngle(new THREE.Vector3(0, 1, 0), 0.02);
        this.camera.position.copy(this.controls.target).add(offset);
        this.camera.lookAt(this.controls.target);
        this.render();
        gl.finish();
        frames += 1;
        requestAnimationFrame(step);
      };
      requestAnimationFrame(step);
    });
  }
}

function parseJson(text, fallback) {
  try {
    return text.trim() ? JSON.parse(text) : fallback;
  } catch {
    return fallback;
  }
}

async function start() {
  const page = parseJson(embedded('pemlo-page'), {});
  const summary = parseJson(embedded('pemlo-summary'), null);
  if (page.title) document.title = page.title;
  let glb = null;
  let problem = null;
  try {
    glb = decodeBase64(embedded('pemlo-glb'));
  } catch (error) {
    problem = error;
  }
  const viewer = new Viewer(page, summary, glb ? glb.byteLength : 0);
  // For the page's own tests and for scripting from the console.
  window.pemloViewer = viewer;
  try {
    if (problem) throw problem;
    await viewer.load(glb);
    viewer.ready = true;
  } catch (error) {
    viewer.message(`The plant could not be read: ${error.message || error}`);
    viewer.failed = true;
    throw error;
  }
}

start();
