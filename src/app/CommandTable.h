#pragma once

#include "core/CommandLine.h"

#include <span>

// The commands of the terminal, one entry each: name, the function that
// runs it, and the texts its --help and its usage are made of.
namespace CommandTable {

std::span<const CommandLine::Command> All();

} // namespace CommandTable
