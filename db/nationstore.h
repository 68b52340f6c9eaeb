// The nation rows of a competition file (tblNation), found by country.
//
// A nation is the same country whether a row holds its ISO or its IOC code
// (DEU or GER) or only its two-letter code: rows are matched by the country
// their codes name (registration/nations.h). A row found gets the codes and
// the name it lacks (an older import named a nation by its code alone); a
// country the file lacks gets a row with both codes and the name.
//
// Thread rules: as the connection's. Writes run on the caller's
// transaction.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "registration/nations.h"

class TConnectionBackend;

class TNationStore {
public:
    // Reads the file's nation rows.
    explicit TNationStore(TConnectionBackend& db);

    // The key of the row of the nation's country, completed or added.
    int64_t FindOrAdd(const TNationCode& nation);

    // Rows added so far.
    int Added() const { return added_; }

private:
    struct TRow {
        int64_t key = 0;
        std::string code2, code3, name;
    };
    // The country a row or a nation stands for: its two-letter code, else
    // its three-letter code.
    static std::string Country(const TNationCode& nation);

    TConnectionBackend& db_;
    std::map<std::string, TRow> rows_;  // by Country
    int added_ = 0;
};
