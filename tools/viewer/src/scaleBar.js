// The scale bar: a round length (1, 2 or 5 times a power of ten) about as long on screen as wanted.

export function roundLength(unitsWanted) {
  if (!(unitsWanted > 0) || !Number.isFinite(unitsWanted)) return 0;
  const power = Math.pow(10, Math.floor(Math.log10(unitsWanted)));
  for (const step of [5, 2, 1]) {
    if (step * power <= unitsWanted) return step * power;
  }
  return power;
}

// Screen pixels per length unit at `distance` in front of a perspective camera.
export function pixelsPerUnit(camera, distance, viewportHeight) {
  const visible = 2 * distance * Math.tan((camera.fov * Math.PI) / 360);
  return visible > 0 ? viewportHeight / visible : 0;
}

export function lengthLabel(length) {
  return `${Number(length.toPrecision(3))}`;
}

// The plant's length unit, from the extras of the scene's root node: where the
// plant file names one, the file scales the scene to metres and the scale bar
// measures in the plant's unit again. Null when it names none.
export function sceneLengthUnit(root) {
  let unit = null;
  root.traverse((o) => {
    const { length_unit: name, metres_per_length_unit: metres } = o.userData || {};
    if (!unit && typeof name === 'string' && metres > 0) unit = { name, metres };
  });
  return unit;
}

// The bar's text: "5 cm", or "5 length units" for a plant without a named unit.
export function scaleBarText(length, unit) {
  return `${lengthLabel(length)} ${unit ? unit.name : 'length units'}`;
}
