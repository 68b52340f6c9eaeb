/*
 * Reads the cells of a query result as integers, reals or texts, and runs a query into the rows
 * that TQueryRows reads them from.
 */
#include "db/queryrows.h"

#include <cstdlib>

std::optional<int64_t> IntegerOf(const TDbCell& cell) {
    switch (cell.kind) {
        case TDbValue::Kind::kInteger:
            return cell.integer;
        case TDbValue::Kind::kReal:
            // A real is truncated toward zero, so 2.7 reads 2 and -2.7 reads -2.
            return static_cast<int64_t>(cell.real);
        case TDbValue::Kind::kText:
            return std::atoll(cell.CText());
        case TDbValue::Kind::kNull:
            break;
    }
    return std::nullopt;
}

double RealOf(const TDbCell& cell) {
    switch (cell.kind) {
        case TDbValue::Kind::kInteger:
            return static_cast<double>(cell.integer);
        case TDbValue::Kind::kReal:
            return cell.real;
        case TDbValue::Kind::kText:
            return std::atof(cell.CText());
        case TDbValue::Kind::kNull:
            break;
    }
    return 0;
}

std::string TextOf(const TDbCell& cell) {
    if (cell.kind == TDbValue::Kind::kText) return std::string(cell.Text());
    if (cell.IsNull()) return "";
    // A real cell goes through IntegerOf and so loses its fraction: 2.7 gives "2".
    return std::to_string(*IntegerOf(cell));
}

TQueryRows::TQueryRows(TConnectionBackend& db, const std::string& sql,
                       const std::vector<TDbValue>& params) {
    db.Query(DString(sql.c_str()), params, rows_);
}
