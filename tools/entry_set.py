#!/usr/bin/env python3
"""Sets fields of a Telnetbook entry file (.tel, 2442 bytes) in place, for trying things out by hand.

    tools/entry_set.py DATA_FOLDER NAME field=value [field=value ...]

Creates the entry from the folder's Default.tel when it does not exist yet (run orvanta or
orvanta-cli once first so that Default.tel is there). Numbers are decimal; text fields take text.
Example: tools/entry_set.py ~/.local/share/Quorix/Orvanta 127_0_0_ terminal_type=2 resize_mode=1
"""
import glob
import os
import struct
import sys

SIZE = 2442
# name: (offset, struct format or text length)
FIELDS = {
    "host_address": (0, 88), "entry_name": (88, 64), "transfer_protocol": (166, "<h"),
    "capture_enabled": (184, "<h"), "terminal_type": (190, "<h"), "cr_to_crlf_inbound": (194, "<h"),
    "cr_to_crlf_outbound": (196, "<h"), "local_echo": (198, "<h"), "download_dir": (202, 1028),
    "capture_dir": (1230, 1028), "use_firewall": (2258, "<i"), "rlogin_user": (2262, 32),
    "login_protocol": (2294, "<i"), "strip_high_bit": (2298, "<i"), "default_colors": (2378, "<h"),
    "background_color": (2380, "<I"), "text_color": (2384, "<I"), "wide_columns": (2390, "<h"),
    "autowrap": (2392, "<h"), "backspace_is_delete": (2402, "<h"), "telnet_binary": (2408, "<h"),
    "terminal_id": (2410, 16), "port": (2426, "<i"), "display_controls": (2430, "<h"),
    "keypad_application": (2432, "<h"), "term_height": (2434, "<h"), "resize_mode": (2436, "<h"),
    "scroll_lock": (2438, "<i"),
}


def find(folder, name):
    for path in glob.glob(os.path.join(folder, "*")):
        base = os.path.basename(path)
        if base.lower() == (name + ".tel").lower() and os.path.getsize(path) == SIZE:
            return path
    return None


def main(argv):
    if len(argv) < 4:
        sys.exit(__doc__)
    folder, name, assignments = argv[1], argv[2], argv[3:]
    path = find(folder, name)
    if path is None:
        default = find(folder, "Default")
        if default is None:
            sys.exit(f"no Default.tel in {folder}: start orvanta or orvanta-cli once first")
        record = bytearray(open(default, "rb").read())
        struct.pack_into("64s", record, 88, name.encode()[:63])
        path = os.path.join(folder, name + ".TEL")
    else:
        record = bytearray(open(path, "rb").read())
    for assignment in assignments:
        field, _, value = assignment.partition("=")
        if field not in FIELDS:
            sys.exit(f"unknown field {field}; known: {', '.join(sorted(FIELDS))}")
        offset, kind = FIELDS[field]
        if isinstance(kind, int):
            encoded = value.encode("latin-1")[: kind - 1]
            record[offset:offset + kind] = encoded + bytes(kind - len(encoded))
        else:
            struct.pack_into(kind, record, offset, int(value, 0))
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(record)
    os.replace(tmp, path)
    print(path)


if __name__ == "__main__":
    main(sys.argv)
