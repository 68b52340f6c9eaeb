/*
 * Checks ReadWaypoints, which turns the text of a CUP or GPX waypoint file into a vector of
 * Turnpoint, and the WaypointFileError it throws when it refuses the text. In the refusal cases
 * every text is read under the bare name "w", yet both CUP and GPX messages come out, so the
 * format follows from the content there. Each message starts with that name and, where one
 * applies, the line. A CUP row gives the name from its code column when that is filled and the
 * description from its name column, with coordinates in degrees and minutes and the elevation in
 * metres. From GPX only <wpt> elements are read.
 */
#include "course/waypointfile.h"

#include <gtest/gtest.h>

#include <string>

namespace course {
namespace {

// CR LF lines with three waypoints. The first has a quoted name holding a comma. The second
// doubles its quotes inside a quoted field and has no code. The third lies in the southern and
// western hemispheres. A blank line and a task section follow; the task row must not become a
// fourth waypoint. Elevations come once in m and once in ft.
const char* kCup =
    "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\r\n"
    "\"Meduno, launch\",LAUNCH,IT,4613.086N,01247.406E,1200.0m,1,,,,\r\n"
    "\"Landing \"\"Sud\"\"\",,IT,4602.400N,01257.600E,492ft,1,,,,\r\n"
    "Rio,RIO,BR,2253.000S,04312.600W,0m,1,,,,\r\n"
    "\r\n"
    "-----Related Tasks-----\r\n"
    "\"Task\",\"LAUNCH\",\"RIO\"\r\n";

// Worked numbers: 4613.086N is 46 degrees plus 13.086 minutes, so 46 + 13.086/60, about 46.2181. S
// and W make the value negative. 492ft is stored as 492 × 0.3048 = 149.9616 metres.
TEST(WaypointFileTest, ReadsCupNamesCoordinatesAndElevations) {
    std::vector<Turnpoint> w = ReadWaypoints(kCup, "meduno.cup");
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0].name, "LAUNCH");
    EXPECT_EQ(w[0].description, "Meduno, launch");
    EXPECT_NEAR(w[0].position.lat, 46 + 13.086 / 60, 1e-12);
    EXPECT_NEAR(w[0].position.lon, 12 + 47.406 / 60, 1e-12);
    EXPECT_DOUBLE_EQ(w[0].altitude, 1200);
    EXPECT_EQ(w[1].name, "Landing \"Sud\"");  // no code: the name is the name
    EXPECT_NEAR(w[1].altitude, 492 * 0.3048, 1e-9);
    EXPECT_NEAR(w[2].position.lat, -(22 + 53.0 / 60), 1e-12);
    EXPECT_NEAR(w[2].position.lon, -(43 + 12.6 / 60), 1e-12);
}

// Old Mac programs end lines with a lone CR.
TEST(WaypointFileTest, ReadsCupLinesEndedByCarriageReturns) {
    // Dropping every LF leaves each line, the blank one included, ended by its CR alone. The
    // reader must still split rows there and stop before the task section, or the count of 3
    // fails.
    std::string lone_cr;
    for (const char* c = kCup; *c; ++c) {
        if (*c != '\n') lone_cr += *c;  // every line ends in CR LF: the CR stays
    }
    std::vector<Turnpoint> w = ReadWaypoints(lone_cr, "meduno.cup");
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[2].name, "RIO");
}

// Only the two <wpt> count; the <name> inside <metadata> does not. The entity &amp; is decoded,
// the UTF-8 é is kept and the spaces around " EIGER " are trimmed. A waypoint without <ele> gets
// altitude 0.
TEST(WaypointFileTest, ReadsGpxWaypoints) {
    const char* gpx =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
        "  <metadata><name>not a waypoint</name></metadata>\n"
        "  <wpt lat=\"-33.8568\" lon=\"151.2153\"><ele>12.5</ele><name>OPERA</name>"
        "<desc>Opéra &amp; harbour</desc></wpt>\n"
        "  <wpt lat=\"46.5\" lon=\"8.0\"><name> EIGER </name></wpt>\n"
        "</gpx>\n";
    std::vector<Turnpoint> w = ReadWaypoints(gpx, "points.gpx");
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].name, "OPERA");
    EXPECT_EQ(w[0].description, "Opéra & harbour");
    EXPECT_DOUBLE_EQ(w[0].position.lat, -33.8568);
    EXPECT_DOUBLE_EQ(w[0].position.lon, 151.2153);
    EXPECT_DOUBLE_EQ(w[0].altitude, 12.5);
    EXPECT_EQ(w[1].name, "EIGER");
    EXPECT_DOUBLE_EQ(w[1].altitude, 0);
}

