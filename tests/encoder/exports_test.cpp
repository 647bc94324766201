// The library exports exactly the 17 QM_ entry points, and nothing else: the
// dynamic symbol table of the built library (read with nm), and each name
// resolved at run time as the program binds them (dlopen + dlsym).
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "QmParam.h"
#include "encoder/entry_points.h"

namespace {

using qmtest::kEntryPoints;

// Defined dynamic symbols of the library, as nm lists them ("ADDRESS TYPE NAME").
std::set<std::string> definedDynamicSymbols(std::string &error)
{
    const std::string command = std::string("'") + QM_NM + "' -D --defined-only '" + QMPARAM_PATH + "'";
    std::FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) {
        error = "cannot run: " + command;
        return {};
    }
    std::string output;
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        output.append(chunk, got);
    const int status = pclose(pipe);
    if (status != 0) {
        error = "exit status " + std::to_string(status) + " from: " + command;
        return {};
    }
    std::set<std::string> names;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name)
            names.insert(name);
        else if (!line.empty())
            names.insert("<unparsed: " + line + ">");
    }
    return names;
}

TEST(Exports, ExactlyTheSeventeenEntryPoints)
{
    ASSERT_EQ(kEntryPoints.size(), 17u);
    std::string error;
    const std::set<std::string> names = definedDynamicSymbols(error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(names, kEntryPoints);
}

TEST(Exports, EveryEntryPointResolvesByName)
{
    void *library = dlopen(QMPARAM_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const std::string &name : kEntryPoints)
        EXPECT_NE(dlsym(library, name.c_str()), nullptr) << name;
    // The five that the program binds, called through its own pointer types.
    auto moveTo = reinterpret_cast<QM_MoveToFn>(dlsym(library, "QM_MoveTo"));
    auto processEnd = reinterpret_cast<QM_ProcessEndFn>(dlsym(library, "QM_ProcessEnd"));
    ASSERT_TRUE(moveTo && processEnd);
    const MoveRecord record{Cut, 0.0, 1.0, 2.0};
    uint8_t out[18] = {};
    EXPECT_EQ(moveTo(&record, 1, out), 11);
    EXPECT_EQ(out[0], 0xA0);
    EXPECT_EQ(processEnd(out), 1);
    EXPECT_EQ(out[0], 0xD0);
    dlclose(library);
}

}  // namespace
