#!/usr/bin/env python3
"""Lays out new level files from the designs at the bottom of this file.

The committed level files are the designers' work: this script never overwrites a file that
exists, wherever it writes. It writes only the levels whose files are missing (say after
`git rm` of a level that is to be laid out again), into assets/scenes or another folder:
    python3 scripts/levels/make_levels.py                 # missing levels into assets/scenes
    python3 scripts/levels/make_levels.py --out /tmp/lv   # into an empty folder, to compare
    python3 scripts/levels/make_levels.py --only 3 --out /tmp/lv

A level is made of copies of templates/level/*.json (stages, road pieces, props, triggers)
and templates/enemy_*.json, each with the overrides that place it, so the file reads as the
design. Before a file is written, its layout is checked the way a player rides it:
  - the path, sampled about every 0.025 units as the game builds it: where a solid piece's
    top lies within 0.5 under the rig, the rig's origin is within 0.05 of it (a path that
    climbs or drops, taking off or landing, may pass above); the camera, 1.7 above, stays
    at least 0.3 clear of every box (the ride rule of `bubbleride --check-assets`, which has
    the last word);
  - the formations: no two enemy bodies overlap at the start, approaching enemies keep lanes
    of their own, and every body stands inside the view the rig will have at its stop.

Ride rules the layouts keep (the rig's speed is only ever set by tweens, newest wins):
  - the rig stands at a level start: the first battle trigger encloses the road's start;
  - a cleared stage sends the rig on with a turn to its look point and 3 s of speeding up
    to 10 u/s (20 units): the next trigger lies at least 25 units past the stop;
  - a jump (0.5 s to 30 u/s) flies 15 units to a landing, whose 0.5 s stop would leave the
    rig standing: a battle trigger encloses the landing, so the cleared stage moves it on;
  - a lift deck rises from the ground into a gap of the raised road; its trigger lies at the
    stop of the battle before it, so the deck rises during that battle, in view;
  - the win trigger stops the rig within 1 s (about 3.5 units), some 13 units short of the
    finish arch, which fills the view with the road running on through it.
"""
import argparse
import json
import math
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
ASSETS = os.path.join(ROOT, "assets")

EYE = 1.7           # camera height above the rig's origin (main scene)
ROAD_DROP = 0.01    # road origin below the ride height: its deck's top is at the ride height
DECK_DROP = 0.04    # platform tops below the ride height, under the road's deck
GROUND_Y = -0.07
GUARD = 0.5         # anchor next to each end of a jump: keeps the flat stretch flat
TAN_HALF_FOV_X = math.tan(math.radians(30.0)) * 540.0 / 960.0  # portrait view, 60 deg high

# Local bounds (min, max) of the mesh pieces that carry the rig or stand near the road.
ROAD_DECK = ((-0.42, -0.04, -0.5), (0.42, 0.01, 0.5))   # between the kerbs
ARCH = [((-2.8, 0.0, -0.3), (-2.2, 3.6, 0.3)), ((2.2, 0.0, -0.3), (2.8, 3.6, 0.3)),
        ((-2.9, 3.5, -0.25), (2.9, 4.2, 0.25))]         # two posts and the beam
ENEMIES = {  # template, half width of the body, pimples
    "square": ("enemy_square", 1.1, 9), "square_orange": ("enemy_square_orange", 1.1, 9),
    "star": ("enemy_star", 1.1, 11), "star_pink": ("enemy_star_pink", 1.1, 11),
    "circle": ("enemy_circle", 1.1, 13), "circle_lilac": ("enemy_circle_lilac", 1.1, 13),
    "heart": ("enemy_heart", 1.1, 18), "heart_lilac": ("enemy_heart_lilac", 1.1, 18),
    "giant": ("enemy_heart_giant", 1.5, 18),
}
# Second colours: every other enemy of a stage wears one.
SECOND = {"square": "square_orange", "star": "star_pink", "circle": "circle_lilac",
          "heart": "heart_lilac", "giant": "giant"}


def r3(v):
    """Rounded to 3 places, whole numbers written as integers."""
    out = []
    for x in v:
        x = round(float(x), 3) + 0.0
        out.append(int(x) if x == int(x) else x)
    return out


def tpl(name):
    return {"asset": "templates/level/%s.json" % name}


# ---- The path, as the game's Bezier path builds it --------------------------------------

