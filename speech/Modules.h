// Start-up and stop of the modules under a talking program: every module's start-up step
// once, in the order the modules build on each other, and the stop steps in the opposite
// order. Programs call startModules before anything else and stopModules at the end.
// Modules.cpp also holds the table of speech servers, the one place that knows every engine.
// Main thread.
#pragma once

namespace korali {

void startModules();
void stopModules();

}  // namespace korali
