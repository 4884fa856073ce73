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
