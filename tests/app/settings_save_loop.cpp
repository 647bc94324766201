// Saves the machine settings over and over, as the window saves them,
// alternating between two sets that differ in every value, until it is
// killed. Prints one line once the first save is done. Run by the settings
// kill test with the test's configuration folder.
#include <cstdio>

#include "app/machine_settings.h"
#include "app/settings_store.h"
#include "settings_sets.h"

int main()
{
    const qm::app::MachineSettings sets[2] = {qmtest::otherSettings(), qm::app::MachineSettings{}};
    for (unsigned long round = 0;; ++round) {
        qm::app::SettingsStore store;
        store.beginBatch();
        qm::app::writeMachineSettings(store, sets[round % 2]);
        store.commitBatch();
        if (round == 0) {
            std::puts("saving");
            std::fflush(stdout);
        }
    }
}
