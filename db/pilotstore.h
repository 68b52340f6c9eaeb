// The competition's pilots in the competition file: a registration list
// (registration/pilotlist.h) written into it, and read back out as one.
//
// A pilot is known by his competition number: a listed number that the file
// holds already updates that pilot, never adds a second one. Nations (by
// their three-letter code), origins (a nation and a region), manufacturers,
// gliders (a manufacturer, a model and an FAI class) and attribute values
// are looked up in the file, ignoring the case of ASCII letters, and added
// when missing. Pilots of the file that the list does not name are left as
// they are. Every pilot ends up with a result row in every task
// (db/resultrows.h).
//
// Thread rules: as the connection's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "registration/pilotlist.h"

class TConnectionBackend;

// One of the competition's user attributes: its slot (1 to 4: the pilot's
// avaPk1 .. avaPk4), its key in tblAttribute and its name.
struct TCompetitionAttribute {
    int slot = 0;
    int64_t key = 0;
    std::string name;
};

// The attributes the first competition row names, in slot order; slots
// without a named attribute are left out.
std::vector<TCompetitionAttribute> CompetitionAttributes(TConnectionBackend& db);

// Their names, as ParsePilotList takes them.
std::vector<std::string> AttributeNames(const std::vector<TCompetitionAttribute>& attributes);

struct TPilotImportSummary {
    int added = 0, updated = 0;
    int nations = 0, origins = 0, manufacturers = 0, gliders = 0, attributeValues = 0;
    int results = 0;  // result rows created
};

// Writes list, read with the names of `attributes`, into the file in one
// transaction. Throws TListError (the pilot's line) when the file holds the
// number of a listed pilot twice, and Exception on engine failure; either
// way nothing is written.
TPilotImportSummary ImportPilotList(TConnectionBackend& db, const TPilotList& list,
                                    const std::vector<TCompetitionAttribute>& attributes);

// Every pilot of the file, by number, with every column and the attributes'
// columns: what ImportPilotList takes back unchanged.
TPilotList ReadPilotList(TConnectionBackend& db,
                         const std::vector<TCompetitionAttribute>& attributes);
