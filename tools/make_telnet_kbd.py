#!/usr/bin/env python3
"""Writes res/telnet.kbd: for each of the ten terminal types a user map and a default map
(both the same here), each 1376 bytes: two planes of 43 slots of 16 bytes, a slot holding a
NUL-terminated string of at most 15 bytes. See res/README-telnet-kbd.md for the choices.

Usage: tools/make_telnet_kbd.py [output path]   (default: res/telnet.kbd beside this folder)
"""
import os
import sys

SLOT_SIZE = 16
SLOTS = 43
MAP_SIZE = 2 * SLOTS * SLOT_SIZE  # 1376

# Slot numbers by key.
PGUP, PGDN, END, HOME, LEFT, UP, RIGHT, DOWN, KP_ENTER, INSERT = 0, 1, 2, 3, 4, 5, 6, 7, 8, 12
KP_DIGIT0 = 15  # keypad 0..9 -> 15..24
KP_MUL, KP_ADD, KP_SUB, KP_DEC, KP_DIV = 25, 26, 28, 29, 30
F1 = 31  # F1..F12 -> 31..42

ESC = "\x1b"
CR = "\r"


def ctrl(c):
    return chr(ord(c) - 64)


def plain_keypad():
    """The keypad's own characters, for terminals without an application keypad."""
    keys = {KP_DIGIT0 + d: str(d) for d in range(10)}
    keys.update({KP_MUL: "*", KP_ADD: "+", KP_SUB: "-", KP_DEC: ".", KP_DIV: "/", KP_ENTER: CR})
    return keys


def vt100_family():
    plain = {
        UP: ESC + "[A", DOWN: ESC + "[B", RIGHT: ESC + "[C", LEFT: ESC + "[D",
        HOME: ESC + "[1~", INSERT: ESC + "[2~", END: ESC + "[4~",
        PGUP: ESC + "[5~", PGDN: ESC + "[6~",
        KP_ENTER: ESC + "OM",
        KP_ADD: ESC + "Ol", KP_SUB: ESC + "Om", KP_DEC: ESC + "On",
        KP_MUL: ESC + "Oj", KP_DIV: ESC + "Oo",
    }
    for d in range(10):
        plain[KP_DIGIT0 + d] = ESC + "O" + chr(ord("p") + d)
    # F1..F4 are PF1..PF4; F5..F12 the VT220 function keys.
    fkeys = [ESC + "O" + c for c in "PQRS"] + [ESC + "[%d~" % n for n in (15, 17, 18, 19, 20, 21, 23, 24)]
    for i, s in enumerate(fkeys):
        plain[F1 + i] = s
    # Shift+F1..F10 are the VT220's F11..F20.
    shifted = {F1 + i: ESC + "[%d~" % n for i, n in enumerate((23, 24, 25, 26, 28, 29, 31, 32, 33, 34))}
    return plain, shifted


def vt52():
    plain = {UP: ESC + "A", DOWN: ESC + "B", RIGHT: ESC + "C", LEFT: ESC + "D",
             KP_ENTER: ESC + "?M", KP_ADD: ESC + "?l", KP_SUB: ESC + "?m", KP_DEC: ESC + "?n",
             KP_MUL: "*", KP_DIV: "/"}
    for d in range(10):
        plain[KP_DIGIT0 + d] = ESC + "?" + chr(ord("p") + d)
    for i, c in enumerate("PQRS"):
        plain[F1 + i] = ESC + c
    return plain, {}


def wyse50():
    plain = plain_keypad()
    plain.update({UP: ctrl("K"), DOWN: ctrl("J"), LEFT: ctrl("H"), RIGHT: ctrl("L"),
                  HOME: ctrl("^"), PGUP: ESC + "J", PGDN: ESC + "K", INSERT: ESC + "Q"})
    shifted = {}
    for i in range(12):
        plain[F1 + i] = ctrl("A") + chr(ord("@") + i) + CR
        shifted[F1 + i] = ctrl("A") + chr(ord("`") + i) + CR
    return plain, shifted


def sco_ansi():
    plain = plain_keypad()
    plain.update({UP: ESC + "[A", DOWN: ESC + "[B", RIGHT: ESC + "[C", LEFT: ESC + "[D",
                  HOME: ESC + "[H", END: ESC + "[F", PGUP: ESC + "[I", PGDN: ESC + "[G",
                  INSERT: ESC + "[L"})
    letters = "MNOPQRSTUVWXYZabcdefghij"
    shifted = {}
    for i in range(12):
        plain[F1 + i] = ESC + "[" + letters[i]
        shifted[F1 + i] = ESC + "[" + letters[12 + i]
    return plain, shifted


def ibm3151():
    plain = plain_keypad()
    plain.update({UP: ESC + "A", DOWN: ESC + "B", RIGHT: ESC + "C", LEFT: ESC + "D", HOME: ESC + "H"})
    shifted = {}
    for i in range(12):
        plain[F1 + i] = ESC + chr(ord("a") + i) + CR
        shifted[F1 + i] = ESC + "!" + chr(ord("a") + i) + CR
    return plain, shifted


def build_map(planes):
    image = bytearray(MAP_SIZE)
    for plane, slots in enumerate(planes):
        for slot, text in slots.items():
            data = text.encode("latin-1")
            assert 0 < len(data) <= SLOT_SIZE - 1 and 0 not in data, (slot, text)
            start = (plane * SLOTS + slot) * SLOT_SIZE
            image[start:start + len(data)] = data
    return bytes(image)


def maps_by_type():
    empty = ({}, {})
    vt = vt100_family()
    return {1: empty, 2: vt, 3: vt52(), 4: vt, 5: vt, 6: vt, 7: vt, 8: wyse50(), 9: sco_ansi(), 10: ibm3151()}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "res", "telnet.kbd")
    image = bytearray()
    for terminal_type, planes in sorted(maps_by_type().items()):
        one = build_map(planes)
        image += one + one  # user map, then default map
    assert len(image) == 27520
    with open(out, "wb") as f:
        f.write(image)


if __name__ == "__main__":
    main()
