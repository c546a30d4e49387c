#!/usr/bin/env python3
"""Draws the top-down picture of every track (resources/TrackImages/<key>.png) from its track
file (resources/tracks/<key>_<Name>.json): the land around it, the off-track strips and walls,
the asphalt and dirt of the road with its edges and centre line, the jumps, the checkpoints, the
start line and the chequered finish. The picture is turned so that the road runs from the start
on the left to the finish on the right and fills a 16:9 frame.

The drawing is written as SVG and baked to PNG with rsvg-convert (Debian librsvg2-bin, installed
by scripts/setup). Run from the repository root:
    python3 scripts/draw_track_images.py [--width 1920] [--keep-svg]
Run it again after a track file changes."""

import argparse
import glob
import json
import math
import os
import subprocess
import sys
import tempfile

# The land each track lies in, by track key; other tracks get the default.
THEMES = {
    "001": {"land": ("#D29A62", "#A9693D"), "grain": 0.10, "grass": "#8E8C45", "scenery": "mesas"},  # Canyon
    "002": {"land": ("#9AA0A3", "#72797D"), "grain": 0.08, "grass": "#6F8A4A", "scenery": "harbor"},  # Harbor
    "003": {"land": ("#B3AB9E", "#857D72"), "grain": 0.12, "grass": "#7A8452", "scenery": "pits"},  # Quarry
    "051": {"land": ("#76A452", "#557E36"), "grain": 0.08, "grass": "#93B965", "scenery": "fields"},  # Training
}
DEFAULT_THEME = {"land": ("#8C9A6A", "#6C7A4E"), "grain": 0.08, "grass": "#7E9A50", "scenery": "fields"}

SURFACES = {
    "Asphalt": "#3A3D42",
    "Dirt": "#8E6A42",
    "Grass": None,  # the theme's grass
    "Concrete": "#D2CEC4",
}
EDGE = "#E9E6DE"
CENTRE_LINE = "#F2F0EA"
SHADOW = "#000000"


def rotation_matrix(euler):
    """The matrix of Euler angles [x, y, z] in degrees, applied Z, then X, then Y (the engine's
    left-handed frame: +x right, +y up, +z forward)."""
    x, y, z = (math.radians(a) for a in euler)
    cx, sx, cy, sy, cz, sz = math.cos(x), math.sin(x), math.cos(y), math.sin(y), math.cos(z), math.sin(z)
    rz = [[cz, -sz, 0], [sz, cz, 0], [0, 0, 1]]
    rx = [[1, 0, 0], [0, cx, -sx], [0, sx, cx]]
    ry = [[cy, 0, sy], [0, 1, 0], [-sy, 0, cy]]

    def mul(a, b):
        return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]

    return mul(ry, mul(rx, rz))


def transform(piece, local):
    m = rotation_matrix(piece.get("rotation", [0, 0, 0]))
    p = piece.get("position", [0, 0, 0])
    return [p[i] + sum(m[i][k] * local[k] for k in range(3)) for i in range(3)]


def box_footprint(box):
    """The four corners (x, z) of a box's underside."""
    sx, sy, sz = (s / 2 for s in box["size"])
    corners = [(-sx, -sy, -sz), (sx, -sy, -sz), (sx, -sy, sz), (-sx, -sy, sz)]
    return [(w[0], w[2]) for w in (transform(box, c) for c in corners)]


def mesh_triangles(piece):
    verts = [transform(piece, v) for v in piece["vertices"]]
    tris = piece["triangles"]
    return [[(verts[tris[i + k]][0], verts[tris[i + k]][2]) for k in range(3)] for i in range(0, len(tris) - 2, 3)]


