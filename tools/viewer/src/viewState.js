// The view a link reopens: the time shown, the colour mode and the camera, kept in the page address's fragment.

// "#t=35&colour=twist-sum&camera=1,2,3,0,1,0": the camera's position, then the
// point it looks at, both from the origin of the time shown, in the scene's units.
export function formatViewState({ time, colour, camera }) {
  const parts = [`t=${time}`, `colour=${encodeURIComponent(colour)}`];
  if (camera) parts.push(`camera=${camera.map((v) => Number(v.toPrecision(6))).join(',')}`);
  return `#${parts.join('&')}`;
}

// The state a fragment holds; a part that is missing or unreadable is left out.
export function parseViewState(hash) {
  const state = {};
  for (const part of String(hash || '').replace(/^#/, '').split('&')) {
    const at = part.indexOf('=');
    if (at < 0) continue;
    const key = part.slice(0, at);
    let value;
    try {
      value = decodeURIComponent(part.slice(at + 1));
    } catch {
      continue;
    }
    if (key === 't') {
      const time = Number(value);
      if (value !== '' && Number.isFinite(time)) state.time = time;
    } else if (key === 'colour') {
      state.colour = value;
    } else if (key === 'camera') {
      const numbers = value.split(',').map(Number);
      if (numbers.length === 6 && numbers.every(Number.isFinite)) state.camera = numbers;
    }
  }
  return state;
}
