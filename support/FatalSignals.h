// The files and folders a fatal signal must not leave behind: removed before the process ends by the signal.
#ifndef PEMLO_SUPPORT_FATAL_SIGNALS_H
#define PEMLO_SUPPORT_FATAL_SIGNALS_H

#include <csignal>
#include <string>

namespace support {

// The signals a user, a terminal or a job system ends a program with:
// HUP, INT, QUIT, TERM, PIPE, ALRM, USR1, USR2, VTALRM, PROF, XCPU, XFSZ.
// A handler is installed only where the signal still has its default action,
// so that a host that handles or ignores one (an interpreter handling INT,
// ignoring PIPE) keeps its own way.
void removeOnFatalSignals();

// Notes `path` for removal by the handler (a file, or an empty folder when
// `folder`); returns a slot to forget it by, -1 when the path is too long or
// no memory is left (the path is then left to the normal cleanup alone).
int noteForRemoval(const std::string& path, bool folder);
void forgetRemoval(int slot);

// The fatal signals wait while an object of this class lives, in any thread:
// nothing ends the process between making a file and noting it, nor in the
// middle of renames. A signal another thread takes meanwhile is carried out when
// the last hold ends; a hold begun after it waits for the end.
class FatalSignalsHeld {
public:
    FatalSignalsHeld();
    ~FatalSignalsHeld();
    FatalSignalsHeld(const FatalSignalsHeld&) = delete;
    FatalSignalsHeld& operator=(const FatalSignalsHeld&) = delete;

private:
    sigset_t saved;
};

}  // namespace support

#endif
