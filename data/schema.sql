-- The RACE competition database.
--
-- One competition per file. The race-management program owns the layout; the
-- scoring module reads these tables and writes points, places and a few
-- competition fields. Type mapping: counters and keys are INTEGER PRIMARY KEY
-- (assigned on insert), booleans INTEGER 0/1, date-times REAL day counts
-- since 1899-12-30 with the time of day as fraction, texts TEXT (lengths are
-- enforced by the programs that write them).
--
-- Loading this file into an empty database gives the template competition:
-- every table empty except one tblCompetition row and one tblDatabaseInfo
-- row.

PRAGMA foreign_keys = OFF;
BEGIN;

-- Course columns (nullable; `ventalo upgrade` adds them to older files):
-- comUTCOffset, the competition's local time minus UTC in minutes;
-- comCylinderTolerance, the share of a cylinder's radius (in percent) within
-- which a tracklog makes it (NULL: 0.1); the
-- turnpoints' trnLatitude, trnLongitude (WGS84 decimal degrees) and
-- trnAltitude (m); per task turnpoint ttpRadius (m) and ttpRole ('TAKEOFF',
-- 'SSS', 'TP', 'ESS' or 'GOAL'); per task tasStartDirection ('EXIT' or
-- 'ENTER'), tasStartGates (the gates as local times 'HH:MM:SS HH:MM:SS ...',
-- the first is tasSSOpen), tasTakeoffOpen, tasTakeoffClose and tasDeadline
-- (date-times), tasGoalType ('CYLINDER' or 'LINE') and tasGoalLineLength (m).
--
-- Columns of later features (nullable; `ventalo upgrade` adds them too, and
-- only the features that use them need them): comDiscipline ('HG' or 'PG';
-- NULL: not said); per task tasStopTime (the date-time the task was stopped;
-- NULL: not stopped), tasScoreBack (minutes; NULL: the rules' default),
-- tasCancelled (1: cancelled) and tasDistanceSource (NULL: measured here;
-- 'FSDB': the lengths as an imported .fsdb file measured them, kept as they
-- were); per pilot pilBirthdate (a date) and pilFAILicence; per result
-- resPenaltyPoints (points deducted besides a penalty in percent, when one
-- penalty gives both).
CREATE TABLE tblCompetition (
    comPk INTEGER PRIMARY KEY,
    comName TEXT,
    comLocation TEXT,
    comRange INTEGER,
    comSponsor TEXT,
    comDateFrom REAL,
    comDateTo REAL,
    comFAIClass INTEGER,
    comFormulaID INTEGER,
    comComment TEXT,
    comMeetDirName TEXT,
    comMeetDirAddress1 TEXT,
    comMeetDirAddress2 TEXT,
    comMeetDirZipCity TEXT,
    comMeetDirCountry TEXT,
    comMeetDirPhone TEXT,
    comMeetDirMobile TEXT,
    comMeetDirEMail TEXT,
    comCatalogDatabase TEXT,
    comPilotBirthdate INTEGER NOT NULL DEFAULT 0,
    comPilotNation INTEGER NOT NULL DEFAULT 0,
    comPilotSign INTEGER NOT NULL DEFAULT 0,
    comPilotGlider INTEGER NOT NULL DEFAULT 0,
    comPilotSponsor INTEGER NOT NULL DEFAULT 0,
    comPilotRank INTEGER NOT NULL DEFAULT 0,
    comPilotID INTEGER NOT NULL DEFAULT 0,
    comPilotRegion INTEGER NOT NULL DEFAULT 0,
    attPk1 INTEGER,
    attPk2 INTEGER,
    attPk3 INTEGER,
    attPk4 INTEGER,
    comUTCOffset INTEGER,
    comCylinderTolerance REAL,
    comDiscipline TEXT
);

CREATE TABLE tblNation (
    natPk INTEGER PRIMARY KEY,
    natCode2 TEXT,
    natCode3 TEXT,
    natName TEXT
);

CREATE TABLE tblOrigin (
    oriPk INTEGER PRIMARY KEY,
    natPk INTEGER,
    oriRegion TEXT,
    oriRegionShort TEXT
);

CREATE TABLE tblManufacturer (
    manPk INTEGER PRIMARY KEY,
    manName TEXT
);

CREATE TABLE tblGlider (
    gliPk INTEGER PRIMARY KEY,
    manPk INTEGER,
    gliName TEXT,
    gliFAIClass INTEGER
);

CREATE TABLE tblAttribute (
    attPk INTEGER PRIMARY KEY,
    attName TEXT
);

CREATE TABLE tblAttributeValue (
    avaPk INTEGER PRIMARY KEY,
    attPk INTEGER,
    avaValue TEXT
);

CREATE TABLE tblPilot (
    pilPk INTEGER PRIMARY KEY,
    pilFirstName TEXT,
    pilLastName TEXT,
    pilNumber INTEGER,
    pilSex INTEGER,
    pilSponsor TEXT,
    pilIDGlobal TEXT,
    oriPk INTEGER,
    gliPk INTEGER,
    avaPk1 INTEGER,
    avaPk2 INTEGER,
    avaPk3 INTEGER,
    avaPk4 INTEGER,
    pilCompetitionScore INTEGER,
    pilCompetitionPlace INTEGER,
    pilBirthdate REAL,
    pilFAILicence TEXT
);

CREATE TABLE tblTask (
    tasPk INTEGER PRIMARY KEY,
    tasName TEXT,
    tasDate REAL,
    tasTaskType TEXT,
    tasStartType TEXT,
    tasResultsType TEXT,
    tasPositionType TEXT,
    tasDistance REAL,
    tasSSDistance REAL,
    tasSSOpen REAL,
    tasSSClose REAL,
    tasESClose REAL,
    tasNeedsComputing INTEGER NOT NULL DEFAULT 0,
    tasLastPilotFilter TEXT,
    tasTopDistance REAL,
    tasTopScore INTEGER,
    tasPilotsLaunched INTEGER,
    tasPilotsTotal INTEGER,
    tasPilotsGoal INTEGER,
    tasPilotsES INTEGER,
    tasPilotsLO INTEGER,
    tasStartDirection TEXT,
    tasStartGates TEXT,
    tasTakeoffOpen REAL,
    tasTakeoffClose REAL,
    tasDeadline REAL,
    tasGoalType TEXT,
    tasGoalLineLength REAL,
    tasStopTime REAL,
    tasScoreBack INTEGER,
    tasCancelled INTEGER,
    tasDistanceSource TEXT
);

CREATE TABLE tblGeoDate (
    gedPk INTEGER PRIMARY KEY,
    gedName TEXT
);

CREATE TABLE tblResult (
    resPk INTEGER PRIMARY KEY,
    pilPk INTEGER,
    tasPk INTEGER,
    geoPk INTEGER,
    resStatus TEXT,
    resTurnpointsReached INTEGER,
    resPositionType TEXT,
    resPositionLatitudeDecimal REAL,
    resPositionLongitudeDecimal REAL,
    resPositionLatitudeDirection TEXT,
    resPositionLongitudeDirection TEXT,
    resPositionLatitudeDegree REAL,
    resPositionLatitudeMinute REAL,
    resPositionLatitudeSecond REAL,
    resPositionLongitudeDegree REAL,
    resPositionLongitudeMinute REAL,
    resPositionLongitudeSecond REAL,
    resPositionEastings REAL,
    resPositionNorthings REAL,
    resPositionMapZone INTEGER,
    resPositionCirceled REAL,
    resPositionAbsolute REAL,
    resSSTime REAL,
    resESTime REAL,
    resTime REAL,
    resEstimated INTEGER NOT NULL DEFAULT 0,
    resPenaltyValue REAL,
    resPenaltyType INTEGER,
    resPenaltyValueAbsolute INTEGER,
    resComment TEXT,
    resDirectScore REAL,
    resDirectPlace INTEGER,
    resSpeed REAL,
    resDistance REAL,
    resDistanceReal REAL,
    resReachedES INTEGER NOT NULL DEFAULT 0,
    resArrivalScore REAL,
    resDepartureScore REAL,
    resSpeedScore REAL,
    resDistanceScore REAL,
    resScore REAL,
    resCommentCompute INTEGER,
    resPlace INTEGER,
    resPlaceES INTEGER,
    resLeadingCoeff REAL,
    resLeadingScore REAL,
    resPenaltyPoints REAL
);
CREATE INDEX idxResultTask ON tblResult (tasPk);
CREATE INDEX idxResultPilotTask ON tblResult (pilPk, tasPk);

CREATE TABLE tblTurnpoint (
    trnPk INTEGER PRIMARY KEY,
    trnID TEXT,
    trnName TEXT,
    trnLatitude REAL,
    trnLongitude REAL,
    trnAltitude REAL
);

CREATE TABLE tblTaskTurnpoint (
    ttpPk INTEGER PRIMARY KEY,
    tasPk INTEGER,
    trnPk INTEGER,
    ttpNr INTEGER,
    ttpNrText TEXT,
    ttpTimeGateType TEXT,
    ttpDistanceDiff REAL,
    ttpDistanceTotal REAL,
    ttpRadius REAL,
    ttpRole TEXT
);
CREATE INDEX idxTaskTurnpointTask ON tblTaskTurnpoint (tasPk, ttpNr);

-- forPk is the formula identifier (comFormulaID): one row per formula.
CREATE TABLE tblFormulaCompetition (
    forPk INTEGER PRIMARY KEY,
    forParameter TEXT
);

-- One row per formula and task.
CREATE TABLE tblFormulaTask (
    fotPk INTEGER PRIMARY KEY,
    fotFormulaID INTEGER,
    tasPk INTEGER,
    fotParameter TEXT
);
CREATE INDEX idxFormulaTask ON tblFormulaTask (fotFormulaID, tasPk);

-- Formula parameters beyond the parameter strings (`ventalo upgrade` adds
-- the table to older files): one row per name, tasPk NULL for the
-- competition's value, a task's key where that task's own value differs.
-- Names are the attribute names of the .fsdb file's FsScoreFormula
-- (nom_launch, use_leading_points, ...), values their text as given; what
-- the formula strings of tblFormulaCompetition and tblFormulaTask hold
-- (minimum and nominal distance, nominal goal and time, ...) stays there.
CREATE TABLE tblFormulaParameter (
    fpaPk INTEGER PRIMARY KEY,
    tasPk INTEGER,
    fpaName TEXT NOT NULL,
    fpaValue TEXT
);
CREATE INDEX idxFormulaParameter ON tblFormulaParameter (tasPk, fpaName);

-- Teams of the race-management program: a name, the attribute value that
-- forms the team, and how many best pilots count.
CREATE TABLE tblTeamScoring (
    tesPk INTEGER PRIMARY KEY,
    tesName TEXT,
    attPk INTEGER,
    avaPk INTEGER,
    tesBestOf INTEGER
);

-- Each checked flight's line for the task's map (`ventalo upgrade` adds the
-- table to older files): points in 1/100,000 degree, the first 'LAT,LON',
-- each next one the difference from the one before, separated by spaces.
CREATE TABLE tblTrackLine (
    tasPk INTEGER NOT NULL,
    pilPk INTEGER NOT NULL,
    tlnPoints TEXT,
    PRIMARY KEY (tasPk, pilPk)
);

CREATE TABLE tblDatabaseInfo (
    dbiType INTEGER PRIMARY KEY,
    dbiVersion INTEGER
);

-- Every pilot has one row for every task of the competition; resScore is 0
-- where the pilot has no result in that task.
CREATE VIEW rptPilotCompetitionResultPerTask AS
SELECT
    p.pilPk AS pilPk,
    t.tasPk AS tasPk,
    p.pilFirstName AS pilFirstName,
    p.pilLastName AS pilLastName,
    p.pilNumber AS pilNumber,
    t.tasName AS tasName,
    t.tasDate AS tasDate,
    r.resPk AS resPk,
    r.resStatus AS resStatus,
    r.resPlace AS resPlace,
    COALESCE(r.resScore, 0) AS resScore
FROM tblPilot AS p
CROSS JOIN tblTask AS t
LEFT JOIN tblResult AS r
    ON r.resPk = (SELECT r2.resPk FROM tblResult AS r2
                  WHERE r2.pilPk = p.pilPk AND r2.tasPk = t.tasPk
                  ORDER BY r2.resPk LIMIT 1);

-- One row per pilot with the nation and the competition score.
CREATE VIEW rptPilotCompetitionResult AS
SELECT
    p.pilPk AS pilPk,
    p.pilFirstName AS pilFirstName,
    p.pilLastName AS pilLastName,
    p.pilNumber AS pilNumber,
    p.pilSex AS pilSex,
    p.avaPk1 AS avaPk1,
    p.avaPk2 AS avaPk2,
    p.avaPk3 AS avaPk3,
    p.avaPk4 AS avaPk4,
    o.natPk AS natPk,
    n.natCode3 AS natCode3,
    n.natName AS natName,
    g.gliName AS gliName,
    m.manName AS manName,
    g.gliFAIClass AS gliFAIClass,
    p.pilCompetitionScore AS pilCompetitionScore,
    p.pilCompetitionPlace AS pilCompetitionPlace
FROM tblPilot AS p
LEFT JOIN tblOrigin AS o ON o.oriPk = p.oriPk
LEFT JOIN tblNation AS n ON n.natPk = o.natPk
LEFT JOIN tblGlider AS g ON g.gliPk = p.gliPk
LEFT JOIN tblManufacturer AS m ON m.manPk = g.manPk;

INSERT INTO tblCompetition (comPk, comFormulaID) VALUES (1, 1);
INSERT INTO tblDatabaseInfo (dbiType, dbiVersion) VALUES (1, 1);

COMMIT;
