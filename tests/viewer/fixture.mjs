// A small GLB laid out as pemlo-grow writes its plants: one node per time, element ids and values on every vertex.
// Two times of one plant: a main stem of boxes and leaves of flat ribbons facing +z, in glTF's Y-up world.

const componentType = { u16: 5123, f32: 5126, u32: 5125 };

// Element values, the same on each of its vertices.
function leafElement(axis, parent, rank, index, x0, x1, y, values) {
  return { plant: 0, axis, parent, kind: 2, rank, element: index, ...values, quad: { x0, x1, y } };
}

function stemElement(index, y0, y1, values) {
  return { plant: 0, axis: 0, parent: 65535, kind: 0, rank: 0, element: index, ...values, box: { y0, y1 } };
}

// The times, with each element's values; bend and twist in degrees.
export const fixtureTimes = [
  {
    time: 10,
    elements: [
      stemElement(0, 0.0, 0.5, { length: 0.5, diameter: 0.1, bend: 0, twist: 0, age: 10 }),
      stemElement(1, 0.5, 1.0, { length: 0.5, diameter: 0.1, bend: 0, twist: 0, age: 10 }),
      leafElement(1, 0, 1, 0, 0.05, 0.55, 0.5, { length: 0.5, diameter: 0.25, bend: 5, twist: 1.5, age: 4 }),
      leafElement(1, 0, 1, 1, 0.55, 1.05, 0.5, { length: 0.5, diameter: 0.25, bend: 12.5, twist: 3, age: 4 }),
    ],
  },
  {
    time: 20,
    elements: [
      stemElement(0, 0.0, 0.6, { length: 0.6, diameter: 0.12, bend: 0, twist: 0, age: 20 }),
      stemElement(1, 0.6, 1.2, { length: 0.6, diameter: 0.12, bend: 0, twist: 0, age: 20 }),
      stemElement(2, 1.2, 1.8, { length: 0.6, diameter: 0.12, bend: 0, twist: 0, age: 20 }),
      leafElement(1, 0, 1, 0, 0.06, 0.66, 0.6, { length: 0.6, diameter: 0.3, bend: 10, twist: 2, age: 14 }),
      leafElement(1, 0, 1, 1, 0.66, 1.26, 0.6, { length: 0.6, diameter: 0.3, bend: 25, twist: 4.25, age: 14 }),
      leafElement(1, 0, 1, 2, 1.26, 1.86, 0.6, { length: 0.6, diameter: 0.3, bend: 40, twist: 6.5, age: 14 }),
      leafElement(2, 0, 2, 0, -0.06, -0.76, 1.2, { length: 0.7, diameter: 0.3, bend: 7.5, twist: -2, age: 6 }),
      leafElement(2, 0, 2, 1, -0.76, -1.46, 1.2, { length: 0.7, diameter: 0.3, bend: 18, twist: -4, age: 6 }),
    ],
  },
];

// Node translations: the times side by side along x.
export const fixtureSpacing = 4;

function boxVertices({ y0, y1, dx = 0, dz = 0 }, half) {
  const corners = [];
  for (const y of [y0, y1]) for (const [x, z] of [[-half, -half], [half, -half], [half, half], [-half, half]]) corners.push([x + dx, y, z + dz]);
  // Sides and top as quads of the eight corners.
  const faces = [[0, 1, 5, 4], [1, 2, 6, 5], [2, 3, 7, 6], [3, 0, 4, 7], [4, 5, 6, 7]];
  return faces.map((f) => f.map((i) => corners[i]));
}

function quadVertices({ x0, x1, y, dx = 0, dz = 0 }, half) {
  return [[[x0 + dx, y - half, dz], [x1 + dx, y - half, dz], [x1 + dx, y + half, dz], [x0 + dx, y + half, dz]]];
}

