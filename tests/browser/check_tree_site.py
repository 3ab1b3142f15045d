#!/usr/bin/env python3
"""A site of `quillmark SRCDIR OUTDIR -tree` browsed in headless Chromium, as a reader would.

Over the DevTools pipe (devtools.py), with real mouse clicks:

  * a use of a type is a link: clicked, it opens the declaring file's page at the line
    of the declaration, which is the page's target and marked;
  * on that page a line number clicked gives #L<n> and marks the line; a shift-click on
    a second number gives the range; #L3-L5 opened from outside marks three lines;
  * the declared name leads to its "Used in" list at the page's foot, whose line links
    lead back to the use;
  * the filter box of the top index narrows types and files as one types, and a result
    is a working link; without scripts the box is not shown.

Usage: check_tree_site.py [--quillmark BIN] [--chromium BIN] [--keep DIR]
Exit status: 0 passed, 1 a check failed, 77 no Chromium (skipped).
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True

from check_rendering import (BROWSER_TIMEOUT, CHROMIUM_FLAGS, CheckFailed, expect_marked,  # noqa: E402
                             find_chromium, line_box)
from devtools import Browser  # noqa: E402

USER = """package shop.orders;

import shop.stock.Item;

/** Uses Item three times. */
public class Order {
    private final Item first;

    Order(Item first) {
        this.first = first;
    }

    Item.Size size() {
        return first.size();
    }
}
"""

DECLARING = """package shop.stock;

/**
 * An item of the stock.
 * It has a size.
 */
public class Item {
    public enum Size { SMALL, LARGE }

    private final Size size;

    public Item(Size size) {
        this.size = size;
    }

    public Size size() {
        return size;
    }
}
"""

# The centre of the first element that matches, in the page's coordinates.
BOX = """(function (selector) {
  var e = document.querySelector(selector);
  if (!e) return null;
  e.scrollIntoView({block: "center"});
  var r = e.getBoundingClientRect();
  return {x: r.left + r.width / 2, y: r.top + r.height / 2};
})(%s)"""


def click_on(browser, selector):
    box = browser.evaluate(BOX % json.dumps(selector))
    if box is None:
        raise CheckFailed("nothing on %s matches %s" % (browser.evaluate("location.href"), selector))
    browser.click(box["x"], box["y"])


def wait_for_address(browser, ending):
    import time
    deadline = time.monotonic() + BROWSER_TIMEOUT
    while time.monotonic() < deadline:
        href = browser.evaluate("document.readyState == 'complete' ? location.href : ''")
        if href.endswith(ending):
            return href
        time.sleep(0.05)
    raise CheckFailed("the address is %s, expected one ending in %s" % (browser.evaluate("location.href"), ending))


def build_site(quillmark, workdir):
    src, out = os.path.join(workdir, "src"), os.path.join(workdir, "site")
    for path, text in (("shop/orders/Order.java", USER), ("shop/stock/Item.java", DECLARING)):
        os.makedirs(os.path.dirname(os.path.join(src, path)), exist_ok=True)
        with open(os.path.join(src, path), "w") as f:
            f.write(text)
    proc = subprocess.run([quillmark, src, out, "-tree"], cwd=workdir, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=60)
    if proc.returncode != 0:
        raise CheckFailed("quillmark -tree exited with %d: %s" % (proc.returncode, proc.stderr.decode()))
    return out


def check(quillmark, chromium, workdir):
    out = build_site(quillmark, workdir)
    order = "file://" + os.path.join(out, "shop/orders/Order.java.html")
    with Browser(chromium, CHROMIUM_FLAGS, BROWSER_TIMEOUT) as browser:
        browser.window(800, 600)

        # A use, followed: the declaration's line is the target and marked.
        browser.load(order)
        click_on(browser, 'a[href="../stock/Item.java.html#L7"]')
        wait_for_address(browser, "/shop/stock/Item.java.html#L7")
        target = browser.evaluate("(document.querySelector(':target') || {}).id")
        if target != "L7":
            raise CheckFailed("after following the link the target is %r, not L7" % target)
        expect_marked(browser, "", [7], 2, "after following the link to Item")

        # Line numbers: a click, a shift-click, a range typed in.
        box = line_box(browser, "L10")
        browser.click(box["x"], box["y"])
        if browser.evaluate("location.hash") != "#L10":
            raise CheckFailed("a click on number 10 gives %r" % browser.evaluate("location.hash"))
        expect_marked(browser, "", [10], 2, "after a click on 10")
        box = line_box(browser, "L12")
        browser.click(box["x"], box["y"], shift=True)
        if browser.evaluate("location.hash") != "#L10-L12":
            raise CheckFailed("a shift-click on 12 after 10 gives %r" % browser.evaluate("location.hash"))
        expect_marked(browser, "", [10, 11, 12], 2, "after a shift-click on 12")
        item = "file://" + os.path.join(out, "shop/stock/Item.java.html")
        browser.load(item + "#L3-L5")
        expect_marked(browser, "", [3, 4, 5], 2, "at #L3-L5")

        # The declared name leads to where it is used, and back to the use.
        browser.load(item)
        click_on(browser, 'a[href="#used-Item"]')
        wait_for_address(browser, "#used-Item")
        uses = browser.evaluate("Array.from(document.querySelectorAll('#used-Item + ul a'))"
                                ".map(function (a) { return a.textContent; })")
        if uses != ["shop/orders/Order.java", "3", "7", "9", "13"]:
            raise CheckFailed("the uses of Item are listed as %r" % uses)
        click_on(browser, '#used-Item + ul a[href$="#L9"]')
        wait_for_address(browser, "/shop/orders/Order.java.html#L9")

        # The filter box narrows as one types; a result is a link.
        browser.load("file://" + os.path.join(out, "index.html"))
        if browser.evaluate("document.getElementById('qm-filter').closest('p').hidden"):
            raise CheckFailed("the filter box is hidden although its script ran")
        click_on(browser, "#qm-filter")
        browser.page("Input.insertText", text="size")
        found = browser.evaluate("Array.from(document.querySelectorAll('#qm-found a'))"
                                 ".map(function (a) { return a.textContent; })")
        if found != ["shop.stock.Item.Size"]:
            raise CheckFailed("typing 'size' finds %r" % found)
        if not browser.evaluate("document.getElementById('qm-listing').hidden"):
            raise CheckFailed("the full listing still shows while the filter holds text")
        click_on(browser, "#qm-found a")
        wait_for_address(browser, "/shop/stock/Item.java.html#L8")
    return "link followed, numbers clicked, a range, the uses list, the filter box"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--quillmark", default=os.path.join(REPO, "build", "release", "quillmark"))
    ap.add_argument("--chromium")
    ap.add_argument("--keep", help="keep the site in this folder")
    args = ap.parse_args()
    chromium = find_chromium(args.chromium)
    if chromium is None:
        print("check_tree_site: no Chromium, skipping")
        sys.exit(77)
    workdir = tempfile.mkdtemp(prefix="quillmark-tree-browser-")
    try:
        print("tree site: %s" % check(os.path.abspath(args.quillmark), chromium, workdir))
        status = 0
    except CheckFailed as e:
        print("tree site: FAILED: %s" % e)
        status = 1
    finally:
        if args.keep:
            shutil.copytree(workdir, args.keep, dirs_exist_ok=True)
        shutil.rmtree(workdir, ignore_errors=True)
    sys.exit(status)


if __name__ == "__main__":
    main()
