// A fault switch for tests of the edit module: the copies of the text that
// the undo snapshots take fail after the next `successes` ones (a negative
// count switches the fault off).
#pragma once

void FailSnapshotCopiesAfter(int successes);
