#!/usr/bin/env python3
"""The layer check on a small tree of the program's shape (data/layers).

Each case copies the tree, adds files or manifest records, runs
scripts/check-layers and compares its status and what it names.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, '..', '..', 'scripts', 'check-layers')
TREE = os.path.join(HERE, 'data', 'layers')

UPWARD = ('#include "app/formula/compiler.h"\n'
          '\n'
          '#include "app/procedures/descriptive/means.h"\n')

# name, files to add {path: text or bytes}, manifest records to add,
# expected status, texts the faults must name
CASES = [
    ('the clean tree passes', {}, [], 0, []),
    ('the formula language includes a procedure',
     {'app/formula/upward.cpp': UPWARD},
     ['file\tqv_formula_compiler\tapp/formula/upward.cpp'], 1,
     ['app/formula/upward.cpp:3: layer fault: includes app/procedures/descriptive/means.h of '
      'qv_descriptive (floor 5); qv_formula_compiler (floor 4) may include only its own headers '
      'and those of targets on a lower floor']),
    ('a listed seam may go upward',
     {'app/formula/upward.cpp': UPWARD},
     ['file\tqv_formula_compiler\tapp/formula/upward.cpp',
      'seam\tapp/formula/upward.cpp\tapp/procedures/descriptive/means.h'], 0, []),
    ('a seam nothing needs any more is a fault', {},
     ['seam\tapp/formula/compiler.cpp\tapp/procedures/descriptive/means.h'], 1,
     ['the seam app/formula/compiler.cpp -> app/procedures/descriptive/means.h is listed but no '
      'longer needed']),
    ('a header of the matrix engine includes the compiler',
     {'app/matrix/matrix.h': '#pragma once\n#include "app/formula/compiler.h"\n'}, [], 1,
     ['app/matrix/matrix.h:2: layer fault: includes app/formula/compiler.h of qv_formula_compiler '
      '(floor 4); qv_matrix (floor 3)']),
    ('a target on the same floor is no lower',
     {'app/statsupport/arrays.h': '#pragma once\n#include "app/matrix/matrix.h"\n'}, [], 1,
     ['app/statsupport/arrays.h:2: layer fault: includes app/matrix/matrix.h of qv_matrix (floor 3);'
      ' qv_statsupport_arrays (floor 3)']),
    ('an include that cannot be read',
     {'app/formula/named.cpp': '#include "app/formula/maths.h"\n#include QV_HEADER\n'},
     ['file\tqv_formula_maths\tapp/formula/named.cpp'], 1,
     ['app/formula/named.cpp:2: layer fault: cannot read this include (#include QV_HEADER)']),
    ('an include continued on the next line cannot be read',
     {'app/formula/continued.cpp': '#include \\\n  "app/formula/maths.h"\n'},
     ['file\tqv_formula_maths\tapp/formula/continued.cpp'], 1,
     ['app/formula/continued.cpp:1: layer fault: cannot read this include']),
    ('a lower header of a target it does not link',
     {'app/statsupport/arrays.h': '#pragma once\n#include "app/formula/maths.h"\n'}, [], 1,
     ['app/statsupport/arrays.h:2: layer fault: includes app/formula/maths.h of qv_formula_maths, '
      'which qv_statsupport_arrays does not link']),
    ('a header reached through the targets it links',
     {'app/procedures/descriptive/means.h': '#pragma once\n#include "app/base/strings.h"\n'}, [],
     0, []),
    ('a header that is no file of the tree',
     {'app/formula/lost.cpp': '\n#include "app/formula/nowhere.h"\n'},
     ['file\tqv_formula_maths\tapp/formula/lost.cpp'], 1,
     ['app/formula/lost.cpp:2: layer fault: includes "app/formula/nowhere.h", which is no file of '
      'the tree']),
    ('a header of a folder shared by two targets, with no .cpp of its name',
     {'app/formula/shared.h': '#pragma once\n',
      'app/matrix/user.cpp': '#include "app/formula/shared.h"\n'},
     ['file\tqv_matrix\tapp/matrix/user.cpp'], 1,
     ['app/formula/shared.h: layer fault: belongs to no target',
      'app/matrix/user.cpp:1: layer fault: includes app/formula/shared.h, which belongs to no '
      'target']),
    ('a header named under its target needs no .cpp',
     {'app/formula/shared.h': '#pragma once\n',
      'app/matrix/user.cpp': '#include "app/formula/shared.h"\n'},
     ['file\tqv_matrix\tapp/matrix/user.cpp', 'headers\tqv_formula_maths\tapp/formula/shared.h'],
     0, []),
    ('a header of a folder named under its target',
     {'app/formula/shared.h': '#pragma once\n',
      'app/matrix/user.cpp': '#include "app/formula/shared.h"\n'},
     ['file\tqv_matrix\tapp/matrix/user.cpp', 'headers\tqv_formula_compiler\tapp/formula'], 1,
     ['app/matrix/user.cpp:1: layer fault: includes app/formula/shared.h of qv_formula_compiler']),
    ('a .cpp of the same name wins over the folder named under a target', {},
     ['headers\tqv_formula_compiler\tapp/formula'], 0, []),
    ('a source that is not UTF-8',
     {'app/formula/latin1.cpp': b'// Gr\xf6\xdfe\n#include "app/formula/maths.h"\n'},
     ['file\tqv_formula_maths\tapp/formula/latin1.cpp'], 1,
     ['app/formula/latin1.cpp: layer fault: is not UTF-8 text']),
    ('a source the build names but that is not there', {},
     ['file\tqv_formula_maths\tapp/formula/gone.cpp'], 1,
     ['app/formula/gone.cpp: layer fault: listed as a source of qv_formula_maths but not there']),
    ('a link upward closes a cycle', {},
     ['link\tqv_formula_maths\tqv_formula_compiler'], 1,
     ['qv_formula_maths (floor 2) links qv_formula_compiler (floor 4)']),
    ('a target without a row', {},
     ['unlisted\tqv_model_parameters\tapp/procedures/nonlinear'], 1,
     ['the target qv_model_parameters of app/procedures/nonlinear has no floor']),
    ('a row without a target', {},
     ['absent\tqv_descriptive'], 1,
     ['the table names qv_descriptive, which the build does not define']),
    ('the readme gives another floor',
     {'README.md': '| target | floor | why |\n|---|---|---|\n| `qv_base` | 1 | a |\n'
                   '| `qv_formula_maths` | 2 | b |\n| `qv_matrix` | 2 | c |\n'
                   '| `qv_statsupport_arrays` | 3 | d |\n| `qv_formula_compiler` | 4 | e |\n'},
     ['readme\tREADME.md'], 1,
     ['README.md:5: layer fault: gives qv_matrix floor 2; cmake/QvLayers.cmake gives 3',
      'README.md: layer fault: the table of floors has no row for qv_descriptive (floor 5)']),
]


def run_case(added, records):
    with tempfile.TemporaryDirectory() as folder:
        tree = os.path.join(folder, 'tree')
        shutil.copytree(TREE, tree)
        for path, text in added.items():
            os.makedirs(os.path.dirname(os.path.join(tree, path)), exist_ok=True)
            mode = 'wb' if isinstance(text, bytes) else 'w'
            with open(os.path.join(tree, path), mode) as stream:
                stream.write(text)
        with open(os.path.join(tree, 'manifest'), 'a', encoding='utf-8') as stream:
            stream.write(''.join(record + '\n' for record in records))
        stamp = os.path.join(folder, 'checked')
        result = subprocess.run([sys.executable, CHECK, os.path.join(tree, 'manifest'),
                                 '--stamp', stamp], capture_output=True, text=True)
        return result.returncode, result.stderr, os.path.exists(stamp)


class CheckLayersTest(unittest.TestCase):
    def test_cases(self):
        for name, added, records, status, faults in CASES:
            with self.subTest(name):
                code, output, stamped = run_case(added, records)
                self.assertEqual(code, status, output)
                self.assertEqual(stamped, status == 0)
                for fault in faults:
                    self.assertIn(fault, output)
                if status:
                    self.assertIn('layer faults; the floors are in cmake/QvLayers.cmake', output)
                else:
                    self.assertEqual(output, '')

    def test_unreadable_manifest_stops_the_check(self):
        with tempfile.TemporaryDirectory() as folder:
            manifest = os.path.join(folder, 'manifest')
            with open(manifest, 'w', encoding='utf-8') as stream:
                stream.write('entry\tqv_base\n')
            result = subprocess.run([sys.executable, CHECK, manifest], capture_output=True, text=True)
            self.assertNotEqual(result.returncode, 0)
            self.assertIn('manifest:1: check-layers: unreadable record', result.stderr)


if __name__ == '__main__':
    unittest.main()
