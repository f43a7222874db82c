#pragma once
// The program block: the single-instance rule, the application, the wizard
// form and its initialisation, the message loop.
#include <string>
#include <vector>

// The three named mutexes, tested in this order, with the text of each refusal.
struct TInstanceRefusal {
    const char* MutexName;
    const char* Text;
};
const std::vector<TInstanceRefusal>& InstanceRefusals();
constexpr const char* OwnMutexName = "MARVOLI_RENDO";

// The refusal text when the accounting product, its tools or another copy of
// this program runs; empty when none does.
std::string CheckOtherInstances();

// The wizard's logon on first show: the logon dialog, then the operator's
// display settings and the era table. False ends the program.
bool LogonAndLoadOperatorSettings();

int RunProgram(int argc, char** argv);
