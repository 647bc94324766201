// A pseudo-terminal standing in for the machine: the program writes to the
// follower side by its path; the test reads what arrived from the leader side.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qmtest {

class MachinePty {
public:
    MachinePty();
    ~MachinePty();
    MachinePty(const MachinePty &) = delete;
    MachinePty &operator=(const MachinePty &) = delete;

    // The path to type into the port box.
    const std::string &path() const { return path_; }
    // Every byte that arrived since the last call (reads until the line is quiet).
    std::vector<uint8_t> drain();

private:
    int leader_ = -1;
    std::string path_;
};

}  // namespace qmtest
