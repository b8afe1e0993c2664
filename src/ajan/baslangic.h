// The agent process from the command line to its exit code: parse, check the relay address, then
// print the version, install, hand over to a running instance, or run the agent.
#pragma once

#include <string>
#include <vector>

namespace yorvel::ajan {

// `argumanlar` are the arguments after the program name. Returns the exit code: 0, 1 or 2.
int ajanCalistir(const std::vector<std::string>& argumanlar);

}  // namespace yorvel::ajan
