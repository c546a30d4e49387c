#!/usr/bin/env python3
"""Authoring tool for the track files: lays each track's road along a centre line made of
segments (length, turn, climb, surface) and writes resources/tracks/<key>_<Name>.json with the
road and dirt ribbons, off-track strips, walls, jumps, checkpoints, finish, markers, speed pads,
camera switches and lifter sets, plus the Tracks list (resources/tuning/Tracks.json) with the
asphalt and dirt shares measured on the laid road. Run from the repository root:
    python3 scripts/generate_tracks.py
The game reads only the JSON; edit a track here and run the tool again."""

import json
import math
import os

ROAD_WIDTH = 14.0
STRIP_WIDTH = 4.0
WALL_HEIGHT = 1.5
WALL_THICKNESS = 0.8
STEP = 5.0  # metres between centre-line samples
RUN_OFF = 150.0  # road after the finish line for braking


def r3(v):
    return [round(float(x), 4) for x in v]


class Sample:
    def __init__(self, s, pos, yaw, material):
        self.s, self.pos, self.yaw, self.material = s, pos, yaw, material

    @property
    def forward(self):
        y = math.radians(self.yaw)
        return (math.sin(y), 0.0, math.cos(y))

    @property
    def right(self):
        y = math.radians(self.yaw)
        return (math.cos(y), 0.0, -math.sin(y))


def add(a, b, k=1.0):
    return (a[0] + b[0] * k, a[1] + b[1] * k, a[2] + b[2] * k)


def lay(segments):
    """Centre-line samples every STEP metres; each segment turns and climbs evenly."""
    samples = [Sample(0.0, (0.0, 0.0, 0.0), 0.0, segments[0][3])]
    pos, yaw, s = (0.0, 0.0, 0.0), 0.0, 0.0
    for length, turn, climb, material in segments:
        n = max(1, int(round(length / STEP)))
        d = length / n
        for _ in range(n):
            yaw_mid = yaw + turn / n / 2
            y = math.radians(yaw_mid)
            pos = (pos[0] + math.sin(y) * d, pos[1] + climb / n, pos[2] + math.cos(y) * d)
            yaw += turn / n
            s += d
            samples.append(Sample(s, pos, yaw, material))
    return samples


def ribbon(rows, name, material, bump=0.0):
    """A mesh piece through rows of cross-section points, left to right, facing up."""
    k = len(rows[0])
    vertices, triangles = [], []
    for row in rows:
        vertices.extend(r3(p) for p in row)
    for i in range(len(rows) - 1):
        for j in range(k - 1):
            a, b = i * k + j, i * k + j + 1
            c, d = a + k, b + k
            triangles += [a, c, d, a, d, b]
    return {"name": name, "kind": "mesh", "material": material, "position": [0, 0, 0],
            "vertices": vertices, "triangles": triangles}


def cross_section(smp, offsets, height=0.0, bump=0.0):
    row = []
    for j, o in enumerate(offsets):
        h = height
        if bump and 0 < j < len(offsets) - 1:
            h += bump * math.sin(smp.s * 0.9 + j * 1.7) * math.cos(smp.s * 0.37 + j)
        p = add(smp.pos, smp.right, o)
        row.append((p[0], p[1] + h, p[2]))
    return row


def pose_at(samples, s, lateral=0.0, up=0.0):
    for a, b in zip(samples, samples[1:]):
        if a.s <= s <= b.s:
            t = (s - a.s) / (b.s - a.s) if b.s > a.s else 0
            pos = tuple(a.pos[i] + (b.pos[i] - a.pos[i]) * t for i in range(3))
            yaw = a.yaw + (b.yaw - a.yaw) * t
            smp = Sample(s, pos, yaw, a.material)
            p = add(pos, smp.right, lateral)
            return (p[0], p[1] + up, p[2]), yaw
    raise ValueError("s out of the road: %s" % s)


def box_along(samples, s0, s1, lateral, width, height, base, name, material):
    """A box from s0 to s1 beside the centre line, its bottom `base` above the road."""
    p0, _ = pose_at(samples, s0, lateral)
    p1, _ = pose_at(samples, s1, lateral)
    d = (p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2])
    horiz = math.hypot(d[0], d[2])
    length = math.sqrt(horiz * horiz + d[1] * d[1])
    yaw = math.degrees(math.atan2(d[0], d[2]))
    pitch = -math.degrees(math.atan2(d[1], horiz))
    mid = ((p0[0] + p1[0]) / 2, (p0[1] + p1[1]) / 2 + base + height / 2, (p0[2] + p1[2]) / 2)
    return {"name": name, "kind": "box", "material": material, "position": r3(mid),
            "rotation": r3((pitch, yaw, 0)), "size": r3((width, height, length + 0.6))}


