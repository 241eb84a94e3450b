#!/usr/bin/env python3
"""Writes assets/scenes/level_1..10.json from the layouts below.

The committed JSON is what a designer edits; this script is the quick way to lay a whole
level out again (after the enemy templates change, say). Run from the repository root:
    python3 scripts/levels/make_levels.py

Ride rules the layouts keep (the rig's speed is only ever set by tweens, newest wins):
  - the rig stands at a level start: the first battle trigger encloses the road's start;
  - a cleared stage sends the rig on with a turn to its look point and 3 s of speeding up
    to 10 u/s (about 20 units): the next trigger lies at least 25 units on;
  - a jump (0.5 s to 30 u/s, about 12 units) ends at a landing 15 units on, and the
    landing's 0.5 s stop leaves the rig standing: a battle trigger encloses that stop, so
    the cleared stage moves it on (nothing else does);
  - the win trigger stops the rig within 1 s; the road runs on 12 units past it.
Enemies are copies of templates/enemy_*.json, facing the rig; the front row stands 12 to 14
units from where the rig stops, further rows behind, and their approach (walk rate, hops)
and the stage's attack limit set how hard the stage is.
"""
import copy
import json
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
ASSETS = os.path.join(ROOT, "assets")

TEMPLATES = {}
# The second colour of each outline (templates/enemy_<outline>_<colour>.json).
VARIANTS = {"square": "orange", "circle": "lilac", "heart": "lilac", "star": "pink"}


def template(kind):
    if kind not in TEMPLATES:
        with open(os.path.join(ASSETS, "templates", "enemy_%s.json" % kind)) as f:
            TEMPLATES[kind] = json.load(f)["objects"][0]
    return TEMPLATES[kind]


def retarget_paths(node, old_prefix, new_prefix):
    """Object references inside a copied template point into the copy."""
    if isinstance(node, dict):
        for k, v in node.items():
            if k == "object" and isinstance(v, str) and (v == old_prefix or v.startswith(old_prefix + "/")):
                node[k] = new_prefix + v[len(old_prefix):]
            else:
                retarget_paths(v, old_prefix, new_prefix)
    elif isinstance(node, list):
        for v in node:
            retarget_paths(v, old_prefix, new_prefix)


def enemy(kind, name, stage_path, pos, walk, hop, reward=10):
    src = template(kind)
    o = copy.deepcopy(src)
    o["name"] = name
    o["position"] = [round(pos[0], 3), 0, round(pos[1], 3)]
    o["rotation"] = [0, 180, 0]
    retarget_paths(o, src["name"], stage_path + "/" + name)
    for c in o["children"][0]["components"]:
        if c["type"] == "EnemyPopIt":
            f = c["fields"]
            f["_rewardOnDeath"] = reward
            f["_walkSpeed"] = walk
            f["_stopWalk"] = walk <= 0
            f["_stopJump"] = not hop
    return o


def box(name, pos, size, comp):
    return {"name": name, "position": [round(v, 3) for v in pos],
            "components": [{"type": "BoxCollider", "fields": {"isTrigger": True, "size": size}}, comp]}


def mesh(name, asset, material, pos, scale=None, rot=None):
    o = {"name": name, "position": [round(v, 3) for v in pos]}
    if rot:
        o["rotation"] = rot
    if scale:
        o["scale"] = scale
    o["components"] = [{"type": "MeshFilter", "fields": {"mesh": {"asset": "generated/" + asset}}},
                       {"type": "MeshRenderer", "fields": {"materials": [{"asset": "materials/%s.json" % material}]}}]
    return o