def bezier_segments(points):
    """Cubic segments through the anchors with the path's automatic handles."""
    n = len(points)

    def unit(v):
        length = math.sqrt(sum(c * c for c in v))
        return [c / length for c in v] if length > 1e-6 else [0.0, 0.0, 0.0]

    def sub(a, b):
        return [x - y for x, y in zip(a, b)]

    tangents = []
    for i in range(n):
        din = unit(sub(points[i], points[i - 1])) if i > 0 else [0.0] * 3
        dout = unit(sub(points[i + 1], points[i])) if i < n - 1 else [0.0] * 3
        t = unit([a + b for a, b in zip(din, dout)])
        if t == [0.0] * 3:
            t = dout if dout != [0.0] * 3 else din
        tangents.append(t)
    segments = []
    for i in range(n - 1):
        a, b = points[i], points[i + 1]
        reach = math.sqrt(sum(c * c for c in sub(b, a))) / 3.0
        segments.append((a, [x + t * reach for x, t in zip(a, tangents[i])],
                         [x - t * reach for x, t in zip(b, tangents[i + 1])], b))
    return segments


def sample_path(points, step=0.05):
    """Points along the path about `step` apart."""
    out = []
    for p0, p1, p2, p3 in bezier_segments(points):
        length = math.dist(p0, p3)
        k = max(8, int(length / step) * 2)
        for j in range(k + 1):
            t = j / k
            u = 1 - t
            out.append([u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d
                        for a, b, c, d in zip(p0, p1, p2, p3)])
    return out


# ---- A level ------------------------------------------------------------------------------

