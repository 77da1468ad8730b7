// Keeps the output of a tool readable for as long as anything writes to it.
//
// A tool, or a helper it left behind, that writes into a pipe nobody reads
// any more dies of SIGPIPE or fails its write (EPIPE; on Windows
// ERROR_NO_DATA): a pull or a clone killed half-way, with no word to the
// user. So a call that stops reading before the pipe's end hands its read end
// over here instead of closing it, and when the program ends, every read end
// still open goes to a small process of its own that reads them all to their
// end, so the tools still running finish unharmed (POSIX: a forked process;
// Windows: the program's own file started again in a reader's role).
#pragma once

#include <cstdint>

namespace brenwick {

#ifdef _WIN32
using TOutputEnd = void*;  // a pipe's read handle
#else
using TOutputEnd = int;  // a pipe's read descriptor
#endif

// A call's read end, known to the keeper from before its tool starts until
// the call closes it (Release) or hands it over (Drain). Refused (false) once
// the program has begun to end: no tool may start then, as nothing would read
// its output.
bool KeepOutput(TOutputEnd AEnd);
// The call has read its output to the end and closes `AEnd` itself.
void ReleaseOutput(TOutputEnd AEnd);
// The call stops reading while writers remain (a helper left behind, or a
// progress procedure that failed): the output is read to its end and thrown
// away in the background, then closed. `AProcess`, if given (POSIX: the
// tool's id, Windows: its process handle, owned from here), is waited for
// after that, so the tool leaves no zombie.
void DrainOutput(TOutputEnd AEnd, std::intptr_t AProcess = 0);

// Called once, as the program ends (after the window has closed): starts the
// process that reads every kept output to its end and refuses every later
// KeepOutput. Returns at once; nothing waits for the tools.
void HandOverOutputsAtExit();

#ifdef _WIN32
// Called first thing in the program's main on Windows, before any thread
// starts. In the reader that HandOverOutputsAtExit started (the program's
// own file again, as Windows has no fork), reads the outputs handed over to
// their end and ends the process. In every other start it only takes the
// hand-over's variable out of the environment, so no tool sees it, and
// returns.
void ServeHandedOverOutputsIfAsked();
#endif

}  // namespace brenwick
