#!/usr/bin/python3
"""A parse of Astrolog chart streams of its own, against `skyl read`.

Usage: listing_reference.py SKYL WORKDIR STREAM...

Reads each stream (listings one after another, each opened by a line that
holds "chart for") straight from the listing text: the name, the 19 planets
and points, the birth line, the house system and cusps, the node, Ascendant
and Midheaven, each point's house and sector. From that it writes out the
datafile records that `skyl read --full` and `skyl read` must give, and
checks them against the program's, byte for byte:

- `read --full STREAM` on 1, 2 and 16 threads, its warnings included;
- `read STREAM`: the same records without their + lines;
- `read --full` of the stream cut into one file per listing, read at once.

Prints what differs and exits 1, or prints a summary and exits 0.
"""

import difflib
import os
import re
import subprocess
import sys

# The listing's labels of the 19 planets and points, in the datafile's order,
# with the names that the datafile gives them.
PLANETS = [
    (b'Sun :', b'Sun'), (b'Moon:', b'Moon'), (b'Merc:', b'Mercury'), (b'Venu:', b'Venus'),
    (b'Mars:', b'Mars'), (b'Jupi:', b'Jupiter'), (b'Satu:', b'Saturn'), (b'Uran:', b'Uranus'),
    (b'Nept:', b'Neptune'), (b'Plut:', b'Pluto'), (b'Cupi:', b'Cupido'), (b'Hade:', b'Hades'),
    (b'Zeus:', b'Zeus'), (b'Kron:', b'Kronos'), (b'Apol:', b'Apollon'), (b'Adme:', b'Admetos'),
    (b'Vulk:', b'Vulkanus'), (b'Pros:', b'Proserpina'), (b'Pose:', b'Poseido'),
]
# The North Node, the Ascendant and the Midheaven follow them.
ANGLES = [b'Nort:', b'Asce:', b'Midh:']
POINTS = [label for label, _ in PLANETS] + ANGLES
SIGNS = [b'Ari', b'Tau', b'Gem', b'Can', b'Leo', b'Vir', b'Lib', b'Sco', b'Sag', b'Cap', b'Aqu',
         b'Pis']
MONTHS = [b'Jan', b'Feb', b'Mar', b'Apr', b'May', b'Jun', b'Jul', b'Aug', b'Sep', b'Oct', b'Nov',
          b'Dec']
# What an older datafile reader looks for in a line; the texts of the + lines
# never hold one, in any case.
READER_WORDS = [b'name', b'end'] + [name.lower() for _, name in PLANETS] + \
    [sign.lower() for sign in SIGNS]
NAME_MAX = 51
PIECE = 99  # a chart line is read in pieces of this many bytes, line feed included

BIRTH = re.compile(rb'^\w{3} (\w{3}) +(\d+), (-?\d+) +(\d+):(\d\d)(am|pm) \((ST|DT) Zone ([^)]+)\) '
                   rb'(.*?) +(\d+):(\d\d)([EW]) +(\d+):(\d\d)([NS])$')
SYSTEM = re.compile(rb'^Body +Locat\..* Veloc\. +(.+) Houses$')
HOUSE = re.compile(rb'\[ ?(\d+)(?:st|nd|rd|th) house\]')
CUSP = re.compile(rb'House cusp +(\d+): +(\d+)(\w{3})(\d\d)$')
SECTOR = re.compile(rb'^.{5} Sec +(\d+) [+-] ')


def escape(text, spaces_too):
    """A text of a + line: the backslash, control bytes, a space where asked,
    and the first letter of each reader word in it as \\ooo."""
    out = bytearray()
    for i, byte in enumerate(text):
        starts_word = any(text[i:i + len(word)].lower() == word for word in READER_WORDS)
        if byte == 0x5C or byte < 0x20 or byte == 0x7F or (spaces_too and byte == 0x20) or \
                starts_word:
            out += b'\\%03o' % byte
        else:
            out.append(byte)
    return bytes(out)


def cut_name(name):
    """The name as kept, and whether it was cut: 51 bytes at most, and no
    UTF-8 character left in part."""
    if len(name) <= NAME_MAX:
        return name, False
    end = NAME_MAX
    while end > 0 and name[end] & 0xC0 == 0x80:
        end -= 1
    return name[:end], True