def ribbon_centre(piece):
    """The centre line and width of a road ribbon (rows of vertices across the road, one row
    after the other), or None for other meshes."""
    v = [transform(piece, p) for p in piece["vertices"]]
    for k in range(2, 17):
        if len(v) < 2 * k or len(v) % k:
            continue
        rows = [(v[i], v[i + k - 1]) for i in range(0, len(v), k)]
        widths = [math.dist((a[0], a[2]), (b[0], b[2])) for a, b in rows]
        if min(widths) < 1 or max(widths) - min(widths) > 0.5:
            continue
        steps = [math.dist((rows[i][0][0], rows[i][0][2]), (rows[i + 1][0][0], rows[i + 1][0][2]))
                 for i in range(len(rows) - 1)]
        if min(steps) < 0.5 or min(steps) > 2 * widths[0]:
            continue
        return [((a[0] + b[0]) / 2, (a[2] + b[2]) / 2) for a, b in rows], widths[0]
    return None


def heightfield_footprint(piece):
    dx, dz = piece["cellSize"]
    w, d = (piece["columns"] - 1) * dx, (piece["rows"] - 1) * dz
    return [(c[0], c[2]) for c in (transform(piece, q) for q in [(0, 0, 0), (w, 0, 0), (w, 0, d), (0, 0, d)])]


def footprints(piece):
    """Polygons (lists of (x, z)) covering a piece seen from above."""
    kind = piece["kind"]
    if kind == "box":
        return [box_footprint(piece)]
    if kind == "mesh":
        return mesh_triangles(piece)
    if kind == "heightfield":
        return [heightfield_footprint(piece)]
    return []


class View:
    """World (x, z) to picture pixels: the start on the left, the finish on the right, the whole
    road inside the frame with a margin; north (+z) stays a proper rotation of the top view."""

    def __init__(self, track, width, height, margin=0.07):
        start = track["markers"].get("StartPosition1", {"position": [0, 0, 0]})["position"]
        finish = track["finish"]["position"]
        self.origin = (start[0], start[2])
        d = (finish[0] - start[0], finish[2] - start[2])
        n = math.hypot(*d) or 1.0
        self.dir = (d[0] / n, d[1] / n)
        points = []
        for piece in track["ground"] + track.get("offtrack", []):
            for poly in footprints(piece):
                points.extend(self.uv(p) for p in poly)
        us, vs = [p[0] for p in points], [p[1] for p in points]
        self.width, self.height = width, height
        span_u, span_v = max(us) - min(us), max(vs) - min(vs)
        usable_w, usable_h = width * (1 - 2 * margin), height * (1 - 2 * margin)
        self.scale = min(usable_w / max(span_u, 1e-3), usable_h / max(span_v, 1e-3))
        self.centre = ((max(us) + min(us)) / 2, (max(vs) + min(vs)) / 2)

    def uv(self, p):
        rx, rz = p[0] - self.origin[0], p[1] - self.origin[1]
        u = rx * self.dir[0] + rz * self.dir[1]
        v = -rx * self.dir[1] + rz * self.dir[0]
        return u, v

    def px(self, p):
        u, v = self.uv(p)
        return (self.width / 2 + (u - self.centre[0]) * self.scale,
                self.height / 2 - (v - self.centre[1]) * self.scale)

    def angle(self, yaw_degrees):
        """The picture angle (degrees, SVG's clockwise) of a world yaw's forward direction."""
        y = math.radians(yaw_degrees)
        a = self.px((self.origin[0] + math.sin(y), self.origin[1] + math.cos(y)))
        b = self.px(self.origin)
        return math.degrees(math.atan2(a[1] - b[1], a[0] - b[0]))


def path_of(view, polys):
    out = []
    for poly in polys:
        pts = [view.px(p) for p in poly]
        out.append("M" + " L".join(f"{x:.2f},{y:.2f}" for x, y in pts) + " Z")
    return " ".join(out)


def polyline_of(view, points):
    pts = [view.px(p) for p in points]
    return "M" + " L".join(f"{x:.2f},{y:.2f}" for x, y in pts)


