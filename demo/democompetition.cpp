/*
 * Fills a new competition database with a made-up but complete demo competition: fixed tables of
 * nations, gliders, attribute values and turnpoints, drawn pilots, and one task per day with a
 * result row for every pilot and, when a tracks folder is given, simulated IGC tracklogs.
 * WriteDemoCompetition checks the options and passes the open connection to TDemoWriter, whose
 * Write fills the tables in an order where later steps read keys kept by earlier ones. Every draw
 * comes from one TDice seeded from the options, so the same options give the same draws; each
 * pilot's flight plan has its own TDice seeded from the seed, task and pilot. Each task's course
 * comes from PlanOf, cycling five plans, is optimised into a route, and is written after the
 * task's results.
 */
#include "demo/democompetition.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/exception.h"
#include "base/paths.h"
#include "base/ttemps.h"
#include "base/wholefile.h"
#include "course/course.h"
#include "course/optimiser.h"
#include "db/backend.h"
#include "db/coursestore.h"
#include "db/newcompetition.h"
#include "demo/flightsim.h"

namespace fs = std::filesystem;

namespace {

// The demo flies in northern Italy in July: local time is UTC+2.
constexpr int kUtcOffsetMinutes = 120;

// One nation with its single region: the codes and name go to tblNation, the region to tblOrigin,
// and WritePilots draws names from the three lists, each of which must hold at least one name
// because Pick indexes into it.
struct TNationData {
    const char* code2;
    const char* code3;
    const char* name;
    const char* region;
    const char* regionShort;
    std::vector<const char*> men;
    std::vector<const char*> women;
    std::vector<const char*> lastNames;
};

// Index 0 is the host nation that WritePilots favours, and index plus one is both natPk and oriPk;
// the count of nations also decides which pilot is written without an origin.
const std::vector<TNationData>& Nations() {
    static const std::vector<TNationData> nations = {
        {"IT",
         "ITA",
         "Italy",
         "Veneto",
         "VEN",
         {"Niccolò", "Alessandro", "Luca", "Matteo"},
         {"Chiara", "Giulia"},
         {"Rossi", "Bianchi", "D'Angelo", "Ferrari", "Zanin"}},
        {"CH",
         "SUI",
         "Switzerland",
         "Valais",
         "VS",
         {"Jürg", "Andreas", "Reto"},
         {"Seraina", "Martina"},
         {"Müller", "Brunner", "Zürcher", "Anliker"}},
        {"FR",
         "FRA",
         "France",
         "Haute-Savoie",
         "HSA",
         {"Clément", "Jérôme", "Théo"},
         {"Élodie", "Anaïs"},
         {"Lefèvre", "Bérard", "Durand", "Moreau"}},
        {"DE",
         "GER",
         "Germany",
         "Bayern",
         "BY",
         {"Jörg", "Lukas", "Tobias"},
         {"Sabine", "Katrin"},
         {"Schröder", "Weiß", "Hoffmann", "Bäuerle"}},
        {"ES",
         "ESP",
         "Spain",
         "Catalunya",
         "CAT",
         {"Iñaki", "José", "Jordi"},
         {"Nuria", "Lucía"},
         {"Ibáñez", "García", "Muñoz", "Pérez"}},
        {"AT",
         "AUT",
         "Austria",
         "Tirol",
         "T",
         {"Günther", "Florian", "Stefan"},
         {"Birgit"},
         {"Gruber", "Pölzl", "Huber"}},
        {"SI",
         "SLO",
         "Slovenia",
         "Gorenjska",
         "GOR",
         {"Žiga", "Matjaž", "Primož"},
         {"Urška"},
         {"Kovač", "Jerič", "Požar"}},
        {"CZ",
         "CZE",
         "Czech Republic",
         "Liberec",
         "LI",
         {"Jiří", "Tomáš", "Ondřej"},
         {"Petra"},
         {"Dvořák", "Novák", "Černý"}},
        {"PL",
         "POL",
         "Poland",
         "Małopolska",
         "MA",
         {"Łukasz", "Paweł", "Grzegorz"},
         {"Małgorzata"},
         {"Wójcik", "Kowalski", "Żak"}},
        {"GB",
         "GBR",
         "Great Britain",
         "Derbyshire",
         "DBY",
         {"Oliver", "Harry", "Gavin"},
         {"Emily"},
         {"Smith", "O'Brien", "Taylor"}},
        {"JP",
         "JPN",
         "Japan",
         "Nagano",
         "NAG",
         {"Yūki", "Kenta", "Hiroshi"},
         {"Aiko"},
         {"Satō", "Tanaka", "Itō"}},
        {"BR",
         "BRA",
         "Brazil",
         "Minas Gerais",
         "MG",
         {"João", "Rafael", "André"},
         {"Fernanda"},
         {"Gonçalves", "Araújo", "Silva"}},
    };
    return nations;
}

// A glider as written to tblGlider, with the Class attribute value its pilot gets.
struct TGliderData {
    int manufacturer;  // index into Manufacturers()
    const char* name;
    int faiClass;    // 1 hang glider, 2 rigid, 3 paraglider
    // Indexes kClasses in its order (0 Serial, 1 Sport, 2 Open), turned into a key through
    // classes_.
    int classValue;  // index into the Class attribute's values
};

const std::vector<const char*>& Manufacturers() {
    static const std::vector<const char*> names = {"Ozone",      "Gin",     "Advance",  "Niviuk",
                                                   "Nova",       "Skywalk", "Mac Para", "UP",
                                                   "Wills Wing", "Moyes",   "Icaro",    "A.I.R."};
    return names;
}

// WritePilots draws indexes 0 to 13 as paragliders and 14 to 17 as the hang gliders and rigid, so
// those ranges hold only while the list keeps this order and length.
const std::vector<TGliderData>& Gliders() {
    static const std::vector<TGliderData> gliders = {
        {0, "Enzo 2", 3, 2},       {0, "Zeno", 3, 1},        {0, "Delta 3", 3, 0},
        {1, "Boomerang 10", 3, 2}, {1, "GTO 2", 3, 1},       {2, "Omega X-Alps 2", 3, 2},
        {2, "Sigma 10", 3, 0},     {3, "Icepeak 8", 3, 2},   {3, "Artik 5", 3, 1},
        {4, "Triton 2", 3, 2},     {4, "Mentor 5", 3, 0},    {5, "Poison X-Alps", 3, 1},
        {6, "Elan", 3, 1},         {7, "Guru", 3, 2},        {8, "T2C", 1, 2},
        {9, "Litespeed RX", 1, 2}, {10, "Laminar Z9", 1, 2}, {11, "Atos VR", 2, 2},
    };
    return gliders;
}

// The counts WriteAttributes passes for these arrays (8, 6 and 3) must match their lengths, or
// add_values reads past the end or leaves values out.
const char* const kClubs[] = {
    "Club Vol Libre Annecy",    "Deltaclub Zürich",     "Aeroclub Bassano", "Club Parapente Àger",
    "Drachenflieger Tegelberg", "Skyrunners Ljubljana", "Paraklub Praha",   "Pennine Soaring Club"};
const char* const kTeams[] = {"Alpine Eagles", "Cumulus Hunters", "Thermal Riders",
                              "Cloud Base",    "Ridge Runners",   "Sky Surfers"};
const char* const kClasses[] = {"Serial", "Sport", "Open"};
// WritePilots picks one of these with Below(4), so the array needs at least four entries.
const char* const kSponsors[] = {"Thermik Sportswear", "Flymaster", "Café Grappa",
                                 "Bergbahn Tegelberg"};

// A turnpoint as written to tblTurnpoint, where its key is its index in Turnpoints() plus one.
struct TTurnpointData {
    const char* id;
    const char* name;
    double latitude, longitude;
    double altitude;  // m
};

// Places around Monte Grappa, north of Bassano del Grappa, and further out
// for the longer tasks.
const std::vector<TTurnpointData>& Turnpoints() {
    // Plans refer to these by id through TurnpointById; G01 serves as both the end of speed
    // section and goal of every course that has one.
    static const std::vector<TTurnpointData> turnpoints = {
        {"A01", "Monte Grappa", 45.870, 11.801, 1650},
        {"A02", "Semonzo", 45.813, 11.777, 230},
        {"B01", "Borso", 45.820, 11.793, 270},
        {"B02", "Possagno", 45.851, 11.878, 300},
        {"B03", "Feltre", 46.019, 11.908, 325},
        {"B04", "Valstagna", 45.860, 11.660, 160},
        {"B05", "Arsiè", 45.981, 11.758, 315},
        {"B06", "Fonzaso", 46.016, 11.800, 330},
        {"B07", "Primolano", 45.961, 11.706, 220},
        {"B08", "Cismon del Grappa", 45.923, 11.730, 200},
        {"B09", "Asolo", 45.800, 11.914, 190},
        {"B10", "Bassano del Grappa", 45.767, 11.735, 130},
        {"B11", "Romano d'Ezzelino", 45.782, 11.766, 150},
        {"B12", "Crespano", 45.826, 11.838, 300},
        {"B13", "Pederobba", 45.874, 11.996, 200},
        {"B14", "Valdobbiadene", 45.900, 12.003, 250},
        {"B15", "Montebelluna", 45.776, 12.045, 110},
        {"B16", "Marostica", 45.747, 11.656, 105},
        {"B17", "Thiene", 45.708, 11.479, 147},
        {"B18", "Lamon", 46.047, 11.749, 594},
        {"B19", "Castelfranco Veneto", 45.672, 11.927, 43},
        {"B20", "Asiago", 45.875, 11.510, 1001},
        {"B21", "Cornuda", 45.832, 12.008, 163},
        {"B22", "Quero", 45.922, 11.930, 270},
        {"B23", "Vittorio Veneto", 45.988, 12.300, 138},
        {"B24", "Breganze", 45.707, 11.564, 110},
        {"B25", "Follina", 45.953, 12.119, 191},
        {"G01", "Landing Semonzo", 45.808, 11.779, 220},
    };
    return turnpoints;
}

// Linear search by id; an id no plan entry matches throws, so a mistyped id in PlanOf fails as
// soon as CourseOf builds that course.
const TTurnpointData& TurnpointById(const char* id) {
    for (const TTurnpointData& t : Turnpoints()) {
        if (std::string(t.id) == id) return t;
    }
    throw Exception(DString("No demo turnpoint ") << id);
}

// Chooses the speed section type, the spread of starts, the time a result counts from and the
// formula flags of a task.
enum class TTaskKind { kRace, kElapsed, kSpeedRun, kFree, kRaceWithEsClose };

struct TCylinder {
    const char* id;
    double radius;  // m
    course::Role role;
};

// One task's course and scoring setup: the three text fields go unchanged into tblTask, the rest
// shapes the course and the drawn results.
struct TTaskPlan {
    TTaskKind kind;
    const char* typeText;
    const char* startType;
    const char* resultsType;
    const char* label;
    // Chance that a pilot who flies a timed task is drawn into goal; tracked flights may still
    // miss goal whatever this says.
    double goalShare;  // of the pilots who fly
    std::vector<TCylinder> cylinders;
    course::StartDirection start;
    int gates;        // start gates from 12:30, every 15 minutes (0: no start)
    double goalLine;  // m (0: a goal cylinder)
    bool esCloses;    // the end of speed section closes at 16:00
};

// Tasks cycle through five plans, so task 5 is a second race like task 0, on the next day.
TTaskPlan PlanOf(int task_index) {
    using course::Role;
    constexpr Role TO = Role::Takeoff, SSS = Role::StartOfSpeedSection, TP = Role::Turnpoint,
                   ESS = Role::EndOfSpeedSection, GOAL = Role::Goal;
    constexpr course::StartDirection kExit = course::StartDirection::Exit;
    constexpr course::StartDirection kEnter = course::StartDirection::Enter;
    // Each course: turnpoint, radius (m) and role. The end of the speed
    // section is often a wider cylinder around goal.
    static const std::vector<TCylinder> race = {
        {"A01", 400, TO},  {"A01", 4000, SSS}, {"B03", 1000, TP}, {"B16", 2000, TP},
        {"B14", 1500, TP}, {"G01", 3000, ESS}, {"G01", 400, GOAL}};
    static const std::vector<TCylinder> elapsed = {
        {"A01", 400, TO},  {"B08", 3000, SSS}, {"B20", 2000, TP}, {"B24", 1000, TP},
        {"B19", 2500, TP}, {"G01", 2000, ESS}, {"G01", 200, GOAL}};
    static const std::vector<TCylinder> speed_run = {{"A01", 400, TO},
                                                     {"A01", 2000, SSS},
                                                     {"B13", 1000, TP},
                                                     {"B03", 1500, TP},
                                                     {"G01", 400, GOAL}};
    static const std::vector<TCylinder> free_distance = {
        {"A01", 400, TO}, {"B23", 400, TP}, {"B25", 400, TP}, {"B15", 400, GOAL}};
    static const std::vector<TCylinder> long_race = {
        {"A01", 400, TO},  {"A01", 5000, SSS}, {"B17", 15000, TP}, {"B18", 1000, TP},
        {"B25", 3000, TP}, {"G01", 3000, ESS}, {"G01", 400, GOAL}};
    // The elapsed-time plan starts on entering its cylinder and ends on a 400 m goal line; free
    // distance has no gates and no start of speed section, so it is untimed and gets no tracklogs.
    static const TTaskPlan plans[] = {
        {TTaskKind::kRace, "RACE", "RACE", "GOAL", "Race to goal", 0.45, race, kExit, 3, 0, false},
        {TTaskKind::kElapsed, "ELAPSED", "ELAPSED", "GOAL", "Elapsed time", 0.50, elapsed, kEnter,
         1, 400, false},
        {TTaskKind::kSpeedRun, "SPEEDRUN", "SPEEDRUN", "GOAL", "Speed run", 0.70, speed_run, kExit,
         1, 0, false},
        {TTaskKind::kFree, "FREE", "NONE", "DISTANCE", "Free distance", 0.0, free_distance, kExit,
         0, 0, false},
        {TTaskKind::kRaceWithEsClose, "RACE", "RACE", "GOAL", "Race, ES closes 16:00", 0.40,
         long_race, kExit, 2, 0, true},
    };
    // Any task_index of zero or more maps to one of the five plans.
    return plans[task_index % 5];
}

// The course a plan describes, on the task day's local times (UTC+2).
course::Course CourseOf(const TTaskPlan& plan) {
    course::Course c;
    for (const TCylinder& cylinder : plan.cylinders) {
        const TTurnpointData& data = TurnpointById(cylinder.id);
        course::TaskTurnpoint tp;
        tp.turnpoint.name = data.id;
        tp.turnpoint.description = data.name;
        tp.turnpoint.position = {data.latitude, data.longitude};
        tp.turnpoint.altitude = data.altitude;
        tp.radius = cylinder.radius;
        tp.role = cylinder.role;
        c.turnpoints.push_back(tp);
    }
    // A speed run is scored like elapsed time: each pilot's time counts from their own start.
    bool elapsed = plan.kind == TTaskKind::kElapsed || plan.kind == TTaskKind::kSpeedRun;
    c.type = elapsed ? course::SpeedSectionType::ElapsedTime : course::SpeedSectionType::Race;
    c.startDirection = plan.start;
    constexpr course::LocalSeconds kHour = 3600;
    // With three gates the race opens at 12:30, 12:45 and 13:00 local time; a course without gates
    // gets no start close either.
    if (plan.gates > 0) {
        c.startGates = course::GatesEvery(12 * kHour + 30 * 60, plan.gates, 15 * 60);
        c.startClose = 14 * kHour;
    }
    // Local seconds of the task day, like the gates; only the long race closes its end of speed
    // section.
    if (plan.esCloses) c.esClose = 16 * kHour;
    // Every course, timed or not, has an 18:00 deadline.
    c.deadline = 18 * kHour;
    if (plan.goalLine > 0) {
        c.goalType = course::GoalType::Line;
        c.goalLineLength = plan.goalLine;
    }
    c.utcOffsetMinutes = kUtcOffsetMinutes;
    return c;
}

// Deterministic on every platform: the raw Mersenne Twister output only,
// no library distributions.
class TDice {
public:
    // Copying a TDice copies its engine state, so both copies then draw the same numbers.
    explicit TDice(uint32_t seed) : engine_(seed) {}
    double Uniform(double low, double high) {
        // The raw 32-bit output divided by 2^32 lies in [0, 1), so the result is at least low and
        // below high: Uniform(24, 38) never returns 38.
        return low + (high - low) * (static_cast<double>(engine_()) / 4294967296.0);
    }
    // n must be positive; the modulo gives 0 to n-1, e.g. Below(20) picks one of twenty interval
    // slots.
    int Below(int n) { return static_cast<int>(engine_() % static_cast<uint32_t>(n)); }
    bool Chance(double p) { return Uniform(0, 1) < p; }
    template <class T>
    const T& Pick(const std::vector<T>& items) {
        return items[Below(static_cast<int>(items.size()))];
    }

private:
    std::mt19937 engine_;
};

// Short builders for the bound parameters of Exec, keeping the long INSERT calls readable; N()
// binds SQL NULL.
TDbValue I(int64_t v) { return TDbValue::Integer(v); }
TDbValue R(double v) { return TDbValue::Real(v); }
TDbValue T(const std::string& v) { return TDbValue::Text(v); }
TDbValue N() { return TDbValue::Null(); }

// TDateTime counts days, so hours become fractions of a day: Hours(1.5) is 0.0625.
double Hours(double h) { return h / 24.0; }

// Flight instruments log whole seconds.
double WholeSeconds(double dt) { return std::round(dt * 86400.0) / 86400.0; }

// How many turnpoints of the course a pilot who flew `metres` along its
// optimised route has reached (the take-off counts).
int TurnpointsBefore(const course::Route& route, double metres) {
    // Counts the cumulative route totals at or below `metres`: with totals 0, 4000 and 30000, a
    // pilot who flew 10000 m has reached 2.
    return static_cast<int>(std::count_if(route.totals.begin(), route.totals.end(),
                                          [&](double t) { return t <= metres; }));
}

// What a task needs of each pilot after WritePilots: the key for result rows and the number, name
// and glider for the IGC header and file name.
struct TPilotRow {
    int key;
    int nation;  // index, or -1 without origin
    int number;
    std::string name;    // first and last
    std::string glider;  // empty without one
};

// Writes the whole demo through one connection; the shared dice_ makes every row depend on all
// draws before it, so adding, removing or reordering a draw changes everything written after it.
class TDemoWriter {
public:
    TDemoWriter(TConnectionBackend& db, const TDemoOptions& options)
        : db_(db), options_(options), dice_(options.seed) {}