def position(line):
    """(longitude in minutes of arc, degree, sign number, minute, retrograde)
    of a point line's columns 6 to 14."""
    degree, sign, minute = int(line[6:8]), SIGNS.index(line[8:11]) + 1, int(line[11:13])
    return ((sign - 1) * 30 + degree) * 60 + minute, degree, sign, minute, line[14:15] == b'R'


def longitude(arc_minutes):
    return b'%d:%02d' % (arc_minutes // 60, arc_minutes % 60)


def arc(degrees, minutes, side, positive_side):
    """A place's longitude or latitude: a zero angle has no side but the
    positive one."""
    if int(degrees) == 0 and int(minutes) == 0:
        side = positive_side
    return b'%d:%s%s' % (int(degrees), minutes, side)


def parse_listing(lines):
    """The person of a listing: a dict of what it prints."""
    name, was_cut = cut_name(lines[0].split(b'chart for', 1)[1][1:])
    person = {'name': name, 'cut': was_cut, 'points': {}, 'houses': {}, 'sectors': {},
              'cusps': {}, 'system': None, 'birth': None}
    birth = BIRTH.match(lines[1]) if len(lines) > 1 else None
    if birth:
        (month, day, year, hour, minute, half, kind, zone, place, lon_d, lon_m, lon_side,
         lat_d, lat_m, lat_side) = birth.groups()
        hour = int(hour) % 12 + (12 if half == b'pm' else 0)
        year = int(year)
        date = b'%s%04d-%02d-%02d' % (b'-' if year < 0 else b'', abs(year),
                                     MONTHS.index(month) + 1, int(day))
        if zone == b'LMT':
            zone_text = b'LMT'
        else:
            zone_match = re.fullmatch(rb'(\d+)(?::(\d\d))?([EW])', zone)
            assert zone_match, zone
            zone_hours, zone_minutes, zone_side = zone_match.groups()
            size = int(zone_hours) * 60 + int(zone_minutes or 0)
            zone_text = b'%s%02d:%02d' % (b'-' if zone_side == b'W' and size else b'+',
                                          size // 60, size % 60)
        fields = [date, b'%02d:%s' % (hour, minute), kind, zone_text,
                  arc(lon_d, lon_m, lon_side, b'E'), arc(lat_d, lat_m, lat_side, b'N')]
        if place:
            fields.append(escape(place, False))
        person['birth'] = b' '.join(fields)
    system = SYSTEM.match(lines[2]) if len(lines) > 2 else None
    if system:
        person['system'] = system.group(1).strip()
    in_sectors = False
    for line in lines[3:]:
        if line.startswith(b'Body  Sector'):
            in_sectors = True
            continue
        label = line[:5]
        if in_sectors:
            sector = SECTOR.match(line)
            if sector and label in POINTS:
                person['sectors'][label] = int(sector.group(1))
            continue
        cusp = CUSP.search(line)
        if cusp:
            number, degree, sign, minute = cusp.groups()
            person['cusps'][int(number)] = \
                ((SIGNS.index(sign) * 30 + int(degree)) * 60) + int(minute)
        if label in POINTS and line[5:6] == b' ':
            person['points'][label] = position(line)
            house = HOUSE.search(line)
            if house:
                person['houses'][label] = int(house.group(1))
    return person


def records(person):
    """The records of `read` and of `read --full` for a person."""
    plain = b'\nName=' + person['name'] + b'\n'
    for label, name in PLANETS:
        if label in person['points']:
            _, degree, sign, minute, retrograde = person['points'][label]
            plain += b'%s=%2d%s%2d %s\n' % (name, degree, SIGNS[sign - 1], minute,
                                            b'R' if retrograde else b'')
    details = b''
    if person['birth']:
        details += b'+birth ' + person['birth'] + b'\n'
    system = person['system']
    if system or person['cusps']:
        system_text = b'-' if system is None else (b'\\055' if system == b'-' else
                                                   escape(system, True))
        cusps = [longitude(person['cusps'][n]) if n in person['cusps'] else b'-'
                 for n in range(1, 13)]
        details += b'+cusps ' + b' '.join([system_text] + cusps) + b'\n'
    angles = []
    for label in ANGLES:
        if label in person['points']:
            arc_minutes, _, _, _, retrograde = person['points'][label]
            angles.append(longitude(arc_minutes) + (b'R' if retrograde and label == b'Nort:'
                                                    else b''))
        else:
            angles.append(b'-')
    if any(angle != b'-' for angle in angles):
        details += b'+points ' + b' '.join(angles) + b'\n'
    for word, values in ((b'houses', person['houses']), (b'sectors', person['sectors'])):
        if values:
            details += b'+' + word + b' ' + b' '.join(
                b'%d' % values[label] if label in values else b'-' for label in POINTS) + b'\n'
    return plain + b'End\n\n', plain + details + b'End\n\n'


def split_listings(data):
    """The listings of a stream as lists of lines (no line feeds), each with
    the number of its first line as a reader in pieces counts them."""
    listings = []
    number = 1
    for line in data.split(b'\n')[:-1] if data.endswith(b'\n') else data.split(b'\n'):
        if b'chart for' in line or not listings:
            listings.append((number, []))
        listings[-1][1].append(line)
        number += len(line) // PIECE + 1
    return listings


def record_texts(datafile):
    """A datafile's records, each as its text."""
    parts = datafile.split(b'\nName=')
    return [parts[0]] + [b'\nName=' + part for part in parts[1:]]


def differences(label, expected, got):
    if expected == got:
        return []
    want, have = record_texts(expected), record_texts(got)
    lines = ['%s: the datafile differs (%d records expected, %d written)'
             % (label, len(want) - 1, len(have) - 1)]
    for index, (a, b) in enumerate(zip(want, have)):
        if a != b:
            lines.append('  first in record %d:' % index)
            lines += ['    ' + line for line in difflib.unified_diff(
                a.decode('utf-8', 'replace').split('\n'), b.decode('utf-8', 'replace').split('\n'),
                'expected', 'skyl', lineterm='')]
            break
    return lines


def run_read(skyl, cwd, args, threads=None):
    env = dict(os.environ)
    if threads:
        env['SKYL_THREADS'] = str(threads)
    run = subprocess.run([skyl, 'read'] + args, cwd=cwd, env=env, capture_output=True, check=False)
    return run.returncode, run.stdout, run.stderr


def check_stream(skyl, work, stream, index):
    """Every difference of skyl's records from the parse, as lines of text,
    and the number of listings."""
    with open(stream, 'rb') as f:
        data = f.read()
    listings = split_listings(data)
    people = [parse_listing(lines) for _, lines in listings]
    plain = b''.join(records(person)[0] for person in people)
    full = b''.join(records(person)[1] for person in people)
    warnings = [b'warning: long name cut (line %d)' % number
                for (number, _), person in zip(listings, people) if person['cut']]
    problems = []
    if not full.count(b'\n+'):
        problems.append('%s: the parse found no details' % stream)
    here = os.path.join(work, str(index))
    os.makedirs(os.path.join(here, 'alone'))

    def read(args, datafile, expected, threads=None, expected_warnings=None):
        status, out, err = run_read(skyl, here, args + [datafile], threads)
        label = '%s: read %s%s' % (os.path.basename(stream), ' '.join(args),
                                   ' with SKYL_THREADS=%d' % threads if threads else '')
        if status != 0 or err:
            problems.append('%s: exit status %d, standard error %r' % (label, status, err))
        got_warnings = [line for line in out.split(b'\n') if line.startswith(b'warning:')]
        if expected_warnings is not None and got_warnings != expected_warnings:
            problems.append('%s: warnings %r, expected %r'
                            % (label, got_warnings, expected_warnings))
        with open(os.path.join(here, datafile), 'rb') as f:
            problems.extend(differences(label, expected, f.read()))

    for threads in (1, 2, 16):
        read(['--full', stream], 'full-%d.dat' % threads, full, threads, warnings)
    read([stream], 'plain.dat', plain, expected_warnings=warnings)
    for number, (_, lines) in enumerate(listings):
        with open(os.path.join(here, 'alone', '%04d.txt' % number), 'wb') as f:
            f.write(b''.join(line + b'\n' for line in lines))
    # Each alone counts its lines from 1.
    read(['--full', 'alone/*.txt'], 'alone.dat', full)
    return problems, len(people)


def main(argv):
    if len(argv) < 4:
        print(__doc__.strip().split('\n')[2], file=sys.stderr)
        return 2
    skyl, work, streams = os.path.abspath(argv[1]), argv[2], [os.path.abspath(s) for s in argv[3:]]
    problems = []
    total = 0
    for index, stream in enumerate(streams):
        found, count = check_stream(skyl, work, stream, index)
        problems += found
        total += count
    if problems:
        print('\n'.join(problems))
        return 1
    print('%d listings in %d streams read as parsed' % (total, len(streams)))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
