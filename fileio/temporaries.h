#pragma once
// The temporary files of the outputs being written, in a table a signal
// handler can walk: a second SIGINT or SIGTERM removes them before the
// process dies, so that nothing half-written stays behind.
#include <string>

namespace rd::fileio {

/// Enters a temporary file; returns its slot, or -1 when the table is full
/// (the file is then only removed by its owner).
int registerTemporary(const std::string& path);
/// The file was renamed into place or removed: it leaves the table.
void forgetTemporary(int slot);
/// Async-signal-safe: unlinks every temporary file still in the table.
void removeTemporariesNow();

}  // namespace rd::fileio