    // Order matters: WriteAttributes fills the value keys WritePilots uses, and WritePilots fills
    // pilots_, which every WriteTask reads.
    TDemoSummary Write() {
        TDemoSummary summary;
        WriteCompetition();
        WriteNations();
        WriteGliders();
        WriteAttributes();
        WritePilots();
        WriteTurnpoints();
        // Each task writes one result row per pilot, so results ends up as pilots times tasks.
        for (int t = 0; t < options_.tasks; ++t) summary.results += WriteTask(t);
        WriteFormulaParameters();
        summary.pilots = options_.pilots;
        summary.nations = nations_used_;
        summary.tasks = options_.tasks;
        return summary;
    }

private:
    // All SQL goes through here with positional parameters bound from the vector.
    void Exec(const std::string& sql, const std::vector<TDbValue>& params) {
        db_.Execute(sql, params);
    }

    // Task t is flown on this day plus t, one day per task.
    TDateTime FirstDay() const { return DateTimeFromDate(2003, 7, 12); }

    // Updates the lowest-keyed competition row rather than inserting one; the last day is the
    // first plus one day per task after the first, and attPk1 to attPk3 point at the attributes
    // WriteAttributes creates with keys 1 to 3.
    void WriteCompetition() {
        Exec(
            "UPDATE tblCompetition SET comName = ?, comLocation = ?, comRange = ?, "
            "comSponsor = ?, comDateFrom = ?, comDateTo = ?, comFAIClass = ?, "
            "comFormulaID = ?, comComment = ?, comMeetDirName = ?, comMeetDirAddress1 = ?, "
            "comMeetDirAddress2 = ?, comMeetDirZipCity = ?, comMeetDirCountry = ?, "
            "comMeetDirPhone = ?, comMeetDirMobile = ?, comMeetDirEMail = ?, "
            "comCatalogDatabase = ?, comPilotBirthdate = 0, comPilotNation = 1, "
            "comPilotSign = 1, comPilotGlider = 1, comPilotSponsor = 1, comPilotRank = 0, "
            "comPilotID = 1, comPilotRegion = 0, attPk1 = 1, attPk2 = 2, attPk3 = 3, "
            "attPk4 = NULL, comUTCOffset = ? WHERE comPk = (SELECT MIN(comPk) FROM tblCompetition)",
            {T("Ventalo Demo Open 2003"), T("Bassano del Grappa"), I(8),
             T("Thermik Sportswear & Café Grappa"), R(FirstDay()),
             R(FirstDay() + std::max(options_.tasks, 1) - 1), I(3), I(1),
             T("Demo competition: made-up pilots and flights for trying out the scoring."),
             T("Maria Dal Zotto"), T("Via Cima Grappa 12"), T(""), T("36061 Bassano del Grappa"),
             T("Italy"), T("+39 0424 123456"), T("+39 333 1234567"), T("race@example.org"), T(""),
             I(kUtcOffsetMinutes)});
    }

