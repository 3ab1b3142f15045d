"""What the benchmark's scripts share: where things are, how they talk, how they run commands.

bench/install installs the tools, bench/measure runs the measurements and writes their
results as JSON, bench/report turns that JSON into REPORT.md and the chart; bench/run does
the three in turn. Python's standard library only.
"""

import os
import shutil
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "support"))
from jdk_sources import find_src_zip as package_src_zip  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
BENCH = ROOT / "bench"
MB = 1e6  # throughput is quoted in decimal megabytes of Java input per second
MODERN = "-modern"


def say(text):
    print("bench: " + text, file=sys.stderr, flush=True)


def die(text):
    say("error: " + text)
    sys.exit(1)


def run(args, **kw):
    """Run a command that must succeed; its output goes where the caller says."""
    result = subprocess.run(args, **kw)
    if result.returncode != 0:
        die("command failed (status %d): %s" % (result.returncode, " ".join(map(str, args))))
    return result


def cache_dir():
    return Path(os.environ.get("QUILLMARK_BENCH_CACHE") or BENCH / ".cache").resolve()


def work_dir(quick):
    """Corpus, scratch files and raw results of one kind of run."""
    return cache_dir() / ("quick" if quick else "full")


def summary_path(quick):
    """The measurements of the last run, as bench/measure writes them and bench/report reads them."""
    return work_dir(quick) / "results" / "summary.json"


def find_tool(name):
    """Prefer the distribution's copy (/usr/bin) over wrappers earlier on PATH."""
    if os.access("/usr/bin/" + name, os.X_OK):
        return "/usr/bin/" + name
    return shutil.which(name)


def find_src_zip():
    given = os.environ.get("JDK_SRC_ZIP")
    if given == "none":
        return None
    if given:
        if not os.path.isfile(given):
            die("JDK_SRC_ZIP=%s is not a file" % given)
        return given
    return package_src_zip()


def plot_tool():
    if shutil.which("gnuplot"):
        return "gnuplot"
    try:
        import matplotlib  # noqa: F401
        return "matplotlib"
    except ImportError:
        return None
