#!/usr/bin/python3
"""Makes the decoding library's interop cases: images written with pydicom and numpy, compressed by
independent encoders (dcmtk's dcmcrle, dcmcjpeg, dcmcjpls; OpenJPEG's opj_compress; GDCM's gdcmconv),
and each compressed file's reference: the uncompressed source, a peer's decompression, or dcm2pnm's
picture.

  make_cases.py OUTDIR

Writes OUTDIR/cases.txt, one case a line, tab-separated:
  name  compressed-file  reference-file  frame(1 first)  tolerance
A reference ending in .dcm is uncompressed (compared sample by sample after decoding); .pnm is dcm2pnm's
8-bit picture (compared with the decoded RGB or grey levels). A case whose peer is missing is left out
with a line on standard error.
"""

import os
import shutil
import subprocess
import sys

import numpy as np
import pydicom
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.encaps import encapsulate
from pydicom.uid import ExplicitVRLittleEndian, JPEG2000Lossless, JPEG2000, generate_uid

OUT = sys.argv[1]
TEST_FILES = '/usr/lib/python3/dist-packages/pydicom/data/test_files'
os.makedirs(OUT, exist_ok=True)
cases = []


def path(name):
    return os.path.join(OUT, name)


def run(*args):
    result = subprocess.run(list(args), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if result.returncode != 0:
        sys.stderr.write('make_cases: %s failed: %s\n' % (' '.join(args), result.stderr.decode(errors='replace')))
        return False
    return True


def image(name, pixels, photometric='MONOCHROME2', bits_stored=None, signed=False, frames=1, palette=None,
          planar=0):
    """Writes an uncompressed Part 10 file of the pixels (frames x rows x columns [x 3])."""
    ds = Dataset()
    ds.file_meta = FileMetaDataset()
    ds.file_meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds.file_meta.MediaStorageSOPClassUID = '1.2.840.10008.5.1.4.1.1.7'
    ds.file_meta.MediaStorageSOPInstanceUID = generate_uid()
    ds.SOPClassUID = ds.file_meta.MediaStorageSOPClassUID
    ds.SOPInstanceUID = ds.file_meta.MediaStorageSOPInstanceUID
    ds.PatientName = 'Thaw^Test'
    ds.PatientID = 'THAW'
    ds.Modality = 'OT'
    ds.StudyInstanceUID = generate_uid()
    ds.SeriesInstanceUID = generate_uid()
    colour = pixels.ndim == (4 if frames > 1 else 3)
    ds.SamplesPerPixel = 3 if colour else 1
    ds.PhotometricInterpretation = photometric
    if colour:
        ds.PlanarConfiguration = planar
    ds.Rows, ds.Columns = pixels.shape[-3:-1] if colour else pixels.shape[-2:]
    if frames > 1:
        ds.NumberOfFrames = frames
    bits = pixels.dtype.itemsize * 8
    ds.BitsAllocated = bits
    ds.BitsStored = bits_stored or bits
    ds.HighBit = ds.BitsStored - 1
    ds.PixelRepresentation = 1 if signed else 0
    if palette is not None:
        for letter, table in zip('Red Green Blue'.split(), palette['tables']):
            setattr(ds, letter + 'PaletteColorLookupTableDescriptor', palette['descriptor'])
            if palette.get('segmented'):
                setattr(ds, 'Segmented' + letter + 'PaletteColorLookupTableData', np.asarray(table, '<u2').tobytes())
            else:
                setattr(ds, letter + 'PaletteColorLookupTableData', np.asarray(table, '<u2').tobytes())
    data = pixels
    if colour and planar == 1:
        data = np.moveaxis(pixels, -1, -3)
    ds.PixelData = np.ascontiguousarray(data).astype(data.dtype.newbyteorder('<')).tobytes()
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    ds.save_as(path(name), write_like_original=False)
    return path(name)


def add(name, compressed, reference, frame=1, tolerance=0):
    if compressed and reference and os.path.exists(compressed) and os.path.exists(reference):
        cases.append((name, compressed, reference, frame, tolerance))


def wrap_j2k(name, source, codestreams, lossless):
    """A copy of the uncompressed source whose frames are JPEG 2000 codestreams."""
    ds = pydicom.dcmread(source)
    ds.file_meta.TransferSyntaxUID = JPEG2000Lossless if lossless else JPEG2000
    ds.PixelData = encapsulate([open(c, 'rb').read() for c in codestreams])
    ds['PixelData'].VR = 'OB'
    ds['PixelData'].is_undefined_length = True
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    if not lossless:
        ds.LossyImageCompression = '01'
    ds.save_as(path(name), write_like_original=False)
    return path(name)


def pnm_of(source, name, rows, columns):
    """Writes the source's frame as a binary PGM/PPM that opj_compress reads."""
    ds = pydicom.dcmread(source)
    a = ds.pixel_array
    colour = a.ndim == 3
    maxval = (1 << ds.BitsStored) - 1
    header = ('P6' if colour else 'P5') + '\n%d %d\n%d\n' % (columns, rows, maxval)
    data = a.astype('>u2' if maxval > 255 else 'u1').tobytes()
    with open(path(name), 'wb') as f:
        f.write(header.encode() + data)
    return path(name)


rng = np.random.default_rng(71)
rows, columns = 72, 90
y, x = np.mgrid[0:rows, 0:columns]


def smooth(top):
    base = (x * 37 + y * 23 + (x * y) % 97) % (top + 1)
    noise = rng.integers(0, max(2, top // 50), size=(rows, columns))
    return np.clip(base + noise, 0, top)


mono8 = image('mono8.dcm', smooth(255).astype(np.uint8))
mono12 = image('mono12.dcm', smooth(4095).astype(np.uint16), bits_stored=12)
mono16 = image('mono16.dcm', smooth(65535).astype(np.uint16))
mono2 = image('mono2.dcm', (smooth(3)).astype(np.uint8), bits_stored=2)
signed = image('signed12.dcm', (smooth(4095).astype(np.int16) - 2048), bits_stored=12, signed=True)
rgb = np.stack([smooth(255), smooth(255)[::-1], smooth(255)[:, ::-1]], axis=-1).astype(np.uint8)
rgb8 = image('rgb8.dcm', rgb, photometric='RGB')
frames3 = image('frames3.dcm', np.stack([smooth(255), smooth(255)[::-1], smooth(255)[:, ::-1]]).astype(np.uint8),
                frames=3)

# Lossless: the decoded frame equals the uncompressed source.
for src, label in ((mono8, 'mono8'), (mono16, 'mono16'), (rgb8, 'rgb8'), (frames3, 'frames3'), (signed, 'signed12')):
    out = path(label + '_rle.dcm')
    if run('dcmcrle', src, out):
        add(label + ' RLE', out, src, 2 if label == 'frames3' else 1)
for sv in range(1, 8):
    for src, label in ((mono8, 'mono8'), (mono12, 'mono12'), (mono16, 'mono16'), (mono2, 'mono2')):
        out = path('%s_sv%d.dcm' % (label, sv))
        if run('dcmcjpeg', '+el', '+sv', str(sv), src, out):
            add('%s JPEG lossless predictor %d' % (label, sv), out, src)
for src, label in ((rgb8, 'rgb8'), (signed, 'signed12')):
    out = path(label + '_sv1.dcm')
    if run('dcmcjpeg', '+e1', src, out):
        add(label + ' JPEG lossless SV1', out, src)
out = path('frames3_sv1.dcm')
if run('dcmcjpeg', '+e1', frames3, out):
    for f in (1, 3):
        add('frames3 JPEG lossless SV1 frame %d' % f, out, frames3, f)
for src, label in ((mono8, 'mono8'), (mono12, 'mono12'), (mono16, 'mono16'), (rgb8, 'rgb8')):
    modes = ('+il', '+is', '+in') if label == 'rgb8' else ('+il',)
    for mode in modes:
        out = path('%s_jls%s.dcm' % (label, mode))
        if run('dcmcjpls', '+el', mode, src, out):
            add('%s JPEG-LS lossless %s' % (label, mode), out, src)
# Lossy JPEG and near-lossless JPEG-LS against dcmtk's own decompression.
for src, label, args in ((mono8, 'mono8', ['+eb']), (rgb8, 'rgb8', ['+eb']), (rgb8, 'rgb8 4:2:2', ['+eb', '+s2'])):
    out = path('%s_lossy.dcm' % label.replace(' ', '_').replace(':', ''))
    ref = out.replace('.dcm', '_ref.dcm')
    if run('dcmcjpeg', *args, src, out) and run('dcmdjpeg', out, ref):
        add(label + ' JPEG ' + ' '.join(args), out, ref, 1, 1)
for src, label, args in ((mono12, 'mono12', ['+ee']), (mono12, 'mono12 quality 50', ['+ee', '+q', '50']),
                         (frames3, 'frames3 12-bit', ['+ee', '+bt'])):
    out = path('%s_ext.dcm' % label.replace(' ', '_'))
    ref = out.replace('.dcm', '_ref.dcm')
    if run('dcmcjpeg', *args, src, out) and run('dcmdjpeg', out, ref):
        add(label + ' JPEG extended 12-bit ' + ' '.join(args), out, ref, 2 if 'frames3' in label else 1, 1)
for src, label in ((mono8, 'mono8'), (mono16, 'mono16'), (rgb8, 'rgb8')):
    out = path(label + '_jlsnear.dcm')
    ref = out.replace('.dcm', '_ref.dcm')
    if run('dcmcjpls', '+en', src, out) and run('dcmdjpls', out, ref):
        add(label + ' JPEG-LS near-lossless', out, ref, 1, 0)

# A zero byte padding the codestream before its end-of-image marker, as an encoder of the working group's
# reference files writes it: CharLS refuses it (the marker's 0xFF not found), dcmdjpls decodes it as the
# original (the files where it does); against dcmdjpls's decompression.
for name in ('rgb8_jls+il.dcm', 'mono16_jlsnear.dcm'):
    if not os.path.exists(path(name)):
        continue
    ds = pydicom.dcmread(path(name))
    from pydicom.encaps import generate_pixel_data_frame
    codestream = next(generate_pixel_data_frame(ds.PixelData)).rstrip(b'\0')
    if codestream.endswith(b'\xff\xd9') and codestream[-3] not in (0x00, 0xFF):
        padded = codestream[:-2] + b'\0\xff\xd9'
        ds.PixelData = encapsulate([padded + b'\0' * (len(padded) % 2)])
        out = path(name.replace('.dcm', '_zero_before_eoi.dcm'))
        ds.save_as(out, write_like_original=False)
        if run('dcmdjpls', out, out.replace('.dcm', '_ref.dcm')):
            add(name + ' with a zero byte before its end-of-image marker', out, out.replace('.dcm', '_ref.dcm'))

# JPEG 2000 from OpenJPEG's encoder, wrapped with pydicom.
if shutil.which('opj_compress'):
    for src, label in ((mono8, 'mono8'), (mono12, 'mono12'), (mono16, 'mono16'), (rgb8, 'rgb8')):
        pnm = pnm_of(src, label + '.pnm' if label != 'rgb8' else label + '.ppm', rows, columns)
        j2k = path(label + '.j2k')
        if run('opj_compress', '-i', pnm, '-o', j2k):
            add(label + ' JPEG 2000 lossless (opj_compress)', wrap_j2k(label + '_j2k.dcm', src, [j2k], True), src)
        lossy = path(label + '_lossy.j2k')
        back = path(label + '_lossy_back' + ('.ppm' if label == 'rgb8' else '.pgm'))
        if run('opj_compress', '-i', pnm, '-o', lossy, '-r', '20') and run('opj_decompress', '-i', lossy, '-o', back):
            decoded = wrap_j2k(label + '_j2k_lossy.dcm', src, [lossy], False)
            # The reference: opj_decompress's picture as an uncompressed copy of the source.
            ds = pydicom.dcmread(src)
            with open(back, 'rb') as f:
                data = f.read()
            header = [t for line in data.split(b'\n')[:4] if not line.startswith(b'#') for t in line.split()]
            maxval = int(header[3])
            pixels = np.frombuffer(data[-ds.Rows * ds.Columns * ds.SamplesPerPixel * (2 if maxval > 255 else 1):],
                                   '>u2' if maxval > 255 else 'u1')
            ds.PixelData = pixels.astype(ds.pixel_array.dtype.newbyteorder('<')).tobytes()
            ds.save_as(path(label + '_j2k_lossy_ref.dcm'))
            add(label + ' JPEG 2000 lossy (opj_compress -r 20)', decoded, path(label + '_j2k_lossy_ref.dcm'), 1, 0)
    # A frame of a million pixels, which the library decodes on several threads.
    large_y, large_x = np.mgrid[0:1024, 0:1024]
    large = image('mono12_large.dcm', ((large_x * 3 + large_y * 2 + (large_x * large_y) % 29) % 4096).astype(np.uint16),
                  bits_stored=12)
    j2k = path('mono12_large.j2k')
    if run('opj_compress', '-i', pnm_of(large, 'mono12_large.pgm', 1024, 1024), '-o', j2k):
        add('1024 x 1024 mono12 JPEG 2000 lossless (opj_compress), decoded on threads',
            wrap_j2k('mono12_large_j2k.dcm', large, [j2k], True), large)
    # Two frames, the second split over three fragments.
    frame_streams = []
    for f in range(3):
        one = pydicom.dcmread(frames3)
        a = one.pixel_array[f]
        p = path('frame%d.pgm' % f)
        with open(p, 'wb') as out_file:
            out_file.write(b'P5\n%d %d\n255\n' % (columns, rows) + a.astype('u1').tobytes())
        if run('opj_compress', '-i', p, '-o', path('frame%d.j2k' % f)):
            frame_streams.append(path('frame%d.j2k' % f))
    if len(frame_streams) == 3:
        ds = pydicom.dcmread(frames3)
        ds.file_meta.TransferSyntaxUID = JPEG2000Lossless
        second = open(frame_streams[1], 'rb').read()
        half = len(second) // 4 * 2
        cut = [second[:40], second[40:half], second[half:]]
        items = [open(frame_streams[0], 'rb').read()] + cut + [open(frame_streams[2], 'rb').read()]
        even = [i + (b'\0' if len(i) % 2 else b'') for i in items]
        # Offsets of the frame starts: frame 2 after item 1, frame 3 after items 2 to 4.
        table = np.asarray([0, 8 + len(even[0]), 8 + len(even[0]) + sum(8 + len(i) for i in even[1:4])], '<u4').tobytes()
        body = b''.join(b'\xfe\xff\x00\xe0' + np.asarray([len(i)], '<u4').tobytes() + i for i in even)
        # The sequence delimitation item closing the fragments is written by pydicom itself.
        ds.PixelData = b'\xfe\xff\x00\xe0' + np.asarray([len(table)], '<u4').tobytes() + table + body
        ds['PixelData'].VR = 'OB'
        ds['PixelData'].is_undefined_length = True
        ds.save_as(path('frames3_j2k_split.dcm'), write_like_original=False)
        for f in (1, 2, 3):
            add('frames3 JPEG 2000 frame %d (frame 2 over three fragments)' % f, path('frames3_j2k_split.dcm'), frames3, f)
        # The same without an offset table: frames found by their codestream starts.
        ds.PixelData = b'\xfe\xff\x00\xe0\x00\x00\x00\x00' + body
        ds.save_as(path('frames3_j2k_notable.dcm'), write_like_original=False)
        for f in (2, 3):
            add('frames3 JPEG 2000 frame %d without an offset table' % f, path('frames3_j2k_notable.dcm'), frames3, f)

# GDCM's encoders where they are packaged.
if shutil.which('gdcmconv'):
    for src, label in ((mono16, 'mono16'), (rgb8, 'rgb8'), (mono12, 'mono12')):
        for option, syntax in (('--j2k', 'JPEG 2000'), ('--jpegls', 'JPEG-LS'), ('--rle', 'RLE'), ('--jpeg', 'JPEG lossless')):
            out = path('%s_gdcm%s.dcm' % (label, option.replace('-', '_')))
            extra = ['--lossless'] if option in ('--jpeg', '--j2k', '--jpegls') else []
            if run('gdcmconv', option, *extra, src, out):
                add('%s %s (gdcmconv)' % (label, syntax), out, src)

# Palette colour and YBR against dcm2pnm's pictures.
def dcm2pnm(src, name, frame=1, jpeg=False):
    ref = path(name + '_f%d.pnm' % frame)
    if jpeg:
        # dcm2pnm reads no JPEG: dcmdjpeg decompresses first.
        plain = path(name + '_plain.dcm')
        if not run('dcmdjpeg', src, plain):
            return None
        src = plain
    if run('dcm2pnm', '+F', str(frame), src, ref):
        return ref
    return None


def pydicom_ppm(src, name):
    """pydicom's own palette mapping (it reads segmented palettes, dcm2pnm does not) as an 8-bit PPM."""
    from pydicom.pixel_data_handlers.util import apply_color_lut
    ds = pydicom.dcmread(src)
    rgb16 = apply_color_lut(ds.pixel_array, ds)
    ref = path(name + '.pnm')
    with open(ref, 'wb') as f:
        f.write(b'P6\n%d %d\n255\n' % (ds.Columns, ds.Rows) + (rgb16 >> 8).astype('u1').tobytes())
    return ref


ramp = np.arange(256)
tables8 = [(ramp * 257) & 0xFFFF, ((255 - ramp) * 257) & 0xFFFF, ((ramp * 3) % 256) * 257]
indices = smooth(255).astype(np.uint8)
pal8 = image('palette8.dcm', indices, 'PALETTE COLOR', palette={'descriptor': [256, 0, 16], 'tables': tables8})
add('palette 8-bit indices, 16-bit entries', pal8, dcm2pnm(pal8, 'palette8'), 1, 1)
entries = 4096
big = np.arange(entries)
tables16 = [(big * 16) & 0xFFFF, ((entries - 1 - big) * 16) & 0xFFFF, ((big * 7) % entries) * 16]
pal16 = image('palette16.dcm', smooth(4095).astype(np.uint16) + 100, 'PALETTE COLOR', bits_stored=16,
              palette={'descriptor': [entries, 100, 16], 'tables': tables16})
add('palette 16-bit indices, first mapped 100, 16-bit entries', pal16, dcm2pnm(pal16, 'palette16'), 1, 1)
over = image('palette_over.dcm', np.full((rows, columns), 250, np.uint8), 'PALETTE COLOR',
             palette={'descriptor': [200, 0, 16], 'tables': [t[:200] for t in tables8]})
add('palette index above its table', over, dcm2pnm(over, 'palette_over'), 1, 1)
us = np.stack([np.roll(indices, 7 * f, axis=1) for f in range(10)])
pal10 = image('palette_us10.dcm', us, 'PALETTE COLOR', frames=10, palette={'descriptor': [256, 0, 16], 'tables': tables8})
for f in (1, 7, 10):
    add('palette ultrasound of 10 frames, frame %d' % f, pal10, dcm2pnm(pal10, 'palette_us10', f), f, 1)
out = path('palette_us10_rle.dcm')
if run('dcmcrle', pal10, out):
    add('palette ultrasound of 10 frames, RLE, frame 4', out, dcm2pnm(pal10, 'palette_us10', 4), 4, 1)
segments = [[0, 1, 0, 1, 255, 65535], [0, 1, 65535, 1, 255, 0], [0, 2, 0, 30000, 1, 254, 65535]]
seg = image('palette_segmented.dcm', indices, 'PALETTE COLOR',
            palette={'descriptor': [256, 0, 16], 'tables': segments, 'segmented': True})
add('segmented palette (against pydicom)', seg, pydicom_ppm(seg, 'palette_segmented'), 1, 1)
planar = image('rgb_planar.dcm', rgb, photometric='RGB', planar=1)
add('RGB planar configuration 1', planar, dcm2pnm(planar, 'rgb_planar'), 1, 0)
ycc = rgb.astype(np.float64)
Y = 0.299 * ycc[..., 0] + 0.587 * ycc[..., 1] + 0.114 * ycc[..., 2]
Cb = 128 - 0.168736 * ycc[..., 0] - 0.331264 * ycc[..., 1] + 0.5 * ycc[..., 2]
Cr = 128 + 0.5 * ycc[..., 0] - 0.418688 * ycc[..., 1] - 0.081312 * ycc[..., 2]
ybr = np.clip(np.rint(np.stack([Y, Cb, Cr], axis=-1)), 0, 255).astype(np.uint8)
ybr_full = image('ybr_full.dcm', ybr, photometric='YBR_FULL')
# dcm2pnm's YBR_FULL differs from the standard's equations by up to 2 levels; pydicom's conversion follows
# them exactly and is held to 1 (the decoder's fixed-point rounding).
def pydicom_rgb(src, name):
    from pydicom.pixel_data_handlers.util import convert_color_space
    ds = pydicom.dcmread(src)
    ref = path(name + '_pydicom.pnm')
    with open(ref, 'wb') as f:
        f.write(b'P6\n%d %d\n255\n' % (ds.Columns, ds.Rows) +
                convert_color_space(ds.pixel_array, ds.PhotometricInterpretation, 'RGB').astype('u1').tobytes())
    return ref


add('YBR_FULL', ybr_full, dcm2pnm(ybr_full, 'ybr_full'), 1, 2)
add('YBR_FULL (against pydicom)', ybr_full, pydicom_rgb(ybr_full, 'ybr_full'), 1, 1)
ybr_planar = image('ybr_full_planar.dcm', ybr, photometric='YBR_FULL', planar=1)
add('YBR_FULL planar', ybr_planar, dcm2pnm(ybr_planar, 'ybr_full_planar'), 1, 2)
out = path('ybr_full_rle.dcm')
if run('dcmcrle', ybr_full, out):
    add('YBR_FULL RLE (against pydicom)', out, pydicom_rgb(ybr_full, 'ybr_full'), 1, 1)
sub = os.path.join(TEST_FILES, 'SC_ybr_full_422_uncompressed.dcm')
add('YBR_FULL_422 uncompressed (pydicom file)', sub, dcm2pnm(sub, 'ybr422'), 1, 1)
for name in ('SC_rgb_dcmtk_+eb+cy+s2.dcm', 'SC_rgb_dcmtk_+eb+cy+np.dcm', 'SC_rgb_jpeg_dcmtk.dcm', 'SC_rgb_dcmtk_+eb+cr.dcm',
             'SC_jpeg_no_color_transform.dcm', 'SC_rgb_jpeg_app14_dcmd.dcm', 'SC_rgb_small_odd_jpeg.dcm'):
    src = os.path.join(TEST_FILES, name)
    add(name + ' (JPEG colour)', src, dcm2pnm(src, name, jpeg=True), 1, 1)

# pydicom's compressed test files against a peer's decompression.
for name, tool in (('MR_small_RLE.dcm', 'dcmdrle'), ('SC_rgb_rle.dcm', 'dcmdrle'), ('SC_rgb_rle_16bit.dcm', 'dcmdrle'),
                   ('SC_rgb_rle_2frame.dcm', 'dcmdrle'),
                   ('MR_small_jpeg_ls_lossless.dcm', 'dcmdjpls'), ('JPGExtended.dcm', 'dcmdjpeg'),
                   ('JPEG-lossy.dcm', 'dcmdjpeg'), ('SC_rgb_jpeg_gdcm.dcm', 'dcmdjpeg'),
                   ('SC_rgb_jpeg_lossy_gdcm.dcm', 'dcmdjpeg'), ('SC_rgb_dcmtk_+eb+cy+n1.dcm', 'dcmdjpeg'),
                   ('MR_small_jp2klossless.dcm', 'gdcmconv'), ('JPEG2000.dcm', 'gdcmconv'),
                   ('GDCMJ2K_TextGBR.dcm', 'gdcmconv'), ('693_J2KI.dcm', 'gdcmconv'),
                   ('JPEG2000-embedded-sequence-delimiter.dcm', 'gdcmconv')):
    src = os.path.join(TEST_FILES, name)
    if not os.path.exists(src):
        continue
    ref = path('pydicom_' + name.replace('+', '_'))
    ok = run('gdcmconv', '--raw', src, ref) if tool == 'gdcmconv' else run(tool, src, ref)
    if ok:
        frames = int(getattr(pydicom.dcmread(src, stop_before_pixels=True), 'NumberOfFrames', 1) or 1)
        lossy = 'lossy' in name or 'J2KI' in name or name in ('JPEG2000.dcm', 'SC_rgb_dcmtk_+eb+cy+n1.dcm',
                                                              'JPGExtended.dcm')
        add(name + ' (pydicom)', src, ref, frames, 1 if lossy else 0)

# Damaged frames: each must fail with a clear error (the text given), or '*' for any outcome but a crash.
bad = []


def damaged(name, source, frame_bytes, expected, frame=1, **changes):
    ds = pydicom.dcmread(source)
    for key, value in changes.items():
        setattr(ds, key, value)
    if frame_bytes is not None:
        ds.PixelData = encapsulate(frame_bytes)
        ds['PixelData'].VR = 'OB'
        ds['PixelData'].is_undefined_length = True
    ds.save_as(path('bad_' + name + '.dcm'), write_like_original=False)
    bad.append((name, path('bad_' + name + '.dcm'), frame, expected))


def frame_of(source):
    ds = pydicom.dcmread(source)
    from pydicom.encaps import generate_pixel_data_frame
    return next(generate_pixel_data_frame(ds.PixelData))


def even(b):
    return b + (b'\0' if len(b) % 2 else b'')


lossless = frame_of(path('mono16_sv1.dcm'))
damaged('jpeg lossless cut in half', path('mono16_sv1.dcm'), [even(lossless[:len(lossless) // 2])], 'truncated')
scrambled = bytearray(lossless)
for i in range(len(scrambled) // 2, len(scrambled) - 2, 7):
    scrambled[i] ^= 0x5A
damaged('jpeg lossless scrambled', path('mono16_sv1.dcm'), [bytes(scrambled)], '*')
# The tenth value of the Huffman table changed into the ninth: the table gives it two codes, and the scan
# decoded with it runs past its end (or meets a code the table lacks).
table = lossless.find(b'\xff\xc4')
repeated = bytearray(lossless)
repeated[table + 5 + 16 + 9] = repeated[table + 5 + 16 + 8]
damaged('jpeg lossless Huffman table giving a value two codes', path('mono16_sv1.dcm'), [bytes(repeated)],
        'Huffman table')
damaged('jpeg lossless of other rows', path('mono16_sv1.dcm'), None, 'where the data set says', Rows=rows + 2)
# Frame 4 of the viewer's count is index 3 of the library's, which counts from 0 and says so.
damaged('jpeg lossless frame past the end', path('frames3_sv1.dcm'), None,
        "frame 3 is past the end of the image's 3 frames (the first is 0)", frame=4)
baseline = frame_of(path('mono8_lossy.dcm'))
damaged('jpeg baseline cut', path('mono8_lossy.dcm'), [even(baseline[:len(baseline) * 2 // 3])], 'JPEG')
damaged('jpeg baseline of other columns', path('mono8_lossy.dcm'), None, 'where the data set says', Columns=columns - 2)
ls = frame_of(path('mono16_jls+il.dcm'))
damaged('jpeg-ls cut in half', path('mono16_jls+il.dcm'), [even(ls[:len(ls) // 2])], 'JPEG-LS')
# Cut short: CharLS would decode on past the end for seconds (ThawInterop.DamagedFramesFailCleanly times these
# against the whole frame).
ls8 = frame_of(path('mono8_jls+il.dcm'))
damaged('jpeg-ls cut at 597 bytes', path('mono8_jls+il.dcm'), [even(ls8[:597])], 'end-of-image')
damaged('jpeg-ls cut at 99.9 %', path('mono8_jls+il.dcm'), [even(ls8[:len(ls8) * 999 // 1000])], 'end-of-image')
rle = frame_of(path('mono16_rle.dcm'))
damaged('rle cut in half', path('mono16_rle.dcm'), [even(rle[:len(rle) // 2])], 'RLE')
lying = bytearray(rle)
lying[8:12] = (0x7FFFFFF0).to_bytes(4, 'little')
damaged('rle segment offset past the frame', path('mono16_rle.dcm'), [bytes(lying)], 'outside the frame')
if os.path.exists(path('mono16.j2k')):
    j2k = open(path('mono16.j2k'), 'rb').read()
    damaged('jpeg 2000 cut in half', path('mono16_j2k.dcm'), [even(j2k[:len(j2k) // 2])], 'JPEG 2000')
    huge = bytearray(open(path('mono8.j2k'), 'rb').read())
    huge[8:12] = (60000).to_bytes(4, 'big')
    huge[12:16] = (60000).to_bytes(4, 'big')
    huge[24:28] = (60000).to_bytes(4, 'big')  # one tile
    huge[28:32] = (60000).to_bytes(4, 'big')
    damaged('jpeg 2000 claiming 60000 x 60000', path('mono8_j2k.dcm'), [even(bytes(huge))], '60000 x 60000')
    damaged('jpeg 2000 and data set claiming 60000 x 60000', path('mono8_j2k.dcm'), [even(bytes(huge))], 'too large',
            Rows=60000, Columns=60000)
# A fragment whose length runs past the end of the file.
lie = open(path('mono16_sv1.dcm'), 'rb').read()
at = lie.rfind(b'\xfe\xff\x00\xe0')
with open(path('bad_fragment_length_lies.dcm'), 'wb') as f:
    f.write(lie[:at + 4] + (0x7FFFFFF0).to_bytes(4, 'little') + lie[at + 8:])
bad.append(('fragment length lies', path('bad_fragment_length_lies.dcm'), 1, '*'))

with open(path('bad.txt'), 'w') as f:
    for case in bad:
        f.write('\t'.join(str(v) for v in case) + '\n')

with open(path('cases.txt'), 'w') as f:
    for case in cases:
        f.write('\t'.join(str(v) for v in case) + '\n')
print('make_cases: %d cases' % len(cases))
