#!/usr/bin/python3
"""Builds the examples with the lines examples/README.md shows and runs them against independent peers.

  run_examples.py build   SOURCE BUILD OUT CXX [FLAG...]   compile every C++ example with the README's line
  run_examples.py load_change_save SOURCE OUT              run it; dcmdump and pydicom read what it wrote
  run_examples.py render_window SOURCE OUT                 run it; the picture against the window computed here
  run_examples.py echo_store SOURCE OUT                    run it against dcmtk's storescp on 127.0.0.1
  run_examples.py query_retrieve SOURCE OUT                run it against dcmtk's dcmqrscp and storescp on 127.0.0.1
  run_examples.py compressed SOURCE OUT                    a JPEG image drawn by render_window, saved by
                                                           load_change_save and sent by echo_store to storescp
                                                           +xa and to a default storescp
  run_examples.py java SOURCE BUILD OUT                    compile and run the Java examples with the README's lines

The build line is taken from the README's block between "<!-- build line -->" and "<!-- end of build line -->"
and each example's libraries from its table, so the README cannot drift from what works. CXX and the flags
replace the line's leading "c++" (the test build adds its sanitizer flags there). The line runs without
JAVA_HOME, as in a fresh shell. Java runs with the
environment in QN_JAVA_ENV (settings split by "|": the sanitizer run time preloaded in the test build).
"""

import contextlib
import os
import re
import shlex
import shutil
import socket
import subprocess
import sys
import time

PYDICOM_FILES = '/usr/lib/python3/dist-packages/pydicom/data/test_files/'


def fail(text):
    print('FAILED: ' + text)
    sys.exit(1)


def readme(source):
    with open(os.path.join(source, 'examples', 'README.md'), encoding='utf-8') as f:
        return f.read()


def fenced_block(text, after):
    """The first fenced block after the marker, its continued lines joined."""
    at = text.find(after)
    if at < 0:
        fail('the README has no "%s"' % after)
    match = re.search(r'```[a-z]*\n(.*?)```', text[at:], re.S)
    if not match:
        fail('the README has no block after "%s"' % after)
    return match.group(1).replace('\\\n', ' ')


def libraries(text):
    """EXAMPLE -> LIBS from the README's table."""
    return dict(re.findall(r'^\| `([a-z_]+)` \| `([^`]*)` \|', text, re.M))


def run(arguments, env=None, cwd=None, expect=0, timeout=120):
    print('$ ' + ' '.join(shlex.quote(a) for a in arguments), flush=True)
    done = subprocess.run(arguments, env=env, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, timeout=timeout)
    print(done.stdout, flush=True)
    if expect is not None and done.returncode != expect:
        fail('%s exited with %d, not %d' % (arguments[0], done.returncode, expect))
    return done.stdout


def build(source, build_dir, out, cxx, flags):
    text = readme(source)
    line = fenced_block(text, '<!-- build line -->').strip()
    if not line.startswith('c++ '):
        fail('the build line does not start with "c++ "')
    line = ' '.join([shlex.quote(cxx)] + [shlex.quote(f) for f in flags]) + line[len('c++'):]
    table = libraries(text)
    os.makedirs(out, exist_ok=True)
    examples = sorted(name[:-4] for name in os.listdir(os.path.join(source, 'examples')) if name.endswith('.cpp'))
    if sorted(table) != examples:
        fail('the README table names %s, the folder holds %s' % (sorted(table), examples))
    fresh = {key: value for key, value in os.environ.items() if key != 'JAVA_HOME'}
    for name in examples:
        env = dict(fresh, QN=source, BUILD=build_dir, EXAMPLE=name, LIBS=table[name])
        run(['bash', '-c', 'set -eu; ' + line], env=env, cwd=out)
        if not os.access(os.path.join(out, name), os.X_OK):
            fail('%s was not built' % name)


def pydicom_read(path):
    sys.path.insert(0, '/usr/lib/python3/dist-packages')
    import pydicom
    return pydicom.dcmread(path)


