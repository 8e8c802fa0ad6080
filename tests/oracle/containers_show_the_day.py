#!/usr/bin/python3
"""After `veltrin stamp`, the photo programs must file every kind of photo and video on
the day written, as they do for JPEG: PNG, WebP, TIFF, HEIC and MP4/MOV files are made
here with the usual tools (ImageMagick, cwebp, heif-enc, ffmpeg), given an old date in
every field exiftool writes for them, and stamped.

    containers_show_the_day.py VELTRIN [KDE_HARNESS]

Each reader (which_day.py) that files a file on its old day before the stamp must file
it on the new day, at the new time, after it; a reader that does not read a format
before (tracker has no reader for PNG, most programs none for a video's dates) is shown
in the table and not counted; exiftool itself must read the old day of every picture.
exiftool -validate must warn of nothing new.

Exit status: 0 passed, 1 failed, 77 skipped (a tool is missing). With
VELTRIN_ORACLES_REQUIRED set, as in CI, a missing tool fails instead.
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import which_day  # noqa: E402
import photo_programs_show_the_day as jpeg_round  # noqa: E402

DAY, TIME = "2007-03-15", "14:30:00"
OLD_DAY, OLD = "2004-01-02", "2004:01:02 03:04:05"
PICTURE = ["-IFD0:ModifyDate=" + OLD, "-ExifIFD:DateTimeOriginal=" + OLD, "-ExifIFD:CreateDate=" + OLD,
           "-XMP-xmp:CreateDate=" + OLD + "+02:00"]
VIDEO = ["-QuickTime:CreateDate=" + OLD, "-QuickTime:ModifyDate=" + OLD, "-Keys:CreationDate=" + OLD + "+02:00"]

PICTURES = ["picture.png", "scan.tif", "shared.webp", "phone.heic"]
TOOLS = ["exiftool", "convert", "cwebp", "heif-enc", "ffmpeg"]


def make(folder):
    """The files, each with the old date in every field exiftool writes for its kind."""
    def run(*cmd):
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    png = os.path.join(folder, "picture.png")
    run("convert", "-size", "64x48", "gradient:red-blue", png)
    run("convert", png, "-define", "tiff:endian=msb", os.path.join(folder, "scan.tif"))
    run("cwebp", "-quiet", png, "-o", os.path.join(folder, "shared.webp"))
    run("heif-enc", "-q", "50", png, "-o", os.path.join(folder, "phone.heic"))
    for name, extra in (("phone.mp4", []), ("phone.mov", ["-f", "mov"])):
        run("ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=5", "-t", "1",
            "-c:v", "libx264", *extra, os.path.join(folder, name))
    names = sorted(os.listdir(folder))
    jobs = [(VIDEO if n.endswith((".mp4", ".mov")) else PICTURE, os.path.join(folder, n)) for n in names]
    jpeg_round.exiftool_write([(["-api", "QuickTimeUTC"] + a if a is VIDEO else a, p) for a, p in jobs])
    return names


def ask(folder, names, readers):
    names_of = {n for n, _ in readers}
    raws = which_day.read_files([os.path.join(folder, n) for n in names], tracker="tracker3" in names_of,
                                kde="KDE-kfm" in names_of)
    return [(name, which_day.answers(raw, readers)) for name, raw in zip(names, raws)]


def day_of(answer):
    return answer.when.strftime("%Y-%m-%d") if answer.when is not None else None


def main(argv):
    if not argv:
        print(__doc__, file=sys.stderr)
        return 2
    veltrin = os.path.abspath(argv[0])
    which_day.KFM_HARNESS = argv[1] if len(argv) > 1 and argv[1] and os.access(argv[1], os.X_OK) else ""
    missing = [t for t in TOOLS if not shutil.which(t)]
    if missing:
        print(("FAILED" if jpeg_round.required() else "SKIPPED") + ": not installed: " + " ".join(missing))
        return 1 if jpeg_round.required() else 77
    readers = which_day.available_readers()

    top = tempfile.mkdtemp(prefix="veltrin-containers.")
    problems = []
    try:
        os.environ["XDG_CONFIG_HOME"] = os.path.join(top, "config")
        os.environ["XDG_CACHE_HOME"] = os.path.join(top, "cache")
        made = os.path.join(top, "made")
        os.makedirs(made)
        names = make(made)
        before = dict(ask(made, names, readers))
        warned = jpeg_round.warnings(made, names)
        print("== before (the old day is %s)" % OLD_DAY)
        print(jpeg_round.table(list(before.items()), readers, False))
        for name, found in before.items():
            problems += ["%s: exiftool does not read the made file's day: %s" % (name, a.text())
                         for r, a in found if r == "exiftool" and day_of(a) != OLD_DAY and name in PICTURES]

        stamped = os.path.join(top, "stamped")
        shutil.copytree(made, stamped)
        p = subprocess.run([veltrin, "stamp", "--date", DAY, "--time", TIME] +
                           [os.path.join(stamped, n) for n in names],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        print(p.stdout)
        if p.returncode != 0:
            problems.append("veltrin stamp exited with %d" % p.returncode)
        after = ask(stamped, names, readers)
        print("== after `stamp --date %s --time %s` (+ shows the new day from the metadata)" % (DAY, TIME))
        print(jpeg_round.table(after, readers, True))
        for name, found in after:
            for (reader, answer), (_, old) in zip(found, before[name]):
                if day_of(old) == OLD_DAY and (
                        day_of(answer) != DAY or answer.when.strftime("%H:%M:%S") != TIME):
                    problems.append("%s: %s showed %s before and %s after" % (name, reader, old.text(), answer.text()))
        problems += jpeg_round.new_warnings(warned, stamped, names)
    finally:
        shutil.rmtree(top, ignore_errors=True)
    if problems:
        print("FAILED:\n   " + "\n   ".join(problems))
        return 1
    print("every program that reads a format shows %s %s after the stamp" % (DAY, TIME))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
