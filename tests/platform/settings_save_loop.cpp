// Saves the machine settings over and over, as the window saves them,
// alternating between two sets that differ in every value, until it is
// killed. Prints one line once the first save is done. Run by the settings
// kill test with the test's configuration folder.
#include <cstdio>

#include "panel/machine_settings.h"
#include "platform/settings_store.h"
#include "settings_sets.h"

int main()
{
    const qm::panel::MachineSettings sets[2] = {qmtest::otherSettings(), qm::panel::MachineSettings{}};
    for (unsigned long round = 0;; ++round) {
        qm::platform::SettingsStore store;
        store.beginBatch();
        qm::platform::Outcome saved = qm::panel::writeMachineSettings(store, sets[round % 2]);
        if (saved.ok())
            saved = store.commitBatch();
        if (!saved.ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(saved.error));
            return 1;
        }
        if (round == 0) {
            std::puts("saving");
            std::fflush(stdout);
        }
    }
}
