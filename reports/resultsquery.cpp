// The base query of the report pages: every result row with its pilot, the
// pilot's origin and glider, the task and the place, without WHERE or ORDER BY.
#include "reports/htmlsystem.h"

namespace {

// The standard results query, byte for byte (note the missing blank after
// "tblResult.resSpeed,").
const char* const kResultsQuery =
    "SELECT tblResult.resPk, tblPilot.pilPk, tblTask.tasPk, tblOrigin.oriPk, "
    "tblOrigin.natPk, tblPilot.pilFirstName, tblPilot.pilLastName, tblPilot.pilNumber, "
    "tblPilot.pilSex, tblPilot.avaPk1, tblPilot.avaPk2, tblPilot.avaPk3, tblPilot.avaPk4, "
    "tblGlider.gliFAIClass, tblResult.resStatus, tblResult.resTurnpointsReached, "
    "tblResult.resPositionType, tblResult.resPositionLatitudeDecimal, "
    "tblResult.resPositionLatitudeDirection, tblResult.resPositionLatitudeDegree, "
    "tblResult.resPositionLatitudeMinute, tblResult.resPositionLatitudeSecond, "
    "tblResult.resPositionLongitudeDecimal, tblResult.resPositionLongitudeDirection, "
    "tblResult.resPositionLongitudeDegree, tblResult.resPositionLongitudeMinute, "
    "tblResult.resPositionLongitudeSecond, tblResult.resPositionEastings, "
    "tblResult.resPositionNorthings, tblResult.resPositionCirceled, "
    "tblResult.resPositionAbsolute, tblResult.resPositionMapZone, tblResult.resSSTime, "
    "tblResult.resESTime, tblResult.resEstimated, tblResult.resPenaltyValue, "
    "tblResult.resPenaltyType, tblResult.resPenaltyValueAbsolute, tblResult.resComment, "
    "tblResult.resDirectScore, tblResult.resTime, tblResult.resSpeed,tblResult.resDistance, "
    "tblResult.resDistanceReal, tblResult.resReachedES, tblResult.resArrivalScore, "
    "tblResult.resDepartureScore, tblResult.resSpeedScore, tblResult.resDistanceScore, "
    "tblResult.resScore, tblResult.resCommentCompute, tblResult.resPlaceES, "
    "tblResult.resPlace, tblGeoDate.gedName, tblResult.resDirectPlace, "
    "tblResult.resLeadingCoeff, "
    "tblResult.resLeadingScore FROM tblTask RIGHT JOIN ((tblOrigin RIGHT JOIN (tblGlider"
    " RIGHT JOIN tblPilot ON tblGlider.gliPk = tblPilot.gliPk) ON tblOrigin.oriPk ="
    " tblPilot.oriPk) RIGHT JOIN (tblGeoDate RIGHT JOIN tblResult ON tblGeoDate.gedPk ="
    " tblResult.geoPk) ON tblPilot.pilPk = tblResult.pilPk) ON tblTask.tasPk ="
    " tblResult.tasPk";

}  // namespace

DString THTMLSystem::ResultsQuery() { return kResultsQuery; }
