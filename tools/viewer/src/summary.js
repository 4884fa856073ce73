// Picking the figures of one time out of the run's summary JSON, whatever its nesting, as label/value rows.

// The first object with a numeric "time" equal to `time`, searched depth first
// through arrays and objects; null when there is none.
export function entryForTime(summary, time) {
  if (Array.isArray(summary)) {
    for (const item of summary) {
      const found = entryForTime(item, time);
      if (found) return found;
    }
  } else if (summary !== null && typeof summary === 'object') {
    if (typeof summary.time === 'number' && summary.time === time) return summary;
    for (const value of Object.values(summary)) {
      const found = entryForTime(value, time);
      if (found) return found;
    }
  }
  return null;
}

// Scalars of `object` as [label, text] rows (a few top-level keys under the
// labels below); nested objects give "a b" labels,
// lists of scalars are joined, and a list of named ranges ({name, min, max,
// unit}) gives a row for each; other lists of records are left out.
// Keys whose words alone would read like another row's, by what they count.
const labels = {
  elements_below_ground: 'elements with base or tip below the ground',
  leaves_below_ground: 'leaves with an element below the ground',
};

export function scalarRows(object, prefix = '', skip = []) {
  const rows = [];
  if (object === null || typeof object !== 'object') return rows;
  for (const [key, value] of Object.entries(object)) {
    if (skip.includes(key)) continue;
    const label = (prefix ? `${prefix} ` : '') + (!prefix && labels[key] ? labels[key] : key.replace(/_/g, ' '));
    if (Array.isArray(value)) {
      if (value.length > 0 && value.every((v) => v === null || typeof v !== 'object')) rows.push([label, value.map(formatValue).join(', ')]);
      else rows.push(...value.filter(isNamedRange).map(rangeRow));
    } else if (value !== null && typeof value === 'object') {
      rows.push(...scalarRows(value, label));
    } else {
      rows.push([label, formatValue(value)]);
    }
  }
  return rows;
}

function isNamedRange(v) {
  return v !== null && typeof v === 'object' && typeof v.name === 'string' && typeof v.min === 'number' && typeof v.max === 'number';
}

function rangeRow(v) {
  const unit = v.unit ? ` ${v.unit}` : '';
  const range = v.min === v.max ? formatValue(v.min) : `${formatValue(v.min)} to ${formatValue(v.max)}`;
  return [v.name, range + unit];
}

export function formatValue(value) {
  if (typeof value !== 'number') return String(value);
  if (Number.isInteger(value)) return String(value);
  return String(Number(value.toPrecision(4)));
}