    // Nation n and its region share key n+1, so a pilot's oriPk of nation+1 names that nation's
    // only region.
    void WriteNations() {
        const auto& nations = Nations();
        for (size_t n = 0; n < nations.size(); ++n) {
            const TNationData& nation = nations[n];
            Exec("INSERT INTO tblNation (natPk, natCode2, natCode3, natName) VALUES (?, ?, ?, ?)",
                 {I(n + 1), T(nation.code2), T(nation.code3), T(nation.name)});
            Exec(
                "INSERT INTO tblOrigin (oriPk, natPk, oriRegion, oriRegionShort) VALUES (?, ?, ?, "
                "?)",
                {I(n + 1), I(n + 1), T(nation.region), T(nation.regionShort)});
        }
        // Two geodetic datum rows; every result row refers to the first one.
        Exec("INSERT INTO tblGeoDate (gedPk, gedName) VALUES (1, 'WGS 84'), (2, 'CH-1903')", {});
    }

    // Keys are list index plus one, so a glider's manPk is its manufacturer index plus one and a
    // pilot's gliPk is the glider index plus one.
    void WriteGliders() {
        const auto& makers = Manufacturers();
        for (size_t m = 0; m < makers.size(); ++m) {
            Exec("INSERT INTO tblManufacturer (manPk, manName) VALUES (?, ?)",
                 {I(m + 1), T(makers[m])});
        }
        const auto& gliders = Gliders();
        for (size_t g = 0; g < gliders.size(); ++g) {
            Exec("INSERT INTO tblGlider (gliPk, manPk, gliName, gliFAIClass) VALUES (?, ?, ?, ?)",
                 {I(g + 1), I(gliders[g].manufacturer + 1), T(gliders[g].name),
                  I(gliders[g].faiClass)});
        }
    }

