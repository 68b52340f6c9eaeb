/*
 * Inserts fresh result rows with status 'NYP', an empty comment and 0 in every other listed
 * column. CreateMissingResults adds a row for each pilot-and-task pair that has none, and
 * CreateMissingTaskResults does the same for one task. CreateResult adds one row without checking
 * for an existing one and returns the new key.
 */
#include "db/resultrows.h"

#include <string>

#include "db/backend.h"

namespace {

// The columns a fresh row sets, and their values after pilPk and tasPk.
constexpr const char* kFreshColumns =
    "pilPk, tasPk, resStatus, resTurnpointsReached, resSSTime, resESTime, resTime, "
    "resEstimated, resPenaltyValue, resPenaltyType, resPenaltyValueAbsolute, resComment, "
    "resDirectScore, resDirectPlace, resSpeed, resDistance, resDistanceReal, resReachedES, "
    "resArrivalScore, resDepartureScore, resSpeedScore, resDistanceScore, resScore, "
    "resCommentCompute, resPlace, resPlaceES";
// Lines up with kFreshColumns from resStatus on: 24 values for 24 columns, so a column added to
// one needs its value in the other.
constexpr const char* kFreshValues =
    "'NYP', 0, 0, 0, 0, 0, 0, 0, 0, '', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0";

}  // namespace

int CreateMissingResults(TConnectionBackend& db) {
    std::string sql = std::string("INSERT INTO tblResult (") + kFreshColumns +
                      ") SELECT p.pilPk, t.tasPk, " + kFreshValues +
                      " FROM tblPilot AS p CROSS JOIN tblTask AS t WHERE NOT EXISTS (SELECT 1 "
                      "FROM tblResult AS r WHERE r.pilPk = p.pilPk AND r.tasPk = t.tasPk) "
                      "ORDER BY t.tasPk, p.pilPk";
    return static_cast<int>(db.Execute(sql, {}));
}

int CreateMissingTaskResults(TConnectionBackend& db, int64_t task_key) {
    std::string sql = std::string("INSERT INTO tblResult (") + kFreshColumns +
                      ") SELECT p.pilPk, ?, " + kFreshValues +
                      " FROM tblPilot AS p WHERE NOT EXISTS (SELECT 1 FROM tblResult AS r WHERE "
                      "r.pilPk = p.pilPk AND r.tasPk = ?) ORDER BY p.pilPk";
    // task_key is bound twice: once as the inserted tasPk and once in the NOT EXISTS test.
    return static_cast<int>(
        db.Execute(sql, {TDbValue::Integer(task_key), TDbValue::Integer(task_key)}));
}

// Enter calls this only after finding no row for the pilot in the task.
int64_t CreateResult(TConnectionBackend& db, int64_t pilot_key, int64_t task_key) {
    std::string sql = std::string("INSERT INTO tblResult (") + kFreshColumns + ") VALUES (?, ?, " +
                      kFreshValues + ")";
    db.Execute(sql, {TDbValue::Integer(pilot_key), TDbValue::Integer(task_key)});
    return db.LastInsertId();
}
