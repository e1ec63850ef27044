#!/usr/bin/env python3
"""Writes an example board for Vossik, deterministically from a seed: the
host's user file (bbs/mwork/users.dat) with realistic names, levels and
counters, its display directory, and Vossik's members.cfg (line 1 naming the
board's directory), ratios.cfg and exclude.txt.

    make_board.py DIR [--users N] [--seed S] [--capitals] [--relative]

With --capitals the board's files are in capitals (MWORK/USERS.DAT, DISPLAY),
as a board kept under DOSBox has them. With --relative members.cfg names the
board's directory as "bbs", relative to DIR, so that the board can be copied
or shipped anywhere; its empty display directory then holds a file ".keep",
so that version control keeps the directory. Also usable as a module: the record
packers below are what the end-to-end tests build their boards with."""

import argparse
import os
import random
import struct

HOST_RECORD_SIZE = 256
MEMBER_RECORD_SIZE = 139

FIRST_NAMES = [
    "James", "Mary", "Robert", "Patricia", "John", "Jennifer", "Michael", "Linda", "David", "Elizabeth",
    "William", "Barbara", "Richard", "Susan", "Joseph", "Jessica", "Thomas", "Sarah", "Charles", "Karen",
    "Daniel", "Nancy", "Matthew", "Lisa", "Anthony", "Betty", "Mark", "Margaret", "Donald", "Sandra",
    "Steven", "Ashley", "Paul", "Kimberly", "Andrew", "Emily", "Joshua", "Donna", "Kenneth", "Michelle",
]
LAST_NAMES = [
    "Smith", "Johnson", "Williams", "Brown", "Jones", "Garcia", "Miller", "Davis", "Rodriguez", "Martinez",
    "Hernandez", "Lopez", "Gonzalez", "Wilson", "Anderson", "Thomas", "Taylor", "Moore", "Jackson", "Martin",
    "Lee", "Perez", "Thompson", "White", "Harris", "Sanchez", "Clark", "Ramirez", "Lewis", "Robinson",
    "Walker", "Young", "Allen", "King", "Wright", "Scott", "Torres", "Nguyen", "Hill", "Flores",
]
CITIES = [
    "Springfield, IL", "Portland, OR", "Austin, TX", "Columbus, OH", "Madison, WI", "Dayton, OH",
    "Tucson, AZ", "Albany, NY", "Boise, ID", "Raleigh, NC", "Fresno, CA", "Omaha, NE",
]
LEVELS = [10, 10, 10, 20, 20, 30, 50, 5, 100]


def host_record(name, level, calls=0, files_up=0, files_down=0, kb_up=0, kb_down=0, messages=0,
                city="", phone="", filler=b""):
    """One 256-byte host user record; bytes the program does not interpret
    come from `filler` (repeated) or are zero."""
    record = bytearray(HOST_RECORD_SIZE)
    if filler:
        for i in range(HOST_RECORD_SIZE):
            record[i] = filler[i % len(filler)]

    def text(offset, width, value):
        data = value.encode("cp437") if isinstance(value, str) else value
        data = data[:width]
        record[offset:offset + width] = data + b"\0" * (width - len(data))

    text(0, 31, name)
    text(47, 31, city)
    text(78, 13, phone)
    struct.pack_into("<hh", record, 133, level, calls)
    struct.pack_into("<iiiii", record, 165, files_up, files_down, kb_up, kb_down, messages)
    return bytes(record)


def unpack_host(record):
    """The fields of a host user record as a dict."""
    def text(offset, width):
        return record[offset:offset + width].split(b"\0", 1)[0].decode("cp437")
    level, calls = struct.unpack_from("<hh", record, 133)
    files_up, files_down, kb_up, kb_down, messages = struct.unpack_from("<iiiii", record, 165)
    return dict(name=text(0, 31), city=text(47, 31), phone=text(78, 13), level=level, calls=calls,
                files_up=files_up, files_down=files_down, kb_up=kb_up, kb_down=kb_down, messages=messages)


def member_record(user_number, name, days_left, security=20, drop_to=10, member_since="TUESDAY 12-22-2026",
                  phone="", city="", delete_mark=0, counters=(0, 0, 0, 0, 0, 0)):
    """One 139-byte roster record. counters: files down, files up, kb down,
    kb up, messages, calls."""
    record = bytearray(MEMBER_RECORD_SIZE)

    def text(offset, capacity, value):
        data = value.encode("cp437")[:capacity]
        record[offset] = len(data)
        record[offset + 1:offset + 1 + len(data)] = data

    struct.pack_into("<hhh", record, 0, user_number, security, drop_to)
    text(6, 30, name)
    text(37, 20, member_since)
    struct.pack_into("<h", record, 58, days_left)
    text(60, 13, phone)
    text(74, 31, city)
    record[106] = delete_mark
    struct.pack_into("<iiiiih", record, 107, *counters)
    return bytes(record)


