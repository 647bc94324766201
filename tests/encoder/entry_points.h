// The 17 names that the library exports, and nothing else.
#pragma once

#include <set>
#include <string>

namespace qmtest {

inline const std::set<std::string> kEntryPoints = {
    "QM_ProcessStart", "QM_ProcessEnd",   "QM_GroupStart",        "QM_GroupEnd",         "QM_MoveTo",
    "QM_SoloMoveTo",   "QM_SetLight",     "QM_SetSpeed",          "QM_ReadAskParam",     "QM_ReadAskEdition",
    "QM_WriteParam",   "QM_ReadResultParam", "QM_ReadResultEdition", "QM_DownDocument",  "QM_LookDocName",
    "QM_LookDocNameResult", "QM_DeleteDoc",
};

}  // namespace qmtest
