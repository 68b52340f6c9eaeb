// The rows of one query read cell by cell, for code that reads a few
// columns by their place in its own SELECT.
//
// NULL reads as nothing (IntegerOf) or 0 and "" (RealOf, TextOf). Numbers
// may come as texts from engines reached through ODBC.
//
// Thread rules: as the connection's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/backend.h"

std::optional<int64_t> IntegerOf(const TDbCell& cell);
double RealOf(const TDbCell& cell);
// A number's digits for a number cell.
std::string TextOf(const TDbCell& cell);

class TQueryRows {
public:
    // Runs sql with its '?' parameters bound to params. Throws Exception.
    TQueryRows(TConnectionBackend& db, const std::string& sql,
               const std::vector<TDbValue>& params = {});

    int Count() const { return rows_.rowCount; }
    const TDbCell& At(int row, int column) const {
        return rows_
            .cells[static_cast<size_t>(row) * rows_.columns.size() + static_cast<size_t>(column)];
    }
    std::optional<int64_t> Integer(int row, int column) const { return IntegerOf(At(row, column)); }
    double Real(int row, int column) const { return RealOf(At(row, column)); }
    std::string Text(int row, int column) const { return TextOf(At(row, column)); }

private:
    TDbRows rows_;
};