class Level:
    def __init__(self, number, name, y=0.0):
        self.number = number
        self.name = name
        self.z = 0.0         # end of the road laid so far
        self.y = y           # ride height there (a level may start on a causeway)
        self.pieces = []     # (kind, z0, z1, y): "road", "air" (a jump), "lift"
        self.stages = []
        self.road = []       # triggers and marks (the "Road" root)
        self.scenery = []    # copies under "Environment" besides the ground, roads and props
        self.solids = []     # (name, min, max) boxes the ride is checked against
        self.formations = []  # (stage name, stop z, ride y, reach, [(x, z, kind, approaches)])
        self.lifts = 0

    # -- laying the road --
    def _flat(self, z):
        if z > self.z + 1e-6:
            self.pieces.append(("road", self.z, z, self.y))
            self.z = z

    def height_at(self, z):
        for kind, z0, z1, y in self.pieces:
            if z0 - 1e-6 <= z <= z1 + 1e-6 and kind != "air":
                return y
        return self.y

    def jump(self, z, land_y=None, up=3.0):
        """Flies from z over 15 units to a landing at land_y; returns the landing's z. A
        battle trigger must enclose the landing (see battle's `landing`)."""
        self._flat(z)
        y1 = self.y if land_y is None else land_y
        self.pieces.append(("air", z, z + 15, (self.y, y1, max(self.y, y1) + up)))
        self.road.append({"template": tpl("jump"), "name": "Jump %d" % (len(self.road) + 1),
                          "position": r3([0, self.y + 1, z])})
        self.road.append({"template": tpl("land"), "name": "Land %d" % (len(self.road) + 1),
                          "position": r3([0, y1 + 1, z + 15])})
        self.z, self.y = z + 15, y1
        return z + 15

    def lift(self, z, trigger_z, length=6.0):
        """A gap of `length` in the raised road from z, filled by a lift deck that rises from
        the ground when the rig passes trigger_z."""
        assert self.y > 1.0, "a lift rises into a raised road"
        self._flat(z)
        self.pieces.append(("lift", z, z + length, self.y))
        self.lifts += 1
        k = self.lifts
        centre = z + length / 2
        rise = self.y - 0.3
        self.road.append({
            "template": tpl("lift"), "name": "Lift %d" % k, "position": r3([0, self.y, centre]),
            "set": [{"object": "Deck", "position": r3([0, -rise, 0]), "scale": r3([4.6, 1, length])}] +
                   # Guide posts at the gap's corners, from the ground to above the road.
                   [{"object": "Guides/Post %d" % (i + 1),
                     "position": r3([x, (GROUND_Y - self.y + 1.2) / 2, zz * (length / 2 + 0.2)]),
                     "scale": r3([0.3, self.y - GROUND_Y + 1.2, 0.3])}
                    for i, (x, zz) in enumerate([(-2.75, -1), (2.75, -1), (-2.75, 1), (2.75, 1)])] +
                   [{"object": "Trigger", "position": r3([0, 1, trigger_z - centre])}]})
        # Checked where it carries the rig: at the top, where it has risen to before the
        # rig comes (the battle it rises in lasts longer than the rise).
        self.solids.append(("Lift %d" % k, (-2.3, self.y - 0.16, z), (2.3, self.y, z + length)))
        self.z = z + length

    def view(self, z, point, duration=0.6):
        n = len(self.road) + 1
        self.road.append({"name": "View Point %d" % n, "position": r3(point)})
        self.road.append({"template": tpl("view_change"), "name": "View Change %d" % n,
                          "position": r3([0, self.height_at(z) + 1, z]),
                          "set": [{"type": "ViewChangeTrigger", "fields": {
                              "_objectLookAt": {"object": "Road/View Point %d" % n},
                              "_rotateDuration": duration}}]})

    def battle(self, stop, enemies, limit, landing=False, distance=12.0, reach=8.0, wait=0.4,
               turn=0.5, look_ahead=40.0):
        """A stage `distance` ahead of where the rig stops (stop); its toys attack from
        `reach` ahead of the rig. enemies: (kind, x, dz, walk, hop), dz from the stage.
        `landing`: the rig comes flying in from a jump that lands at stop and halts about
        2.7 on. After the battle the rig turns to a mark `look_ahead` on, at its height."""
        k = len(self.stages) + 1
        name = "Stage %d" % k
        self._flat(stop + 1)
        y = self.height_at(stop)
        if k == 1:
            near, far = -2.0, 2.0  # around the road's start
        elif landing:  # past the landing's own box: the rig is down when it halts
            near, far = stop + 1.2, stop + 7.0
            stop += 2.7
            self._flat(stop + 1)
        else:
            near, far = stop + 0.5, stop + 4.5
        sz = stop + distance
        look = "Road/Look %d" % k
        self.road.append({"name": "Look %d" % k, "position": r3([0, y, stop + look_ahead])})
        children = []
        formation = []
        for i, (kind, x, dz, walk, hop) in enumerate(enemies):
            dressed = SECOND[kind] if (i + k) % 2 == 1 else kind
            enemy_name = "%s %d" % (kind.capitalize(), i + 1)
            fields = {"_walkSpeed": walk, "_stopWalk": walk <= 0, "_stopJump": not hop}
            children.append({"template": {"asset": "templates/%s.json" % ENEMIES[dressed][0]},
                             "name": enemy_name, "position": r3([x, 0, dz]),
                             "rotation": [0, 180, 0],
                             "set": [{"object": "Model", "type": "EnemyPopIt", "fields": fields}]})
            formation.append((x, sz + dz, kind, walk > 0 or hop))
        self.formations.append((name, stop, y, reach, formation))
        self.stages.append({
            "template": tpl("battle_stage"), "name": name, "position": r3([0, y, sz]),
            "set": [
                {"type": "BattleStage", "fields": {
                    "_attacksToLoose": limit, "_objectToLookAtAfterBattleEnd": {"object": look},
                    "_waitTimeBeforeMoveOn": wait, "_rotationDuration": turn}},
                {"object": "BattleTrigger", "position": r3([0, 1, (near + far) / 2 - sz])},
                {"object": "BattleTrigger", "type": "BoxCollider",
                 "fields": {"size": r3([7, 5, far - near])}},
                # From just behind the rig to `reach` ahead of it, high enough for hops.
                {"object": "AttackVolume", "position": r3([0, 4, stop - 1 + (reach + 1) / 2 - sz])},
                {"object": "AttackVolume", "type": "BoxCollider",
                 "fields": {"size": r3([16, 12, reach + 1])}},
            ],
            "children": children})
        if y > 0.3:  # a raised stage stands on a platform of its own
            z0, z1 = stop - 3, sz + 12
            self.scenery.append(self._platform("Arena %d" % k, 0, 14, z0, z1, y, drop=0.005))
        return stop

    def win(self, z):
        """The win trigger at z; the arch 15 on, the road on through it."""
        y = self.height_at(self.z)
        self._flat(z + 12)
        self.road.append({"template": tpl("win"), "name": "Win", "position": r3([0, y + 1, z])})
        arch_z = z + 15
        self.scenery.append({"template": tpl("finish"), "name": "Finish",
                             "position": r3([0, y - DECK_DROP, arch_z])})
        base = y - DECK_DROP
        for lo, hi in ARCH:
            self.solids.append(("Finish/Arch", (lo[0], base + lo[1], arch_z + lo[2]),
                                (hi[0], base + hi[1], arch_z + hi[2])))
        self.road_end = arch_z + 90

    # -- scenery --
    def _platform(self, name, x, width, z0, z1, y, drop=0.0):
        top = y - DECK_DROP - drop
        bottom = GROUND_Y - 0.1
        self.solids.append((name, (x - width / 2, bottom, z0), (x + width / 2, top, z1)))
        return {"template": tpl("platform"), "name": name,
                "position": r3([x, (top + bottom) / 2, (z0 + z1) / 2]),
                "scale": r3([width, top - bottom, z1 - z0])}

    def points(self):
        """Anchors: the ends of every stretch, and for a jump its two guards, its top, and
        its take-off and landing."""
        anchors = {}
        for kind, z0, z1, y in self.pieces:
            if kind == "air":
                y0, y1, top = y
                anchors.update({z0 - GUARD: y0, z0: y0, (z0 + z1) / 2: top, z1: y1,
                                z1 + GUARD: y1})
            else:
                assert z1 - z0 >= 2 * GUARD, "a stretch of %.1f at z %.1f" % (z1 - z0, z0)
                anchors.setdefault(z0, y)
                anchors.setdefault(z1, y)
        return [[0.0, anchors[z], z] for z in sorted(anchors)]

    def dress(self):
        """Ground, road strips, causeways under raised road, trees, rocks and bushes."""
        if getattr(self, "_env", None) is None:
            self._env = self._dress()
        return self._env

    def _dress(self):
        end = self.road_end
        env = [{"template": tpl("ground"), "name": "Ground",
                "position": r3([0, GROUND_Y, end / 2]), "scale": r3([200, 1, end + 200])}]
        n = 0
        roads = []  # neighbouring stretches at one height make one strip
        for kind, z0, z1, y in self.pieces:
            if kind != "road":
                continue
            if roads and abs(roads[-1][1] - z0) < 1e-6 and roads[-1][2] == y:
                roads[-1][1] = z1
            else:
                roads.append([z0, z1, y])
        roads[0][0] = -12.0  # from behind the start
        roads[-1][1] = end   # and on through the arch
        for z0, z1, y in roads:
            n += 1
            env.append({"template": tpl("road"), "name": "Road %d" % n,
                        "position": r3([0, y - ROAD_DROP, (z0 + z1) / 2]),
                        "scale": r3([4, 1, z1 - z0])})
            lo, hi = ROAD_DECK
            self.solids.append(("Road %d" % n, (4 * lo[0], y - ROAD_DROP + lo[1], z0),
                                (4 * hi[0], y - ROAD_DROP + hi[1], z1)))
            if y > 0.3:
                env.append(self._platform("Causeway %d" % n, 0, 5, z0, z1, y))
        seed = self.number * 7919
        z = -8.0
        k = 0
        while z < end + 30:
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            side = -1 if k % 2 == 0 else 1
            x = side * (10 + (seed % 900) / 100.0)
            kind = ("tree", "tree", "rock", "bush")[(seed >> 8) % 4]
            s = round(0.8 + ((seed >> 12) % 60) / 100.0, 2)
            k += 1
            env.append({"template": tpl(kind), "name": "%s %d" % (kind.capitalize(), k),
                        "position": r3([x, GROUND_Y - 0.03, z]), "scale": [s, s, s]})
            z += 3.0 + (seed % 300) / 100.0
        return env + self.scenery

    # -- checks --
    def check(self):
        self.dress()
        problems = []
        stretch = {}  # the ride's problems as stretches: message -> [first z, last z]
        samples = sample_path(self.points())
        boxes = self.solids
        for i, p in enumerate(samples):
            x, y, z = p
            q = samples[min(i + 1, len(samples) - 1)] if i + 1 < len(samples) else samples[i - 1]
            dz, dy = abs(q[2] - z), abs(q[1] - y)
            level = dy < 0.05 * max(1e-6, math.hypot(dz, dy))
            # The surface under the rig: a top at most 0.5 below it, a bottom underfoot.
            under = [b for b in boxes if b[1][0] <= x <= b[2][0] and b[1][2] <= z <= b[2][2]
                     and b[2][1] >= y - 0.5 and b[1][1] <= y + 0.5]
            bad = None
            if under:
                top = max(b[2][1] for b in under)
                name = max(under, key=lambda b: b[2][1])[0]
                if y < top - 0.05:
                    bad = "the rig sinks into %s" % name
                elif y > top + 0.05 and level:
                    bad = "the rig floats over %s" % name
            eye = (x, y + EYE, z)
            for b in boxes:
                if b[1][0] <= eye[0] <= b[2][0] and b[1][2] <= eye[2] <= b[2][2] and \
                        b[1][1] < eye[1] < b[2][1] + 0.3:
                    bad = "the camera inside or just over %s" % b[0]
            if bad:
                stretch.setdefault(bad, [z, z])[1] = z
        for bad, (z0, z1) in stretch.items():
            problems.append("z %.2f to %.2f: %s" % (z0, z1, bad))
        for name, stop, y, reach, formation in self.formations:
            for i, (x, z, kind, _) in enumerate(formation):
                for x2, z2, kind2, _ in formation[i + 1:]:
                    w = ENEMIES[kind][1] + ENEMIES[kind2][1]
                    if abs(x - x2) < w + 0.1 and abs(z - z2) < 0.8:
                        problems.append("%s: %s and %s overlap" % (name, kind, kind2))
            lanes = sorted(x for x, _, _, moves in formation if moves)
            for a, b in zip(lanes, lanes[1:]):
                if b - a < 2.35:
                    problems.append("%s: approaching enemies share a lane (x %.1f, %.1f)" % (name, a, b))
            for x, z, kind, moves in formation:
                # The outer bubbles stay well inside the view, also where the toy stops
                # (the bot, like a player, leaves alone what the screen's edge cuts).
                depth = (reach + 0.3) if moves else z - stop
                edge = abs(x) + ENEMIES[kind][1] * 0.45
                if edge > 0.9 * depth * TAN_HALF_FOV_X:
                    problems.append("%s: %s at x %.1f leaves the view" % (name, kind, x))
                for x2, z2, kind2, moves2 in formation:
                    if moves and not moves2 and z2 < z and abs(x - x2) < ENEMIES[kind][1] + ENEMIES[kind2][1] + 0.1:
                        problems.append("%s: %s walks into %s" % (name, kind, kind2))
        return problems

    def document(self):
        return {"name": self.name, "objects": [
            {"name": "LevelScript", "components": [{"type": "LevelScript"}]},
            {"name": "Path", "components": [
                {"type": "BezierPath", "fields": {"points": [r3(p) for p in self.points()]}},
                {"type": "LevelPath", "fields": {"startDistance": 0, "end": 2}}]},
            {"name": "Stages", "children": self.stages},
            {"name": "Road", "children": self.road},
            {"name": "Environment", "children": self.dress()},
        ]}

    def summary(self):
        sizes = [len(f[4]) for f in self.formations]
        pimples = sum(ENEMIES[k][2] for f in self.formations for _, _, k, _ in f[4])
        return "level %d: %d stages %s, %d pimples" % (self.number, len(sizes), sizes, pimples)


