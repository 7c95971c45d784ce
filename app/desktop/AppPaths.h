#pragma once
// Where the game finds its resources and settings: a command-line value, else an environment
// variable, else the folders beside the executable (build tree or install tree).
#include <filesystem>
#include <string>

std::filesystem::path ExecutableDir();
// First existing of: `given`, $<envName>, <exe>/../<buildRel>, <exe>/../share/lastline/<buildRel>.
std::filesystem::path FindDataDir(const std::string& given, const char* envName, const std::string& buildRel);
