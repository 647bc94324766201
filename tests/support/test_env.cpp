#include "support/test_env.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace qmtest {

const std::string &usePrivateEnvironment()
{
    static const std::string root = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qmlaser-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary folder");
        const std::filesystem::path base(pattern);
        for (const char *sub : {"home", "config", "drive_c"})
            std::filesystem::create_directories(base / sub);
        setenv("HOME", (base / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (base / "config").c_str(), 1);
        setenv("QMLASER_DRIVE_C", (base / "drive_c").c_str(), 1);
        return pattern;
    }();
    return root;
}

std::string driveRoot()
{
    return usePrivateEnvironment() + "/drive_c";
}

std::string configRoot()
{
    return usePrivateEnvironment() + "/config";
}

}  // namespace qmtest