def load_change_save(source, out):
    target = os.path.join(out, 'changed.dcm')
    if os.path.exists(target):
        os.remove(target)
    said = run([os.path.join(out, 'load_change_save'), os.path.join(source, 'data'),
                PYDICOM_FILES + 'MR_small_implicit.dcm', target])
    if 'Patient\'s Name: CompressedSamples^MR1' not in said or 'Image: 64 x 64' not in said:
        fail('the values read are not those of the file')
    if 'Transfer syntax: 1.2.840.10008.1.2\n' not in said:
        fail('the transfer syntax read is not the file\'s (implicit VR little endian)')
    dump = run(['dcmdump', '+L', target])
    for wanted in ('=BigEndianExplicit', '(0010,0010) PN [EXAMPLE^CHANGED]', '(0028,0010) US 64',
                   '(0028,0011) US 64'):
        if wanted not in dump:
            fail('dcmdump does not show %s' % wanted)
    ds, original = pydicom_read(target), pydicom_read(PYDICOM_FILES + 'MR_small_implicit.dcm')
    if str(ds.PatientName) != 'EXAMPLE^CHANGED' or ds.Rows != 64 or ds.Columns != 64:
        fail('pydicom reads back other values')
    if (ds.pixel_array != original.pixel_array).any():
        fail('the pixels changed in the big-endian file')
    # Bad input: a missing file is reported, with nothing written.
    said = run([os.path.join(out, 'load_change_save'), os.path.join(source, 'data'), os.path.join(out, 'missing.dcm'),
                os.path.join(out, 'never.dcm')], expect=1)
    if 'cannot load' not in said or os.path.exists(os.path.join(out, 'never.dcm')):
        fail('a missing input is not reported as it should be')


def render_window(source, out):
    import numpy
    cases = [('CT_small.dcm', 40, 400), ('CT_small.dcm', 1000, 50), ('MR_small.dcm', 600, 1200)]
    for name, centre, width in cases:
        picture = os.path.join(out, 'rendered.pgm')
        said = run([os.path.join(out, 'render_window'), os.path.join(source, 'data'), PYDICOM_FILES + name,
                    picture, str(centre), str(width)])
        # The renderer's picture of a grey image has three bytes per pixel, as the README says.
        if '3 bytes per pixel' not in said:
            fail('%s: the picture is not of three bytes per pixel' % name)
        with open(picture, 'rb') as f:
            data = f.read()
        head = data.split(b'\n', 3)
        if head[0] != b'P5' or head[2] != b'255':
            fail('%s: not an 8-bit PGM' % name)
        columns, rows = map(int, head[1].split())
        got = numpy.frombuffer(head[3], numpy.uint8).reshape(rows, columns).astype(float)
        ds = pydicom_read(PYDICOM_FILES + name)
        values = ds.pixel_array.astype(float) * float(getattr(ds, 'RescaleSlope', 1)) + \
            float(getattr(ds, 'RescaleIntercept', 0))
        # The linear window function of the standard, onto 0..255.
        expected = numpy.clip(((values - (centre - 0.5)) / (width - 1) + 0.5) * 255, 0, 255)
        if got.shape != expected.shape:
            fail('%s: the picture is %s, the image %s' % (name, got.shape, expected.shape))
        worst = numpy.abs(got - expected).max()
        print('%s window %g/%g: largest difference %.2f' % (name, centre, width, worst))
        if worst > 1.0:
            fail('%s: the picture differs from the window by %.2f' % (name, worst))
    said = run([os.path.join(out, 'render_window'), os.path.join(source, 'data'), PYDICOM_FILES + 'CT_small.dcm',
                os.path.join(out, 'bad.pgm'), '40', '0'], expect=2)
    if 'width of 1 or more' not in said:
        fail('a window width of 0 is not refused')


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def listening(port):
    with socket.socket() as s:
        return s.connect_ex(('127.0.0.1', port)) == 0


