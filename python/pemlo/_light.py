"""The light a grown stand intercepts and absorbs at one time, ray-traced by the light library over the mesh
pemlo-grow builds."""

import numbers
import operator

import numpy

from . import _pemlo
from ._grow import GrowResult

LightError = _pemlo.LightError
solar_position = _pemlo.solar_position

RADIANCES = ("overcast", "uniform")
# The two ways of saying where the sun stands, by the keys of a dict.
SUN_BY_ANGLES = ("elevation", "azimuth")
SUN_BY_PLACE = ("latitude", "day", "hour")

INT_RANGE = (-(2**31), 2**31 - 1)


class LightResult:
    """The light over one time of a run, as fractions of the horizontal irradiance above the canopy.

    time: the time lit. plot: the ground rectangle the stand was lit on (x0, y0, x1, y1,
      ground, area). options: what was traced: the sun's (elevation, azimuth) and the place
      it was worked out for (None when given by its angles), the sky and the tracing options.
    canopy: the plot's balance as fractions of the light entering it from above: intercepted
      (straight from sun and sky; intercepted_direct, intercepted_diffuse), ground, absorbed
      (scattered light included), escaped, ground_total, untraced, rays traced, ray_density,
      gap_fractions {zenith angle in degrees: fraction of rays reaching the ground}.
    faces, elements, plants, leaf_ranks, leaves: pandas DataFrames (pandas is imported when
      one is first asked for). Per face: its organ (plant, axis, element, kind, rank), its
      area and, per unit of its area, direct, diffuse, total (direct + diffuse) and absorbed.
      Per element: the same ids, its faces (first_face, faces), its area, the area-weighted
      means of its faces' light and `intercepted`, its intercepted light as a fraction of the
      plot's incident light. By plant, leaf rank and leaf (light::organLight): area,
      intercepted, intercepted_direct and absorbed as fractions of the plot's incident light,
      and mean_irradiance, intercepted per unit area.
    arrays: the same tables as dicts of read-only numpy arrays, and `mesh` (positions (n, 3),
      triangles (f, 3)): views of the vectors the C++ side holds, kept alive by this result,
      except that in the organ tables mean_irradiance and in the faces `total` are worked
      out once here (views too, of vectors of their own).
    """

    def __init__(self, lit, options):
        self._lit = lit
        self.time = lit.time
        self.options = options
        self.plot = lit.plot()
        self.canopy = lit.canopy()
        self.arrays = {name: getattr(lit, name)() for name in
                       ("faces", "elements", "plants", "leaf_ranks", "leaves", "mesh")}
        self._frames = {}

    def _frame(self, name):
        if name not in self._frames:
            import pandas

            self._frames[name] = pandas.DataFrame(self.arrays[name], copy=False)
        return self._frames[name]

    faces = property(lambda self: self._frame("faces"), doc="Per face, in the mesh's order (a DataFrame).")
    elements = property(lambda self: self._frame("elements"), doc="Per element, in the run's order.")
    plants = property(lambda self: self._frame("plants"), doc="By plant.")
    leaf_ranks = property(lambda self: self._frame("leaf_ranks"), doc="Leaves by rank over the stand.")
    leaves = property(lambda self: self._frame("leaves"), doc="By leaf: plant and axis.")

    def __repr__(self):
        return (f"<pemlo.LightResult time {self.time:g}: {len(self.arrays['faces']['area'])} faces intercept "
                f"{self.canopy['intercepted']:.4f} of the light>")


def _number(name, value):
    if isinstance(value, (bool, str, bytes)) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name} is a number, not {value!r:.80}")
    return float(value)


def _whole(name, value, low=None):
    """A whole number of any integer type (numpy's too) that fits the library's int; `low` the least."""
    if isinstance(value, bool):
        raise TypeError(f"{name} is a whole number, not a bool")
    try:
        count = operator.index(value)
    except TypeError:
        raise TypeError(f"{name} is a whole number, not {value!r:.80}") from None
    if low is not None and count < low:
        raise ValueError(f"{name} is a whole number from {low}, not {count}")
    if not INT_RANGE[0] <= count <= INT_RANGE[1]:
        raise ValueError(f"{name} is a whole number, not {count}")
    return count


def _seed(seed):
    if isinstance(seed, bool):
        raise TypeError("seed is a whole number, not a bool")
    try:
        value = operator.index(seed)
    except TypeError:
        raise TypeError(f"seed is a whole number, not {seed!r:.80}") from None
    if not 0 <= value < 2**64:
        raise ValueError(f"seed is a whole number from 0 to 2**64 - 1, not {value}")
    return value


