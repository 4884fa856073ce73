// Colouring the elements: by kind of axis, or along a colour ramp by bend, twist, age or light; elements below the ground marked in every mode.

import { quantileRange, valueRange } from './elements.js';

// "so far": the leaf's bend or twist from its base up to and with the element;
// "of each element": the element's own turn, which is small on a leaf cut fine.
// optional: offered only when the file carries the values; upTo: the ramp
// spans the values up to this share of the vertices (quantileRange).
export const colourModes = [
  { id: 'kind', label: 'kind of axis' },
  { id: 'bend-sum', label: 'leaf bend so far', attribute: '_bend_sum', unit: '°' },
  { id: 'twist-sum', label: 'leaf twist so far', attribute: '_twist_sum', unit: '°' },
  { id: 'bend', label: 'bend of each element', attribute: '_bend', unit: '°' },
  { id: 'twist', label: 'twist of each element', attribute: '_twist', unit: '°' },
  { id: 'age', label: 'axis age', attribute: '_age', unit: '' },
  // Only in a run grown with --light: the element's light per unit area.
  {
    id: 'light', label: 'light intercepted', attribute: '_light_total', unit: '', optional: true, upTo: 0.98,
    note: 'direct and diffuse light per unit area, as a fraction of the light on a horizontal plane above the canopy',
  },
];

// Elements below the ground, whatever the mode: a magenta no ramp or kind uses.
export const belowGroundColour = [0.85, 0.1, 0.75];

// A perceptually even ramp from dark blue through green to yellow.
const ramp = [
  [0.267, 0.005, 0.329],
  [0.229, 0.322, 0.546],
  [0.128, 0.567, 0.551],
  [0.369, 0.789, 0.383],
  [0.993, 0.906, 0.144],
];

export function rampColour(f) {
  const x = Math.min(1, Math.max(0, Number.isFinite(f) ? f : 0)) * (ramp.length - 1);
  const i = Math.min(ramp.length - 2, Math.floor(x));
  const t = x - i;
  return ramp[i].map((c, k) => c + (ramp[i + 1][k] - c) * t);
}

export function rampCss(f) {
  const [r, g, b] = rampColour(f).map((c) => Math.round(c * 255));
  return `rgb(${r}, ${g}, ${b})`;
}

// The range each ramp spans, over every time, so that a colour means the same at every time.
export function rampRanges(geometries) {
  const ranges = {};
  for (const mode of colourModes) {
    if (!mode.attribute) continue;
    ranges[mode.id] = mode.upTo ? quantileRange(geometries, mode.attribute, mode.upTo) : valueRange(geometries, mode.attribute);
  }
  return ranges;
}

// Writes the `color` attribute of `geometry` (linear RGB, as three.js expects)
// for `mode`; `kinds` holds the sRGB colour of each kind.
export function colourGeometry(THREE, geometry, mode, kinds, ranges, fallback) {
  const count = geometry.getAttribute('position').count;
  // The file's own vertex colours (COLOR_0) may be bytes or carry alpha: the viewer keeps its own.
  let colours = geometry.getAttribute('color');
  if (colours === undefined || colours.itemSize !== 3 || !(colours.array instanceof Float32Array) || colours.normalized) {
    colours = new THREE.BufferAttribute(new Float32Array(count * 3), 3);
    geometry.setAttribute('color', colours);
  }
  const linear = new THREE.Color();
  const setVertex = (v, rgb) => {
    linear.setRGB(rgb[0], rgb[1], rgb[2], THREE.SRGBColorSpace);
    colours.setXYZ(v, linear.r, linear.g, linear.b);
  };
  const kind = geometry.getAttribute('_kind');
  const chosen = colourModes.find((m) => m.id === mode);
  const values = chosen.attribute ? geometry.getAttribute(chosen.attribute) : undefined;
  const range = chosen.attribute ? ranges[mode] : null;
  const below = geometry.userData.belowGround;
  for (let v = 0; v < count; ++v) {
    if (below && below[v]) {
      setVertex(v, belowGroundColour);
    } else if (values !== undefined && range) {
      const span = range.hi - range.lo;
      setVertex(v, rampColour(span > 0 ? (values.getX(v) - range.lo) / span : 0.5));
    } else if (kind !== undefined && kinds[kind.getX(v)]) {
      setVertex(v, kinds[kind.getX(v)].rgb);
    } else {
      setVertex(v, fallback);
    }
  }
  colours.needsUpdate = true;
}