// One primitive of the given elements: flat-shaded quads, every vertex its element's.
function primitiveOf(elements) {
  const positions = [];
  const normals = [];
  const indices = [];
  // Each vertex attribute and the element field it carries.
  const idFields = { _PLANT: 'plant', _AXIS: 'axis', _PARENT: 'parent', _KIND: 'kind', _RANK: 'rank', _ELEMENT: 'element' };
  const valueFields = {
    _LENGTH: 'length', _DIAMETER: 'diameter', _BEND: 'bend', _TWIST: 'twist', _BEND_SUM: 'bendSum', _TWIST_SUM: 'twistSum', _AGE: 'age', _TIME: 'time',
  };
  // The light only where every element carries it, as in a run grown with --light.
  if (elements.length > 0 && elements.every((e) => e.light !== undefined)) {
    Object.assign(valueFields, { _LIGHT_DIRECT: 'lightDirect', _LIGHT_DIFFUSE: 'lightDiffuse', _LIGHT_TOTAL: 'light', _LIGHT_ABSORBED: 'lightAbsorbed' });
  }
  const ids = Object.fromEntries(Object.keys(idFields).map((name) => [name, []]));
  const values = Object.fromEntries(Object.keys(valueFields).map((name) => [name, []]));
  for (const e of elements) {
    const quads = e.box ? boxVertices(e.box, e.diameter / 2) : quadVertices(e.quad, e.diameter / 2);
    for (const quad of quads) {
      const base = positions.length / 3;
      const [a, b, c] = quad;
      const u = b.map((v, i) => v - a[i]);
      const w = c.map((v, i) => v - a[i]);
      let n = [u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]];
      const size = Math.hypot(...n);
      n = n.map((v) => v / size);
      for (const p of quad) {
        positions.push(...p);
        normals.push(...n);
        for (const [name, field] of Object.entries(idFields)) ids[name].push(e[field]);
        for (const [name, field] of Object.entries(valueFields)) values[name].push(e[field]);
      }
      indices.push(base, base + 1, base + 2, base, base + 2, base + 3);
    }
  }
  return { positions, normals, indices, ids, values };
}

class GlbBuilder {
  constructor() {
    this.chunks = [];
    this.length = 0;
    this.json = { asset: { version: '2.0', generator: 'viewer test fixture' }, buffers: [], bufferViews: [], accessors: [], meshes: [], nodes: [], scenes: [{ nodes: [] }], scene: 0 };
  }

  accessor(array, type, component, target) {
    const bytes = Buffer.from(array.buffer, array.byteOffset, array.byteLength);
    const padding = (4 - (bytes.length % 4)) % 4;
    this.json.bufferViews.push({ buffer: 0, byteOffset: this.length, byteLength: bytes.length, target });
    this.chunks.push(bytes, Buffer.alloc(padding));
    this.length += bytes.length + padding;
    const width = { SCALAR: 1, VEC3: 3 }[type];
    const accessor = { bufferView: this.json.bufferViews.length - 1, componentType: component, count: array.length / width, type };
    if (type === 'VEC3' && component === componentType.f32) {
      accessor.min = [Infinity, Infinity, Infinity];
      accessor.max = [-Infinity, -Infinity, -Infinity];
      array.forEach((v, i) => {
        accessor.min[i % 3] = Math.min(accessor.min[i % 3], v);
        accessor.max[i % 3] = Math.max(accessor.max[i % 3], v);
      });
    }
    this.json.accessors.push(accessor);
    return this.json.accessors.length - 1;
  }

  primitive(elements) {
    const p = primitiveOf(elements);
    const attributes = {
      POSITION: this.accessor(new Float32Array(p.positions), 'VEC3', componentType.f32, 34962),
      NORMAL: this.accessor(new Float32Array(p.normals), 'VEC3', componentType.f32, 34962),
    };
    for (const [name, list] of Object.entries(p.ids)) attributes[name] = this.accessor(new Uint16Array(list), 'SCALAR', componentType.u16, 34962);
    for (const [name, list] of Object.entries(p.values)) attributes[name] = this.accessor(new Float32Array(list), 'SCALAR', componentType.f32, 34962);
    return { attributes, indices: this.accessor(new Uint32Array(p.indices), 'SCALAR', componentType.u32, 34963), mode: 4 };
  }