TEST(WaypointFileTest, HostileWaypointFilesAreRefusedNamingTheLine) {
    const std::string header = "name,code,country,lat,lon,elev,style\n";
    const std::string gpx_head = "<?xml version=\"1.0\"?>\n<gpx>\n";
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"no lat column", "name,code,lon,elev\nA,A,01247.406E,0m\n",
         "w, line 1: the header has no column \"lat\""},
        {"row cut short", header + "A,A,IT,4613.086N\n",
         "w, line 2: the column \"lon\" is missing"},
        {"latitude 91", header + "A,A,IT,9100.000N,01247.406E,0m,1\n",
         "w, line 2: latitude \"9100.000N\" is beyond 90 degrees"},
        {"minutes 61", header + "A,A,IT,4561.000N,01247.406E,0m,1\n",
         "w, line 2: latitude \"4561.000N\" has minutes out of 0..60"},
        {"decimal degrees", header + "A,A,IT,46.2181,12.7901,0m,1\n",
         "w, line 2: latitude \"46.2181\" is not DDMM.mmmN/S"},
        {"bad elevation", header + "A,A,IT,4613.086N,01247.406E,high,1\n",
         "w, line 2: elevation \"high\" is not a height in m or ft"},
        {"duplicate names",
         header + "A,X1,IT,4613.086N,01247.406E,0m,1\nB,x1,IT,4613.086N,01247.406E,0m,1\n",
         "w, line 3: the name x1 is already used on line 2"},
        {"wrong encoding", header + "Caf\xe9,C,IT,4613.086N,01247.406E,0m,1\n",
         "w, line 2: the text is not UTF-8 (save the file as UTF-8)"},
        {"unclosed quote", header + "\"A,A,IT,4613.086N,01247.406E,0m,1\n",
         "w, line 2: a quote is not closed"},
        {"empty", "", "w, line 1: the file is empty (no header line)"},
        {"truncated gpx", gpx_head + "<wpt lat=\"46\" lon=\"8\"><name>A</na",
         "w, line 3: not a GPX file: "},
        {"gpx latitude 91", gpx_head + "<wpt lat=\"91\" lon=\"8\"><name>A</name></wpt></gpx>",
         "w, line 3: latitude of A must be between -90 and 90"},
        {"gpx without lat", gpx_head + "<wpt lon=\"8\"><name>A</name></wpt></gpx>",
         "w, line 3: a <wpt> needs the attributes lat and lon"},
        {"gpx without name", gpx_head + "\n<wpt lat=\"1\" lon=\"8\"></wpt></gpx>",
         "w, line 4: the <wpt> that starts on line 4 has no <name>"},
        {"gpx duplicate",
         gpx_head + "<wpt lat=\"1\" lon=\"8\"><name>A</name></wpt>\n"
                    "<wpt lat=\"2\" lon=\"8\"><name>A</name></wpt></gpx>",
         "w, line 4: the name A is already used on line 3"},
        {"gpx in Latin-1", gpx_head + "<wpt lat=\"1\" lon=\"8\"><name>Caf\xe9</name></wpt></gpx>",
         "w, line 3: not a GPX file: "},
        // A file without a waypoint is no waypoint file.
        {"header only", header, "w: no waypoint in the file, only its header"},
        {"header and tasks only", header + "-----Related Tasks-----\n\"T\",\"A\"\n",
         "w: no waypoint in the file, only its header"},
        {"html named gpx", "<!DOCTYPE html>\n<html><body><p>Not found</p></body></html>\n",
         "w, line 2: not a GPX file: it starts with <html>, not <gpx>"},
        {"gpx with a route only",
         gpx_head + "<rte><rtept lat=\"1\" lon=\"8\"><name>A</name></rtept></rte></gpx>",
         "w: no waypoint (<wpt>) in the file; its route and track points are no waypoints"},
        {"empty gpx", gpx_head + "</gpx>", "w: no waypoint (<wpt>) in the file"},
        // Numbers are plain decimals.
        {"exponent minutes", header + "A,A,IT,451e1N,01247.406E,0m,1\n",
         "w, line 2: latitude \"451e1N\" has minutes out of 0..60"},
        {"hexadecimal elevation", header + "A,A,IT,4613.086N,01247.406E,0x1A,1\n",
         "w, line 2: elevation \"0x1A\" is not a height in m or ft"},
        {"hexadecimal gpx latitude",
         gpx_head + "<wpt lat=\"0x2D\" lon=\"8\"><name>A</name></wpt></gpx>",
         "w, line 3: the lat \"0x2D\" is not a number"},
        {"infinite gpx elevation",
         gpx_head + "<wpt lat=\"1\" lon=\"8\"><ele>inf</ele><name>A</name></wpt></gpx>",
         "w, line 3: the elevation \"inf\" is not a height in m"},
    };
    // A text that is accepted is reported by its label. An exception of another type than
    // WaypointFileError leaves the loop and fails the test. rfind(message, 0) == 0 holds only when
    // the message starts with the expected text.
    for (const Case& k : cases) {
        try {
            ReadWaypoints(k.text, "w");
            ADD_FAILURE() << k.what << ": accepted";
        } catch (const WaypointFileError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(k.message, 0), 0u) << k.what << ": " << e.what();
        }
    }
}

}  // namespace
}  // namespace course