def dumps(value, indent=0, width=100):
    """JSON with small objects and lists on one line, and a plain placed copy (a prop, a
    road piece) or one change of a copy on a line of its own."""
    flat = json.dumps(value)
    placed = isinstance(value, dict) and (
        ("template" in value and not ({"set", "children"} & set(value))) or "fields" in value)
    if len(flat) + indent <= (140 if placed else width) or not isinstance(value, (dict, list)) or not value:
        return flat
    pad = " " * (indent + 2)
    if isinstance(value, list):
        items = [pad + dumps(v, indent + 2, width) for v in value]
        return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"
    items = [pad + json.dumps(k) + ": " + dumps(v, indent + 2, width) for k, v in value.items()]
    return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"


# ---- The levels -----------------------------------------------------------------------
# Enemies: (kind, x, dz from the stage, walk rate, hops). Approaching enemies keep lanes at
# least 2.4 apart; the rig stops 12 short of a stage and its enemies attack from 8 away, so
# a hopper 12 out lands in reach with its first hop.

def walker(kind, x, walk, dz=0.0):
    return (kind, x, dz, walk, False)


def hopper(kind, x, dz=0.0):
    return (kind, x, dz, 0.0, True)


def guard(kind, x, dz):
    return (kind, x, dz, 0.0, False)