    // Attribute 1 Club, 2 Team, 3 Class; their values get consecutive keys.
    void WriteAttributes() {
        // Attribute keys 1 to 3 match attPk1 to attPk3 set by WriteCompetition.
        const char* names[] = {"Club", "Team", "Class"};
        for (int a = 0; a < 3; ++a) {
            Exec("INSERT INTO tblAttribute (attPk, attName) VALUES (?, ?)",
                 {I(a + 1), T(names[a])});
        }
        // One counter across all three attributes, so clubs get keys 1 to 8, teams 9 to 14 and
        // classes 15 to 17, kept in clubs_, teams_ and classes_ for WritePilots.
        int key = 1;
        auto add_values = [&](int attribute, const char* const* values, int count,
                              std::vector<int>& keys) {
            for (int i = 0; i < count; ++i) {
                Exec("INSERT INTO tblAttributeValue (avaPk, attPk, avaValue) VALUES (?, ?, ?)",
                     {I(key), I(attribute), T(values[i])});
                keys.push_back(key++);
            }
        };
        add_values(1, kClubs, 8, clubs_);
        add_values(2, kTeams, 6, teams_);
        add_values(3, kClasses, 3, classes_);
    }

    // Names and CIVL IDs already given out, so later draws can avoid them.
    std::set<std::string> full_names_;
    std::set<int> civl_ids_;

