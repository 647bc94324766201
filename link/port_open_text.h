// What the operator reads, and what the log keeps, when the machine's port
// does not open: the words and the remedy follow the kind of refusal and the
// system, the log line keeps the system's own text.
#pragma once

#include <QString>

#include "link/port_open.h"

namespace qm::link {

enum class PortSystem { Unix, Windows };
#ifdef _WIN32
inline constexpr PortSystem kThisPortSystem = PortSystem::Windows;
#else
inline constexpr PortSystem kThisPortSystem = PortSystem::Unix;
#endif

struct PortOpenWords {
    QString box;
    QString log;
};

// `portName` as the port box shows it (empty: no port chosen); `userName` is
// the login the Unix remedy names.
PortOpenWords portOpenWords(const PortOpenResult &result, const QString &portName, const QString &userName,
                            PortSystem system = kThisPortSystem);

}  // namespace qm::link