def unpack_member(record):
    def text(offset, capacity):
        return record[offset + 1:offset + 1 + min(record[offset], capacity)].decode("cp437")
    user_number, security, drop_to = struct.unpack_from("<hhh", record, 0)
    (days_left,) = struct.unpack_from("<h", record, 58)
    counters = struct.unpack_from("<iiiiih", record, 107)
    return dict(user_number=user_number, security=security, drop_to=drop_to, name=text(6, 30),
                member_since=text(37, 20), days_left=days_left, phone=text(60, 13), city=text(74, 31),
                delete_mark=record[106], counters=counters)


def records(data, size):
    return [data[i:i + size] for i in range(0, len(data), size)]


MEMBERS_CFG = """{bbs}
Vossik site configuration: line 1 is the board's directory.
Lines 4 and 5 are the warning days; 6 and 7 the levels /1 takes in.
{first}
{second}
Low: 10
High:50
Sec: 20
Days:30
Drop:10
Sec: 30
Days:90
Drop:20
Sec: 50
Days:365
Drop:0
"""

# The ratio check's range (levels 5 to 18, ceiling 19) holds no membership
# level: a member whose level the check changed would leave the roster.
RATIOS_CFG = """Low: 5
High:19
Mode:B
RCPM:10
LCPM:30
RFR: 5
LFR: 20
Adj: 2
Kind:FILES
VERIFY
"""


def crlf(text):
    return text.replace("\n", "\r\n").encode("cp437")


def make_users(count, seed):
    rng = random.Random(seed)
    users = []
    seen = set()
    for index in range(count):
        if index == 0:
            name, level = "Sysop", 100
        else:
            while True:
                name = "%s %s" % (rng.choice(FIRST_NAMES), rng.choice(LAST_NAMES))
                if count > 1500:
                    name += " %d" % index
                if name not in seen:
                    break
            level = rng.choice(LEVELS)
        seen.add(name)
        calls = rng.randint(0, 400)
        files_up = rng.randint(0, 60)
        files_down = rng.randint(0, 400)
        filler = bytes(rng.randint(1, 255) for _ in range(16))
        users.append(host_record(
            name, level, calls=calls, files_up=files_up, files_down=files_down,
            kb_up=files_up * rng.randint(20, 900), kb_down=files_down * rng.randint(20, 900),
            messages=rng.randint(0, 40), city=rng.choice(CITIES),
            phone="%03d-%03d-%04d" % (rng.randint(200, 999), rng.randint(200, 999), rng.randint(0, 9999)),
            filler=filler))
    return users


def write_board(directory, users=40, seed=1, capitals=False, first_warning=7, second_warning=2,
                relative=False):
    directory = os.path.abspath(directory)
    bbs = os.path.join(directory, "BBS" if capitals else "bbs")
    mwork = os.path.join(bbs, "MWORK" if capitals else "mwork")
    display = os.path.join(bbs, "DISPLAY" if capitals else "display")
    os.makedirs(mwork, exist_ok=True)
    os.makedirs(display, exist_ok=True)
    host = make_users(users, seed)
    with open(os.path.join(mwork, "USERS.DAT" if capitals else "users.dat"), "wb") as f:
        f.write(b"".join(host))
    if relative:
        # Names are matched ignoring case, so "bbs" also finds BBS.
        open(os.path.join(display, ".keep"), "wb").close()
    with open(os.path.join(directory, "members.cfg"), "wb") as f:
        f.write(crlf(MEMBERS_CFG.format(bbs="bbs" if relative else bbs, first=first_warning,
                                        second=second_warning)))
    with open(os.path.join(directory, "ratios.cfg"), "wb") as f:
        f.write(crlf(RATIOS_CFG))
    with open(os.path.join(directory, "exclude.txt"), "wb") as f:
        f.write(crlf("SYSOP\nGuest\n"))
    return bbs


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("directory")
    parser.add_argument("--users", type=int, default=40)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--capitals", action="store_true")
    parser.add_argument("--relative", action="store_true",
                        help='members.cfg names the board\'s directory as "bbs", relative to DIR')
    args = parser.parse_args()
    write_board(args.directory, args.users, args.seed, args.capitals, relative=args.relative)


if __name__ == "__main__":
    main()
