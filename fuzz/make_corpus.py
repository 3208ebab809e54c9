#!/usr/bin/env python3
"""Writes the seed corpus: a few configurations and category files, valid and broken."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(kind, name, data):
    os.makedirs(os.path.join(HERE, "corpus", kind), exist_ok=True)
    with open(os.path.join(HERE, "corpus", kind, name), "wb") as f:
        f.write(data)


def old_record(status, text=b""):
    return struct.pack("<h", status) + text.ljust(592, b" ")


def new_record(status, date_code, text=b""):
    return struct.pack("<hd", status, date_code) + text.ljust(592, b" ")


HEAD = b"C:\\PCB\\GRTBOOK\r\nSample BBS  \r\n3\r\n4\r\n5\r\nSince 12-24-93\r\n7\r\n8\r\n9\r\n"
write("config", "three_categories", HEAD + b"Birthday\r\n  Holidays  \r\nThank You\r\n")
write("config", "eight_lines", b"1\n2\n3\n4\n5\n6\n7\n8\n")
write("config", "list_ends_at_blank_line", HEAD + b"One\r\n   \r\nNever read\r\n")
write("config", "thirty_one_names", HEAD + b"".join(b"Cat %d\n" % i for i in range(31)))
write("config", "control_bytes", HEAD.replace(b"\r\n", b"\n") + b"\tTab\x1b[2J\xe9\n")

write("category", "two_active_among_inactive",
      old_record(2) + old_record(1, b"a") + old_record(0, b"x") + old_record(1, b"b")
      + old_record(1, b"never read"))
write("category", "header_only", old_record(0))
write("category", "converted", new_record(1, 0) + new_record(1, 900310140509.0, b"c"))
write("category", "negative_count", old_record(-1) + old_record(1))
write("category", "too_few_active", old_record(3) + old_record(1) + old_record(2))
write("category", "not_whole_records", old_record(1) + old_record(1)[:100])

# The way back: a converted file, one door 1.4 changed, and files that must be refused.
CONVERTED = new_record(2, 0) + new_record(1, 900310140509.0, b"a") + new_record(1, 900310140510.0, b"b")
write("downgrade", "converted", CONVERTED)
write("downgrade", "door_deleted_a_card",
      new_record(2, 0) + new_record(1, 900310140509.0, b"a") + new_record(0, 900310140510.0, b"x")
      + new_record(1, 900310140511.0, b"c") + new_record(1, 900310140512.0, b"behind"))
write("downgrade", "torn_old_file", old_record(2) + old_record(1, b"a") + old_record(1, b"b") + b"x" * 24)
write("downgrade", "count_beyond_cards", new_record(3, 0) + new_record(1, 900310140509.0, b"a"))
write("downgrade", "leap_second", new_record(1, 0) + new_record(1, 161231235960.0, b"a"))

# The comparison: two bytes give OLD's length, then OLD, then NEW.
def pair(old, new):
    return struct.pack("<H", len(old)) + old + new


OLD = old_record(2) + old_record(1, b"a") + old_record(0, b"x") + old_record(1, b"b")
write("compare", "conversion", pair(OLD, new_record(2, 0) + new_record(1, 900310140509.0, b"a")
                                    + new_record(1, 900310140510.0, b"b")))
write("compare", "downgrade", pair(CONVERTED, old_record(2) + old_record(1, b"a") + old_record(1, b"b")))
write("compare", "copy", pair(CONVERTED, CONVERTED))
