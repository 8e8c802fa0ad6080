#!/usr/bin/python3
"""After `veltrin stamp`, the photo programs people use must file each photo on the day
written: nine readers (which_day.py) are asked, on camera photos, photos whose XMP and
IPTC repeat the dates, and scans.

    photo_programs_show_the_day.py VELTRIN CAMERA_FOLDER [KDE_HARNESS]

Rounds, each on fresh copies of the same photos:
  before   the photos as made: no reader may already show the day to be written, and
           on the photos with an old day everywhere every reader must show that day (so
           that each reader is seen to work before its answers count);
  default  `stamp --date`: every reader shows the day, read from the metadata (a day
           that only comes from the file time does not count);
  time     the same with --time: every reader also shows that time;
  blank    --no-noon, which leaves the time blank: the Exif fields hold the day with a
           blank time, and the readers that cannot read such a date (tracker, KDE,
           Shotwell, gThumb's catalogues) do not take the day from them; its table shows
           where each program files the photo instead.

VELTRIN_ORACLE_KEEP=1 keeps the photos of every round, and names their folder.

Exit status: 0 passed, 1 failed, 77 skipped (exiftool or tracker3 is missing). With
VELTRIN_TRACKER_REQUIRED or VELTRIN_ORACLES_REQUIRED set, as in CI, a missing reader,
KDE's harness among them, fails instead.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

# The source tree is not the test's to write in.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import which_day  # noqa: E402

# The switches every stamp here passes besides the ones a round adds; empty means the
# defaults of a fresh settings file, which is what users get.
# VELTRIN_ORACLE_SWITCHES (words split at spaces) replaces them for one run.
STAMP_SWITCHES = []

DAY = "2007-03-15"
TIME = "14:30:00"

# The old day the made photos carry in every field, with and without a zone.
OLD_DAY = "2004-01-02"
OLD = "2004:01:02 03:04:05"
OLD_ZONED = OLD + "+02:00"
EXIF_OLD = ["-IFD0:ModifyDate=" + OLD, "-ExifIFD:DateTimeOriginal=" + OLD, "-ExifIFD:CreateDate=" + OLD]
XMP_ZONED = ["-XMP-exif:DateTimeOriginal=" + OLD_ZONED, "-XMP-xmp:CreateDate=" + OLD_ZONED,
             "-XMP-xmp:ModifyDate=" + OLD_ZONED, "-XMP-photoshop:DateCreated=" + OLD_ZONED,
             "-XMP-dc:Date=" + OLD_ZONED]
# As programs that keep no zone write them; photoshop:DateCreated often holds the day only.
XMP_LOCAL = ["-XMP-exif:DateTimeOriginal=" + OLD, "-XMP-xmp:CreateDate=" + OLD,
             "-XMP-xmp:ModifyDate=" + OLD, "-XMP-photoshop:DateCreated=2004:01:02"]
IPTC = ["-IPTC:DateCreated=2004:01:02", "-IPTC:TimeCreated=03:04:05+02:00",
        "-IPTC:DigitalCreationDate=2004:01:02", "-IPTC:DigitalCreationTime=03:04:05+02:00"]
# A scanner's file: JFIF, and no metadata but what the case adds.
SCAN = ["-all=", "-JFIF:ResolutionUnit=inches", "-JFIF:XResolution=300", "-JFIF:YResolution=300"]

BASE = "canon-ixus.jpg"

# Photos made from BASE: name, exiftool arguments. Each carries the old day everywhere
# it has a date, so that every reader can be seen to read it before the stamp.
MADE = [
    ("xmp-original.jpg", EXIF_OLD + ["-XMP-exif:DateTimeOriginal=" + OLD_ZONED]),
    ("xmp-dc-date.jpg", EXIF_OLD + ["-XMP-dc:Date=" + OLD_ZONED]),
    ("xmp-all.jpg", EXIF_OLD + XMP_ZONED),
    ("xmp-local.jpg", EXIF_OLD + XMP_LOCAL),
    ("iptc.jpg", EXIF_OLD + IPTC),
    ("xmp-iptc.jpg", EXIF_OLD + XMP_ZONED + IPTC),
    ("scan-xmp-iptc.jpg", SCAN + XMP_ZONED + IPTC),
    ("scan-jfif.jpg", SCAN),
    ("scan-digitized.jpg", SCAN + ["-ExifIFD:CreateDate=" + OLD]),
    ("scan-datetime.jpg", SCAN + ["-IFD0:ModifyDate=" + OLD]),
]
# The made photos with a date in every field they have: every reader reads OLD_DAY.
OLD_EVERYWHERE = ["xmp-original.jpg", "xmp-dc-date.jpg", "xmp-all.jpg", "xmp-local.jpg", "iptc.jpg",
                  "xmp-iptc.jpg"]

# Readers that cannot read a date whose time is blank, and whether they read a date from
# the XMP or IPTC copies, where a day may still come from after --no-noon.
BLANK_BLIND = {"tracker3": True, "KDE-kfm": False, "Shotwell": True, "gThumb": True}
BLANK_EXIF = re.compile(r"^%s +: *: *$" % DAY.replace("-", ":"))


def required():
    return bool(os.environ.get("VELTRIN_TRACKER_REQUIRED") or os.environ.get("VELTRIN_ORACLES_REQUIRED"))


def exiftool_write(jobs):
    """Runs each (arguments, file) job, in order, in one exiftool process."""
    args = []
    for i, (job_args, path) in enumerate(jobs):
        if i:
            args.append("-execute")
        args += ["-q", "-q", "-m", "-overwrite_original"] + job_args + [path]
    with tempfile.NamedTemporaryFile("w", suffix=".args", encoding="utf-8") as argfile:
        argfile.write("\n".join(args) + "\n")
        argfile.flush()
        subprocess.run(["exiftool", "-@", argfile.name], check=True)


def make_photos(camera, folder):
    os.makedirs(folder)
    names = sorted(n for n in os.listdir(camera) if n.endswith(".jpg"))
    for name in names:
        shutil.copyfile(os.path.join(camera, name), os.path.join(folder, name))
    jobs = []
    for name, args in MADE:
        shutil.copyfile(os.path.join(camera, BASE), os.path.join(folder, name))
        jobs.append((args, os.path.join(folder, name)))
    exiftool_write(jobs)
    return names + [name for name, _ in MADE]


def stamp(veltrin, folder, names, switches):
    paths = [os.path.join(folder, n) for n in names]
    p = subprocess.run([veltrin, "stamp", "--date", DAY] + switches + paths,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if p.returncode != 0:
        return ["veltrin stamp %s exited with %d:\n%s" % (" ".join(switches), p.returncode, p.stdout)]
    return []


def from_metadata(answer, day=DAY):
    return answer.when is not None and answer.when.strftime("%Y-%m-%d") == day


def copies_hold(raw, day):
    """Whether an XMP or IPTC date of the file holds the day."""
    return any(k.startswith(("Xmp.", "Iptc.")) and v[:10].replace(":", "-") == day
               for k, v in raw.exiv2.items())


IPTC_TIME_OF = {"Iptc.Application2.DateCreated": "Iptc.Application2.TimeCreated",
                "Iptc.Application2.DigitizationDate": "Iptc.Application2.DigitizationTime"}


def shown(raw, answer):
    """The reader's answer, and the fields of the file that hold the date and time it
    shows, where the reader does not name its field itself (tracker, exiftool)."""
    text = answer.text()
    if answer.when is None or answer.source in raw.exiv2:
        return text
    wanted = answer.when.strftime("%Y-%m-%d %H:%M:%S")
    holding = []
    for key, value in raw.exiv2.items():
        if key in IPTC_TIME_OF:
            value = value + " " + raw.exiv2.get(IPTC_TIME_OF[key], "")
        normal = value[:10].replace(":", "-") + " " + value[11:19]
        if normal == wanted:
            holding.append(key)
    return text + ("  (held by %s)" % ", ".join(sorted(holding)) if holding else "")


def check_before(raw, name, found):
    problems = []
    for reader, answer in found:
        if from_metadata(answer):
            problems.append("%s already shows %s before the stamp: %s" % (reader, DAY, shown(raw, answer)))
        if name in OLD_EVERYWHERE and not from_metadata(answer, OLD_DAY):
            problems.append("%s does not read the fixture's day %s: %s" % (reader, OLD_DAY, shown(raw, answer)))
    return problems


def check_default(raw, name, found):
    return ["%s: %s" % (reader, shown(raw, answer)) for reader, answer in found if not from_metadata(answer)]


def check_time(raw, name, found):
    return ["%s: %s" % (reader, shown(raw, answer)) for reader, answer in found
            if not from_metadata(answer) or answer.when.strftime("%H:%M:%S") != TIME]


def check_blank(raw, name, found):
    problems = []
    blank = [k for k, v in raw.exiv2.items() if k.startswith("Exif.") and BLANK_EXIF.match(v)]
    if "Exif.Photo.DateTimeOriginal" not in blank:
        problems.append("DateTimeOriginal does not hold %s with a blank time: %r"
                        % (DAY, raw.exiv2.get("Exif.Photo.DateTimeOriginal")))
    for reader, answer in found:
        if reader not in BLANK_BLIND or not from_metadata(answer):
            continue
        if not (BLANK_BLIND[reader] and copies_hold(raw, DAY)):
            problems.append("%s shows %s from the Exif dates, which --no-noon leaves without a time: %s"
                            % (reader, DAY, shown(raw, answer)))
    return problems


def warnings(folder, names):
    """exiftool's warnings for each photo, its check of the standard (-validate) among them."""
    p = subprocess.run(["exiftool", "-a", "-s", "-validate", "-warning"] + [os.path.join(folder, n) for n in names],
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    found, current = {}, None
    for line in p.stdout.splitlines():
        if line.startswith("======== "):
            current = os.path.basename(line[9:])
            found[current] = set()
        elif current and line.startswith("Warning"):
            found[current].add(line.split(":", 1)[1].strip())
    if len(names) == 1:  # exiftool names no file when given one
        found = {names[0]: {l.split(":", 1)[1].strip() for l in p.stdout.splitlines() if l.startswith("Warning")}}
    return found


def new_warnings(before, folder, names):
    after = warnings(folder, names)
    return ["%s: exiftool -validate warns anew: %s" % (n, w)
            for n in names for w in sorted(after.get(n, set()) - before.get(n, set()))]


def cell(answer, with_time):
    if answer.when is not None:
        text = answer.when.strftime("%Y-%m-%d %H:%M:%S" if with_time else "%Y-%m-%d")
    else:
        text = answer.cell()
    return text + (" +" if from_metadata(answer) else " -")


def table(rows, readers, with_time):
    header = ["file"] + [n for n, _ in readers]
    body = [[name] + [cell(a, with_time) for _, a in found] for name, found in rows]
    widths = [max(len(r[i]) for r in [header] + body) for i in range(len(header))]
    return "\n".join("  ".join(c.ljust(w) for c, w in zip(r, widths)).rstrip() for r in [header] + body)


def run_round(title, folder, names, readers, check, with_time=False):
    paths = [os.path.join(folder, n) for n in names]
    names_of = {n for n, _ in readers}
    raws = which_day.read_files(paths, tracker="tracker3" in names_of, kde="KDE-kfm" in names_of)
    rows, problems = [], []
    for name, raw in zip(names, raws):
        found = which_day.answers(raw, readers)
        rows.append((name, found))
        problems += ["%s: %s" % (name, p) for p in check(raw, name, found)]
    print("== %s (%s: shows %s from the file's metadata)" % (title, "+", DAY))
    print(table(rows, readers, with_time))
    if problems:
        print("-- %d failed:" % len(problems))
        for p in problems:
            print("   " + p)
    print()
    return problems


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    veltrin, camera = os.path.abspath(argv[0]), argv[1]
    harness = argv[2] if len(argv) > 2 and argv[2] else ""

    missing = [t for t in ("exiftool", "tracker3", "dbus-run-session") if not shutil.which(t)]
    if missing:
        message = ("not installed: %s (apt-get install libimage-exiftool-perl tracker tracker-extract dbus-daemon)"
                   % " ".join(missing))
        if required():
            print("FAILED: " + message)
            return 1
        print("SKIPPED: " + message)
        return 77
    if harness and os.access(harness, os.X_OK):
        which_day.KFM_HARNESS = harness
    else:
        which_day.KFM_HARNESS = ""
        message = ("KDE's reader is not built (apt-get install libkf5filemetadata-dev qtbase5-dev "
                   "libkf5filemetadata-bin, then configure the build again)")
        if required():
            print("FAILED: " + message)
            return 1
        print("KDE left out: " + message)
    readers = which_day.available_readers()

    switches = os.environ.get("VELTRIN_ORACLE_SWITCHES")
    switches = switches.split() if switches is not None else STAMP_SWITCHES
    print("stamp switches: %s" % (" ".join(switches) or "(the defaults)"))

    top = tempfile.mkdtemp(prefix="veltrin-oracle.")
    try:
        # A fresh settings file holds the defaults; tracker keeps its cache here too.
        os.environ["XDG_CONFIG_HOME"] = os.path.join(top, "config")
        os.environ["XDG_CACHE_HOME"] = os.path.join(top, "cache")
        made = os.path.join(top, "made")
        names = make_photos(camera, made)
        problems = run_round("before", made, names, readers, check_before)
        warned = warnings(made, names)

        for title, extra, check, with_time in (
                ("default", [], check_default, False),
                ("time %s" % TIME, ["--time", TIME], check_time, True),
                ("blank time (--no-noon)", ["--no-noon"], check_blank, True)):
            folder = os.path.join(top, title.split()[0])
            shutil.copytree(made, folder)
            failed = stamp(veltrin, folder, names, switches + extra)
            if failed:
                problems += failed
                print("\n".join(failed))
                continue
            problems += run_round(title, folder, names, readers, check, with_time)
            # What the stamp wrote passes exiftool's check of the standard as the photo
            # did before; a blank time is one exiftool warns of, as the help page says.
            if check is not check_blank:
                validated = new_warnings(warned, folder, names)
                print("\n".join(validated) if validated else "-- exiftool -validate: nothing new")
                problems += validated
    finally:
        if os.environ.get("VELTRIN_ORACLE_KEEP"):
            print("photos kept in %s" % top)
        else:
            shutil.rmtree(top, ignore_errors=True)

    if problems:
        print("FAILED: %d checks; the tables above show each reader's day (+ read from the metadata)"
              % len(problems))
        return 1
    print("every photo program shows %s after the stamp" % DAY)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