def band(view, centre, yaw, across, along):
    """A rectangle across the road at a world point: `across` wide, `along` deep (metres)."""
    y = math.radians(yaw)
    fwd = (math.sin(y), math.cos(y))
    right = (math.cos(y), -math.sin(y))
    c = (centre[0], centre[2])
    corners = [(c[0] + right[0] * a + fwd[0] * b, c[1] + right[1] * a + fwd[1] * b)
               for a, b in [(-across / 2, -along / 2), (across / 2, -along / 2), (across / 2, along / 2),
                            (-across / 2, along / 2)]]
    return corners


def chequers(view, centre, yaw, across, rows=2, squares=8):
    """The squares of a chequered band across the road, in two colours."""
    y = math.radians(yaw)
    fwd = (math.sin(y), math.cos(y))
    right = (math.cos(y), -math.sin(y))
    size = across / squares
    dark, light = [], []
    for r in range(rows):
        for s in range(squares):
            a0 = -across / 2 + s * size
            b0 = (r - rows / 2) * size
            corners = [(centre[0] + right[0] * a + fwd[0] * b, centre[2] + right[1] * a + fwd[1] * b)
                       for a, b in [(a0, b0), (a0 + size, b0), (a0 + size, b0 + size), (a0, b0 + size)]]
            (dark if (r + s) % 2 else light).append(corners)
    return dark, light


class Random:
    """A small seeded generator, so a track's picture is the same at every run."""

    def __init__(self, seed):
        self.state = (seed * 2654435761 + 12345) & 0xFFFFFFFF

    def next(self):
        self.state = (1103515245 * self.state + 12345) & 0x7FFFFFFF
        return self.state / 0x7FFFFFFF

    def range(self, a, b):
        return a + (b - a) * self.next()


def blob(rng, cx, cy, r, points=28, roughness=0.22, squash=1.0, turn=0.0):
    """A smooth irregular closed outline around (cx, cy)."""
    waves = [(rng.range(0, 2 * math.pi), rng.range(0.4, 1.0) * roughness / (k + 1)) for k in range(4)]
    out = []
    for i in range(points):
        a = 2 * math.pi * i / points
        k = 1 + sum(amp * math.sin((n + 2) * a + phase) for n, (phase, amp) in enumerate(waves))
        x, y = math.cos(a) * r * k, math.sin(a) * r * k * squash
        out.append((cx + x * math.cos(turn) - y * math.sin(turn), cy + x * math.sin(turn) + y * math.cos(turn)))
    return out


def pixel_path(points):
    return "M" + " L".join(f"{x:.1f},{y:.1f}" for x, y in points) + " Z"


class Corridor:
    """The road in picture pixels, to keep the scenery off it."""

    def __init__(self, points, half_width):
        self.points = points[::3] or points
        self.half_width = half_width

    def clearance(self, x, y):
        return min(math.hypot(x - px, y - py) for px, py in self.points) - self.half_width


def place(rng, corridor, width, height, count, radius, gap, tries=400, taken=()):
    """Up to `count` spots (x, y, r) off the road, apart from each other and from `taken`."""
    spots = []
    for _ in range(tries):
        if len(spots) >= count:
            break
        r = rng.range(*radius)
        x, y = rng.range(-0.05, 1.05) * width, rng.range(-0.05, 1.05) * height
        if corridor.clearance(x, y) < r * 1.25 + gap:
            continue
        if any(math.hypot(x - sx, y - sy) < (r + sr) * 0.9 for sx, sy, sr in spots):
            continue
        if any(math.hypot(x - sx, y - sy) < (r + sr) * 1.1 for sx, sy, sr in taken):
            continue
        spots.append((x, y, r))
    return spots


