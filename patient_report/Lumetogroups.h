#pragma once
// The eleven food groups of the patient report's chart (this report's own,
// not the report groups of the shared vocabulary): for each group a count
// followed by that many food numbers (1 to 72, question order), in the
// order in which the group's grams are summed. Food 11 counts in groups 1
// and 5; foods 69 to 72 belong to no group.
#include <cstdint>
#include <string>

#include "ISNLumeto.h" // SN_LUMETO_GROUP_COUNT

extern const int32_t* const g_LumetoGroupLists[SN_LUMETO_GROUP_COUNT];
// The groups' names, index = group index (the report's one table of
// names, SNPatientReportNames.h).
extern const std::string g_LumetoGroupNames[SN_LUMETO_GROUP_COUNT];
