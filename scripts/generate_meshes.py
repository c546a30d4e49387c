#!/usr/bin/env python3
"""Authoring tool for the window's meshes: writes resources/meshes/<Name>.obj (and <Name>.mtl)
for every mesh the game's renderers name. Run from the repository root:
    python3 scripts/generate_meshes.py            # writes the files
    python3 scripts/generate_meshes.py --check    # fails when a committed file is stale

Frames are the renderers' own: +x right, +y up, +z forward (the car's nose), metres.
`usemtl slotN` puts the faces that follow on the renderer's material slot N; the .mtl gives
each slot a default colour (Kd), used when the slot's material carries none. Groups (`g`)
name the parts; the start-light gantry's lamps are the groups Lamp0..Lamp4 on slot 3, Lamp0 on
the left as the cars see it.

Meshes:
- CarBody (slots: 0 paint, 1 glass, 2 trim) in the car's frame (the body renderer sits at the
  car's origin, on the ground at rest): a low two-door coupe, 4.12 m long, 1.86 m wide and 1.25 m
  high, with wheel arches over the wheels at x = +-0.8, z = +-1.3 (centres 0.33 m up), a glass
  house with windscreen, side and rear windows, bumper strips, splitter, diffuser, sills, grille,
  head lamps, mirrors, a rear lip and an exhaust tip at the right rear (0.42, 0.32, -2.12); the
  tail lamps (CarLamp) sit on the tail at y 0.72.
- CarWheel (slots: 0 rim, 1 tyre): a 0.66 m tyre, 0.24 m wide, on a five-spoke rim; the axle is
  +x and both faces carry the spokes, so a left and a right wheel look alike.
- CarLamp (slot 0): a tail-lamp lens facing back (-z).
- Quad (slot 0): the unit square in the x-y plane facing -z.
- SemaforGantry (slots: 0 frame, 1 housing, 2 lenses' bezels, 3 lamps): a post beside the lane
  with an arm over it carrying a box of five lamps facing the cars (-z); its origin is the start
  pose 0.6 m above the ground, the lamps 4.4 m above it.
"""

import math
import os
import sys

