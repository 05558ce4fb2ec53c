"""Screens compared with golden pictures, as the runner's --expect-screen compares them."""

import os

from . import _q7trellon
from ._q7trellon import Q7Error


class ScreenMismatch(AssertionError, Q7Error):
    """A screen that differs from its golden picture (or has none). `diff` and `actual`
    are the paths of the pictures written beside the golden (None when not written)."""

    def __init__(self, message, golden=None, actual=None, diff=None, differing=0, box=None):
        super().__init__(message)
        self.golden = golden
        self.actual = actual
        self.diff = diff
        self.differing = differing
        self.box = box


def _artifact_paths(golden, artifacts):
    stem = os.path.basename(golden)
    if stem.lower().endswith(".png"):
        stem = stem[:-4]
    folder = artifacts if artifacts else (os.path.dirname(golden) or ".")
    return (os.path.join(folder, stem + ".actual.png"), os.path.join(folder, stem + ".diff.png"))


def _mask_rects(mask):
    rects = []
    for m in mask or ():
        if len(m) != 4:
            raise ValueError("a mask is (x, y, width, height)")
        rects.append(tuple(int(v) for v in m))
    return rects


def expect_screen(image, golden, tolerance=0, mask=(), max_diff_pixels=0, update=False,
                  artifacts=None):
    """Compares `image` with the PNG `golden`. A channel may differ by `tolerance`,
    pixels inside `mask` rectangles are not compared, and up to `max_diff_pixels` may
    differ. On a mismatch NAME.actual.png and NAME.diff.png are written beside the
    golden (or into `artifacts`) and ScreenMismatch is raised. A missing golden fails
    (only the actual picture is written) unless `update`, which writes or replaces the
    golden and passes."""
    golden = os.fspath(golden)
    actual_path, diff_path = _artifact_paths(golden, artifacts)
    # The pictures go beside the golden even when its folder is still to be made.
    os.makedirs(os.path.dirname(actual_path) or ".", exist_ok=True)
    if update:
        folder = os.path.dirname(golden)
        if folder:
            os.makedirs(folder, exist_ok=True)
        image.save_png(golden)
        return
    if not os.path.exists(golden):
        image.save_png(actual_path)
        raise ScreenMismatch(
            f"no golden screen {golden}: the actual screen is in {actual_path} "
            "(run with updating goldens to take it)",
            golden=golden, actual=actual_path)
    expected = _q7trellon.load_picture(golden)
    size_differs, differing, box, diff = _q7trellon.compare_screens(
        image, expected, int(tolerance), _mask_rects(mask))
    if not size_differs and differing <= max_diff_pixels:
        return
    image.save_png(actual_path)
    diff.save_png(diff_path)
    if size_differs:
        what = (f"the screen is {image.width}x{image.height}, the golden "
                f"{expected.width}x{expected.height}")
    else:
        x, y, w, h = box
        what = f"{differing} pixels differ, within x={x} y={y} w={w} h={h}"
    raise ScreenMismatch(
        f"screen differs from {golden}: {what}; diff image: {diff_path}, actual: {actual_path}",
        golden=golden, actual=actual_path, diff=diff_path, differing=differing, box=box)