def scenery(theme, rng, corridor, width, height):
    """What lies around the road: mesas, water and stacked containers, quarry pits, trees."""
    kind = theme["scenery"]
    out = []
    if kind == "mesas":
        for x, y, r in place(rng, corridor, width, height, 11, (60, 190), 40):
            base = blob(rng, x, y, r, roughness=0.3, squash=rng.range(0.55, 0.9), turn=rng.range(0, math.pi))
            out.append(f'<path d="{pixel_path(base)}" fill="#000" opacity="0.28" '
                       f'transform="translate({0.22 * r:.1f},{0.3 * r:.1f})" filter="url(#soft)"/>')
            out.append(f'<path d="{pixel_path(base)}" fill="#8A4B2A" stroke="#6E3A20" stroke-width="2"/>')
            top = [(x + (px - x) * 0.82 - 0.06 * r, y + (py - y) * 0.82 - 0.08 * r) for px, py in base]
            out.append(f'<path d="{pixel_path(top)}" fill="#C27A4A"/>')
            ridge = [(x + (px - x) * 0.55 - 0.1 * r, y + (py - y) * 0.55 - 0.12 * r) for px, py in base]
            out.append(f'<path d="{pixel_path(ridge)}" fill="#D39260" opacity="0.8"/>')
    elif kind == "harbor":
        basins = place(rng, corridor, width, height, 4, (170, 320), 70)
        for x, y, r in basins:
            water = blob(rng, x, y, r, points=36, roughness=0.18, squash=rng.range(0.6, 0.85), turn=rng.range(0, math.pi))
            out.append(f'<path d="{pixel_path(water)}" fill="#3F7FA4" stroke="#CFC9B8" stroke-width="9" '
                       f'stroke-linejoin="round"/>')
            deep = [(x + (px - x) * 0.72, y + (py - y) * 0.72) for px, py in water]
            out.append(f'<path d="{pixel_path(deep)}" fill="#2C5F80"/>')
        colours = ["#B8432F", "#2F6FA3", "#D98A2B", "#3E8A55", "#8C8F94", "#C9B03A"]
        for x, y, r in place(rng, corridor, width, height, 9, (45, 80), 25, taken=basins):
            turn = rng.range(0, math.pi)
            out.append(f'<g transform="translate({x:.1f},{y:.1f}) rotate({math.degrees(turn):.1f})">')
            out.append(f'<rect x="{-r - 6:.1f}" y="{-r * 0.55 - 6:.1f}" width="{2 * r + 12:.1f}" '
                       f'height="{1.1 * r + 12:.1f}" fill="#000" opacity="0.25" filter="url(#soft)"/>')
            rows, cols = 3, max(2, int(r / 14))
            cw, ch = 2 * r / cols, 1.1 * r / rows
            for i in range(rows):
                for j in range(cols):
                    colour = colours[int(rng.next() * len(colours)) % len(colours)]
                    out.append(f'<rect x="{-r + j * cw + 1:.1f}" y="{-r * 0.55 + i * ch + 1:.1f}" '
                               f'width="{cw - 2:.1f}" height="{ch - 2:.1f}" fill="{colour}" stroke="#1E1E1E" '
                               f'stroke-width="0.8"/>')
            out.append("</g>")
    elif kind == "pits":
        shades = ["#B4AC9F", "#9E968A", "#878075", "#6F695F", "#5A554D"]
        for x, y, r in place(rng, corridor, width, height, 6, (90, 220), 50):
            outline = blob(rng, x, y, r, points=32, roughness=0.2, squash=rng.range(0.6, 0.9), turn=rng.range(0, math.pi))
            out.append(f'<path d="{pixel_path(outline)}" fill="#000" opacity="0.18" filter="url(#soft)"/>')
            for level, shade in enumerate(shades):
                k = 1 - level * 0.19
                ox, oy = level * 0.03 * r, level * 0.04 * r
                ring = [(x + (px - x) * k + ox, y + (py - y) * k + oy) for px, py in outline]
                out.append(f'<path d="{pixel_path(ring)}" fill="{shade}" stroke="#D6CFC2" stroke-width="1.5" '
                           f'stroke-opacity="0.6"/>')
    elif kind == "fields":
        out.append('<g opacity="0.07">')
        stripe = 70
        for i in range(-10, int((width + height) / stripe) + 10, 2):
            out.append(f'<rect x="{i * stripe:.0f}" y="-400" width="{stripe}" height="{height + 800}" fill="#FFFFFF" '
                       f'transform="rotate(28 {width / 2:.0f} {height / 2:.0f})"/>')
        out.append("</g>")
        for cx, cy, cr in place(rng, corridor, width, height, 14, (40, 90), 30):
            for _ in range(int(cr / 9)):
                a, d = rng.range(0, 2 * math.pi), rng.range(0, cr)
                x, y, r = cx + math.cos(a) * d, cy + math.sin(a) * d * 0.7, rng.range(9, 17)
                if corridor.clearance(x, y) < r + 12:
                    continue
                out.append(f'<circle cx="{x + 0.35 * r:.1f}" cy="{y + 0.45 * r:.1f}" r="{r:.1f}" fill="#000" '
                           f'opacity="0.28" filter="url(#soft)"/>')
                out.append(f'<circle cx="{x:.1f}" cy="{y:.1f}" r="{r:.1f}" fill="#2F5A23"/>')
                out.append(f'<circle cx="{x - 0.25 * r:.1f}" cy="{y - 0.3 * r:.1f}" r="{0.55 * r:.1f}" '
                           f'fill="#4C7F35"/>')
    return out


