#!/usr/bin/python3
"""Writes the image fixtures of the decoder tests into the folder given.

BMP files come from a small writer of our own (every depth, header size and
compression field the tests need), GIF files from PIL, JPEG files from
cjpeg and jpegtran run on a photo-like picture written by PIL."""
import os
import random
import struct
import subprocess
import sys

from PIL import Image, ImageChops, ImageDraw

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def path(name):
    return os.path.join(out, name)


def photo(width, height, seed=1):
    """Gradients, shapes and noise: something like a photograph."""
    rnd = random.Random(seed)
    im = Image.new("RGB", (width, height))
    px = im.load()
    for y in range(height):
        for x in range(width):
            px[x, y] = ((x * 255) // max(1, width - 1), (y * 255) // max(1, height - 1), ((x + y) * 7) & 255)
    draw = ImageDraw.Draw(im)
    for _ in range(max(1, width * height // 800)):
        x, y = rnd.randrange(width), rnd.randrange(height)
        r = rnd.randrange(1, max(2, width // 6))
        draw.ellipse((x - r, y - r, x + r, y + r), fill=(rnd.randrange(256), rnd.randrange(256), rnd.randrange(256)))
    for y in range(height):
        for x in range(width):
            r, g, b = px[x, y]
            n = rnd.randrange(-12, 13)
            px[x, y] = (max(0, min(255, r + n)), max(0, min(255, g + n)), max(0, min(255, b + n)))
    return im


def panels(width, height, seed):
    """Gradients, discs, grain and panels of dark text on a light ground:
    the sharp edges inside blocks that tell an exact kept image from one
    that spreads a block's light over the wrong kept pixel."""
    rnd = random.Random(seed)
    across = Image.linear_gradient("L").rotate(90).resize((width, height))
    down = Image.linear_gradient("L").resize((width, height))
    ring = Image.radial_gradient("L").resize((width, height))
    im = Image.merge("RGB", (across, down, ring))
    draw = ImageDraw.Draw(im)
    for _ in range(width * height // 40000):
        x, y, r = rnd.randrange(width), rnd.randrange(height), rnd.randrange(4, max(5, width // 12))
        draw.ellipse((x - r, y - r, x + r, y + r), fill=tuple(rnd.randrange(256) for _ in range(3)))
    words = ["lorem", "ipsum", "dolor", "sit", "amet", "palm", "sync", "book", "Leafton", "7,210"]
    for _ in range(max(1, width * height // 150000)):
        w, h = rnd.randrange(width // 8, width // 3), rnd.randrange(height // 10, height // 4)
        x, y = rnd.randrange(width - w), rnd.randrange(height - h)
        draw.rectangle((x, y, x + w, y + h), fill=(235, 235, 225))
        for line in range(y + 4, y + h - 12, 12):
            draw.text((x + 4, line), " ".join(rnd.choice(words) for _ in range(w // 30)), fill=(20, 20, 30))
    grain = Image.frombytes("L", (width, height), rnd.randbytes(width * height)).point(lambda v: 112 + v // 8)
    return ImageChops.add(im, Image.merge("RGB", (grain, grain, grain)), offset=-128)


def bmp(name, width, height, bits, rows, palette=(), compression=0, colours_used=0, info_size=40, top_down=False):
    """rows: the stored pixel data (already padded and ordered)."""
    data = bytes(rows)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    extra = b"\0" * (info_size - 40)
    offset = 14 + info_size + len(pal)
    info = struct.pack("<IiiHHIIiiII", info_size, width, -height if top_down else height, 1, bits, compression,
                       len(data), 2835, 2835, colours_used, 0)
    header = b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset)
    with open(path(name), "wb") as f:
        f.write(header + info + extra + pal + data)


def pack_rows(indexes, width, height, bits):
    """Bottom-up rows of palette indexes or (r, g, b) triples, padded to 4."""
    out_rows = bytearray()
    for y in reversed(range(height)):
        row = indexes[y * width:(y + 1) * width]
        if bits == 24:
            line = bytearray()
            for (r, g, b) in row:
                line += bytes((b, g, r))
        else:
            line = bytearray()
            per = 8 // bits
            for i in range(0, width, per):
                byte = 0
                for j in range(per):
                    v = row[i + j] if i + j < width else 0
                    byte |= v << (8 - bits * (j + 1))
                line.append(byte)
        while len(line) % 4:
            line.append(0)
        out_rows += line
    return out_rows


def gray_palette(n):
    return [(i * 255 // (n - 1),) * 3 for i in range(n)]


def colour_palette(n, seed):
    rnd = random.Random(seed)
    return [(rnd.randrange(256), rnd.randrange(256), rnd.randrange(256)) for _ in range(n)]


rnd = random.Random(7)
W, H = 37, 23
for bits in (1, 4, 8):
    n = 1 << bits
    idx = [rnd.randrange(n) for _ in range(W * H)]
    bmp(f"pal{bits}.bmp", W, H, bits, pack_rows(idx, W, H, bits), colour_palette(n, bits))
    bmp(f"pal{bits}-v5.bmp", W, H, bits, pack_rows(idx, W, H, bits), colour_palette(n, bits), info_size=124)
    bmp(f"pal{bits}-v4.bmp", W, H, bits, pack_rows(idx, W, H, bits), colour_palette(n, bits), info_size=108)
# colours used 2 on an 8-bit image: indexes 2 and above stay black
idx = [rnd.randrange(6) for _ in range(W * H)]
bmp("used2.bmp", W, H, 8, pack_rows(idx, W, H, 8), colour_palette(2, 9), colours_used=2)
bmp("used2-twin.bmp", W, H, 8, pack_rows(idx, W, H, 8), colour_palette(2, 9) + [(0, 0, 0)] * 254)
# the 1-bit decode ignores the compression field; 4 bits with 1 is uncompressed
idx = [rnd.randrange(2) for _ in range(W * H)]
bmp("bw1.bmp", W, H, 1, pack_rows(idx, W, H, 1), [(0, 0, 0), (255, 255, 255)])
bmp("bw1-rle.bmp", W, H, 1, pack_rows(idx, W, H, 1), [(0, 0, 0), (255, 255, 255)], compression=1)
idx = [rnd.randrange(16) for _ in range(W * H)]
bmp("pal4-comp1.bmp", W, H, 4, pack_rows(idx, W, H, 4), colour_palette(16, 4), compression=1)
bmp("pal4-comp0.bmp", W, H, 4, pack_rows(idx, W, H, 4), colour_palette(16, 4))
rgb = [(rnd.randrange(256), rnd.randrange(256), rnd.randrange(256)) for _ in range(W * H)]
bmp("rgb24.bmp", W, H, 24, pack_rows(rgb, W, H, 24))
bmp("rgb24-rle.bmp", W, H, 24, pack_rows(rgb, W, H, 24), compression=1)
bmp("topdown.bmp", W, H, 24, pack_rows(rgb, W, H, 24), top_down=True)
bmp("rgb16.bmp", W, H, 16, bytes(W * H * 2 + 4 * H))
bmp("rgb32.bmp", W, H, 32, bytes(W * H * 4))
bmp("width0.bmp", 0, 5, 24, b"")
photo(120, 90).save(path("photo.bmp"))

# GIF: global palette, local palette, interlace, transparency, animation.
im = photo(61, 43, 3).quantize(colors=64, method=Image.Quantize.MEDIANCUT)
im.save(path("plain.gif"), interlace=False)
im.save(path("interlaced.gif"), interlace=True)
im.save(path("transparent.gif"), transparency=5, interlace=False)
frames = [photo(40, 30, s).quantize(colors=16) for s in (4, 5, 6)]
frames[0].save(path("animated.gif"), save_all=True, append_images=frames[1:], duration=100, loop=0)
Image.new("1", (30, 20), 1).save(path("bw.gif"))
photo(13, 7, 8).convert("L").save(path("gray.gif"))

# JPEG: cjpeg on PPM pictures, jpegtran for the progressive twins.
def cjpeg(name, source, *args):
    with open(path(name), "wb") as f:
        subprocess.run(["cjpeg", *args, source], stdout=f, check=True)


for size in ((100, 75), (1, 1), (17, 9), (40, 40)):
    photo(*size, seed=size[0]).save(path(f"photo{size[0]}x{size[1]}.ppm"))
p100 = path("photo100x75.ppm")
cjpeg("q90-420.jpg", p100, "-quality", "90", "-sample", "2x2")
cjpeg("q90-422.jpg", p100, "-quality", "90", "-sample", "2x1")
cjpeg("q90-444.jpg", p100, "-quality", "90", "-sample", "1x1")
cjpeg("gray.jpg", p100, "-grayscale")
cjpeg("tiny.jpg", path("photo1x1.ppm"))
cjpeg("odd.jpg", path("photo17x9.ppm"), "-sample", "2x2")
cjpeg("restart.jpg", p100, "-restart", "1")
cjpeg("optimized.jpg", p100, "-optimize")
cjpeg("progressive.jpg", p100, "-progressive")
cjpeg("progressive-restart.jpg", p100, "-progressive", "-restart", "1B")
cjpeg("progressive-gray.jpg", path("photo40x40.ppm"), "-progressive", "-grayscale")
cjpeg("arithmetic.jpg", p100, "-arithmetic")
cjpeg("q16bit.jpg", p100, "-quality", "5")
# Pictures whose pixel buffers outgrow the engine's own allocations, for the
# temporary-file tests of whole conversions.
big = photo(320, 240, 11)
big.save(path("big.bmp"))
big.quantize(colors=128).save(path("big.gif"))
big.save(path("big.ppm"))
cjpeg("big.jpg", path("big.ppm"), "-quality", "75")
cjpeg("big-prog.jpg", path("big.ppm"), "-quality", "75", "-progressive")
for name in ("q90-420", "q90-444", "odd"):
    with open(path(name + "-prog.jpg"), "wb") as f:
        subprocess.run(["jpegtran", "-progressive", path(name + ".jpg")], stdout=f, check=True)

# Photographs with text panels, colour 4:2:0 at quality 85, each with its
# progressive twin: just past eight times the default kept width of 156, and
# a common web size. The first also with a restart marker every MCU row.
for size in ((1256, 942), (1920, 1280)):
    name = f"panels{size[0]}"
    panels(*size, size[0]).save(path(name + ".ppm"))
    cjpeg(name + ".jpg", path(name + ".ppm"), "-quality", "85")
    cjpeg(name + "-prog.jpg", path(name + ".ppm"), "-quality", "85", "-progressive")
cjpeg("panels1256-prog-restart.jpg", path("panels1256.ppm"), "-quality", "85", "-progressive", "-restart", "1")

# Headers that claim 32000 x 32000 pixels over a few bytes of data: a GIF
# whose LZW data holds one white pixel, a 24-bit BMP with four pixels, and
# the 1 x 1 JPEG with its frame header's size changed.
screen = struct.pack("<HH", 32000, 32000)
with open(path("huge.gif"), "wb") as f:
    f.write(b"GIF89a" + screen + bytes([0x80, 0, 0, 0, 0, 0, 255, 255, 255]) + b"\x2c" + bytes(4) + screen + b"\0"
            + bytes([2, 2, 0x4C, 0x01, 0]))
bmp("huge.bmp", 32000, 32000, 24, bytes(12))
jpeg = bytearray(open(path("tiny.jpg"), "rb").read())
sof = 2
while jpeg[sof + 1] != 0xC0:  # walk the segments up to the frame header
    sof += 2 + struct.unpack(">H", jpeg[sof + 2:sof + 4])[0]
jpeg[sof + 5:sof + 9] = struct.pack(">HH", 32000, 32000)
with open(path("huge.jpg"), "wb") as f:
    f.write(jpeg)
# Two million pixels from 20 KB: an RLE8 BMP of 2048 x 1024 in runs of 255.
runs = bytearray()
for _ in range(1024):
    runs += bytes([255, 1] * 8 + [8, 1, 0, 0])
bmp("runs.bmp", 2048, 1024, 8, runs + bytes([0, 1]), gray_palette(256), compression=1)
# Five million pixels of JPEG data, long enough that the host is asked
# during its decode.
big.resize((2560, 1920), Image.BILINEAR).save(path("long.ppm"))
cjpeg("long.jpg", path("long.ppm"), "-quality", "75")
# Its progressive twin: the same coefficients over ten scans.
with open(path("long-prog.jpg"), "wb") as f:
    subprocess.run(["jpegtran", "-progressive", path("long.jpg")], stdout=f, check=True)
