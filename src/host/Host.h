#pragma once

namespace tilva::host {

// The whole life of the process: builds the application context, runs a sub-command when
// the first argument names one, otherwise opens the database and the main window and runs
// the event loop (or takes a screenshot). Answers the exit code.
int run(int argc, char **argv);

} // namespace tilva::host