OUT = os.path.join("resources", "meshes")


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def mul(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def norm(a):
    length = math.sqrt(dot(a, a))
    return (0.0, 0.0, 0.0) if length < 1e-12 else (a[0] / length, a[1] / length, a[2] / length)


def lerp(a, b, t):
    return a + (b - a) * t


def smoothstep(t):
    t = max(0.0, min(1.0, t))
    return t * t * (3 - 2 * t)


class Mesh:
    """Triangles by group and slot. Vertices of one surface share normals (smooth); surfaces
    meet at hard edges because each has its own vertices."""

    def __init__(self, name, slot_colors):
        self.name = name
        self.slot_colors = slot_colors
        self.positions = []
        self.uvs = []
        self.normals = []
        self.parts = []  # (group, slot, [(i, j, k)])

    def part(self, group, slot):
        for g, s, tris in self.parts:
            if g == group and s == slot:
                return tris
        tris = []
        self.parts.append((group, slot, tris))
        return tris

    def surface(self, group, slot, grid, uv_fn=None, outward_fn=None, closed_u=False):
        """A smooth surface from a grid of points (rows along v, columns along u), wound the same
        way throughout; when `outward_fn` (point -> direction) is given the whole surface is
        turned so that its normals agree with it on the whole."""
        rows, cols = len(grid), len(grid[0])
        base = len(self.positions)
        acc = [(0.0, 0.0, 0.0)] * (rows * cols)
        tris = []
        ucount = cols if closed_u else cols - 1
        agree = 0.0
        for r in range(rows - 1):
            for c in range(ucount):
                c1 = (c + 1) % cols
                a, b, d, e = r * cols + c, r * cols + c1, (r + 1) * cols + c1, (r + 1) * cols + c
                for t in ((a, b, d), (a, d, e)):
                    p0, p1, p2 = (grid[i // cols][i % cols] for i in t)
                    n = cross(sub(p1, p0), sub(p2, p0))
                    if dot(n, n) < 1e-16:
                        continue
                    if outward_fn is not None:
                        agree += dot(norm(n), norm(outward_fn(mul(add(add(p0, p1), p2), 1.0 / 3))))
                    tris.append(t)
                    for i in t:
                        acc[i] = add(acc[i], n)
        flip = agree < 0
        for r in range(rows):
            for c in range(cols):
                p = grid[r][c]
                n = acc[r * cols + c]
                n = norm(n) if dot(n, n) > 0 else (0.0, 1.0, 0.0)
                self.positions.append(p)
                self.normals.append(mul(n, -1.0) if flip else n)
                self.uvs.append(uv_fn(r, c, p) if uv_fn else (c / max(1, cols - 1), r / max(1, rows - 1)))
        self.part(group, slot).extend((base + a, base + c, base + b) if flip else (base + a, base + b, base + c)
                                      for a, b, c in tris)

    def flat(self, group, slot, polygon, normal_hint=None, uv_fn=None):
        """A flat convex polygon (fan), facing `normal_hint` when given."""
        n = (0.0, 0.0, 0.0)
        for i in range(1, len(polygon) - 1):
            n = add(n, cross(sub(polygon[i], polygon[0]), sub(polygon[i + 1], polygon[0])))
        if normal_hint is not None and dot(n, normal_hint) < 0:
            polygon = list(reversed(polygon))
            n = mul(n, -1)
        n = norm(n)
        base = len(self.positions)
        for p in polygon:
            self.positions.append(p)
            self.normals.append(n)
            self.uvs.append(uv_fn(p) if uv_fn else (p[0], p[2]))
        tris = self.part(group, slot)
        for i in range(1, len(polygon) - 1):
            tris.append((base, base + i, base + i + 1))

    def box(self, group, slot, centre, size):
        hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
        cx, cy, cz = centre
        for axis in range(3):
            for s in (-1.0, 1.0):
                u, w = (axis + 1) % 3, (axis + 2) % 3
                corners = []
                for du, dw in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
                    p = [0.0, 0.0, 0.0]
                    p[axis] = s
                    p[u] = du
                    p[w] = dw
                    corners.append((cx + p[0] * hx, cy + p[1] * hy, cz + p[2] * hz))
                hint = [0.0, 0.0, 0.0]
                hint[axis] = s
                self.flat(group, slot, corners, tuple(hint))

    def beam(self, group, slot, start, end, thickness):
        """A bar of square section from `start` to `end`."""
        axis = norm(sub(end, start))
        a, b = basis(axis)
        h = thickness / 2
        corners = [add(mul(a, sa * h), mul(b, sb * h)) for sa, sb in ((-1, -1), (1, -1), (1, 1), (-1, 1))]
        for k in range(4):
            c0, c1 = corners[k], corners[(k + 1) % 4]
            mid = mul(add(c0, c1), 0.5)
            self.flat(group, slot, [add(start, c0), add(start, c1), add(end, c1), add(end, c0)], normal_hint=mid)
        self.flat(group, slot, [add(start, c) for c in corners], normal_hint=mul(axis, -1))
        self.flat(group, slot, [add(end, c) for c in corners], normal_hint=axis)

    def disc(self, group, slot, centre, axis, radius, segments, facing):
        """A flat disc around `centre` in the plane normal to `axis` (a unit vector), facing
        `facing` (a sign along the axis)."""
        a, b = basis(axis)
        ring = [add(centre, add(mul(a, radius * math.cos(2 * math.pi * k / segments)),
                               mul(b, radius * math.sin(2 * math.pi * k / segments)))) for k in range(segments)]
        self.flat(group, slot, ring, mul(axis, facing),
                  uv_fn=lambda p: (0.5 + dot(sub(p, centre), a) / (2 * radius), 0.5 + dot(sub(p, centre), b) / (2 * radius)))

    def tube(self, group, slot, profile, axis_origin, axis, segments, outward_sign=1.0):
        """A surface of revolution: `profile` is a list of (distance along the axis, radius);
        normals point away from the axis (outward_sign 1) or toward it (-1)."""
        a, b = basis(axis)
        grid = []
        for along, radius in profile:
            row = []
            for k in range(segments):
                ang = 2 * math.pi * k / segments
                row.append(add(axis_origin, add(mul(axis, along), add(mul(a, radius * math.cos(ang)), mul(b, radius * math.sin(ang))))))
            grid.append(row)

        def radial(p):
            r = sub(p, add(axis_origin, mul(axis, dot(sub(p, axis_origin), axis))))
            return mul(r, outward_sign)

        self.surface(group, slot, grid, uv_fn=lambda r, c, p: (c / segments, r / max(1, len(profile) - 1)),
                     outward_fn=radial, closed_u=True)

    def write(self, folder):
        lines = [f"# {self.name}: written by scripts/generate_meshes.py (edit the script, not this file)",
                 f"mtllib {self.name}.mtl", f"o {self.name}"]
        for p in self.positions:
            lines.append("v %.4f %.4f %.4f" % p)
        for uv in self.uvs:
            lines.append("vt %.4f %.4f" % uv)
        for n in self.normals:
            lines.append("vn %.4f %.4f %.4f" % n)
        for group, slot, tris in self.parts:
            if not tris:
                continue
            lines.append(f"g {group}")
            lines.append(f"usemtl slot{slot}")
            for t in tris:
                lines.append("f " + " ".join(f"{i + 1}/{i + 1}/{i + 1}" for i in t))
        obj = "\n".join(lines) + "\n"
        mtl_lines = [f"# {self.name}: the default colour of each material slot"]
        for slot, color in sorted(self.slot_colors.items()):
            mtl_lines.append(f"newmtl slot{slot}")
            mtl_lines.append("Kd %.3f %.3f %.3f" % color)
        mtl = "\n".join(mtl_lines) + "\n"
        return {os.path.join(folder, self.name + ".obj"): obj, os.path.join(folder, self.name + ".mtl"): mtl}


def basis(axis):
    helper = (0.0, 1.0, 0.0) if abs(axis[1]) < 0.9 else (1.0, 0.0, 0.0)
    a = norm(cross(helper, axis))
    b = norm(cross(axis, a))
    return a, b


# ------------------------------------------------------------------------------------- CarBody

# The body is shaped about a point 0.8 m above the car's origin and moved up by this at the end.
BODY_Y = 0.8
WHEEL_Z = 1.3
WHEEL_X = 0.8
WHEEL_Y = -0.47      # wheel centre at rest, from that point
ARCH_RADIUS = 0.37
FLOOR_Y = -0.60      # underside
SILL_Y = -0.56
BELT_Y = 0.02        # where the glass house starts
HALF_WIDTH = 0.93
FRONT_Z = 2.06
REAR_Z = -2.06


def arch_bottom(z):
    """Height of the outer skin's lower edge along the car: the sill, raised round the arches."""
    y = SILL_Y
    for wz in (WHEEL_Z, -WHEEL_Z):
        d = abs(z - wz)
        if d < ARCH_RADIUS:
            y = max(y, WHEEL_Y + math.sqrt(ARCH_RADIUS * ARCH_RADIUS - d * d))
    return y


def top_line(z):
    """The body's top surface (bonnet, deck) at the centre line."""
    if z > 0.9:  # bonnet sloping to the nose
        t = (z - 0.9) / (FRONT_Z - 0.9)
        return lerp(0.02, -0.20, t * t)
    if z < -1.25:  # rear deck to the tail
        t = (-1.25 - z) / (-1.25 - REAR_Z)
        return lerp(0.10, 0.06, t) - 0.06 * t ** 3
    return lerp(0.10, 0.02, (z + 1.25) / 2.15)


def half_width(z):
    """Plan view: full width between the axles, rounded toward nose and tail; the rear
    haunches stand out a little over the rear wheels."""
    w = HALF_WIDTH
    if z > 1.55:
        t = (z - 1.55) / (FRONT_Z - 1.55)
        w -= 0.16 * t ** 2
    if z < -1.6:
        t = (-1.6 - z) / (-1.6 - REAR_Z)
        w -= 0.10 * t ** 2
    w += 0.02 * max(0.0, 1 - abs(z + WHEEL_Z) / 0.7)
    return w


def body_section(z):
    """Half cross-section (x >= 0) from the centre of the top, round the shoulder, down the
    side to the outer lower edge, across the arch's top to its inner wall, down to the floor,
    and in to the centre: (x, y) points per band."""
    w = half_width(z)
    top = top_line(z)
    # The nose and the tail are lower at the sides: the shoulder follows the top.
    shoulder_y = top - 0.05
    belt = min(shoulder_y - 0.02, -0.02 if -1.2 < z < 0.9 else shoulder_y - 0.04)
    lower = arch_bottom(z)
    # Near the nose and the tail the body tucks under: the lower edge comes in.
    tuck = 0.0
    if z > 1.85:
        tuck = (z - 1.85) / (FRONT_Z - 1.85)
    if z < -1.9:
        tuck = (-1.9 - z) / (-1.9 - REAR_Z)
    top_band = [(0.0, top), (w * 0.45, top - 0.015), (w * 0.80, shoulder_y + 0.005), (w * 0.97, belt)]
    edge_x = w * (0.975 - 0.05 * tuck)
    # Down the side to the lower edge, never below it: over the arches the side is short.
    side_band = [(w * 0.97, belt), (w, max(belt - 0.12, lower + 0.05)), (w * 0.995, max(-0.30, lower + 0.025)),
                 (edge_x, lower)]
    inner_x = 0.62
    under_band = [(edge_x, lower), (inner_x, lower), (inner_x, FLOOR_Y), (0.0, FLOOR_Y)]
    return [top_band, side_band, under_band]


def car_body():
    m = Mesh("CarBody", {0: (0.70, 0.12, 0.11), 1: (0.06, 0.08, 0.10), 2: (0.08, 0.08, 0.08)})
    stations = []
    steps = 32
    for i in range(steps + 1):
        # Denser toward the ends where the shape turns fastest.
        t = i / steps
        s = 0.5 - 0.5 * math.cos(math.pi * t)
        stations.append(lerp(REAR_Z, FRONT_Z, s))
    # Stations through the arches so their round edges are sampled.
    for wz in (WHEEL_Z, -WHEEL_Z):
        for k in range(-5, 6):
            stations.append(wz + ARCH_RADIUS * k / 5.0 * 0.999)
        # Just outside the arch: its ends drop straight to the sill.
        for side in (-1.0, 1.0):
            stations.append(wz + side * ARCH_RADIUS * 1.002)
    stations = sorted(set(round(z, 4) for z in stations))
    inside = (0.0, -0.25, 0.0)
    for band in range(3):
        for side in (1.0, -1.0):
            grid = []
            for z in stations:
                pts = body_section(z)[band]
                grid.append([(side * x, y, z) for x, y in pts])
            m.surface("Body", 0, grid, uv_fn=lambda r, c, p: (p[2] / 4.12 + 0.5, p[1] + 0.6), outward_fn=lambda p: sub(p, inside))
    # Nose and tail caps: the end sections closed.
    for z, facing in ((stations[-1], 1.0), (stations[0], -1.0)):
        outline = []
        sec = body_section(z)
        for band in sec:
            outline.extend(band)
        outline = [p for i, p in enumerate(outline) if i == 0 or p != outline[i - 1]]
        ring = [(x, y, z) for x, y in outline] + [(-x, y, z) for x, y in reversed(outline)]
        # A fan from the centre of the cap (the outline is star-shaped about it).
        centre = (0.0, (top_line(z) + FLOOR_Y) / 2, z)
        base = len(m.positions)
        m.positions.append(centre)
        m.normals.append((0.0, 0.0, facing))
        m.uvs.append((0.5, 0.5))
        for p in ring:
            m.positions.append(p)
            m.normals.append((0.0, 0.0, facing))
            m.uvs.append((p[0], p[1]))
        tris = m.part("Body", 0)
        n = len(ring)
        for k in range(n):
            a, b = base + 1 + k, base + 1 + (k + 1) % n
            pa, pb = m.positions[a], m.positions[b]
            nn = cross(sub(pa, centre), sub(pb, centre))
            tris.append((base, a, b) if nn[2] * facing >= 0 else (base, b, a))

    glass_house(m)

    # Bumper strips, the front splitter and the rear diffuser (trim), sills.
    m.box("Bumpers", 2, (0.0, -0.44, FRONT_Z - 0.03), (1.36, 0.07, 0.08))
    m.box("Bumpers", 2, (0.0, -0.575, FRONT_Z - 0.10), (1.50, 0.03, 0.24))
    m.box("Bumpers", 2, (0.0, -0.43, REAR_Z + 0.01), (1.50, 0.07, 0.06))
    m.box("Bumpers", 2, (0.0, -0.55, REAR_Z + 0.08), (1.30, 0.10, 0.20))
    for side in (1.0, -1.0):
        m.box("Sills", 2, (side * 0.90, -0.57, 0.0), (0.08, 0.07, 1.72))
    # Grille and air intake in the nose.
    m.box("Grille", 2, (0.0, -0.30, FRONT_Z - 0.045), (0.86, 0.13, 0.06))
    # Head lamps: glass over the nose's corners, swept back.
    for side in (1.0, -1.0):
        x0 = side * 0.52
        x1 = side * 0.80
        y = top_line(1.80) - 0.08
        m.flat("HeadLamps", 1, [(x0, y + 0.05, 1.95), (x1, y + 0.04, 1.78), (x1, y - 0.05, 1.80), (x0, y - 0.04, 1.99)],
               normal_hint=(side * 0.2, 0.3, 1.0))
    # Mirrors on stalks from the door.
    for side in (1.0, -1.0):
        m.box("Mirrors", 0, (side * 0.98, 0.10, 0.62), (0.12, 0.08, 0.14))
        m.box("Mirrors", 2, (side * 0.87, 0.07, 0.64), (0.14, 0.025, 0.04))
    # Rear lip spoiler.
    m.box("Spoiler", 2, (0.0, top_line(-1.97) + 0.012, -1.97), (1.46, 0.03, 0.14))
    # Exhaust tip at the right rear, where the flames come out.
    m.tube("Exhaust", 2, [(0.0, 0.045), (0.12, 0.05)], (0.42, -0.48, REAR_Z - 0.06), (0.0, 0.0, 1.0), 12)
    m.disc("Exhaust", 2, (0.42, -0.48, REAR_Z - 0.06), (0.0, 0.0, 1.0), 0.035, 12, -1.0)
    m.positions = [(x, y + BODY_Y, z) for x, y, z in m.positions]
    return m


def glass_house(m):
    """The cabin above the belt line: windscreen, roof, rear window, side windows with the
    pillars in paint."""
    z_screen_base, z_roof_front, z_roof_back, z_rear_base = 0.85, 0.05, -0.55, -1.22
    roof_y = 0.45
    steps = 10
    zs = [lerp(z_rear_base, z_screen_base, i / steps) for i in range(steps + 1)]

    def roof_height(z):
        if z > z_roof_front:
            t = (z - z_roof_front) / (z_screen_base - z_roof_front)
            return lerp(roof_y, BELT_Y, t ** 1.2)
        if z < z_roof_back:
            t = (z_roof_back - z) / (z_roof_back - z_rear_base)
            return lerp(roof_y, BELT_Y + 0.06, t ** 1.1)
        return roof_y + 0.01 * math.cos((z - (z_roof_front + z_roof_back) / 2) * 2.5)

    def section(z):
        y = roof_height(z)
        belt_w = half_width(z) * 0.92
        h = max(0.0, (y - BELT_Y) / (roof_y - BELT_Y))
        top_w = lerp(belt_w, 0.56, h)
        return [(belt_w, BELT_Y - 0.01), (top_w, y - 0.02), (top_w * 0.55, y)]

    inside = (0.0, 0.0, -0.2)
    # Sides: side glass between the pillars, paint at both ends.
    for side in (1.0, -1.0):
        grid = [[(side * x, y, z) for x, y in section(z)[0:2]] for z in zs]
        for k in range(steps):
            z_mid = (zs[k] + zs[k + 1]) / 2
            pillar = z_mid > z_screen_base - 0.26 or z_mid < z_rear_base + 0.30
            m.surface("GlassHouse", 0 if pillar else 1, grid[k:k + 2], outward_fn=lambda p: sub(p, inside))
        # Roof edge band (paint) and the roof/screen band.
        grid = [[(side * x, y, z) for x, y in section(z)[1:3]] for z in zs]
        for k in range(steps):
            z_mid = (zs[k] + zs[k + 1]) / 2
            glass = z_mid > z_roof_front + 0.04 or z_mid < z_roof_back - 0.04
            m.surface("GlassHouse", 1 if glass else 0, grid[k:k + 2], outward_fn=lambda p: sub(p, inside))
    # The middle of the roof and screens, across the centre line.
    grid = [[(x, roof_height(z), z) for x in (section(z)[2][0], -section(z)[2][0])] for z in zs]
    for k in range(steps):
        z_mid = (zs[k] + zs[k + 1]) / 2
        glass = z_mid > z_roof_front + 0.04 or z_mid < z_roof_back - 0.04
        m.surface("GlassHouse", 1 if glass else 0, grid[k:k + 2], outward_fn=lambda p: sub(p, inside))


# ------------------------------------------------------------------------------------ CarWheel

def car_wheel():
    m = Mesh("CarWheel", {0: (0.78, 0.80, 0.82), 1: (0.07, 0.07, 0.07)})
    r_out, width = 0.33, 0.24
    r_rim = 0.215
    axis = (1.0, 0.0, 0.0)
    seg = 20
    hw = width / 2
    # Tyre: tread with rounded shoulders, sidewalls down to the rim.
    tread = [(-hw + 0.01, r_out - 0.035), (-hw + 0.05, r_out), (hw - 0.05, r_out), (hw - 0.01, r_out - 0.035)]
    m.tube("Tyre", 1, tread, (0.0, 0.0, 0.0), axis, seg)
    for s in (1.0, -1.0):
        wall = [(s * (hw - 0.01), r_out - 0.035), (s * hw, r_out - 0.09), (s * (hw - 0.02), r_rim)]
        m.tube("Tyre", 1, wall, (0.0, 0.0, 0.0), axis, seg)
    # Rim: the barrel inside, the lip, the recessed face with five spokes and a hub on each side.
    m.tube("Rim", 0, [(-hw + 0.02, r_rim), (hw - 0.02, r_rim)], (0.0, 0.0, 0.0), axis, seg, outward_sign=-1.0)
    for s in (1.0, -1.0):
        face_x = s * (hw - 0.045)
        lip = [(s * (hw - 0.02), r_rim), (s * (hw - 0.03), r_rim - 0.025)]
        m.tube("Rim", 0, lip, (0.0, 0.0, 0.0), axis, seg)
        # Dark barrel behind the spokes.
        m.disc("RimBarrel", 1, (s * (hw - 0.09), 0.0, 0.0), axis, r_rim - 0.02, seg, s)
        # Hub.
        m.tube("Rim", 0, [(face_x, 0.065), (face_x + s * 0.012, 0.055)], (0.0, 0.0, 0.0), axis, 10)
        m.disc("Rim", 0, (face_x + s * 0.012, 0.0, 0.0), axis, 0.055, 10, s)
        # Five spokes, each a tapered bar from the hub to the lip.
        for k in range(5):
            ang = 2 * math.pi * k / 5 + math.pi / 2
            d = (0.0, math.cos(ang), math.sin(ang))
            t = (0.0, -math.sin(ang), math.cos(ang))
            r0, r1 = 0.05, r_rim - 0.02
            w0, w1 = 0.034, 0.022
            depth = 0.028
            corners = []
            for r, w in ((r0, w0), (r1, w1)):
                for side in (-1.0, 1.0):
                    corners.append(add(mul(d, r), mul(t, side * w)))
            # Front face, back face and the two side faces.
            front = [add(p, (face_x, 0.0, 0.0)) for p in corners]
            back = [add(p, (face_x - s * depth, 0.0, 0.0)) for p in corners]
            m.flat("Spokes", 0, [front[0], front[1], front[3], front[2]], normal_hint=(s, 0.0, 0.0))
            for i0, i1 in ((0, 2), (1, 3)):
                m.flat("Spokes", 0, [front[i0], front[i1], back[i1], back[i0]],
                       normal_hint=mul(t, -1.0 if i0 == 0 else 1.0))
    return m


# ------------------------------------------------------------------------------------- CarLamp

def car_lamp():
    m = Mesh("CarLamp", {0: (0.35, 0.04, 0.03)})
    w, h, d = 0.36, 0.10, 0.05
    # A lens with chamfered corners: the back face (-z) is the lit face.
    c = 0.025
    outline = [(-w / 2 + c, h / 2), (w / 2 - c, h / 2), (w / 2, h / 2 - c), (w / 2, -h / 2 + c),
               (w / 2 - c, -h / 2), (-w / 2 + c, -h / 2), (-w / 2, -h / 2 + c), (-w / 2, h / 2 - c)]
    back = [(x, y, -d / 2) for x, y in outline]
    front = [(x * 0.96, y * 0.9, d / 2) for x, y in outline]
    m.flat("Lens", 0, back, normal_hint=(0.0, 0.0, -1.0), uv_fn=lambda p: (p[0] / w + 0.5, p[1] / h + 0.5))
    m.flat("Lens", 0, front, normal_hint=(0.0, 0.0, 1.0))
    n = len(outline)
    for k in range(n):
        a, b = k, (k + 1) % n
        mid = mul(add(back[a], back[b]), 0.5)
        m.flat("Lens", 0, [back[a], back[b], front[b], front[a]], normal_hint=(mid[0], mid[1], 0.0))
    return m


# ---------------------------------------------------------------------------------------- Quad

def quad():
    m = Mesh("Quad", {0: (1.0, 1.0, 1.0)})
    m.flat("Quad", 0, [(-0.5, -0.5, 0.0), (0.5, -0.5, 0.0), (0.5, 0.5, 0.0), (-0.5, 0.5, 0.0)],
           normal_hint=(0.0, 0.0, -1.0), uv_fn=lambda p: (p[0] + 0.5, p[1] + 0.5))
    return m


# ------------------------------------------------------------------------------- SemaforGantry

def semafor_gantry():
    m = Mesh("SemaforGantry", {0: (0.55, 0.57, 0.60), 1: (0.06, 0.06, 0.07), 2: (0.20, 0.20, 0.22), 3: (0.10, 0.04, 0.04)})
    ground = -0.6
    post_x = -4.6        # beside the lane, on the road's edge
    arm_y = 4.9          # the arm's centre above the origin
    box_y = 4.4          # the lamps' centre
    # Post with a foot, the arm over the lane and a brace.
    m.box("Post", 0, (post_x, (ground - 0.2 + arm_y + 0.2) / 2, 0.0), (0.26, arm_y + 0.2 - ground + 0.2, 0.26))
    m.box("Post", 0, (post_x, ground + 0.05, 0.0), (0.6, 0.1, 0.6))
    m.box("Arm", 0, ((post_x + 1.6) / 2, arm_y, 0.0), (1.6 - post_x, 0.2, 0.2))
    m.beam("Arm", 0, (post_x, arm_y - 1.1, 0.0), (post_x + 1.1, arm_y, 0.0), 0.1)
    # Hangers and the lamp box.
    for x in (-1.1, 1.1):
        m.box("Hangers", 0, (x, (arm_y + box_y + 0.35) / 2, 0.0), (0.06, arm_y - box_y - 0.35, 0.06))
    m.box("LampBox", 1, (0.0, box_y, 0.06), (3.3, 0.7, 0.3))
    spacing = 0.62
    radius = 0.22
    front_z = 0.06 - 0.15
    for k in range(5):
        x = (k - 2) * spacing
        centre = (x, box_y, front_z)
        # Bezel ring and a hood over each lamp.
        m.tube("Bezels", 2, [(0.0, radius + 0.04), (-0.02, radius + 0.04), (-0.02, radius)],
               centre, (0.0, 0.0, 1.0), 20)
        hood = [(x - radius - 0.04, box_y + radius + 0.04, front_z - 0.02),
                (x + radius + 0.04, box_y + radius + 0.04, front_z - 0.02),
                (x + radius + 0.04, box_y + radius - 0.02, front_z - 0.22),
                (x - radius - 0.04, box_y + radius - 0.02, front_z - 0.22)]
        m.flat("Hoods", 1, hood, normal_hint=(0.0, 1.0, -0.2))
        m.flat("Hoods", 1, list(reversed(hood)), normal_hint=(0.0, -1.0, 0.2))
        # The lamp itself: a slightly domed lens facing the cars.
        dome = [(0.0, radius), (-0.01, radius * 0.85), (-0.02, radius * 0.55), (-0.025, 0.0001)]
        m.tube(f"Lamp{k}", 3, dome, centre, (0.0, 0.0, 1.0), 20)
    # Back plate so the box reads solid from behind.
    m.box("LampBox", 1, (0.0, box_y, 0.22), (3.4, 0.8, 0.03))
    return m


MESHES = [car_body, car_wheel, car_lamp, quad, semafor_gantry]


def main():
    check = "--check" in sys.argv[1:]
    files = {}
    for make in MESHES:
        files.update(make().write(OUT))
    stale = []
    for path, text in sorted(files.items()):
        if check:
            try:
                with open(path, encoding="utf-8") as f:
                    if f.read() != text:
                        stale.append(path)
            except FileNotFoundError:
                stale.append(path)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
    if check and stale:
        print("generate_meshes: stale: " + ", ".join(stale), file=sys.stderr)
        return 1
    if not check:
        for path in sorted(files):
            print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