  bytes() {
    const binary = Buffer.concat(this.chunks);
    this.json.buffers.push({ byteLength: binary.length });
    let text = Buffer.from(JSON.stringify(this.json));
    text = Buffer.concat([text, Buffer.alloc((4 - (text.length % 4)) % 4, 0x20)]);
    const header = Buffer.alloc(12);
    header.writeUInt32LE(0x46546c67, 0);
    header.writeUInt32LE(2, 4);
    header.writeUInt32LE(12 + 8 + text.length + 8 + binary.length, 8);
    const chunk = (type, data) => {
      const h = Buffer.alloc(8);
      h.writeUInt32LE(data.length, 0);
      h.writeUInt32LE(type, 4);
      return Buffer.concat([h, data]);
    };
    return Buffer.concat([header, chunk(0x4e4f534a, text), chunk(0x004e4942, binary)]);
  }
}

// Each element with its time and its axis's bend and twist up to and with it; where it has its light
// intercepted, 0.6 of that direct, 0.4 diffuse, and 0.85 of it absorbed.
function withSums(t) {
  const sums = new Map();
  return t.elements.map((e) => {
    const key = `${e.plant}/${e.axis}`;
    const [bend, twist] = sums.get(key) || [0, 0];
    const sum = [bend + e.bend, twist + e.twist];
    sums.set(key, sum);
    const light = e.light === undefined ? {} : { lightDirect: 0.6 * e.light, lightDiffuse: 0.4 * e.light, lightAbsorbed: 0.85 * e.light };
    return { ...e, time: t.time, bendSum: sum[0], twistSum: sum[1], ...light };
  });
}

// The fixture's times with each element's light: the leaves more lit up the stem and toward their tips.
export function litFixtureTimes() {
  return fixtureTimes.map((t) => ({
    ...t,
    elements: t.elements.map((e) => ({ ...e, light: e.kind === 2 ? 0.3 + 0.2 * e.element + (e.axis === 1 ? 0.1 : 0) : 0.05 })),
  }));
}

// The fixture's GLB bytes: per time a node "t=<time>" with extras {time}, and
// a mesh of two primitives, the stem's and the leaves'.
export function fixtureGlb(times = fixtureTimes) {
  const glb = new GlbBuilder();
  times.forEach((t, i) => {
    const elements = withSums(t);
    glb.json.meshes.push({
      name: `t=${t.time}`,
      primitives: [glb.primitive(elements.filter((e) => e.kind !== 2)), glb.primitive(elements.filter((e) => e.kind === 2))],
    });
    glb.json.nodes.push({ name: `t=${t.time}`, mesh: i, translation: [i * fixtureSpacing, 0, 0], extras: { time: t.time } });
    glb.json.scenes[0].nodes.push(i);
  });
  return glb.bytes();
}

// A stand of `plants` copies of the fixture's last time on a square grid, one
// time only: for measuring how the viewer copes with many elements.
export function fixtureStandGlb(plants) {
  const glb = new GlbBuilder();
  const last = fixtureTimes[fixtureTimes.length - 1];
  const side = Math.ceil(Math.sqrt(plants));
  const elements = [];
  for (let p = 0; p < plants; ++p) {
    const dx = (p % side) * fixtureSpacing;
    const dz = Math.floor(p / side) * fixtureSpacing;
    for (const e of withSums(last)) {
      const placed = { ...e, plant: p };
      if (e.box) placed.box = { ...e.box, dx, dz };
      else placed.quad = { ...e.quad, dx, dz };
      elements.push(placed);
    }
  }
  glb.json.meshes.push({ name: `t=${last.time}`, primitives: [glb.primitive(elements)] });
  glb.json.nodes.push({ name: `t=${last.time}`, mesh: 0, extras: { time: last.time } });
  glb.json.scenes[0].nodes.push(0);
  return glb.bytes();
}

// A summary with one record per time, as the run's summary JSON gives it.
export function fixtureSummary() {
  return { plants: 1, times: fixtureTimes.map((t) => ({ time: t.time, leaves: new Set(t.elements.filter((e) => e.kind === 2).map((e) => e.axis)).size, tallest_leaf_bend: Math.max(...t.elements.map((e) => e.bend)) })) };
}
