"""Where the JDK's class-library sources are: the src.zip of openjdk-17-source.

The checks against real Java and the benchmark all read this one archive."""
import glob
import os
import subprocess


def find_src_zip(given=None):
    """The path of src.zip: `given` if it names a file, else the package's own, else None."""
    if given:
        return given if os.path.isfile(given) else None
    try:
        listed = subprocess.run(["dpkg", "-L", "openjdk-17-source"], capture_output=True,
                                text=True).stdout.split()
    except FileNotFoundError:
        listed = []
    # Some of the links the JDK packages ship point nowhere; only real files count.
    candidates = [p for p in listed if p.endswith("/src.zip")]
    candidates += sorted(glob.glob("/usr/lib/jvm/*17*/lib/src.zip"))
    for path in candidates:
        if os.path.isfile(path):
            return os.path.realpath(path)
    return None
