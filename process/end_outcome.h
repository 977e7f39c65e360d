// What came of asking to end a process for a detected file (see
// EndProcessRunning in process_routines.h).
#pragma once

enum class TEndOutcome {
    Ended,              // closed on request or terminated
    NotRunningTheFile,  // neither its image nor any module it has mapped is the detected file: left alone
    Critical,           // the system stops when it ends: left alone
    Protected,          // the system refuses to let it be ended
    Gone,               // it had ended by itself, or its id went to another process
    Failed,             // it could not be opened or terminated
};