    // A CIVL ID no other pilot holds, above every pilot number (100 on), so
    // that the number a tracklog is named after fits one pilot only.
    int DrawCivlId() {
        // With 150 pilots the range is 10000 to 89999; since the span is at least twice the pilot
        // count and each pilot draws one ID, free IDs always remain and the loop ends.
        const int lowest = std::max(10000, 100 + options_.pilots);
        const int span = std::max(80000, 2 * options_.pilots);
        for (;;) {
            const int id = lowest + dice_.Below(span);
            if (civl_ids_.insert(id).second) return id;
        }
    }

    // Each pilot's nation, name, glider, sponsor, CIVL ID, club, team and class are drawn in turn
    // from dice_, and the same details are kept in pilots_ for the tracklogs.
    void WritePilots() {
        const auto& nations = Nations();
        const auto& gliders = Gliders();
        std::vector<bool> used(nations.size(), false);
        for (int p = 0; p < options_.pilots; ++p) {
            // The host nation sends more pilots; every nation gets some.
            int nation =
                p < static_cast<int>(nations.size())
                    ? p
                    : (dice_.Chance(0.2) ? 0 : dice_.Below(static_cast<int>(nations.size())));
            // Pilots 0 to 11 take nations 0 to 11 in turn, so every nation is used once the field
            // has twelve pilots; later pilots go to the host nation with a 20% chance, otherwise
            // to any nation.
            used[nation] = true;
            const TNationData& data = nations[nation];
            // About one pilot in six is a woman, drawn from the women's first names and written as
            // pilSex 0.
            bool woman = dice_.Chance(0.16);
            // Names repeat only when a nation's lists run short (large fields).
            std::string first, last;
            // After 20 clashing tries the last drawn name is kept, even if another pilot already
            // has it.
            for (int attempt = 0; attempt < 20; ++attempt) {
                first = woman ? dice_.Pick(data.women) : dice_.Pick(data.men);
                last = dice_.Pick(data.lastNames);
                if (full_names_.insert(first + " " + last).second) break;
            }
            // Mostly paragliders; the last few gliders are hang gliders and rigids.
            int glider = dice_.Chance(0.08) ? 14 + dice_.Below(4) : dice_.Below(14);
            // A pilot without glider and one without origin, as entered in a hurry.
            bool no_glider = p == 6;
            // Pilot 6 has no glider and, with twelve nations, pilot 24 has no origin; fields
            // smaller than that simply lack these cases.
            bool no_origin = p == 12 + static_cast<int>(nations.size());
            int key = p + 1;
            // A braced initializer list is evaluated left to right, so the sponsor draw, the CIVL
            // ID and the club draw happen in that order; pilot numbers are 100 plus the index, and
            // teams go round in turn.
            Exec(
                "INSERT INTO tblPilot (pilPk, pilFirstName, pilLastName, pilNumber, pilSex, "
                "pilSponsor, pilIDGlobal, oriPk, gliPk, avaPk1, avaPk2, avaPk3, avaPk4) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL)",
                {I(key), T(first), T(last), I(100 + p), I(woman ? 0 : 1),
                 dice_.Chance(0.25) ? T(kSponsors[dice_.Below(4)]) : T(""),
                 T("CIVL " + std::to_string(DrawCivlId())), no_origin ? N() : I(nation + 1),
                 no_glider ? N() : I(glider + 1),
                 I(clubs_[dice_.Below(static_cast<int>(clubs_.size()))]),
                 I(teams_[p % teams_.size()]), I(classes_[gliders[glider].classValue])});
            // The glider name stays empty for the pilot without one, and nation is -1 for the
            // pilot without origin.
            pilots_.push_back({key, no_origin ? -1 : nation, 100 + p, first + " " + last,
                               no_glider ? "" : gliders[glider].name});
        }
        // Counts the nations at least one pilot belongs to, for the summary.
        nations_used_ = static_cast<int>(std::count(used.begin(), used.end(), true));
    }

    // Turnpoint keys are list index plus one, in the order of Turnpoints().
    void WriteTurnpoints() {
        const auto& turnpoints = Turnpoints();
        for (size_t i = 0; i < turnpoints.size(); ++i) {
            const TTurnpointData& t = turnpoints[i];
            Exec(
                "INSERT INTO tblTurnpoint (trnPk, trnID, trnName, trnLatitude, trnLongitude, "
                "trnAltitude) VALUES (?, ?, ?, ?, ?, ?)",
                {I(i + 1), T(t.id), T(t.name), R(t.latitude), R(t.longitude), R(t.altitude)});
        }
    }