class Level:
    def __init__(self, number, name):
        self.number = number
        self.name = name
        self.points = [[0, 0, 0]]
        self.stages = []
        self.road = []
        self.scenery = []
        self.height = 0.0  # road height at the current end
        self.z = 0.0

    def height_at(self, z):
        pts = self.points
        for a, b in zip(pts, pts[1:]):
            if a[2] <= z <= b[2]:
                t = 0 if b[2] == a[2] else (z - a[2]) / (b[2] - a[2])
                return a[1] + (b[1] - a[1]) * t
        return pts[-1][1]

    def go(self, z, y=None):
        if y is None:
            y = self.height
        self.points.append([0, y, z])
        self.height = y
        self.z = z

    def battle(self, stop_z, enemies, limit, trigger=None, distance=13, reach=6.5, wait=0.4, turn=0.5):
        """A stage `distance` ahead of where the rig stops (stop_z). `trigger` is the box's
        (near z, far z); default: a 4-unit box whose near face the rig stops at."""
        k = len(self.stages) + 1
        path = "Stages/Stage %d" % k
        y = self.height_at(stop_z)
        sz = stop_z + distance
        near, far = trigger if trigger else (stop_z + 0.5, stop_z + 4.5)
        look = [0, y + 1.7, sz + 40]
        children = []
        for i, (kind, x, dz, walk, hop) in enumerate(enemies):
            # Every other enemy wears its outline's second colour, where the templates have one.
            look = kind
            if (i + k) % 2 == 1 and os.path.exists(os.path.join(ASSETS, "templates", "enemy_%s_%s.json" % (kind, VARIANTS[kind]))):
                look = "%s_%s" % (kind, VARIANTS[kind])
            children.append(enemy(look, "%s %d" % (kind.capitalize(), i + 1), path, (x, dz), walk, hop))
        children.append({"name": "LookAfter", "position": [0, 1.7, 40]})
        children.append(box("BattleTrigger", [0, 1, (near + far) / 2 - sz], [7, 5, far - near], {
            "type": "BattleTrigger", "fields": {
                "_objectLookAt": {"object": path}, "_rotateDuration": 0.5, "_stopDuration": 0.3,
                "_battleStage": {"object": path, "component": "BattleStage"}}}))
        # From just behind the rig to `reach` ahead of it, high enough for hops.
        children.append(box("AttackVolume", [0, 4, stop_z - 1 + (reach + 1) / 2 - sz], [16, 12, reach + 1],
                            {"type": "EnemyAttackTrigger"}))
        self.stages.append({
            "name": "Stage %d" % k, "position": [0, round(y, 3), sz],
            "components": [{"type": "BattleStage", "fields": {
                "_attacksToLoose": limit,
                "_objectToLookAtAfterBattleEnd": {"object": path + "/LookAfter"},
                "_waitTimeBeforeMoveOn": wait, "_rotationDuration": turn}}],
            "children": children})
        if y > 0.3:  # a raised stage stands on a platform of its own
            self.scenery.append(mesh("Arena %d" % k, "platform", "platform", [0, y / 2 - 0.6, sz - 3],
                                     scale=[12, y + 0.2, distance + 10]))
        return stop_z

    def jump(self, z, up=3.0, land_y=None):
        """A jump trigger at z, the arc over the next 15 units, the landing at z + 15.
        Returns where the rig stands after the landing (enclose it with a battle)."""
        y0 = self.height
        y1 = y0 if land_y is None else land_y
        self.go(z, y0)
        self.points.append([0, max(y0, y1) + up, z + 7.5])
        self.go(z + 15, y1)
        self.road.append(box("Jump %d" % (len(self.road) + 1), [0, y0 + 1, z], [7, 5, 2],
                             {"type": "JumpTrigger", "fields": {"_duration": 0.5}}))
        self.road.append(box("Land %d" % (len(self.road) + 1), [0, y1 + 1, z + 15], [7, 5, 2],
                             {"type": "LandTrigger"}))
        return z + 15

    def view(self, z, point, duration=0.6):
        n = len(self.road) + 1
        self.road.append({"name": "ViewPoint %d" % n, "position": point})
        self.road.append(box("ViewChange %d" % n, [0, self.height_at(z) + 1, z], [7, 5, 2], {
            "type": "ViewChangeTrigger", "fields": {
                "_objectLookAt": {"object": "Road/ViewPoint %d" % n}, "_rotateDuration": duration}}))

    def lift(self, z, at_z):
        """The rig's entry at z raises a lift deck from 3 below up to the road at at_z."""
        n = len(self.road) + 1
        y = self.height_at(at_z)
        self.road.append({"name": "LiftStand %d" % n, "position": [0, y, at_z]})
        deck = mesh("Lift %d" % n, "lift", "lift", [0, y - 3, at_z], scale=[5, 1, 6])
        self.road.append(deck)
        self.road.append(box("LiftTrigger %d" % n, [0, self.height_at(z) + 1, z], [7, 5, 2], {
            "type": "LiftTrigger", "fields": {
                "_platformIStand": {"object": "Road/LiftStand %d" % n},
                "_platformToMove": {"object": "Road/Lift %d" % n}}}))

    def win(self, z):
        self.go(z + 12)
        y = self.height_at(z)
        self.road.append(box("WinTrigger", [0, y + 1, z], [7, 5, 2], {"type": "WinTrigger"}))
        self.scenery.append(mesh("Finish arch", "arch", "arch", [0, y, z + 1]))
        self.scenery.append(mesh("Flag left", "flag", "flag", [-3.2, y, z + 1]))
        self.scenery.append(mesh("Flag right", "flag", "flag", [3.2, y, z + 1], rot=[0, 180, 0]))

    def dress(self):
        """Ground, the road strip along the path, and trees, rocks and bushes beside it."""
        end = self.points[-1][2]
        env = [mesh("Ground", "ground", "ground_grass", [0, -0.03, end / 2], scale=[120, 1, end + 120])]
        for i, (a, b) in enumerate(zip(self.points, self.points[1:])):
            if abs(a[1] - b[1]) > 0.01 or b[2] - a[2] < 0.5:
                continue  # jumps fly; platforms carry the landings
            length = b[2] - a[2]
            env.append(mesh("Road %d" % (i + 1), "road_segment", "road", [0, a[1], (a[2] + b[2]) / 2],
                            scale=[4, 1, length]))
            if a[1] > 0.3:
                env.append(mesh("Causeway %d" % (i + 1), "platform", "platform",
                                [0, a[1] / 2 - 0.6, (a[2] + b[2]) / 2], scale=[5, a[1] + 0.2, length]))
        seed = self.number * 7919
        z = -6.0
        k = 0
        while z < end + 10:
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            side = -1 if k % 2 == 0 else 1
            x = side * (9 + (seed % 900) / 100.0)
            kind = ("tree", "tree", "rock", "bush")[(seed >> 8) % 4]
            s = 0.8 + ((seed >> 12) % 60) / 100.0
            if kind == "tree":
                env.append(mesh("Tree %d" % k, "tree_trunk", "tree_trunk", [x, -0.1, z], scale=[s, s, s]))
                env.append(mesh("Crown %d" % k, "tree_crown", "tree_crown", [x, -0.1, z], scale=[s, s, s]))
            else:
                env.append(mesh("%s %d" % (kind.capitalize(), k), kind, kind, [x, -0.1, z], scale=[s, s, s]))
            z += 3.5 + (seed % 300) / 100.0
            k += 1
        return env + self.scenery

    def write(self):
        doc = {"name": self.name, "objects": [
            {"name": "LevelScript", "components": [{"type": "LevelScript"}]},
            {"name": "Environment", "children": self.dress()},
            {"name": "Path", "components": [
                {"type": "BezierPath", "fields": {"points": [[round(v, 3) for v in p] for p in self.points]}},
                {"type": "LevelPath", "fields": {"startDistance": 0, "end": 2}}]},
            {"name": "Stages", "children": self.stages},
            {"name": "Road", "children": self.road},
        ]}
        path = os.path.join(ASSETS, "scenes", "level_%d.json" % self.number)
        with open(path, "w") as f:
            json.dump(doc, f, indent=2)
            f.write("\n")