# Two lanes (x = -1.5, 1.5): the toys stop 8 ahead, a hopper starts 12 out.
PAIR = dict(distance=12.0, reach=8.0)
# Three lanes (x = -2.4, 0, 2.4): they stop 10 ahead, a hopper starts 14 out.
LINE = dict(distance=14.0, reach=10.0)


def level_1():
    # The teaching level: two slow squares, a generous limit, a short ride to the finish.
    lv = Level(1, "Level 1")
    lv.battle(0, [walker("square", -1.5, 0.07), walker("square", 1.5, 0.07, dz=1.5)], 6, **PAIR)
    lv.view(14, [-3, 0, 70])
    lv.win(30)
    return lv


def level_2():
    # New: a hopper. A wedge of walkers, then a square that hops in beside a star.
    lv = Level(2, "Level 2")
    lv.battle(0, [walker("square", -2.4, 0.05), walker("star", 0, 0.04, dz=3),
                  walker("square", 2.4, 0.05, dz=1.5)], 6, **LINE)
    lv.view(16, [3, 0, 80])
    lv.battle(38, [hopper("square", -1.5), walker("star", 1.5, 0.05, dz=2), guard("star", 0, 6)], 5,
              **PAIR)
    lv.win(68)
    return lv


def level_3():
    # New: circles, and a jump up onto the second stage's platform.
    lv = Level(3, "Level 3")
    lv.battle(0, [hopper("star", 0), walker("square", -2.4, 0.05, dz=1),
                  walker("circle", 2.4, 0.04, dz=3)], 5, **LINE)
    land = lv.jump(28, land_y=2.0)
    lv.battle(land, [hopper("square", -1.5), walker("circle", 1.5, 0.04, dz=2),
                     guard("star", 0, 6)], 5, landing=True, **PAIR)
    lv.win(land + 32)
    return lv