    // Draws and writes every pilot's result for task t, then the task row with its counts, then
    // the course; returns the number of result rows.
    int WriteTask(int t) {
        TTaskPlan plan = PlanOf(t);
        int key = t + 1;
        TDateTime day = FirstDay() + t;
        course::Course task_course = CourseOf(plan);
        course::Route route = course::OptimisedRoute(task_course);
        double task_distance = route.distance / 1000;
        double ss_distance = route.speedSectionDistance / 1000;
        // Only courses with start gates have times, speeds and leading coefficients; on free
        // distance nobody reaches goal.
        bool timed = !task_course.startGates.empty();
        // The first gate as a TDateTime on the task day, or 0 when untimed.
        TDateTime ss_open = timed ? day + task_course.startGates.front() / 86400.0 : 0;
        int turnpoint_count = static_cast<int>(task_course.turnpoints.size());
        std::string name = "Task " + std::to_string(key) + " - " + plan.label;
        // Tracklogs are flown on courses with a speed section.
        const auto sss_at =
            std::find_if(task_course.turnpoints.begin(), task_course.turnpoints.end(),
                         [](const course::TaskTurnpoint& tp) {
                             return tp.role == course::Role::StartOfSpeedSection;
                         });
        // Tracklogs need both a tracks folder and a start of speed section to cross; on free
        // distance no files are written.
        const bool tracking = !options_.tracks.empty() && sss_at != task_course.turnpoints.end();
        // Used only when tracking, where the start of speed section exists, so it always indexes a
        // real turnpoint then.
        const size_t sss = static_cast<size_t>(sss_at - task_course.turnpoints.begin());

        int launched = 0, goal = 0, es = 0, landed = 0;
        double top_distance = 0;
        for (size_t p = 0; p < pilots_.size(); ++p) {
            int pilot = pilots_[p].key;
            // Drawn for every pilot, even those with a forced status, so the draw sequence does
            // not depend on which pilots are forced.
            double roll = dice_.Uniform(0, 1);
            std::string status;
            // Six pilots of the list show every status in every task.
            static const char* const kForced[] = {"ABS", "NYP", "DF", "DNF", "GOAL", "LO"};
            // Pilots 20 to 25 get ABS, NYP, DF, DNF, GOAL and LO in turn in every task, provided
            // the field is that large.
            int forced = static_cast<int>(p) - 20;
            if (forced >= 0 && forced < 6) {
                status = kForced[forced];
                // An untimed task has no goal finishers, so the forced finisher lands out instead.
                if (status == "GOAL" && !timed) status = "LO";
            } else if (roll < 0.03) {
                status = "ABS";
            } else if (roll < 0.05) {
                status = "NYP";
            } else if (roll < 0.07) {
                status = "DF";
            } else if (roll < 0.12) {
                status = "DNF";
            } else if (!timed) {
                status = "LO";
            } else {
                // Cumulative thresholds: 3% ABS, 2% NYP, 2% DF, 5% DNF, and the rest fly, to goal
                // with the plan's goalShare on timed tasks.
                status = dice_.Chance(plan.goalShare) ? "GOAL" : "LO";
            }
            bool flew = status == "GOAL" || status == "LO";
            std::optional<demo::SimulatedFlight> flown;

            // Pilots who did not fly keep zero times and distance and a NULL leading coefficient.
            TDbValue ss_time = R(0), es_time = R(0), time = R(0), speed = R(0);
            TDbValue leading = N();
            double distance = 0;
            bool reached_es = false;
            int turnpoints_reached = 0;
            if (flew) {
                ++launched;
                // Starts spread after the first gate: up to 1.5 h on elapsed time, 1 h on a speed
                // run and 12 minutes in races; on free distance start stays 0.
                double start = ss_open;
                if (plan.kind == TTaskKind::kElapsed) start += Hours(dice_.Uniform(0, 1.5));
                if (plan.kind == TTaskKind::kSpeedRun) start += Hours(dice_.Uniform(0, 1.0));
                if (plan.kind == TTaskKind::kRace || plan.kind == TTaskKind::kRaceWithEsClose) {
                    start += Hours(dice_.Uniform(0, 0.2));
                }
                // Goal finishers fly the whole task, reach the end of speed section and count
                // every turnpoint.
                if (status == "GOAL") {
                    ++goal;
                    distance = task_distance;
                    reached_es = true;
                    turnpoints_reached = turnpoint_count;
                    // At 30 km/h over a 60 km speed section the arrival is 2 h, or 0.0833 days,
                    // after the start.
                    double kmh =
                        dice_.Uniform(24, 38) * (plan.kind == TTaskKind::kSpeedRun ? 1.1 : 1);
                    start = WholeSeconds(start);
                    double arrival = WholeSeconds(start + Hours(ss_distance / kmh));
                    ss_time = R(start);
                    es_time = R(arrival);
                    // Race times count from the start gate, the others from the pilot's start.
                    double from =
                        plan.kind == TTaskKind::kElapsed || plan.kind == TTaskKind::kSpeedRun
                            ? start
                            : ss_open;
                    // A race pilot who starts ten minutes after the gate still has their time
                    // counted from ss_open, so their ten minutes count against them.
                    time = R(arrival - from);
                    // km/h rounded to hundredths: 60 km over 0.0833 days, which is 2 h, gives
                    // 30.00.
                    speed = R(std::round(ss_distance / ((arrival - from) * 24) * 100) / 100);
                    // Finishers draw leading coefficients from 0.4 to 2.5 and those who land out
                    // from 1.5 to 6.0, rounded to four decimals; on a tracked task the simulated
                    // flight leaves these drawn values unchanged.
                    leading = R(std::round(dice_.Uniform(0.4, 2.5) * 10000) / 10000);
                } else {
                    ++landed;
                    // Landing out covers 0.5 km to 97% of the task, rounded to 0.1 km, and the
                    // turnpoints counted are those of the route up to that distance.
                    distance = std::round(dice_.Uniform(0.5, task_distance * 0.97) * 10) / 10;
                    turnpoints_reached = TurnpointsBefore(route, distance * 1000);
                    // Untimed tasks give no start time or leading coefficient to those who land
                    // out.
                    if (timed) {
                        ss_time = R(WholeSeconds(start));
                        leading = R(std::round(dice_.Uniform(1.5, 6.0) * 10000) / 10000);
                        // A few reach the end of the speed section but not goal.
                        if (distance > ss_distance && dice_.Chance(0.5)) {
                            reached_es = true;
                            es_time =
                                R(WholeSeconds(start + Hours(ss_distance / dice_.Uniform(20, 30))));
                        }
                    }
                }
                if (tracking) {
                    demo::FlightPlan flight =
                        PlanFlight(key, static_cast<int>(p), plan, (start - day) * 86400);
                    // Clamped between 2 km past the start cylinder's route total and 500 m before
                    // goal, so every tracked landing has crossed the start and stays short of
                    // goal; std::clamp needs the lower bound not above the upper.
                    if (status == "LO") {
                        // Landed on the route, past the start cylinder.
                        flight.landAt = std::clamp(distance * 1000, route.totals[sss] + 2000,
                                                   route.distance - 500);
                    }
                    // The first two pilots of the first task who fly to goal:
                    // one logs nothing for a while, one is too slow for the
                    // deadline.
                    if (t == 0 && status == "GOAL" && specials_ < 2) {
                        // specials_ is shared across all goal flights, so only the first two
                        // tracked goal flights of task 0 get these, the first a logging gap and
                        // the second a slow glide with long climbs.
                        if (specials_++ == 0) {
                            flight.gap = true;
                        } else {
                            flight.glideSpeed = 6;
                            flight.climbSeconds = 900;
                        }
                    }
                    // Writes the IGC file and returns what the flight reached, which from here on
                    // decides the pilot's status.
                    flown = Fly(key, task_course, route, static_cast<int>(p), flight);
                    // A planned finisher the simulation kept out of goal moves from the goal count
                    // to the landed count.
                    if (status == "GOAL" && !flown->goal) --goal, ++landed;
                    status = flown->goal ? "GOAL" : "LO";
                }
                if (flown) {
                    // The drawn distance, turnpoints and times are replaced by those of the
                    // simulated flight; a tracked flight with no start crossing ends with zero
                    // times.
                    distance = flown->goal ? task_distance : flown->distance / 1000;
                    turnpoints_reached = flown->goal ? turnpoint_count - 1
                                                     : TurnpointsBefore(route, flown->distance) - 1;
                    reached_es = flown->endOfSpeedSection.has_value();
                    ss_time = es_time = time = speed = R(0);
                    if (flown->startCrossing) {
                        // Local seconds; elapsed tasks count from the crossing itself.
                        double from = *flown->startCrossing;
                        // A race starts at the last gate before the crossing.
                        if (task_course.type == course::SpeedSectionType::Race) {
                            // Assumes ascending gates: with gates 12:30, 12:45 and 13:00 and a
                            // crossing at 12:52 the time counts from 12:45; a crossing before the
                            // first gate keeps the crossing itself.
                            for (double gate : task_course.startGates) {
                                if (gate <= *flown->startCrossing) from = gate;
                            }
                        }
                        // Local seconds turned back into a TDateTime on the task day.
                        ss_time = R(day + from / 86400);
                        if (reached_es) {
                            double elapsed = *flown->endOfSpeedSection - from;
                            es_time = R(day + *flown->endOfSpeedSection / 86400);
                            time = R(elapsed / 86400);
                            // Elapsed seconds become hours for km/h: 60 km in 7200 s gives 30; a
                            // zero elapsed time gives speed 0.
                            speed = R(elapsed > 0 ? ss_distance / (elapsed / 3600) : 0);
                        }
                    }
                }
                if (reached_es) ++es;
                top_distance = std::max(top_distance, distance);
            } else if (tracking && status == "DNF") {
                // A tracked DNF pilot gets a tracklog that never leaves take-off and no start, and
                // the landing position comes from that log even though the pilot did not fly.
                demo::FlightPlan flight = PlanFlight(key, static_cast<int>(p), plan, std::nullopt);
                flight.staysOnTakeoff = true;
                flown = Fly(key, task_course, route, static_cast<int>(p), flight);
            }
            // Pilots land on the optimised route, as far along it as they flew.
            course::LatLon landing =
                flown ? flown->landing : course::PointAlong(route, distance * 1000);
            // Pilots with neither a flight nor a track are written at latitude and longitude 0.
            double latitude = flew || flown ? landing.lat : 0;
            double longitude = flew || flown ? landing.lon : 0;
            std::string comment;
            int penalty_type = 0;
            double penalty = 0;
            int penalty_points = 0;
            // Only pilots who flew can draw the penalty or the incomplete-track comment, so these
            // draws happen only for them; about 3% get a 10-point penalty.
            if (flew && dice_.Chance(0.03)) {
                penalty_type = 1;
                penalty = 10;
                penalty_points = 10;
                comment = "Airspace infringement: 10 points";
            } else if (flew && dice_.Chance(0.02)) {
                comment = "Pilot's tracklog incomplete, distance from witness";
            } else if (status == "DNF" && dice_.Chance(0.3)) {
                comment = "Stayed on launch: wind too strong";
            }
            // The decimal position is also split into degrees, minutes and seconds assuming north
            // and east: 45.8125 gives 45, 48 and 45.00; eastings and northings are a rough linear
            // estimate, 0 for pilots who did not fly.
            Exec(
                "INSERT INTO tblResult (pilPk, tasPk, geoPk, resStatus, resTurnpointsReached, "
                "resPositionType, resPositionLatitudeDecimal, resPositionLongitudeDecimal, "
                "resPositionLatitudeDirection, resPositionLongitudeDirection, "
                "resPositionLatitudeDegree, resPositionLatitudeMinute, resPositionLatitudeSecond, "
                "resPositionLongitudeDegree, resPositionLongitudeMinute, "
                "resPositionLongitudeSecond, resPositionEastings, resPositionNorthings, "
                "resPositionMapZone, resPositionCirceled, resPositionAbsolute, resSSTime, "
                "resESTime, resTime, resEstimated, resPenaltyValue, resPenaltyType, "
                "resPenaltyValueAbsolute, resComment, resDirectScore, resDirectPlace, resSpeed, "
                "resDistance, resDistanceReal, resReachedES, resCommentCompute, resLeadingCoeff) "
                "VALUES (?, ?, 1, ?, ?, 'CIR', ?, ?, 'N', 'E', ?, ?, ?, ?, ?, ?, ?, ?, 32, 0, 0, "
                "?, "
                "?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?, ?, ?, 0, ?)",
                {I(pilot),
                 I(key),
                 T(status),
                 I(turnpoints_reached),
                 R(latitude),
                 R(longitude),
                 R(std::floor(latitude)),
                 R(std::floor(latitude * 60) - std::floor(latitude) * 60),
                 R(std::round(std::fmod(latitude * 3600, 60) * 100) / 100),
                 R(std::floor(longitude)),
                 R(std::floor(longitude * 60) - std::floor(longitude) * 60),
                 R(std::round(std::fmod(longitude * 3600, 60) * 100) / 100),
                 R(flew ? std::round(700000 + (longitude - 11.7) * 77700) : 0),
                 R(flew ? std::round(5077000 + (latitude - 45.8) * 111200) : 0),
                 ss_time,
                 es_time,
                 time,
                 I(dice_.Chance(0.01) ? 1 : 0),
                 R(penalty),
                 I(penalty_type),
                 I(penalty_points),
                 T(comment),
                 speed,
                 R(distance),
                 R(distance),
                 I(reached_es ? 1 : 0),
                 leading});
        }
        // Written after the results because it carries their counts: launched, goal, end of speed
        // section, landed and the top distance in km.
        Exec(
            "INSERT INTO tblTask (tasPk, tasName, tasDate, tasTaskType, tasStartType, "
            "tasResultsType, tasPositionType, tasNeedsComputing, tasLastPilotFilter, "
            "tasTopDistance, tasTopScore, tasPilotsLaunched, tasPilotsTotal, tasPilotsGoal, "
            "tasPilotsES, tasPilotsLO) VALUES (?, ?, ?, ?, ?, ?, 'CIR', 1, '', ?, 0, ?, ?, ?, ?, "
            "?)",
            {I(key), T(name), R(day), T(plan.typeText), T(plan.startType), T(plan.resultsType),
             R(top_distance), I(launched), I(static_cast<int64_t>(pilots_.size())), I(goal), I(es),
             I(landed)});
        // The course goes in last, dated on the task day, with the route already optimised above.
        WriteTaskCourse(db_, key, day, task_course, route);
        // Every pilot got one row, whatever their status.
        return static_cast<int>(pilots_.size());
    }

