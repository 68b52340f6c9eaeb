#include "registration/listfile.h"

#include "base/inputfile.h"

std::string ReadListFile(const std::string& path) {
    return ReadInputFile(path, {"list", "a registration list", kMaxListBytes});
}
