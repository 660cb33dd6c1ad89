#pragma once
// Interrupts and stops. SIGINT and SIGTERM do not end the program where they
// land: the first asks the run to stop at the end of its frame, so that every
// output is finalised (a WAV header that says how long it is, a recording that
// ends with a line saying why). A second signal kills at once, after removing
// the temporary files of the outputs not yet complete.
//
// An output that fails mid-run asks for the same stop: a run whose results can
// no longer be kept is not worth going on with.
#include <string>

namespace rd::fileio {

/// Installs the handlers for SIGINT and SIGTERM. Call once, before the run.
void catchInterrupts();

/// The signal that interrupted the run, or 0.
int interruptSignal();

/// True once a signal arrived or an output failed: the frame loops check it
/// between frames.
bool stopRequested();

/// Asks the run to stop at the end of its frame (an output failed).
void requestStop();

/// "SIGTERM", "SIGINT", or "signal N".
std::string signalName(int signal);

/// For tests: forgets the signal and the stop.
void resetInterrupts();

}  // namespace rd::fileio