# Enemy rows: (template, x, z from the stage, walk rate, hops).
def row(kinds, z, walk, hop, spread=1.5):
    n = len(kinds)
    return [(k, (i - (n - 1) / 2) * spread * 2 / max(1, n - 1) if n > 1 else 0.0, z, walk, hop)
            for i, k in enumerate(kinds)]


def level_1():
    # One stage, two slow walkers, a generous limit; then a straight ride to the finish.
    lv = Level(1, "Level 1")
    lv.battle(0, row(["square", "star"], 0, 0.035, False), 8, trigger=(-2, 2))
    lv.view(20, [-2, 1.7, 60])
    lv.win(40)
    return lv


def level_2():
    # A jump onto the second stage's ground.
    lv = Level(2, "Level 2")
    lv.battle(0, row(["square", "circle"], 0, 0.035, False), 6, trigger=(-2, 2))
    land = lv.jump(28)
    lv.battle(land + 5, row(["star", "square", "star"], 0, 0.03, False), 6, trigger=(land + 2, land + 10))
    lv.win(land + 35)
    return lv


def level_3():
    # Hoppers, and two view changes on the way.
    lv = Level(3, "Level 3")
    lv.battle(0, row(["square", "square"], 0, 0.0, True), 5, trigger=(-2, 2))
    lv.view(16, [3, 1.7, 50])
    lv.view(26, [0, 1.7, 80])
    lv.battle(34, row(["star", "square"], 0, 0.0, True) + row(["circle"], 5, 0.03, False), 5)
    lv.win(62)
    return lv


def level_4():
    # Three stages; a lift rises to carry the road.
    lv = Level(4, "Level 4")
    lv.battle(0, row(["circle", "star", "circle"], 0, 0.03, False), 5, trigger=(-2, 2))
    lv.battle(32, row(["square", "square"], 0, 0.0, True) + row(["star", "star"], 5, 0.025, False), 5)
    lv.lift(44, 64)
    lv.battle(70, row(["star", "square"], 0, 0.0, True) + row(["heart"], 6, 0.025, False), 5)
    lv.win(98)
    return lv