def level_4():
    # New: a lift. High on a causeway from the start; the gap ahead fills while the first
    # battle runs; a second battle past it.
    lv = Level(4, "Level 4", y=2.5)
    lv.battle(0, [walker("star", 1.5, 0.05), walker("circle", -1.5, 0.05, dz=2),
                  guard("square", -2.4, 6), guard("square", 2.4, 6)], 5, **PAIR)
    lv.lift(24, 0)
    lv.battle(44, [hopper("square", 0), walker("star", -2.4, 0.05, dz=1.5),
                   walker("star", 2.4, 0.05, dz=3.5), guard("circle", 0, 7)], 5, **LINE)
    lv.win(74)
    return lv


def level_5():
    # New: hearts. Down from the causeway with a jump; a heart behind a hopper and a walker.
    lv = Level(5, "Level 5", y=2.0)
    lv.battle(0, [hopper("square", 0), walker("star", -2.4, 0.05, dz=1.5),
                  walker("heart", 2.4, 0.04, dz=4)], 4, **LINE)
    land = lv.jump(28, land_y=0.0)
    lv.battle(land, [walker("star", -1.5, 0.05), walker("circle", 1.5, 0.04, dz=2),
                     guard("heart", 0, 7)], 4, landing=True, **PAIR)
    lv.view(land + 20, [-3, 0, land + 90])
    lv.battle(land + 32, [hopper("square", -1.5), walker("heart", 1.5, 0.04, dz=3),
                          guard("star", 0, 7)], 4, **PAIR)
    lv.win(land + 60)
    return lv


def level_6():
    # New: two stages back to back, the second only a ride of 26 past the first.
    lv = Level(6, "Level 6")
    lv.battle(0, [walker("star", -2.4, 0.05), walker("star", 2.4, 0.05, dz=2),
                  walker("circle", 0, 0.04, dz=4), guard("square", 0, 8)], 4, **LINE)
    lv.battle(30, [hopper("square", -1.5), walker("heart", 1.5, 0.05, dz=3), guard("circle", 0, 7)], 4,
              **PAIR)
    lv.battle(56, [hopper("square", 0), walker("circle", -2.4, 0.05, dz=2),
                   walker("star", 2.4, 0.05, dz=4)], 4, **LINE)
    lv.win(86)
    return lv