    // How pilot p flies task `key`: his own speeds and thermals, a start
    // at `start` (local seconds; none: as soon as he has climbed), a few
    // late starters in races, fixes every 1 to 5 s.
    demo::FlightPlan PlanFlight(int key, int p, const TTaskPlan& plan,
                                std::optional<double> start) const {
        // Seeded from the options' seed, task and pilot, so a pilot's flight plan never depends on
        // how many shared draws came before; unsigned arithmetic wraps on overflow.
        TDice dice(options_.seed + 7919u * static_cast<uint32_t>(key) +
                   104729u * static_cast<uint32_t>(p));
        demo::FlightPlan flight;
        // In the air some 35 to 55 minutes before his start.
        flight.takeoff = std::round(start ? *start - dice.Uniform(35, 55) * 60
                                          : 11.5 * 3600 + dice.Uniform(0, 1800));
        // The planned start time, whole seconds; without a start the flight has no start, and the
        // take-off falls between 11:30 and 12:00 local time.
        if (start) flight.start = std::round(*start);
        const bool race = plan.kind == TTaskKind::kRace || plan.kind == TTaskKind::kRaceWithEsClose;
        // In races every thirteenth pilot, from pilot 4 on, plans to start 40 minutes later while
        // taking off at the usual time.
        if (start && race && p % 13 == 4) *flight.start += 40 * 60;
        // Each pilot's own glide speed, climb time per thermal and glide distance between
        // thermals.
        flight.glideSpeed = dice.Uniform(9.5, 13);
        flight.climbSeconds = dice.Uniform(150, 300);
        flight.glideMetres = dice.Uniform(4000, 8000);
        // Most instruments log every 2 to 5 s, a few every second.
        static const int kIntervals[] = {1, 2, 2, 2, 3, 3, 3, 3, 3, 4,
                                         4, 4, 4, 4, 5, 5, 5, 5, 5, 5};
        // Twenty equally likely slots: one in twenty instruments logs every second, the rest every
        // 2 to 5 s with 5 s the most common.
        flight.interval = kIntervals[dice.Below(20)];
        // Below(2^30), so the seed fits any signed 32-bit integer.
        flight.seed = static_cast<uint32_t>(dice.Below(1 << 30));
        return flight;
    }