def ramp(samples, s0, length, angle, name, down=False):
    """A rotated box whose top face rises (or falls) by length * sin(angle) over the road."""
    thickness = 1.0
    a = math.radians(angle)
    rise = length * math.sin(a)
    along = length * math.cos(a)
    mid, yaw = pose_at(samples, s0 + along / 2)
    # Top-face centre half the rise above the road (a hair below it at the low edge).
    top = (mid[0], mid[1] + rise / 2 - 0.02, mid[2])
    pitch = angle if down else -angle
    p = math.radians(pitch)
    # The box's up axis after the pitch, in (along, up) terms, turned to the heading.
    up_along, up_y = -math.sin(p), math.cos(p)
    f = (math.sin(math.radians(yaw)), 0.0, math.cos(math.radians(yaw)))
    centre = (top[0] - f[0] * up_along * thickness / 2, top[1] - up_y * thickness / 2,
              top[2] - f[2] * up_along * thickness / 2)
    return {"name": name, "kind": "box", "material": "Asphalt", "position": r3(centre),
            "rotation": r3((pitch, yaw, 0)), "size": r3((ROAD_WIDTH - 2, thickness, length))}


def sensor(samples, s, width, height=6.0, depth=0.1):
    pos, yaw = pose_at(samples, s, 0, height / 2 - 0.5)
    return {"position": r3(pos), "rotation": r3((0, yaw, 0)), "size": r3((width, height, depth))}


def pose(samples, s, lateral=0.0, up=0.0):
    pos, yaw = pose_at(samples, s, lateral, up)
    return {"position": r3(pos), "rotation": r3((0, yaw, 0))}


