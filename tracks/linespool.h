// A flight's line for the task's map, held in memory or kept aside in a
// spool: a temporary file where a run of many long flights puts each line
// as its check ends, so that it holds no more of them in memory than the
// few being checked.
//
//   auto spool = tracks::LineSpool::Make();
//   flight.line.KeepIn(spool);          // on the checking thread
//   std::vector<course::LatLon> points = flight.line.Points();
//
// Thread rules: a spool may be written and read from several threads at
// once; a FlightLine is a value, used from one thread at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

#include "course/course.h"

namespace tracks {

class LineSpool {
public:
    // A spool in a new temporary file, which goes when the spool does; null
    // when no temporary file can be made (lines then stay in memory).
    static std::shared_ptr<LineSpool> Make();
    ~LineSpool();
    LineSpool(const LineSpool&) = delete;
    LineSpool& operator=(const LineSpool&) = delete;

    // Appends the points; returns where they start, or -1 when the file
    // could not take them.
    int64_t Put(const std::vector<course::LatLon>& points);
    // Reads `count` points from `at`. Throws TrackError when it cannot.
    std::vector<course::LatLon> Get(int64_t at, size_t count);

private:
    explicit LineSpool(std::FILE* file) : file_(file) {}
    std::mutex mutex_;
    std::FILE* file_;
    int64_t end_ = 0;
};

class FlightLine {
public:
    FlightLine() = default;
    FlightLine(std::vector<course::LatLon> points) : points_(std::move(points)) {}
    FlightLine(std::initializer_list<course::LatLon> points) : points_(points) {}

    size_t Size() const { return spool_ ? count_ : points_.size(); }
    bool Empty() const { return Size() == 0; }
    // The points, read back from the spool when kept there. Throws
    // TrackError when the spool cannot give them back.
    std::vector<course::LatLon> Points() const;
    // Moves the points into the spool (null: they stay in memory, as they
    // do when the spool cannot take them).
    void KeepIn(const std::shared_ptr<LineSpool>& spool);

private:
    std::vector<course::LatLon> points_;
    std::shared_ptr<LineSpool> spool_;
    int64_t at_ = 0;
    size_t count_ = 0;
};

}  // namespace tracks
