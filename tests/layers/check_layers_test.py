#!/usr/bin/python3
"""The layer check itself: it passes on the tree as it stands and, on a scratch copy, fails naming the
file and the line of an include or a link that goes against the order."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', '..'))
CHECK = os.path.join(ROOT, 'tools', 'check_layers.py')


def run(root):
    done = subprocess.run(['/usr/bin/python3', CHECK, root], capture_output=True, text=True)
    return done.returncode, done.stdout


class LayerCheckTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix='layers-')
        self.root = os.path.join(self.scratch, 'tree')
        shutil.copytree(ROOT, self.root, symlinks=True,
                        ignore=shutil.ignore_patterns('.git', 'build', 'build-*'))

    def tearDown(self):
        shutil.rmtree(self.scratch)

    def plant(self, path, line, at=None):
        """Puts line into the file (after its first line, or at the end when at is 'end'); its line number."""
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        lines = ['']
        if os.path.exists(full):
            with open(full) as f:
                lines = f.read().split('\n')
        number = len(lines) if at == 'end' else 2
        lines.insert(number - 1, line)
        with open(full, 'w') as f:
            f.write('\n'.join(lines))
        return number

    def assertFailsWith(self, expected):
        code, out = run(self.root)
        self.assertEqual(code, 1, out)
        self.assertIn(expected, out)

    def test_copy_of_the_tree_follows_the_order(self):
        code, out = run(self.root)
        self.assertEqual(code, 0, out)
        self.assertIn('follow the order', out)

    def test_foundation_including_network_fails_at_its_line(self):
        line = self.plant('tagcore/foundation/TCResult.h', '#include "tagcore/network/PDU_Service.h"')
        self.assertFailsWith('tagcore/foundation/TCResult.h:%d: includes tagcore/network/PDU_Service.h: '
                             'network/ comes after foundation/' % line)

    def test_later_layer_from_a_source_file_and_a_layer_using_tests_fail(self):
        first = self.plant('tagcore/element/VR.cpp', '#include "tagcore/datamodel/DICOMObject.h"')
        second = self.plant('tagcore/dimse/CEchoRQ.cpp', '#include "tagcore/tests/PDUTestSupport.h"')
        self.assertFailsWith('tagcore/element/VR.cpp:%d: includes tagcore/datamodel/DICOMObject.h: '
                             'datamodel/ comes after element/' % first)
        self.assertFailsWith('tagcore/dimse/CEchoRQ.cpp:%d: includes tagcore/tests/PDUTestSupport.h' % second)

    def test_earlier_layers_and_tests_using_any_layer_pass(self):
        self.plant('tagcore/toolkit/TCKInitializer.cpp', '#include "tagcore/foundation/TCResult.h"')
        self.plant('tagcore/tests/TCResultTest.cpp', '#include "tagcore/toolkit/TCKInitializer.h"')
        self.assertEqual(run(self.root)[0], 0)

    def test_folder_outside_the_order_fails(self):
        self.plant('tagcore/extras/Helper.h', '#pragma once')
        self.assertFailsWith('tagcore/extras/Helper.h:1: tagcore/extras/ has no place in the layer order')

    def test_libraries_using_later_libraries_fail(self):
        platform = self.plant('platform/rw/RWCString.h', '#include "tagcore/foundation/TCResult.h"')
        tagcore = self.plant('tagcore/foundation/TCResult.h', '#include "modulon/framework/ModulonApi.h"')
        launcher = self.plant('launchers/vmhost/VmHost.cpp', '#include "tagcore/foundation/TCResult.h"')
        code, out = run(self.root)
        self.assertEqual(code, 1, out)
        self.assertIn('platform/rw/RWCString.h:%d: includes tagcore/foundation/TCResult.h: platform/ may use '
                      'only no other library' % platform, out)
        self.assertIn('tagcore/foundation/TCResult.h:%d: includes modulon/framework/ModulonApi.h: tagcore/ may '
                      'use only platform/' % tagcore, out)
        self.assertIn('launchers/vmhost/VmHost.cpp:%d: includes tagcore/foundation/TCResult.h' % launcher, out)

    def test_launcher_linking_the_toolkit_fails_at_its_line(self):
        line = self.plant('launchers/vmhost/CMakeLists.txt', 'target_link_libraries(Vmhost PRIVATE Tagcore)', 'end')
        self.assertFailsWith('launchers/vmhost/CMakeLists.txt:%d: links Tagcore (tagcore/)' % line)


if __name__ == '__main__':
    unittest.main(verbosity=2)