def _sun(sun):
    """The sun's (elevation, azimuth) in degrees, or None for the sky alone; and the place it was worked out for."""
    if isinstance(sun, dict) and set(sun) == set(SUN_BY_PLACE):
        place = {k: _number(f"the sun's {k}", sun[k]) for k in SUN_BY_PLACE}
        elevation, azimuth = solar_position(place["latitude"], place["day"], place["hour"])
        if not elevation > 0.0:
            raise LightError(f"the sun is below the horizon at latitude {place['latitude']:g}, day "
                             f"{place['day']:g}, hour {place['hour']:g} (elevation {elevation:.2f} "
                             "degrees): no direct light; pass sun=None for the sky alone")
        return (elevation, azimuth), place
    return _sun_angles(sun), None


def _sun_angles(sun):
    if sun is None:
        return None
    if isinstance(sun, dict):
        keys = set(sun)
        if keys == set(SUN_BY_ANGLES):
            return _number("the sun's elevation", sun["elevation"]), _number("the sun's azimuth", sun["azimuth"])
        raise ValueError(f"sun is a dict of {', '.join(SUN_BY_ANGLES)} or of {', '.join(SUN_BY_PLACE)}, not of "
                         f"{', '.join(sorted(map(str, keys)))[:200]}")
    if isinstance(sun, (str, bytes)):
        raise TypeError(f"sun is None, (elevation, azimuth) or a dict, not the text {sun[:80]!r}")
    try:
        elevation, azimuth = sun
    except (TypeError, ValueError):
        raise TypeError(f"sun is None, (elevation, azimuth) in degrees or a dict, not {sun!r:.80}") from None
    return _number("the sun's elevation", elevation), _number("the sun's azimuth", azimuth)


def _time_index(run, time):
    if time is None:
        return len(run.times) - 1
    value = _number("time", time)
    if value not in run.times:
        raise ValueError(f"time {value:g} is not one of the run's times {[f'{t:g}' for t in run.times]}")
    return run.times.index(value)


def light(run, time=None, sun=None, sky=_pemlo.DEFAULT_SKY_DIRECTIONS, radiance="overcast", direct_share=0.5,
          scattering=0, ray_density=None, periodic=True, seed=1, threads=0,
          reflectance=_pemlo.DEFAULT_REFLECTANCE, transmittance=_pemlo.DEFAULT_TRANSMITTANCE):
    """Traces the light over the stand of `run` (a GrowResult) at `time` and returns a LightResult.

    The stand is meshed as pemlo-grow meshes it, from the rows the run recorded, and lit
    on its plot (a cell per plant; the ground at 0, or as low as an organ reaches), so
    that the numbers are pemlo-grow --light's for the same options and seed, to the bit.

    time: one of the run's times (default: the last). sun: None (the sky alone),
    (elevation, azimuth) in degrees (azimuth clockwise from north) or a dict of them, or
    {"latitude": ..., "day": ..., "hour": ...} (solar hour, 12 at noon). sky: the number of
    sky directions; radiance: "overcast" or "uniform". direct_share: the sun's share of
    the light (ignored without a sun). scattering: orders of reflected and transmitted
    light traced, with leaves' `reflectance` and `transmittance`. ray_density: rays per
    unit of plot area per direction (None: the tracer's default for the mesh). periodic:
    the plot stands for a field, rays leaving through one side come back through the
    opposite one. seed: of the stratified rays. threads: 0 for every core; the results
    do not depend on it.

    Raises LightError (a ValueError) with the light library's message for an option or
    a scene it refuses and for a sun below the horizon, ValueError for a time not in
    the run, TypeError for an option of the wrong type.
    """
    if not isinstance(run, GrowResult):
        raise TypeError(f"run is what pemlo.grow returns, not {type(run).__name__}")
    index = _time_index(run, time)
    angles, place = _sun(sun)
    sky = _whole("sky", sky)
    if not isinstance(radiance, str):
        raise TypeError(f"radiance is one of {', '.join(RADIANCES)}, not {radiance!r:.80}")
    if radiance not in RADIANCES:
        raise ValueError(f"radiance is one of {', '.join(RADIANCES)}, not {radiance!r:.80}")
    direct_share = _number("direct_share", direct_share)
    scattering = _whole("scattering", scattering)
    if ray_density is None:
        density = 0.0
    else:
        density = _number("ray_density", ray_density)
        if not density > 0.0:
            raise ValueError(f"ray_density is a number of rays per unit of plot area above 0 (None: the "
                             f"default), not {density!r}")
    if not isinstance(periodic, (bool, numpy.bool_)):
        raise TypeError(f"periodic is True or False, not {periodic!r:.80}")
    seed = _seed(seed)
    threads = _whole("threads", threads)
    reflectance = _number("reflectance", reflectance)
    transmittance = _number("transmittance", transmittance)
    lit = _pemlo._light(run._run, index, angles, sky, radiance == "uniform", direct_share, scattering, density,
                        bool(periodic), seed, threads, reflectance, transmittance)
    options = {"sun": angles, "place": place, "sky": sky, "radiance": radiance,
               "direct_share": direct_share if angles else 0.0,
               "scattering": scattering, "periodic": bool(periodic), "seed": seed, "reflectance": reflectance,
               "transmittance": transmittance}
    return LightResult(lit, options)
