"""Two PNG pictures compared pixel by pixel, decoded by the browser itself
(Python here has no image library): the mean absolute difference of their
red, green and blue over every pixel, in levels of 0..255, and the same per
region of a grid so that a failure says where the pictures part.
"""

import base64
import json

_COMPARE = r"""
(async (a, b, columns, rows) => {
  async function pixels(b64) {
    const bytes = Uint8Array.from(atob(b64), c => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], {type: 'image/png'}),
        {colorSpaceConversion: 'none', premultiplyAlpha: 'none'});
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = canvas.getContext('2d', {willReadFrequently: true});
    g.drawImage(bitmap, 0, 0);
    return {w: bitmap.width, h: bitmap.height, data: g.getImageData(0, 0, bitmap.width, bitmap.height).data};
  }
  const [p, q] = [await pixels(a), await pixels(b)];
  if (p.w !== q.w || p.h !== q.h) return {sizes: [[p.w, p.h], [q.w, q.h]]};
  const cells = new Float64Array(columns * rows), counts = new Float64Array(columns * rows);
  let total = 0, large = 0;
  for (let y = 0; y < p.h; ++y) {
    const row = Math.min(rows - 1, Math.floor(y * rows / p.h));
    for (let x = 0; x < p.w; ++x) {
      const i = (y * p.w + x) * 4;
      const d = (Math.abs(p.data[i] - q.data[i]) + Math.abs(p.data[i + 1] - q.data[i + 1]) +
                 Math.abs(p.data[i + 2] - q.data[i + 2])) / 3;
      total += d;
      if (d > 64) ++large;
      const cell = row * columns + Math.min(columns - 1, Math.floor(x * columns / p.w));
      cells[cell] += d;
      counts[cell] += 1;
    }
  }
  const n = p.w * p.h;
  return {sizes: [[p.w, p.h], [q.w, q.h]], mad: total / n, large: large / n,
          cells: Array.from(cells, (s, i) => s / counts[i])};
})
"""


def compare(page, first, second, columns=4, rows=4):
    """FIRST and SECOND are PNG bytes. Returns {sizes, mad, large, cells}:
    mad the mean absolute difference (0..255), large the share of pixels
    that differ by more than a quarter of the range, cells the mean per
    region of a COLUMNS x ROWS grid, row by row."""
    args = ", ".join(json.dumps(v) for v in (base64.b64encode(first).decode(),
                                              base64.b64encode(second).decode(), columns, rows))
    return page.evaluate(f"{_COMPARE}({args})", timeout=60)


def png_size(data):
    """Width and height from a PNG's header."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    return int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")


def colours(page, png, limit=8):
    """The distinct colours (red, green, blue) of a PNG, at most LIMIT of them."""
    b64 = json.dumps(base64.b64encode(png).decode())
    return page.evaluate(f"""(async () => {{
      const bytes = Uint8Array.from(atob({b64}), c => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], {{type: 'image/png'}}),
          {{colorSpaceConversion: 'none', premultiplyAlpha: 'none'}});
      const g = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
      g.drawImage(bitmap, 0, 0);
      const d = g.getImageData(0, 0, bitmap.width, bitmap.height).data, seen = new Map();
      for (let i = 0; i < d.length && seen.size < {limit}; i += 4)
        seen.set((d[i] << 16) | (d[i + 1] << 8) | d[i + 2], [d[i], d[i + 1], d[i + 2]]);
      return [...seen.values()];
    }})()""", timeout=60)