def same_instances(folder, originals):
    """The files in the folder are the originals: the same SOP instances with the same pixels."""
    stored = sorted(os.listdir(folder))
    if len(stored) != len(originals):
        fail('%s holds %s, not %d files' % (folder, stored, len(originals)))
    wanted = {ds.SOPInstanceUID: ds for ds in map(pydicom_read, originals)}
    for name in stored:
        ds = pydicom_read(os.path.join(folder, name))
        original = wanted.get(ds.SOPInstanceUID)
        if original is None or (ds.pixel_array != original.pixel_array).any():
            fail('%s is not one of the files sent' % name)


@contextlib.contextmanager
def readme_run(source, out, name, substitutions, programs=None):
    """The README's run block of the name, as a reader runs it, in a fresh folder beside the built programs
    it uses (the example of that name unless programs lists others).
    The substitutions (README text, test's text) come first: free ports for the README's fixed ones, test
    files for input.dcm. Lines that end in "&" start peers, ended by their pid when the block is left; every
    other line but the last runs at once. The caller gets the work folder and a function that runs the last
    line, the example itself, with further substitutions, and returns what it said."""
    block = fenced_block(readme(source), '<!-- run %s -->' % name)
    for text, replacement in substitutions:
        block = block.replace(text, replacement)
    lines = [re.sub(r'\s+#.*$', '', line).strip() for line in block.strip().split('\n')]
    work = os.path.join(out, 'run-' + name)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    for program in programs or [name]:
        os.symlink(os.path.join(out, program), os.path.join(work, program))
    env = dict(os.environ, QN=source)
    peers = []
    try:
        for line in lines[:-1]:
            if line.endswith('&'):
                print('$ ' + line, flush=True)
                peers.append(subprocess.Popen(['bash', '-c', 'exec ' + line[:-1]], env=env, cwd=work,
                                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            else:
                run(['bash', '-c', 'set -eu; ' + line], env=env, cwd=work)
        ports = [int(port) for text, port in substitutions if text.isdigit()]
        for _ in range(100):
            if all(map(listening, ports)):
                break
            time.sleep(0.05)
        else:
            fail('the peers do not listen on %s' % ports)

        def example(changes=(), expect=0):
            line = lines[-1]
            for text, replacement in changes:
                line = line.replace(text, replacement)
            return run(['bash', '-c', 'set -eu; ' + line], env=env, cwd=work, expect=expect)

        yield work, example
    finally:
        for process in peers:
            process.terminate()
            process.wait()


def echo_store(source, out):
    program = os.path.join(out, 'echo_store')
    data = os.path.join(source, 'data')
    sent = PYDICOM_FILES + 'CT_small.dcm'
    port = str(free_port())
    # Nothing listens yet: the refusal is reported with its cause.
    said = run([program, data, '127.0.0.1', port, 'STORESCP', sent], expect=1)
    if 'system error 111' not in said:
        fail('a refused connection does not name its cause')
    with readme_run(source, out, 'echo_store', [('11112', port), ('input.dcm', sent)]) as (work, example):
        said = example()
        if 'C-ECHO answered' not in said or 'status 0000' not in said:
            fail('the echo or the store did not succeed')
    same_instances(os.path.join(work, 'received'), [sent])


def compressed(source, out):
    """A JPEG image through the README's lines: render_window draws it, load_change_save keeps its transfer
    syntax and its pixel data byte for byte, echo_store sends it as it is to storescp +xa, and a storescp that
    takes only uncompressed syntaxes (its default) gets nothing of it: the store is refused before it leaves,
    naming why."""
    sent = PYDICOM_FILES + 'SC_rgb_jpeg_dcmtk.dcm'
    port = str(free_port())
    substitutions = [('11112', port), ('compressed.dcm', sent)]
    programs = ['render_window', 'load_change_save', 'echo_store']
    with readme_run(source, out, 'compressed', substitutions, programs) as (work, example):
        said = example()
        if 'C-ECHO answered' not in said or 'status 0000' not in said:
            fail('the compressed image was not stored by the peer that takes it')
        other, refused = str(free_port()), os.path.join(work, 'refused')
        os.makedirs(refused)
        peer = subprocess.Popen(['storescp', '-aet', 'STORESCP', '-od', refused, other],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            for _ in range(100):
                if listening(int(other)):
                    break
                time.sleep(0.05)
            said = example([(port, other)], expect=1)
        finally:
            peer.terminate()
            peer.wait()
        if 'C-STORE failed: Can\'t send encapsulated pixel data using non-encapsulated syntax' not in said:
            fail('the refusal of a peer that takes only uncompressed syntaxes is not named')
        if os.listdir(refused):
            fail('the peer that takes only uncompressed syntaxes stored %s' % os.listdir(refused))
    original = pydicom_read(sent)
    with open(os.path.join(work, 'compressed.pgm'), 'rb') as f:
        head = f.read().split(b'\n', 3)
    if head[0] != b'P5' or head[1] != b'%d %d' % (original.Columns, original.Rows):
        fail('render_window did not draw the compressed image')
    dump = run(['dcmdump', '+L', os.path.join(work, 'kept.dcm')])
    if '=JPEGBaseline' not in dump or '(0010,0010) PN [EXAMPLE^CHANGED]' not in dump:
        fail('load_change_save did not keep the JPEG syntax with the name changed')
    received = [os.path.join(work, 'received', name) for name in os.listdir(os.path.join(work, 'received'))]
    for path in [os.path.join(work, 'kept.dcm')] + received:
        ds = pydicom_read(path)
        if ds.SOPInstanceUID != original.SOPInstanceUID or ds.PixelData != original.PixelData:
            fail('%s does not hold the compressed pixel data sent' % path)
    if len(received) != 1:
        fail('the peer stored %d files, not 1' % len(received))


def query_retrieve(source, out):
    # The archive holds the one study of the input; its configuration is the README's with the test's ports.
    sent = PYDICOM_FILES + 'MR_small.dcm'
    ports = [('11112', str(free_port())), ('11113', str(free_port()))]
    config = os.path.join(out, 'dcmqrscp.cfg')
    with open(os.path.join(source, 'examples', 'dcmqrscp.cfg')) as f:
        text = f.read()
    for port, replacement in ports:
        text = text.replace(port, replacement)
    with open(config, 'w') as f:
        f.write(text)
    substitutions = ports + [('input.dcm', sent), ('"$QN/examples/dcmqrscp.cfg"', shlex.quote(config))]
    original = pydicom_read(sent)
    with readme_run(source, out, 'query_retrieve', substitutions) as (work, example):
        # A destination the archive does not know: the failure status reaches the requester (event 5).
        said = example([(' STORESCP', ' NOWHERE')], expect=1)
        if 'C-MOVE event 5, status A801' not in said or 'C-MOVE event 9, end' not in said:
            fail('an unknown move destination is not reported')
        said = example()
    wanted = ['C-FIND event 1, request',
              'C-FIND event 8, match: study %s, patient "%s"' % (original.StudyInstanceUID, original.PatientName),
              'C-FIND event 7, status 0000', 'C-FIND event 9, end',
              'C-MOVE of study %s to STORESCP' % original.StudyInstanceUID, 'C-MOVE event 1, request',
              'C-MOVE event 8, status FF00, remaining 0, completed 1, failed 0, warning 0',
              'C-MOVE event 7, status 0000, completed 1, failed 0, warning 0', 'C-MOVE event 9, end']
    at = 0
    for line in wanted:
        found = said.find(line, at)
        if found < 0:
            fail('no "%s" in its place' % line)
        at = found + len(line)
    same_instances(os.path.join(work, 'received'), [sent])


def java(source, build_dir, out):
    text = readme(source)
    lines = [l.strip() for l in fenced_block(text, '## The Java example').strip().split('\n') if l.strip()]
    os.makedirs(out, exist_ok=True)
    java_home = os.environ.get('JAVA_HOME', '/usr/lib/jvm/java-17-openjdk-amd64')
    env = dict(os.environ, QN=source, BUILD=build_dir, JAVA_HOME=java_home)
    run_env = dict(env)
    for setting in filter(None, os.environ.get('QN_JAVA_ENV', '').split('|')):
        key, value = setting.split('=', 1)
        run_env[key] = value
    source_file = PYDICOM_FILES + 'MR_small_implicit.dcm'
    target = os.path.join(out, 'bridge-saved.dcm')
    if os.path.exists(target):
        os.remove(target)
    export = os.path.join(out, 'export')
    shutil.rmtree(export, ignore_errors=True)
    ran = set()
    for line in lines:
        line = line.replace('input.dcm', shlex.quote(source_file)).replace('output.dcm', shlex.quote(target))
        line = re.sub(r' export$', ' ' + shlex.quote(export), line)
        if line.startswith('javac '):
            run(['bash', '-c', 'set -eu; "$JAVA_HOME/bin/"' + line], env=env, cwd=out)
        elif line.startswith('java '):
            said = run(['bash', '-c', 'set -eu; "$JAVA_HOME/bin/java" -Xcheck:jni' + line[len('java'):]],
                       env=run_env, cwd=out)
            if 'WARNING in native method' in said:
                fail('JNI was used wrongly: ' + line)
            if ' LoadThroughBridge ' in line:
                ran.add('LoadThroughBridge')
                if 'Patient\'s Name: CompressedSamples^MR1' not in said:
                    fail('the Java example did not read the name')
            elif ' WriteDicomDir ' in line:
                ran.add('WriteDicomDir')
                if 'Result code 0, system error 0' not in said:
                    fail('the DICOMDIR example did not succeed')
            else:
                fail('unknown Java program: ' + line)
        else:
            fail('unexpected line in the Java block: ' + line)
    if ran != {'LoadThroughBridge', 'WriteDicomDir'}:
        fail('the Java block ran %s' % sorted(ran))
    dump = run(['dcmdump', '+L', target])
    if '=LittleEndianExplicit' not in dump or '(0028,0010) US 64' not in dump:
        fail('the file the bridge saved is not explicit VR little endian with its rows')
    # The DICOMDIR: read by pydicom and checked by dciodvfy; its image record names the file and its syntax.
    original = pydicom_read(source_file)
    dicomdir = pydicom_read(os.path.join(export, 'DICOMDIR'))
    records = dicomdir.DirectoryRecordSequence
    if [r.DirectoryRecordType for r in records] != ['PATIENT', 'STUDY', 'SERIES', 'IMAGE']:
        fail('the DICOMDIR holds %s' % [r.DirectoryRecordType for r in records])
    patient, study, series, image = records
    if (patient.PatientName != original.PatientName or study.StudyInstanceUID != original.StudyInstanceUID or
            series.SeriesInstanceUID != original.SeriesInstanceUID or list(image.ReferencedFileID) != ['DICOM', 'IMG1']
            or image.ReferencedSOPInstanceUIDInFile != original.SOPInstanceUID or
            image.ReferencedTransferSyntaxUIDInFile != '1.2.840.10008.1.2'):
        fail('the DICOMDIR\'s records are not those of the file')
    verified = run(['dciodvfy', os.path.join(export, 'DICOMDIR')], expect=None)
    if 'Error' in verified:
        fail('dciodvfy finds errors in the DICOMDIR')


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    what, source = sys.argv[1], os.path.abspath(sys.argv[2])
    if what == 'build':
        build(source, os.path.abspath(sys.argv[3]), os.path.abspath(sys.argv[4]), sys.argv[5], sys.argv[6:])
    elif what == 'java':
        java(source, os.path.abspath(sys.argv[3]), os.path.abspath(sys.argv[4]))
    elif what in ('load_change_save', 'render_window', 'echo_store', 'query_retrieve', 'compressed'):
        globals()[what](source, os.path.abspath(sys.argv[3]))
    else:
        print(__doc__)
        return 2
    print('OK')
    return 0


if __name__ == '__main__':
    sys.exit(main())