    // Flies pilot p over the course of task `key` and writes his tracklog.
    demo::SimulatedFlight Fly(int key, const course::Course& c, const course::Route& route, int p,
                              const demo::FlightPlan& flight) {
        // Indexes pilots_ by position, the same p WriteTask loops over.
        const TPilotRow& pilot = pilots_[static_cast<size_t>(p)];
        const TDateTime day = FirstDay() + (key - 1);
        // The task day's whole part becomes a calendar date for the IGC header.
        const std::chrono::year_month_day date{
            std::chrono::sys_days{std::chrono::days{static_cast<int>(std::floor(day)) - 25'569}}};
        std::ostringstream out;
        demo::SimulatedFlight flown = demo::WriteSimulatedFlight(
            out, c, route, date, {pilot.name, pilot.glider, std::to_string(pilot.number)}, flight);
        // Files go to task-<key> under the tracks folder, named after the pilot number, which no
        // CIVL ID can equal, so the name fits one pilot only.
        const fs::path folder = fs::path(options_.tracks) / ("task-" + std::to_string(key));
        fs::create_directories(folder);
        const std::string text = out.str();
        std::string error;
        // A failed write aborts the whole demo by throwing the error text.
        if (!WriteWholeFile((folder / (std::to_string(pilot.number) + ".igc")).string(),
                            text.data(), text.size(), error)) {
            throw Exception(error.c_str());
        }
        return flown;
    }

    // One competition formula row, then task rows only for elapsed time, speed run and free
    // distance; race tasks get none.
    void WriteFormulaParameters() {
        Exec("INSERT INTO tblFormulaCompetition (forPk, forParameter) VALUES (1, ?)",
             {T("10;70;30;2.5;1;2002;1")});
        // Task flags where they differ from the task type's defaults, and one
        // that repeats them.
        for (int t = 0; t < options_.tasks; ++t) {
            TTaskPlan plan = PlanOf(t);
            // nullptr means the task keeps its type's defaults and gets no row.
            const char* flags = nullptr;
            if (plan.kind == TTaskKind::kElapsed) flags = "1;1;0;1";
            if (plan.kind == TTaskKind::kSpeedRun) flags = "1;1;1;1";
            if (plan.kind == TTaskKind::kFree) flags = "1;0;0;0";
            if (flags == nullptr) continue;
            Exec("INSERT INTO tblFormulaTask (fotFormulaID, tasPk, fotParameter) VALUES (1, ?, ?)",
                 {I(t + 1), T(flags)});
        }
    }

    TConnectionBackend& db_;
    TDemoOptions options_;
    TDice dice_;
    std::vector<int> clubs_, teams_, classes_;
    std::vector<TPilotRow> pilots_;
    int nations_used_ = 0;
    int specials_ = 0;  // the gap and the late flight, once each
};

}  // namespace

// Both checks run before the database is touched, so a bad call creates no file.
TDemoSummary WriteDemoCompetition(const char* path, const TDemoOptions& options) {
    if (path == nullptr || *path == '\0') throw Exception("No file name for the demo competition");
    if (options.pilots < 1 || options.tasks < 1) {
        throw Exception("A demo competition needs at least one pilot and one task");
    }
    TDemoSummary summary;
    // The writer runs inside WriteNewCompetition's callback, and its summary is copied out through
    // the captured reference.
    WriteNewCompetition(path, "the demo competition", [&](TConnectionBackend& db) {
        summary = TDemoWriter(db, options).Write();
    });
    return summary;
}
