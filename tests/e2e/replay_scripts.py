#!/usr/bin/env python3
"""Scripted battles for recordings: the hero walks, attacks, guards, charges and uses every skill, at the
positions the battle lays its controls on a 960 x 640 screen. The same script always gives the same input."""

KNOB = (144, 160)
BUTTONS = {  # centre of each battle button
    "attack": (883, 102),
    "qigong": (912, 320),
    "skill2": (739, 160),
    "skill3": (816, 250),
    "guard": (768, 371),
    "charge": (595, 51),
    "skill1": (691, 51),
}


def stick(dx, dy, frames, finger=7):
    x, y = KNOB
    return [f"touch down {finger} {x} {y}", f"touch move {finger} {x + dx} {y + dy}", f"frames {frames}",
            f"touch up {finger} {x + dx} {y + dy}", "frames 1"]


def press(button, frames=1, finger=8):
    x, y = BUTTONS[button]
    return [f"touch down {finger} {x} {y}", f"frames {frames}", f"touch up {finger} {x} {y}", "frames 1"]


def battle(rounds):
    """About 240 frames a round."""
    lines = ["frames 20"]
    for r in range(rounds):
        lines += stick(60 if r % 3 != 2 else -60, 0, 50)
        for _ in range(5):
            lines += press("attack") + ["frames 4"]
        lines += stick(0, 40 if r % 2 else -40, 15)
        lines += press(["skill1", "skill2", "skill3", "qigong"][r % 4]) + ["frames 30"]
        lines += press("guard", 25) + ["frames 5"]
        lines += press("charge", 40) + ["frames 5"]
        lines += stick(60, 30, 10) + press("attack") + ["frames 10"]
    return "\n".join(lines) + "\n"


def frames_of(script):
    """Frames the script steps."""
    return sum(int(line.split()[1]) for line in script.splitlines() if line.startswith("frames "))
