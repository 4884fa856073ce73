// Reading the per-vertex element attributes of the grown meshes: one element's values, and figures per time.

// The attributes every vertex carries, as the glTF loader names them.
export const idAttributes = ['_plant', '_axis', '_parent', '_kind', '_rank', '_element'];
export const valueAttributes = ['_length', '_diameter', '_bend', '_twist', '_bend_sum', '_twist_sum', '_area', '_age', '_time'];
// Only in a run grown with --light.
export const lightAttributes = ['_light_direct', '_light_diffuse', '_light_total', '_light_absorbed'];

// Parent axis index of a main stem, written as the largest unsigned short.
export const noParent = 65535;

export function hasElementData(geometry) {
  return idAttributes.every((name) => geometry.getAttribute(name) !== undefined);
}

// The element that vertex `vertex` of `geometry` belongs to, or null when the
// mesh carries no element attributes.
export function elementAt(geometry, vertex) {
  if (!hasElementData(geometry)) return null;
  const element = {};
  for (const name of [...idAttributes, ...valueAttributes, ...lightAttributes]) {
    const attribute = geometry.getAttribute(name);
    if (attribute !== undefined) element[name.slice(1)] = attribute.getX(vertex);
  }
  return element;
}

// Plants, axes and elements per kind in the meshes of one time.
export function countElements(geometries) {
  const plants = new Set();
  const axes = new Set();
  const elements = [new Set(), new Set(), new Set()];
  for (const geometry of geometries) {
    if (!hasElementData(geometry)) continue;
    const plant = geometry.getAttribute('_plant');
    const axis = geometry.getAttribute('_axis');
    const kind = geometry.getAttribute('_kind');
    const index = geometry.getAttribute('_element');
    for (let v = 0; v < plant.count; ++v) {
      const p = plant.getX(v);
      const axisKey = p * 65536 + axis.getX(v);
      plants.add(p);
      axes.add(axisKey);
      const k = kind.getX(v);
      if (k >= 0 && k < elements.length) elements[k].add(axisKey * 65536 + index.getX(v));
    }
  }
  return { plants: plants.size, axes: axes.size, elements: elements.map((s) => s.size) };
}

// The range of one value attribute over all meshes, NaN-free; null when absent.
export function valueRange(geometries, name) {
  let lo = Infinity;
  let hi = -Infinity;
  for (const geometry of geometries) {
    const attribute = geometry.getAttribute(name);
    if (attribute === undefined) continue;
    for (let v = 0; v < attribute.count; ++v) {
      const x = attribute.getX(v);
      if (x < lo) lo = x;
      if (x > hi) hi = x;
    }
  }
  return lo <= hi ? { lo, hi } : null;
}

// From 0 (or the least value, if below) to the value `share` of the vertices
// stay under, with the largest value as `max`; null when absent. A few tiny
// faces met by few rays carry far more light per unit area than the rest,
// and would leave the ramp's every other colour unused.
export function quantileRange(geometries, name, share) {
  const chunks = [];
  let count = 0;
  for (const geometry of geometries) {
    const attribute = geometry.getAttribute(name);
    if (attribute === undefined) continue;
    const values = new Float32Array(attribute.count);
    for (let v = 0; v < attribute.count; ++v) values[v] = attribute.getX(v);
    chunks.push(values);
    count += values.length;
  }
  if (count === 0) return null;
  const all = new Float32Array(count);
  let at = 0;
  for (const c of chunks) {
    all.set(c, at);
    at += c.length;
  }
  all.sort();
  const hi = all[Math.min(count - 1, Math.floor(share * (count - 1)))];
  return { lo: Math.min(0, all[0]), hi, max: all[count - 1] };
}

// Marks, in geometry.userData.belowGround (one byte per vertex), every vertex
// of an element that has a vertex below the ground, the plane y = 0 of the
// scene (the plant's z = 0); `matrix` takes the mesh's positions to the
// scene's, `origin` is its time's origin. Returns the elements marked.
export function markBelowGround(geometry, matrix, origin) {
  if (!hasElementData(geometry)) return 0;
  const position = geometry.getAttribute('position');
  const plant = geometry.getAttribute('_plant');
  const axis = geometry.getAttribute('_axis');
  const index = geometry.getAttribute('_element');
  const m = matrix.elements;
  const below = new Uint8Array(position.count);
  // An element's vertices follow one another.
  let marked = 0;
  let start = 0;
  while (start < position.count) {
    let end = start;
    let any = false;
    while (end < position.count && plant.getX(end) === plant.getX(start) && axis.getX(end) === axis.getX(start) &&
           index.getX(end) === index.getX(start)) {
      const y = m[1] * position.getX(end) + m[5] * position.getY(end) + m[9] * position.getZ(end) + m[13] - origin.y;
      // Below by more than the rounding of single precision.
      if (y < -1e-5) any = true;
      end += 1;
    }
    if (any) {
      below.fill(1, start, end);
      marked += 1;
    }
    start = end;
  }
  geometry.userData.belowGround = marked > 0 ? below : null;
  return marked;
}