def level_5():
    # Up onto a higher platform with a jump; four-enemy stages.
    lv = Level(5, "Level 5")
    lv.battle(0, row(["square", "square"], 0, 0.0, True) + row(["star"], 6, 0.0, True), 4, trigger=(-2, 2))
    land = lv.jump(28, land_y=2.0)
    lv.battle(land + 5, row(["star", "star"], 0, 0.0, True) + row(["square", "circle"], 6, 0.025, False), 4,
              trigger=(land + 2, land + 10))
    lv.view(land + 26, [-4, 3.7, land + 70])
    lv.battle(land + 36, row(["circle", "star", "circle"], 0, 0.03, False), 4)
    lv.win(land + 64)
    return lv


def level_6():
    lv = Level(6, "Level 6")
    lv.battle(0, row(["square", "star"], 0, 0.0, True) + row(["square", "star"], 4, 0.025, False, spread=2.0), 4,
              trigger=(-2, 2))
    lv.battle(32, row(["square", "square"], 0, 0.0, True) + row(["circle", "circle"], 5, 0.02, False), 4)
    land = lv.jump(60)
    lv.battle(land + 5, row(["star", "star"], 0, 0.0, True) + row(["heart"], 5, 0.02, False), 4,
              trigger=(land + 2, land + 10))
    lv.win(land + 33)
    return lv


def level_7():
    lv = Level(7, "Level 7")
    lv.battle(0, row(["square", "square"], 0, 0.0, True) + row(["star", "square", "star"], 4, 0.02, False), 4,
              trigger=(-2, 2))
    lv.lift(14, 34)
    lv.battle(38, row(["square", "star"], 0, 0.0, True) + row(["circle", "star"], 4, 0.02, False, spread=2.0), 4)
    lv.view(56, [4, 1.7, 110])
    lv.battle(70, row(["star", "star"], 0, 0.0, True) + row(["heart", "square"], 5, 0.02, False), 4)
    lv.win(98)
    return lv


def level_8():
    lv = Level(8, "Level 8")
    lv.battle(0, row(["star", "square"], 0, 0.0, True) + row(["square", "star", "square"], 4, 0.02, False), 4,
              trigger=(-2, 2))
    land = lv.jump(28, land_y=2.0)
    lv.battle(land + 5, row(["square", "star"], 0, 0.0, True) + row(["circle", "square"], 4, 0.02, False), 4,
              trigger=(land + 2, land + 10))
    lv.battle(land + 33, row(["square", "star"], 0, 0.03, False) + row(["heart"], 5, 0.02, False), 3)
    lv.view(land + 50, [-3, 3.7, land + 100])
    lv.battle(land + 61, row(["square", "square"], 0, 0.0, True) + row(["star", "square", "star"], 4, 0.02, False), 3)
    lv.win(land + 90)
    return lv


def level_9():
    lv = Level(9, "Level 9")
    lv.battle(0, row(["square", "star"], 0, 0.0, True) + row(["star", "square", "square", "star"], 4, 0.02, False,
                                                                spread=2.0), 4, trigger=(-2, 2))
    lv.lift(12, 32)
    lv.battle(36, row(["star", "square"], 0, 0.0, True) + row(["square", "star", "square"], 4, 0.02, False), 4)
    land = lv.jump(64, land_y=2.5)
    lv.battle(land + 5, row(["square", "square"], 0, 0.0, True) + row(["star", "circle", "star"], 4, 0.02, False), 3,
              trigger=(land + 2, land + 10))
    lv.view(land + 24, [3, 4.2, land + 80])
    lv.win(land + 40)
    return lv


def level_10():
    lv = Level(10, "Level 10")
    lv.battle(0, row(["star", "square"], 0, 0.0, True) + row(["square", "star", "star", "square"], 4, 0.02, False,
                                                                spread=2.0), 4, trigger=(-2, 2))
    land = lv.jump(28, land_y=2.0)
    lv.battle(land + 5, row(["square", "square"], 0, 0.0, True) + row(["star", "heart", "star"], 4, 0.02, False), 3,
              trigger=(land + 2, land + 10))
    lv.lift(land + 20, land + 40)
    lv.battle(land + 45, row(["square", "star"], 0, 0.03, False) + row(["circle", "square", "circle"], 5, 0.02, False), 3)
    land2 = lv.jump(land + 73, land_y=0.0)
    lv.battle(land2 + 5, row(["star", "square"], 0, 0.0, True) + row(["square", "circle", "square", "star"], 4, 0.02,
                                                                     False, spread=2.0), 3,
              trigger=(land2 + 2, land2 + 10))
    lv.win(land2 + 33)
    return lv


LEVELS = [level_1, level_2, level_3, level_4, level_5, level_6, level_7, level_8, level_9, level_10]

if __name__ == "__main__":
    for make in LEVELS:
        make().write()
    with open(os.path.join(ASSETS, "build.json"), "w") as f:
        json.dump({"scenes": ["scenes/main.json"] + ["scenes/level_%d.json" % (i + 1) for i in range(len(LEVELS))]},
                  f, indent=2)
        f.write("\n")
