// Reading the per-vertex element attributes of the grown meshes: one element's values, and figures per time.

// The attributes every vertex carries, as the glTF loader names them.
export const idAttributes = ['_plant', '_axis', '_parent', '_kind', '_rank', '_element'];
export const valueAttributes = ['_length', '_diameter', '_bend', '_twist', '_age', '_time'];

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
  for (const name of [...idAttributes, ...valueAttributes]) {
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
