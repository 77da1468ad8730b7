// The test tool's scenario mode: answers each command line as the scenario
// file named by SKELMAR_TESTTOOL_SCENARIO says, and appends each call to the
// log file named by SKELMAR_TESTTOOL_LOG (when set).
#pragma once

// Runs the mode when SKELMAR_TESTTOOL_SCENARIO is set and stores the exit
// status in `exitStatus`; returns false (doing nothing) otherwise.
bool RunScenarioMode(int argc, char** argv, int& exitStatus);