def level_7():
    # New: a faster wave (walkers at 0.07 to 0.08, from 0.05 on level 6); a lift to cross.
    lv = Level(7, "Level 7", y=2.5)
    lv.battle(0, [walker("square", -1.5, 0.08, dz=1), walker("star", 1.5, 0.08, dz=4),
                  guard("circle", 0, 8)], 4, **PAIR)
    lv.lift(26, 0)
    lv.battle(46, [hopper("square", 0), walker("star", -2.4, 0.07, dz=3),
                   walker("star", 2.4, 0.07, dz=6), guard("heart", 0, 8)], 4, **LINE)
    land = lv.jump(76, land_y=0.0)
    lv.battle(land, [walker("square", 1.5, 0.08, dz=1), walker("circle", -1.5, 0.07, dz=4),
                     guard("heart", 0, 7)], 3, landing=True, **PAIR)
    lv.win(land + 30)
    return lv


def level_8():
    # New: a bigger wave, seven toys on one stage.
    lv = Level(8, "Level 8")
    lv.battle(0, [hopper("square", -1.5), walker("circle", 1.5, 0.06, dz=4), guard("star", 0, 7)], 4,
              **PAIR)
    land = lv.jump(28, land_y=2.0)
    lv.battle(land, [walker("square", -2.4, 0.06, dz=1), walker("square", 2.4, 0.06, dz=3),
                     walker("star", 0, 0.05, dz=5), guard("square", -3.6, 8), guard("star", -1.2, 8),
                     guard("star", 1.2, 8), guard("square", 3.6, 8)], 3, landing=True, **LINE)
    lv.view(land + 22, [3, 2.0, land + 90])
    lv.battle(land + 36, [hopper("star", -1.5), walker("heart", 1.5, 0.05, dz=4)], 3, **PAIR)
    lv.win(land + 64)
    return lv


def level_9():
    # New: a giant, a big heart that walks the middle lane between two squares on guard.
    lv = Level(9, "Level 9", y=2.5)
    lv.battle(0, [walker("giant", 0, 0.04, dz=2), guard("square", -3.2, 1), guard("square", 3.2, 1)], 4,
              **LINE)
    lv.lift(28, 0)
    lv.battle(48, [hopper("square", 0), walker("circle", -2.4, 0.07, dz=4),
                   walker("star", 2.4, 0.06, dz=6), guard("star", -1.2, 9), guard("star", 1.2, 9)], 3,
              **LINE)
    land = lv.jump(78, land_y=0.0)
    lv.battle(land, [walker("giant", 0, 0.05, dz=2), guard("star", -3.2, 1), guard("star", 3.2, 1)], 3,
              landing=True, **LINE)
    lv.win(land + 30)
    return lv


def level_10():
    # New: the biggest wave (eight toys), fast walkers, a lift and a jump down.
    lv = Level(10, "Level 10", y=2.5)
    lv.battle(0, [hopper("square", 0), walker("star", -2.4, 0.07, dz=3),
                  walker("star", 2.4, 0.07, dz=6)], 3, **LINE)
    lv.lift(28, 0)
    lv.battle(48, [walker("square", -2.4, 0.08, dz=1), walker("square", 2.4, 0.08, dz=3),
                   walker("star", 0, 0.06, dz=5), guard("square", -3.6, 8), guard("star", -1.2, 8),
                   guard("star", 1.2, 8), guard("square", 3.6, 8), guard("square", 0, 11)], 3, **LINE)
    land = lv.jump(78, land_y=0.0)
    lv.battle(land, [hopper("square", -1.5), walker("square", 1.5, 0.09, dz=2)], 3, landing=True, **PAIR)
    lv.win(land + 30)
    return lv


LEVELS = [level_1, level_2, level_3, level_4, level_5, level_6, level_7, level_8, level_9, level_10]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", help="folder to write into (default: assets/scenes)")
    parser.add_argument("--only", type=int, help="this level only")
    args = parser.parse_args()
    failed = False
    for make in LEVELS:
        lv = make()
        if args.only and lv.number != args.only:
            continue
        problems = lv.check()
        for p in problems:
            print("level %d: %s" % (lv.number, p), file=sys.stderr)
        if problems:
            failed = True
            continue
        folder = args.out or os.path.join(ASSETS, "scenes")
        path = os.path.join(folder, "level_%d.json" % lv.number)
        os.makedirs(folder, exist_ok=True)
        try:
            with open(path, "x") as f:  # only ever a new file
                f.write(dumps(lv.document()) + "\n")
        except FileExistsError:
            print("kept %s (it exists: a designer's file is never overwritten)" % path)
            continue
        print("wrote %s: %s, %d bytes" % (path, lv.summary(), os.path.getsize(path)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