def svg_for(track, width, height):
    theme = THEMES.get(track["key"], DEFAULT_THEME)
    view = View(track, width, height)
    s = view.scale
    ground = track["ground"]
    meshes = [p for p in ground if p["kind"] != "box"]
    boxes = [p for p in ground if p["kind"] == "box"]
    offtrack = track.get("offtrack", [])

    # A road a few metres wide is a hairline across a whole track: it is drawn wider than it is
    # (every surface grows by `grow` pixels, so the shares along the road stay as they are).
    centres = [c for c in (ribbon_centre(p) for p in meshes) if c]
    road_width = max((w for _, w in centres), default=14.0)
    road_px = max(road_width * s, 0.034 * height)
    grow = road_px - road_width * s
    across = road_px / s  # metres across the drawn road
    strip_px = 4.0 * s + 0.004 * height
    wall_px = max(2.0, 0.006 * height)
    corridor_half = road_px / 2 + strip_px + wall_px
    centre_pixels = [view.px(p) for points, _ in centres for p in points]
    corridor = Corridor(centre_pixels, corridor_half)

    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'viewBox="0 0 {width} {height}">']
    out.append(f"""<defs>
  <radialGradient id="land" cx="50%" cy="45%" r="75%">
    <stop offset="0" stop-color="{theme['land'][0]}"/><stop offset="1" stop-color="{theme['land'][1]}"/>
  </radialGradient>
  <filter id="grain" x="0" y="0" width="100%" height="100%">
    <feTurbulence type="fractalNoise" baseFrequency="0.004 0.006" numOctaves="3" seed="{int(track['key'] or 0)}"/>
    <feColorMatrix type="matrix" values="0 0 0 0 0  0 0 0 0 0  0 0 0 0 0  0 0 0 -1.6 1.2"/>
  </filter>
  <filter id="soft" x="-20%" y="-20%" width="140%" height="140%">
    <feGaussianBlur stdDeviation="6"/>
  </filter>
  <filter id="shadow" filterUnits="userSpaceOnUse" x="0" y="0" width="{width}" height="{height}">
    <feGaussianBlur stdDeviation="{0.25 * road_px:.2f}"/>
  </filter>
  <pattern id="hazard" patternUnits="userSpaceOnUse" width="{0.5 * road_px:.2f}" height="{0.5 * road_px:.2f}"
           patternTransform="rotate(45)">
    <rect width="{0.5 * road_px:.2f}" height="{0.5 * road_px:.2f}" fill="#E8B83A"/>
    <rect width="{0.22 * road_px:.2f}" height="{0.5 * road_px:.2f}" fill="#262626"/>
  </pattern>
  <filter id="texture" filterUnits="userSpaceOnUse" x="0" y="0" width="{width}" height="{height}">
    <feTurbulence type="fractalNoise" baseFrequency="0.7" numOctaves="1" seed="3"/>
    <feColorMatrix type="matrix" values="0 0 0 0 0  0 0 0 0 0  0 0 0 0 0  0 0 0 -1 0.9"/>
    <feComposite in2="SourceGraphic" operator="in"/>
  </filter>
</defs>""")
    out.append(f'<rect width="{width}" height="{height}" fill="url(#land)"/>')
    out.append(f'<rect width="{width}" height="{height}" fill="#000" opacity="{theme["grain"]:.2f}" filter="url(#grain)"/>')
    out.extend(scenery(theme, Random(int(track["key"] or 0) + 7), corridor, width, height))

    # The road's shadow on the land, the walls along it, the off-track strips.
    road = [poly for piece in meshes for poly in footprints(piece)]
    strips = [poly for piece in offtrack for poly in footprints(piece)]
    everything = path_of(view, road + strips)
    outer = grow + 2 * (strip_px - 4.0 * s) + 2 * wall_px
    out.append(f'<path d="{everything}" fill="{SHADOW}" stroke="{SHADOW}" stroke-width="{outer + 4:.2f}" '
               f'stroke-linejoin="round" opacity="0.45" transform="translate({0.12 * road_px:.2f},{0.22 * road_px:.2f})" '
               f'filter="url(#shadow)"/>')
    out.append(f'<path d="{everything}" fill="#4F4B44" stroke="#4F4B44" stroke-width="{outer + 2:.2f}" '
               f'stroke-linejoin="round"/>')
    out.append(f'<path d="{everything}" fill="{SURFACES["Concrete"]}" stroke="{SURFACES["Concrete"]}" '
               f'stroke-width="{outer:.2f}" stroke-linejoin="round"/>')
    grass_grow = grow + 2 * (strip_px - 4.0 * s)
    for piece in offtrack:
        colour = SURFACES.get(piece.get("material")) or theme["grass"]
        out.append(f'<path d="{path_of(view, footprints(piece))}" fill="{colour}" stroke="{colour}" '
                   f'stroke-width="{grass_grow:.2f}" stroke-linejoin="round"/>')

    # The road: an edge band under every surface, then the surfaces over it.
    edge = max(1.5, 0.1 * road_px)
    out.append(f'<path d="{path_of(view, road)}" fill="{EDGE}" stroke="{EDGE}" stroke-width="{grow + 2 * edge:.2f}" '
               f'stroke-linejoin="round"/>')
    for piece in meshes:
        colour = SURFACES.get(piece.get("material"), SURFACES["Asphalt"]) or theme["grass"]
        d = path_of(view, footprints(piece))
        out.append(f'<path d="{d}" fill="{colour}" stroke="{colour}" stroke-width="{grow:.2f}" stroke-linejoin="round"/>')
    for piece in meshes:
        d = path_of(view, footprints(piece))
        dirt = piece.get("material") == "Dirt"
        out.append(f'<path d="{d}" fill="{"#4A3218" if dirt else "#FFFFFF"}" stroke="{"#4A3218" if dirt else "#FFFFFF"}" '
                   f'stroke-width="{grow:.2f}" stroke-linejoin="round" opacity="{0.35 if dirt else 0.08}" '
                   f'filter="url(#texture)"/>')
    for piece in meshes:
        centre = ribbon_centre(piece)
        if not centre or piece.get("material") != "Asphalt":
            continue
        dash = 0.9 * road_px
        out.append(f'<path d="{polyline_of(view, centre[0])}" fill="none" stroke="{CENTRE_LINE}" '
                   f'stroke-width="{max(1.0, 0.07 * road_px):.2f}" stroke-dasharray="{dash:.1f} {dash:.1f}" '
                   f'opacity="0.85"/>')

    # The jumps: the kicker in warning stripes, the landing in fresh asphalt.
    for piece in boxes:
        d = path_of(view, [box_footprint(piece)])
        kicker = piece["name"].lower().startswith("kicker")
        jump_grow = grow * piece["size"][0] / road_width
        fill = "url(#hazard)" if kicker else "#4C5058"
        out.append(f'<path d="{d}" fill="{fill}" stroke="{fill}" stroke-width="{jump_grow:.2f}" stroke-linejoin="miter"/>')

    # The checkpoints: a yellow line across the road.
    for cp in track.get("checkpoints", []):
        sensor = cp["sensor"]
        yaw = sensor.get("rotation", [0, 0, 0])[1]
        line = band(view, sensor["position"], yaw, across, max(0.8, 0.12 * road_px / s))
        out.append(f'<path d="{path_of(view, [line])}" fill="#F4D03F" opacity="0.95"/>')

    # The start line ahead of the grid, and the chequered finish.
    head = track["markers"].get("StartPosition1")
    tail = track["markers"].get("StartPosition2")
    if head:
        grid = head["position"] if not tail else [(a + b) / 2 for a, b in zip(head["position"], tail["position"])]
        yaw = head.get("rotation", [0, 0, 0])[1]
        y = math.radians(yaw)
        ahead = [grid[0] + math.sin(y) * 3.0, grid[1], grid[2] + math.cos(y) * 3.0]
        dark, light = chequers(view, ahead, yaw, across, rows=1, squares=6)
        out.append(f'<path d="{path_of(view, light)}" fill="#FFFFFF"/>')
        out.append(f'<path d="{path_of(view, dark)}" fill="#202020"/>')
    finish = track["finish"]
    yaw = finish.get("rotation", [0, 0, 0])[1]
    dark, light = chequers(view, finish["position"], yaw, across, rows=2, squares=6)
    out.append(f'<path d="{path_of(view, light)}" fill="#FFFFFF" stroke="#FFFFFF" stroke-width="0.5"/>')
    out.append(f'<path d="{path_of(view, dark)}" fill="#111111"/>')

    # A soft vignette, so texts laid over the picture stay readable at the edges.
    out.append(f"""<defs><radialGradient id="vignette" cx="50%" cy="50%" r="75%">
  <stop offset="0.6" stop-color="#000" stop-opacity="0"/><stop offset="1" stop-color="#000" stop-opacity="0.35"/>
</radialGradient></defs>
<rect width="{width}" height="{height}" fill="url(#vignette)"/>""")
    out.append("</svg>")
    return "\n".join(out)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tracks", default=os.path.join(root, "resources", "tracks"))
    parser.add_argument("--out", default=os.path.join(root, "resources", "TrackImages"))
    parser.add_argument("--width", type=int, default=1920, help="picture width; the height is 9/16 of it")
    parser.add_argument("--keep-svg", action="store_true", help="keep the SVG beside each PNG")
    args = parser.parse_args()
    width, height = args.width, args.width * 9 // 16
    os.makedirs(args.out, exist_ok=True)
    files = sorted(glob.glob(os.path.join(args.tracks, "*.json")))
    if not files:
        sys.exit(f"no track files in {args.tracks}")
    for path in files:
        with open(path, encoding="utf-8") as f:
            track = json.load(f)
        key = track["key"]
        svg = svg_for(track, width, height)
        png = os.path.join(args.out, f"{key}.png")
        with tempfile.NamedTemporaryFile("w", suffix=".svg", delete=False, encoding="utf-8") as tmp:
            tmp.write(svg)
        try:
            subprocess.run(["rsvg-convert", "-w", str(width), "-h", str(height), "-o", png, tmp.name], check=True)
            if args.keep_svg:
                os.replace(tmp.name, os.path.join(args.out, f"{key}.svg"))
        finally:
            if os.path.exists(tmp.name):
                os.unlink(tmp.name)
        print(f"{os.path.relpath(png, root)}: {os.path.basename(path)}, {width} x {height}")


if __name__ == "__main__":
    main()