def build(key, name, segments, jumps, pads, finish_at, checkpoint_fractions):
    segments = segments + [(RUN_OFF, 0, 0, segments[-1][3])]
    samples = lay(segments)
    track = {"key": key, "name": name, "ground": [], "offtrack": [], "obstacles": []}

    # Road ribbons, one piece per run of one surface; dirt is bumpy across its width.
    runs, start = [], 0
    for i in range(1, len(samples)):
        # The cell from sample i - 1 to i has sample i's surface.
        if i == len(samples) - 1 or samples[i + 1].material != samples[i].material:
            runs.append((start, i, samples[i].material))
            start = i
    half = ROAD_WIDTH / 2
    counters = {}
    for a, b, material in runs:
        rows = samples[a:b + 1]
        n = counters.get(material, 0)
        counters[material] = n + 1
        if material == "Dirt":
            offsets = [-half + ROAD_WIDTH * j / 6 for j in range(7)]
            section = [cross_section(r, offsets, bump=0.05) for r in rows]
            track["ground"].append(ribbon(section, "Dirt%02d" % n, "Dirt"))
        else:
            section = [cross_section(r, [-half, half]) for r in rows]
            track["ground"].append(ribbon(section, "Road%02d" % n, "Asphalt"))
        for side, sign in (("Left", -1), ("Right", 1)):
            inner, outer = sign * half, sign * (half + STRIP_WIDTH)
            offs = sorted([inner, outer])
            section = [cross_section(r, offs, height=-0.01) for r in rows]
            track["offtrack"].append(ribbon(section, "Strip%s%02d" % (side, len(track["offtrack"]) // 2),
                                            "Grass"))

    # Walls both sides, in 10 m lengths.
    total = samples[-1].s
    wall_at = half + STRIP_WIDTH + WALL_THICKNESS / 2
    s, k = 0.0, 0
    while s < total - 1e-6:
        e = min(total, s + 10.0)
        for side, sign in (("L", -1), ("R", 1)):
            track["obstacles"].append(box_along(samples, s, e, sign * wall_at, WALL_THICKNESS,
                                                WALL_HEIGHT, -0.2, "Wall%s%03d" % (side, k), "Concrete"))
        s, k = e, k + 1
    # Start and end blocks close the road.
    for nm, at in (("BarrierStart", 0.0), ("BarrierEnd", total)):
        pos, yaw = pose_at(samples, at)
        track["obstacles"].append({"name": nm, "kind": "box", "material": "Concrete",
                                   "position": r3((pos[0], pos[1] + 0.55, pos[2])),
                                   "rotation": r3((0, yaw, 0)),
                                   "size": r3((ROAD_WIDTH + 2 * STRIP_WIDTH + 2, 1.5, 1.0))})

    # Jumps: a kicker and, a gap later, a landing sloping back down to the road.
    switches = []
    for j, (at, height) in enumerate(jumps):
        # A long, shallow kicker (about 5 degrees) and a long landing: flat out (about 50 m/s)
        # the car flies some 40 m and comes down on the landing's slope, not past it.
        kick_len = 16.0
        angle = math.degrees(math.asin(height / kick_len))
        track["ground"].append(ramp(samples, at, kick_len, angle, "Kicker%02d" % j))
        land_len = 60.0
        land_angle = math.degrees(math.asin(height / land_len))
        track["ground"].append(ramp(samples, at + kick_len + 15.0, land_len, land_angle,
                                    "Landing%02d" % j, down=True))
        switches.append({"sensor": sensor(samples, at - 40, ROAD_WIDTH + 2 * STRIP_WIDTH), "toBumper": True})
        switches.append({"sensor": sensor(samples, at + 80, ROAD_WIDTH + 2 * STRIP_WIDTH), "toBumper": False})

    width = ROAD_WIDTH + 2 * STRIP_WIDTH
    checkpoints = []
    for i, f in enumerate(checkpoint_fractions):
        at = finish_at * f
        checkpoints.append({"index": i, "sensor": sensor(samples, at, width),
                            "reset": pose(samples, at, 0, 0.6)})
    track["checkpoints"] = checkpoints
    track["finish"] = sensor(samples, finish_at, width)
    track["speedPads"] = [{"sensor": sensor(samples, at, ROAD_WIDTH / 2, 2.0, 3.0),
                           "powerBoost": 1.3, "duration": 1.5} for at in pads]
    track["cameraSwitches"] = switches

    start = 12.0
    overview = lambda lat: {"position": r3(pose_at(samples, start + 9, lat * 1.6, 2.5)[0]),
                            "rotation": r3((12, 180 + pose_at(samples, start, 0)[1], 0))}
    preview1 = (-600.0, -50.0, 0.0)
    preview2 = (-600.0, -50.0, 30.0)
    end_pose = lambda lat: pose(samples, finish_at + 110, lat, 0.6)
    track["markers"] = {
        "StartPosition1": dict(pose(samples, start, -3.0, 0.6), flip=False, cameraOverview=overview(-3.0)),
        "StartPosition2": dict(pose(samples, start, 3.0, 0.6), flip=True, cameraOverview=overview(3.0)),
        "OffroadCarStartPosition1": {"position": r3(add(preview1, (0, 1.2, 0))), "rotation": [0, 0, 0]},
        "OffroadCarStartPosition2": {"position": r3(add(preview2, (0, 1.2, 0))), "rotation": [0, 0, 0]},
        "OutroPositionWinner": end_pose(-3.0),
        "OutroPositionLooser": end_pose(3.0),
    }
    track["lifterSets"] = [
        {"name": "TiltSimulation", "position": r3(preview1), "rotation": [0, 0, 0]},
        {"name": "OpponentTiltSimulation", "position": r3(preview2), "rotation": [0, 0, 0]},
        {"name": "GhostTiltSimulation", "position": r3(add(preview1, (0, 0, -30))), "rotation": [0, 0, 0]},
    ]

    # Surface shares of the raced road, start to finish.
    raced = {"Asphalt": 0.0, "Dirt": 0.0}
    for a, b in zip(samples, samples[1:]):
        lo, hi = max(a.s, 0.0), min(b.s, finish_at)
        if hi > lo:
            raced[b.material] += hi - lo
    dirt = round(100 * raced["Dirt"] / (raced["Asphalt"] + raced["Dirt"]))
    return track, 100 - dirt, dirt


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    A, D = "Asphalt", "Dirt"
    tracks = {
        1: build("001", "Canyon",
                 [(150, 0, 0, A), (200, 25, 0, A), (150, 0, 6, A), (100, 0, 0, A), (150, 0, -6, A),
                  (250, -30, 0, D), (170, 0, 0, D), (200, 20, 0, A), (130, 0, 0, A)],
                 jumps=[(520, 1.6), (1150, 1.2)], pads=[60, 980], finish_at=1500,
                 checkpoint_fractions=[0.25, 0.5, 0.75]),
        2: build("002", "Harbor",
                 [(200, 0, 0, A), (150, -20, 0, A), (150, 0, 0, A), (180, 0, 0, D), (200, 30, 3, A),
                  (150, 0, -3, A), (170, 0, 0, A)],
                 jumps=[(360, 1.4), (1040, 1.6)], pads=[120, 700], finish_at=1200,
                 checkpoint_fractions=[0.25, 0.5, 0.75]),
        3: build("003", "Quarry",
                 [(120, 0, 0, A), (200, 15, 4, D), (150, 0, 0, D), (200, -25, -4, D), (180, 0, 0, A),
                  (150, 20, 0, A), (100, 0, 0, D), (250, 0, 0, A), (150, 0, 0, A)],
                 jumps=[(380, 1.5), (800, 1.8), (1260, 1.3)], pads=[40, 1100], finish_at=1500,
                 checkpoint_fractions=[0.2, 0.4, 0.6, 0.8]),
        51: build("051", "Training Ground",
                  [(250, 0, 0, A), (200, 15, 0, A), (100, 0, 0, D), (200, 0, 0, A), (200, 0, 0, A)],
                  jumps=[(640, 1.0)], pads=[], finish_at=950,
                  checkpoint_fractions=[0.3, 0.55, 0.8]),
    }
    entries = [None] * 52
    for index, (track, asphalt, dirt) in tracks.items():
        file_name = "%s_%s" % (track["key"], track["name"].replace(" ", ""))
        with open(os.path.join(root, "resources", "tracks", file_name + ".json"), "w") as f:
            json.dump(track, f, separators=(",", ":"))
            f.write("\n")
        entries[index] = {"scenePath": "tracks/%s.scene" % file_name, "name": track["name"],
                          "AsphaltPercentage": asphalt, "DirtPercentage": dirt}
    with open(os.path.join(root, "resources", "tuning", "Tracks.json"), "w") as f:
        json.dump({"tracks": entries}, f, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main()
