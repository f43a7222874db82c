#pragma once
// The folder a save (F6) writes its backup into, checked before the backup
// is made: a medium that cannot be written is told at once, not after the
// whole backup.
#include <string>

// The message of a target that cannot take the backup: two lines, both empty
// when it can.
struct TSaveTargetProblem {
    std::string First;
    std::string Second;
    bool Ok() const { return First.empty(); }
};

// Makes the folder when it is missing, then makes a small file in it and
// removes it again. A folder that cannot be made, or a file that cannot be
// made or removed there, gives the message with the system's reason.
TSaveTargetProblem CheckSaveTarget(const std::string& folder);
