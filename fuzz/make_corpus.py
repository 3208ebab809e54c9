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
