#include "support/test_env.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace qmtest {

namespace {

// The temporary root of this process with its three folders, removed when the
// process exits. A removal that fails leaves the folder behind rather than
// ending the process with an exception.
class PrivateRoot {
public:
    PrivateRoot()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qmlaser-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary folder");
        path_ = pattern;
        const std::filesystem::path base(path_);
        for (const char *sub : {"home", "config", "data", "drive_c"})
            std::filesystem::create_directories(base / sub);
        setenv("HOME", (base / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (base / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);  // the job journal
        setenv("QMLASER_DRIVE_C", (base / "drive_c").c_str(), 1);
    }
    ~PrivateRoot()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    PrivateRoot(const PrivateRoot &) = delete;
    PrivateRoot &operator=(const PrivateRoot &) = delete;

    const std::string &path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

const std::string &usePrivateEnvironment()
{
    static const PrivateRoot root;
    return root.path();
}

std::string driveRoot()
{
    return usePrivateEnvironment() + "/drive_c";
}

std::string configRoot()
{
    return usePrivateEnvironment() + "/config";
}

std::string dataRoot()
{
    return usePrivateEnvironment() + "/data";
}

}  // namespace qmtest
